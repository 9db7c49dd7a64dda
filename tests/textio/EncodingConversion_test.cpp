/*
 * Exercises the conversion layer from end to end: convertEncoding between named encodings,
 * decodeText and encodeText with their raw-byte policy, utf16ToAnsi, and the AdodbStream wrapper
 * that the charsets outside the native set go through. ConversionTest pins the code page to 936,
 * and single cases declare their own test::ScopedCodePage to try other pages, so results that
 * depend on "ANSI" are deterministic. Every comparison is on exact bytes through hexBytes and
 * EXPECT_BYTES_EQ. Text built with raw() holds bytes that did not decode as units that
 * isRawByteUnit recognises, and the tests match their count against the counts in
 * ConversionReport.
 */
#include "textio/EncodingConversion.h"

#include "textio/AdodbStream.h"
#include "textio/EncodingNames.h"
#include "support/TestSupport.h"
#include "textio/EncodingSamples.h"
#include "textio/ScopedCodePage.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace yunjian {
namespace {

using test::hexBytes;

// Counts the units that isRawByteUnit flags. The tests expect this count to equal the report's
// rawBytes after decoding, and its substituted count after writing with RawBytes::Substitute.
std::size_t rawByteUnitCountOf(std::u16string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), isRawByteUnit));
}

using test::hexOf;

// Converts with copies of the names, so the test texts stay as written.
std::string convert(std::string bytes, std::u16string_view from, std::u16string_view to, std::size_t skip = 0,
                    ConversionReport* report = nullptr) {
    // convertEncoding takes the names by non-const reference and can rewrite them;
    // NormalisesAnsiAndUtf8NamesForTheCaller checks that rewrite on the source.
    std::u16string source(from);
    std::u16string target(to);
    // A failure is recorded without stopping the test, and the bytes are returned either way; a
    // failed call leaves them unchanged, as UnknownCharsetFailsAndKeepsTheBuffer checks.
    EXPECT_TRUE(convertEncoding(bytes, source, target, skip, u"", report));
    return bytes;
}

class ConversionTest : public ::testing::Test {
protected:
    // Each ConversionTest starts on code page 936, so "ANSI" resolves to GBK unless a
    // ScopedCodePage declared in the test body replaces the page for its scope.
    test::ScopedCodePage page_{936};
};

