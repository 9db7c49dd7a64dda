// Encoding a text handed over in pieces gives the bytes and the count of
// encoding it whole, wherever the pieces are cut: inside a surrogate pair, a
// run of raw bytes, a line of a charset with shift states.
#include "textio/CodePageConversion.h"
#include "textio/EncodingConversion.h"

#include "support/TestSupport.h"
#include "textio/ScopedCodePage.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace yunjian {
namespace {

using test::hexOf;

// The text in pieces of the given sizes, taken in turn.
template <class Encoder>
std::string encodeInPieces(Encoder& encoder, std::u16string_view text, const std::vector<std::size_t>& sizes) {
    std::string bytes;
    std::size_t at = 0;
    for (std::size_t k = 0; at < text.size(); ++k) {
        const std::size_t size = std::min(sizes[k % sizes.size()], text.size() - at);
        EXPECT_TRUE(encoder.encode(text.substr(at, size), false, bytes));
        at += size;
    }
    EXPECT_TRUE(encoder.encode({}, true, bytes));
    return bytes;
}

// Random texts from units that meet every rule of the encoders: ASCII with
// "~" (HZ's escape), line feeds also as raw units, Chinese, a supplementary
// character, lone surrogates of both halves, raw bytes in runs.
std::u16string randomText(std::mt19937& random, std::size_t length) {
    static const char16_t kUnits[] = {u'a', u'~',    u'\n',   u'\r',   0xDC0A, 0x4E2D, 0x6587, 0x00E9,
                                      0x0416, 0xFF5E, 0xD83D, 0xDE00, 0xDC41, 0xDC80, 0xDCFF, 0xDD00,
                                      0x3042, 0x20AC, 0x001A, 0x007F, 0xFEFF, 0x0000};
    std::u16string text;
    while (text.size() < length) {
        if (random() % 6 == 0) {
            text += u"\U0001F600";
            continue;
        }
        const char16_t unit = kUnits[random() % std::size(kUnits)];
        for (int run = random() % 4 == 0 ? 1 + random() % 3 : 1; run > 0; --run) text += unit;
    }
    return text;
}

std::vector<std::size_t> randomCuts(std::mt19937& random) {
    std::vector<std::size_t> sizes;
    for (int k = 0; k < 5; ++k) sizes.push_back(1 + random() % 9);
    return sizes;
}

TEST(TextEncoder, PiecesGiveTheBytesOfTheWholeTextInEveryEncoding) {
    test::ScopedCodePage page(936);
    const std::u16string_view names[] = {u"UTF-8",      u"UTF-16LE", u"UTF-16BE",    u"GBK",         u"gbk",
                                         u"big5",       u"shift_jis", u"hz-gb-2312", u"ISO-2022-JP", u"_autodetect",
                                         u"euc-jp",     u"koi8-r",   u"windows-1252", u"gb18030",    u"unicode",
                                         u"unicodeFFFE", u"utf-7",   u"ibm-16684"};
    std::mt19937 random(11);
    for (std::u16string_view name : names) {
        for (RawBytes raw : {RawBytes::Write, RawBytes::Substitute}) {
            for (int round = 0; round < 40; ++round) {
                const std::u16string text = randomText(random, random() % 60);
                const std::vector<std::size_t> sizes = randomCuts(random);
                SCOPED_TRACE(utf8FromUtf16(name) + (raw == RawBytes::Write ? " write" : " substitute") + ": " +
                             hexOf(utf16LeBytes(text)));
                std::string whole;
                ConversionReport report;
                ASSERT_TRUE(encodeText(text, name, raw, whole, &report));
                TextEncoder encoder;
                ASSERT_TRUE(encoder.open(name, raw));
                EXPECT_BYTES_EQ(encodeInPieces(encoder, text, sizes), whole);
                EXPECT_EQ(encoder.substituted(), report.substituted);
            }
        }
    }
}

TEST(TextEncoder, EncodingWithoutConverterFailsAsTheWholeDoes) {
    test::ScopedCodePage page(936);
    TextEncoder encoder;
    ConversionReport report;
    EXPECT_FALSE(encoder.open(u"no-such-charset", RawBytes::Substitute, &report));
    EXPECT_EQ(report.error, ConversionError::NoConverter);
    EXPECT_EQ(report.charset, u"no-such-charset");
}

// The code pages encoded through their tables: every BMP unit, lone or
// paired, and characters beyond, against the converter on the whole text.
TEST(CodePageEncoder, TablesGiveTheConvertersBytesForEveryCharacter) {
    std::u16string text;
    for (std::uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
        text += static_cast<char16_t>(unit);
        // Every other unit stands after a line feed, so the lone halves of
        // surrogate pairs meet no neighbour to pair with.
        if (unit % 2 == 0) text += u'\n';
    }
    text += u"\U00020000\U0001F600\U00010000";
    // The text as the edit box can hold it (no surrogate but raw-byte units
    // stands alone there), in pieces cut after line feeds (always between
    // characters).
    std::u16string held;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t length = 1;
        codePointAt(text, i, &length);
        if (length == 1 && isSurrogate(text[i]) && !isRawByteUnit(text[i])) continue;
        held.append(text, i, length);
        i += length - 1;
    }
    const std::string editor = utf8FromUtf16(held, Utf8Form::Editor);
    ASSERT_TRUE(utf16FromUtf8(editor, Utf8Form::Editor) == held);
    std::vector<std::string_view> editorPieces;
    for (std::size_t at = 0, k = 0; at < editor.size(); ++k) {
        std::size_t end = editor.find('\n', std::min(at + (k % 3 == 0 ? 5000 : 3), editor.size()));
        end = end == std::string::npos ? editor.size() : end + 1;
        editorPieces.push_back(std::string_view(editor).substr(at, end - at));
        at = end;
    }
    const int codePages[] = {936, 950, 932, 949, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
                             437, 850, 852, 866, 20866, 21866, 28591, 28592, 28595, 28597, 28598, 38598,
                             54936, 51949, 20932, 20127, 708};
    for (int codePage : codePages) {
        const std::string name = converterNameForCodePage(codePage);
        SCOPED_TRACE(std::to_string(codePage) + " " + name);
        ASSERT_FALSE(name.empty());
        for (RawBytes raw : {RawBytes::Write, RawBytes::Substitute}) {
            std::string whole;
            std::size_t substituted = 0;
            ASSERT_TRUE(encodeFromUtf16(name, text, whole, raw, &substituted));
            CodePageEncoder encoder;
            ASSERT_TRUE(encoder.open(name, raw));
            const std::string pieces = encodeInPieces(encoder, text, {4093, 1, 7000});
            EXPECT_EQ(pieces.size(), whole.size());
            EXPECT_TRUE(pieces == whole) << "the bytes differ";
            EXPECT_EQ(encoder.substituted(), substituted);

            std::string heldWhole;
            substituted = 0;
            ASSERT_TRUE(encodeFromUtf16(name, held, heldWhole, raw, &substituted));
            CodePageEncoder fromUtf8;
            ASSERT_TRUE(fromUtf8.open(name, raw));
            std::string viaUtf8;
            for (std::string_view piece : editorPieces) ASSERT_TRUE(fromUtf8.encodeEditorUtf8(piece, viaUtf8));
            ASSERT_TRUE(fromUtf8.encode({}, true, viaUtf8));
            EXPECT_EQ(viaUtf8.size(), heldWhole.size());
            EXPECT_TRUE(viaUtf8 == heldWhole) << "the bytes from UTF-8 differ";
            EXPECT_EQ(fromUtf8.substituted(), substituted);
        }
    }
}

// The edit box's UTF-8 of a file read as UTF-8 holds the file's bytes,
// ill-formed ones too: overlong forms, encoded surrogates, stray and
// missing continuation bytes, bytes that begin nothing. Encoded from UTF-8
// they give what their units give.
TEST(CodePageEncoder, EditorUtf8WithBytesThatAreNoCharacters) {
    const unsigned char leads[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    const unsigned char follows[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xB0, 0xBF, 0xC0};
    std::string editor;
    for (unsigned char lead : leads) {
        for (unsigned char second : follows) {
            for (unsigned char third : follows) {
                editor += static_cast<char>(lead);
                editor += static_cast<char>(second);
                editor += static_cast<char>(third);
                editor += "\x80\xE4\xB8\xAD\n";
            }
        }
    }
    const std::u16string units = utf16FromUtf8(editor, Utf8Form::Editor);
    for (int codePage : {936, 932, 1252, 949, 866}) {
        const std::string name = converterNameForCodePage(codePage);
        SCOPED_TRACE(name);
        for (RawBytes raw : {RawBytes::Write, RawBytes::Substitute}) {
            std::string whole;
            std::size_t substituted = 0;
            ASSERT_TRUE(encodeFromUtf16(name, units, whole, raw, &substituted));
            CodePageEncoder encoder;
            ASSERT_TRUE(encoder.open(name, raw));
            std::string bytes;
            for (std::size_t at = 0; at < editor.size();) {
                const std::size_t end = editor.find('\n', at) + 1;
                ASSERT_TRUE(encoder.encodeEditorUtf8(std::string_view(editor).substr(at, end - at), bytes));
                at = end;
            }
            ASSERT_TRUE(encoder.encode({}, true, bytes));
            EXPECT_BYTES_EQ(bytes, whole);
            EXPECT_EQ(encoder.substituted(), substituted);
        }
    }
}

}  // namespace
}  // namespace yunjian