// A text with a zero character in the middle and a line break, in each of
// the natively converted encodings.
TEST_F(ConversionTest, NativeEncodingsRoundTripEveryCharacter) {
    // The explicit length 7 keeps the embedded U+0000; without it the string would stop after
    // "A中".
    const std::u16string text(u"A中\0文\r\nz", 7);
    struct Case {
        std::u16string_view name;
        const char* hex;
    };
    const Case cases[] = {
        {u"gbk", "41 D6 D0 00 CE C4 0D 0A 7A"},
        {u"GBK", "41 D6 D0 00 CE C4 0D 0A 7A"},
        {u"UTF-8", "41 E4 B8 AD 00 E6 96 87 0D 0A 7A"},
        {u"UTF-16", "41 00 2D 4E 00 00 87 65 0D 00 0A 00 7A 00"},
        {u"UTF-16LE", "41 00 2D 4E 00 00 87 65 0D 00 0A 00 7A 00"},
        {u"UTF-16BE", "00 41 4E 2D 00 00 65 87 00 0D 00 0A 00 7A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.name));
        // Starts from little-endian UTF-16 bytes, so the same hex checks the encoding direction
        // here and the decoding direction just below.
        const std::string encoded = convert(utf16LeBytes(text), u"UTF-16LE", c.name);
        EXPECT_BYTES_EQ(encoded, hexBytes(c.hex));
        // Plain "UTF-16" output is read back as little-endian bytes with no mark.
        const std::string decoded = convert(encoded, c.name, u"UTF-16");
        EXPECT_EQ(textFromUtf16LeBytes(decoded), text);
        // Between two encodings directly, and back.
        const std::string viaUtf8 = convert(convert(encoded, c.name, u"UTF-8"), u"UTF-8", c.name);
        EXPECT_BYTES_EQ(viaUtf8, encoded);
    }
}

TEST_F(ConversionTest, SkipsTheMarkOnlyOnce) {
    // skip drops leading source bytes before conversion: 3 removes EF BB BF and leaves "AB", and 2
    // removes FE FF. A skip of 5 on a 2-byte buffer gives empty output, not a failure. "UTF8" is
    // accepted as a target name.
    EXPECT_BYTES_EQ(convert(hexBytes("EF BB BF 41 42"), u"UTF-8", u"UTF8", 3), "AB");
    EXPECT_BYTES_EQ(convert(hexBytes("FE FF 00 41"), u"UTF-16BE", u"UTF-16LE", 2), hexBytes("41 00"));
    EXPECT_BYTES_EQ(convert("AB", u"gbk", u"GBK", 5), "");
}

TEST_F(ConversionTest, NormalisesAnsiAndUtf8NamesForTheCaller) {
    struct Case {
        int codePage;
        std::u16string_view name;
        std::u16string_view fallback;
        std::u16string_view expected;
    };
    // convertEncoding rewrites the source name in place. "ANSI", in either case, becomes the code
    // page's charset (GBK under 936, WINDOWS-1251 under 1251), but a non-empty fallback wins over
    // it. "UTF8" becomes "UTF-8", other names stay as given, and under 437 "ANSI" becomes empty
    // yet the conversion still succeeds. The target is never touched.
    const Case cases[] = {
        {936, u"ANSI", u"", u"GBK"},      {936, u"ansi", u"", u"GBK"},     {936, u"ANSI", u"big5", u"big5"},
        {936, u"UTF8", u"", u"UTF-8"},    {936, u"utf8", u"", u"UTF-8"},   {936, u"gbk", u"", u"gbk"},
        {1251, u"ANSI", u"", u"WINDOWS-1251"}, {437, u"ANSI", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        test::ScopedCodePage page(c.codePage);
        std::string bytes = "abc";
        std::u16string source(c.name);
        std::u16string target = u"UTF-16";
        ASSERT_TRUE(convertEncoding(bytes, source, target, 0, c.fallback));
        EXPECT_EQ(utf8FromUtf16(source), utf8FromUtf16(c.expected));
        EXPECT_EQ(target, u"UTF-16");
        EXPECT_BYTES_EQ(bytes, hexBytes("61 00 62 00 63 00"));
    }
}

// On a code page without a table row, "ANSI" still means the code page.
TEST_F(ConversionTest, AnsiUsesTheCodePageItselfWhenItHasNoCharsetName) {
    test::ScopedCodePage page(437);
    // With no charset name to give, "ANSI" decodes through code page 437 itself, where 0x82 reads
    // as é.
    std::string bytes = convert(hexBytes("82 41"), u"ANSI", u"UTF-16");
    EXPECT_EQ(textFromUtf16LeBytes(bytes), u"éA");
    test::ScopedCodePage western(1252);
    // 1252 names "iso-8859-1" in the table but is Windows-1252: 0x80 is the euro sign.
    EXPECT_EQ(textFromUtf16LeBytes(convert(hexBytes("80"), u"ANSI", u"UTF-16")), u"€");
}

using test::rawUnits;
// Holds a pointer to test::rawUnits, so the case tables can write raw("..").
auto raw = rawUnits;

// Bytes that do not decode are kept: written back in the encoding they were
// read in, "?" (counted) in any other.
TEST_F(ConversionTest, BytesThatDoNotDecodeGoBackOnlyToTheirOwnEncoding) {
    struct Case {
        const char* name;
        std::u16string_view encoding;
        const char* hex;
        std::u16string text;
    };
    // The expected texts keep each undecodable byte in place as a raw unit while the rest still
    // decodes. The cases are: a lone FF, and a C3 whose follower 28 is not a continuation byte and
    // so decodes as "("; a lone surrogate unit; an odd last byte; and GBK leads 81 and A1 followed
    // by ASCII or by nothing.
    const Case cases[] = {
        {"invalid UTF-8", u"UTF-8", "41 FF C3 28", u"A" + raw("FF C3") + u"("},
        {"unpaired surrogate in UTF-16LE", u"UTF-16LE", "41 00 00 D8 42 00", u"A" + raw("00 D8") + u"B"},
        {"unpaired surrogate in UTF-16BE", u"UTF-16BE", "00 41 DC 00", u"A" + raw("DC 00")},
        {"odd-length UTF-16LE", u"UTF-16LE", "41 00 42", u"A" + raw("42")},
        {"odd-length UTF-16BE", u"UTF-16BE", "00 41 42", u"A" + raw("42")},
        {"GBK lead byte before ASCII", u"GBK", "D6 D0 81 20 A1", u"中" + raw("81") + u" " + raw("A1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = hexBytes(c.hex);
        std::u16string text;
        ConversionReport read;
        ASSERT_TRUE(decodeText(bytes, c.encoding, text, &read));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(read.rawBytes, rawByteUnitCountOf(c.text));
        EXPECT_TRUE(isSameEncoding(read.rawBytesEncoding, c.encoding));

        std::string back;
        ConversionReport written;
        // Written back into the encoding they came from with RawBytes::Write, the raw units give
        // the original bytes exactly, and nothing counts as substituted.
        ASSERT_TRUE(encodeText(text, c.encoding, RawBytes::Write, back, &written));
        EXPECT_BYTES_EQ(back, bytes);
        EXPECT_EQ(written.substituted, 0u);
        // Through convertEncoding, the same encoding on both sides is the
        // bytes themselves.
        EXPECT_BYTES_EQ(convert(bytes, c.encoding, c.encoding), bytes);

        ASSERT_TRUE(encodeText(text, u"UTF-8", RawBytes::Substitute, back, &written));
        std::u16string expected = c.text;
        std::replace_if(expected.begin(), expected.end(), isRawByteUnit, u'?');
        EXPECT_BYTES_EQ(back, utf8FromUtf16(expected));
        EXPECT_EQ(written.substituted, rawByteUnitCountOf(c.text));
    }
}

// Code page 932 reads every byte below 0x80 as itself, control codes
// included, as the pure-ASCII shortcut does, and writes them back so.
TEST_F(ConversionTest, CodePage932KeepsTheControlCodesBelow0x80) {
    test::ScopedCodePage page(932);
    const std::string bytes = hexBytes("61 1A 7F 1C 62 93 FA");
    std::u16string text;
    // Under 932, normalisedEncodingName turns "ANSI" into that page's name. The control bytes 1A,
    // 7F and 1C then read as the same code points, and 93 FA reads as one character.
    ASSERT_TRUE(decodeText(bytes, normalisedEncodingName(u"ANSI"), text));
    // The literal is split because a \x escape takes every hex digit that follows it: "\x1Cb"
    // would be one escape, not 0x1C then 'b'.
    EXPECT_EQ(text, u"a\x1A\x7F\x1C" u"b日");
    std::string back;
    ASSERT_TRUE(encodeText(text, normalisedEncodingName(u"ANSI"), RawBytes::Write, back));
    EXPECT_BYTES_EQ(back, bytes);
}

// Writing raw bytes into UTF-16 never shifts what follows by a byte.
TEST_F(ConversionTest, Utf16KeepsUnitsWholeAroundRawBytes) {
    struct Case {
        const char* name;
        std::u16string text;
        const char* hex;
        std::size_t substituted;
    };
    // Raw bytes in UTF-16 output are written only while the following units stay aligned. A
    // trailing odd byte or an even run is written as is. In an odd run inside the text, the even
    // part is written, and the last byte becomes a '?' unit (3F 00) that counts as one
    // substitution.
    const Case cases[] = {
        {"odd run at the end", u"A" + raw("42"), "41 00 42", 0},
        {"even run inside", u"A" + raw("00 D8") + u"B", "41 00 00 D8 42 00", 0},
        {"odd run inside", u"A" + raw("42") + u"B", "41 00 3F 00 42 00", 1},
        {"three bytes inside", raw("01 02 03") + u"B", "01 02 3F 00 42 00", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        ConversionReport report;
        ASSERT_TRUE(encodeText(c.text, u"UTF-16LE", RawBytes::Write, bytes, &report));
        EXPECT_BYTES_EQ(bytes, hexBytes(c.hex));
        EXPECT_EQ(report.substituted, c.substituted);
    }
    // swapByteOrder swaps each pair of bytes and leaves an odd last byte where it is.
    std::string swapped = hexBytes("01 02 03");
    swapByteOrder(swapped);
    EXPECT_BYTES_EQ(swapped, hexBytes("02 01 03"));
}

TEST_F(ConversionTest, ReportsCharactersWrittenAsQuestionMarks) {
    struct Case {
        int codePage;
        std::u16string_view text;
        const char* hex;
        std::size_t substituted;
    };
    // utf16ToAnsi rewrites the buffer in place from UTF-16LE into the current code page. Under 936
    // the emoji becomes one 3F even though it is two UTF-16 units, while é has a GBK form (A8 A6).
    // Under 1252 each Chinese character becomes '?', and under 1251 é does.
    const Case cases[] = {
        {936, u"A😀B", "41 3F 42", 1},
        {936, u"中é", "D6 D0 A8 A6", 0},
        {1252, u"中x文", "3F 78 3F", 2},
        {1251, u"Жé", "C6 3F", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        test::ScopedCodePage page(c.codePage);
        std::string buffer = utf16LeBytes(c.text);
        std::size_t substituted = 0;
        ASSERT_TRUE(utf16ToAnsi(buffer, RawBytes::Substitute, &substituted));
        EXPECT_BYTES_EQ(buffer, hexBytes(c.hex));
        EXPECT_EQ(substituted, c.substituted);

        ConversionReport report;
        // convertEncoding to "ANSI" must report the same count through ConversionReport.
        convert(utf16LeBytes(c.text), u"UTF-16", u"ANSI", 0, &report);
        EXPECT_EQ(report.substituted, c.substituted);
    }
}

TEST_F(ConversionTest, UnknownCharsetFailsAndKeepsTheBuffer) {
    // Rejected names include one with extra text after a known charset ("GBK;rm"). Each failure
    // leaves the buffer untouched, sets error to NoConverter and records the name as given in
    // charset.
    for (std::u16string_view name : {u"no-such-charset", u"x-made-up,locale=ja", u"GBK;rm"}) {
        SCOPED_TRACE(utf8FromUtf16(name));
        std::string bytes = "data";
        std::u16string source(name);
        std::u16string target = u"UTF-16";
        ConversionReport report;
        EXPECT_FALSE(convertEncoding(bytes, source, target, 0, u"", &report));
        EXPECT_EQ(bytes, "data");
        EXPECT_EQ(report.error, ConversionError::NoConverter);
        EXPECT_EQ(report.charset, name);

        std::u16string back = u"UTF-16";
        std::u16string unknownTarget(name);
        // An unknown target fails the same way and also leaves the bytes as they were.
        EXPECT_FALSE(convertEncoding(bytes, back, unknownTarget, 0, u"", &report));
        EXPECT_EQ(bytes, "data");
    }
    // A code page with no converter behind it makes "ANSI" fail with NoConverter instead of
    // converting.
    test::ScopedCodePage noConverter(12345);
    std::string bytes = "data";
    std::u16string source = u"ANSI";
    std::u16string target = u"UTF-16";
    ConversionReport report;
    EXPECT_FALSE(convertEncoding(bytes, source, target, 0, u"", &report));
    EXPECT_EQ(bytes, "data");
    EXPECT_EQ(report.error, ConversionError::NoConverter);
}

// Every charset of the code-page table converts through the stream: text to
// bytes, bytes back to the same text, and the same bytes again.
TEST_F(ConversionTest, EveryTableCharsetRoundTripsThroughTheStream) {
    // A code page without a table row sends every charset but UTF-8 to the stream.
    test::ScopedCodePage page(437);
    // Encoding each sample must substitute nothing and must change the bytes, so a name that
    // quietly produced UTF-16LE fails. Decoding must give back the text, compared as UTF-8 so a
    // failure prints readable text. Re-encoding the decoded UTF-16LE must give the same bytes.
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        SCOPED_TRACE(row.charset);
        const std::u16string charset = u16FromAscii(row.charset);
        ConversionReport report;
        const std::string encoded = convert(utf16LeBytes(row.text), u"UTF-16", charset, 0, &report);
        EXPECT_EQ(report.substituted, 0u) << hexOf(encoded);
        EXPECT_NE(encoded, utf16LeBytes(row.text));
        const std::string decoded = convert(encoded, charset, u"UTF-16", 0, &report);
        EXPECT_EQ(utf8FromUtf16(textFromUtf16LeBytes(decoded)), utf8FromUtf16(row.text));
        EXPECT_BYTES_EQ(convert(decoded, u"UTF-16LE", charset), encoded);
    }
}

TEST_F(ConversionTest, StreamCharsetsGiveTheExpectedBytes) {
    test::ScopedCodePage page(437);
    struct Case {
        std::u16string_view charset;
        std::u16string_view text;
        const char* hex;
    };
    // _autodetect writes the escape form, which JapaneseAutoDetectReadsAllThreeForms reads back.
    // hz-gb-2312 wraps GB runs in "~{" and "~}", doubles a literal "~" as "~~", and emits "~{"
    // only where a GB run begins.
    const Case cases[] = {
        {u"gbk", u"中文", "D6 D0 CE C4"},
        {u"big5", u"中文", "A4 A4 A4 E5"},
        {u"shift_jis", u"日本", "93 FA 96 7B"},
        {u"euc-jp", u"日本", "C6 FC CB DC"},
        {u"_autodetect", u"日本", "1B 24 42 46 7C 4B 5C 1B 28 42"},
        {u"hz-gb-2312", u"中文", "7E 7B 56 50 4E 44 7E 7D"},
        // HZ text that starts in ASCII starts without a stray "~}".
        {u"hz-gb-2312", u"a中", "61 7E 7B 56 50 7E 7D"},
        {u"hz-gb-2312", u"~中\nb", "7E 7E 7E 7B 56 50 7E 7D 0A 62"},
        {u"koi8-r", u"Привет", "F0 D2 C9 D7 C5 D4"},
        {u"koi8-ru", u"іҐ", "A6 BD"},
        {u"windows-1251", u"Привет", "CF F0 E8 E2 E5 F2"},
        {u"iso-8859-1", u"é", "E9"},
        {u"ks_c_5601-1987", u"한", "C7 D1"},
        {u"iso-8859-8-i", u"ש", "F9"},
        {u"UTF-16BE", u"A", "00 41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.charset));
        EXPECT_BYTES_EQ(convert(utf16LeBytes(c.text), u"UTF-16", c.charset), hexBytes(c.hex));
    }
}

TEST_F(ConversionTest, JapaneseAutoDetectReadsAllThreeForms) {
    // The escape form, the EUC-JP form and the Shift_JIS form of the same two characters, as
    // StreamCharsetsGiveTheExpectedBytes produces them.
    const char* forms[] = {"1B 24 42 46 7C 4B 5C 1B 28 42", "C6 FC CB DC", "93 FA 96 7B"};
    for (const char* hex : forms) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(textFromUtf16LeBytes(convert(hexBytes(hex), u"_autodetect", u"UTF-16")), u"日本");
    }
}

// The stream writes its own mark for these targets; the result never holds it.
TEST_F(ConversionTest, StreamResultsCarryNoMark) {
    const std::string koi8 = hexBytes("F0 D2 C9 D7 C5 D4");
    EXPECT_BYTES_EQ(convert(koi8, u"koi8-r", u"UTF-8"), utf8FromUtf16(u"Привет"));
    EXPECT_BYTES_EQ(convert(koi8, u"koi8-r", u"UTF-16"), utf16LeBytes(u"Привет"));
    EXPECT_BYTES_EQ(convert(koi8, u"koi8-r", u"UTF-16LE"), utf16LeBytes(u"Привет"));
    // The big-endian expectation is the little-endian bytes swapped pair by pair.
    std::string big = utf16LeBytes(u"Привет");
    swapByteOrder(big);
    EXPECT_BYTES_EQ(convert(koi8, u"koi8-r", u"UTF-16BE"), big);
    // Empty input gives empty output, not a lone mark.
    EXPECT_BYTES_EQ(convert("", u"koi8-r", u"UTF-8"), "");
}

TEST_F(ConversionTest, ZeroBytesSurviveTheStream) {
    // The explicit length keeps both zero bytes. F0 decodes as П in KOI8-R, and the zeros must
    // survive both directions.
    const std::string bytes("A\0\xF0\0B", 5);
    const std::string text = convert(bytes, u"koi8-r", u"UTF-16");
    EXPECT_EQ(textFromUtf16LeBytes(text), std::u16string(u"A\0П\0B", 5));
    EXPECT_BYTES_EQ(convert(text, u"UTF-16", u"koi8-r"), bytes);
}

TEST(AdodbStreamTest, CallsInTheWrongStateFailCleanly) {
    // Walks the stream's state rules. Byte reads and writes fail before open(), and readText fails
    // in binary mode and until a charset is set. An unknown charset is refused and named through
    // lastError() and unknownCharset(). write() fails in text mode, and both a position past the
    // end and a type other than the two constants are refused. Finally, "é" written as utf-8 text
    // reads back in binary as the UTF-8 mark plus two bytes, after the position is reset to 0 and
    // the type switched.
    AdodbStream stream;
    std::string bytes;
    std::u16string text;
    EXPECT_FALSE(stream.write("x"));
    EXPECT_FALSE(stream.read(bytes));
    ASSERT_TRUE(stream.open());
    EXPECT_FALSE(stream.readText(text));  // binary mode
    ASSERT_TRUE(stream.setType(AdodbStream::kTypeText));
    EXPECT_FALSE(stream.readText(text));  // no charset yet
    EXPECT_FALSE(stream.setCharset(u"no-such-charset"));
    EXPECT_EQ(stream.lastError(), AdodbStream::Error::UnknownCharset);
    EXPECT_EQ(stream.unknownCharset(), "no-such-charset");
    EXPECT_FALSE(stream.write("x"));      // text mode
    EXPECT_FALSE(stream.setPosition(1));  // beyond the end
    EXPECT_FALSE(stream.setType(3));
    ASSERT_TRUE(stream.setCharset(u"utf-8"));
    ASSERT_TRUE(stream.writeText(u"é"));
    ASSERT_TRUE(stream.setPosition(0));
    ASSERT_TRUE(stream.setType(AdodbStream::kTypeBinary));
    ASSERT_TRUE(stream.read(bytes));
    EXPECT_BYTES_EQ(bytes, hexBytes("EF BB BF C3 A9"));
}

TEST_F(ConversionTest, RandomBytesNeverBreakConversion) {
    // The fixed seed makes every round repeatable, and the trace prints both names and the bytes
    // so a failure can be replayed.
    std::mt19937 random(7);
    const std::u16string_view names[] = {u"UTF-8", u"UTF-16", u"UTF-16BE", u"gbk", u"ANSI", u"big5",
                                         u"shift_jis", u"_autodetect", u"hz-gb-2312", u"koi8-r", u"euc-jp"};
    for (int round = 0; round < 400; ++round) {
        // Buffers of 0 to 63 random bytes.
        std::string bytes(random() % 64, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        const std::u16string_view from = names[random() % std::size(names)];
        const std::u16string_view to = names[random() % std::size(names)];
        SCOPED_TRACE(utf8FromUtf16(from) + " to " + utf8FromUtf16(to) + ": " + hexOf(bytes));
        const std::string decoded = convert(bytes, from, u"UTF-16LE");
        // Decoding anything into UTF-16LE must give whole units, so the size stays even for
        // malformed input.
        ASSERT_EQ(decoded.size() % 2, 0u);
        convert(decoded, u"UTF-16", to);
        // Also converts directly with a skip of 0 to 3 bytes. Through convert, any failed call
        // fails the test.
        convert(bytes, from, to, random() % 4);
    }
}

}  // namespace
}  // namespace yunjian
