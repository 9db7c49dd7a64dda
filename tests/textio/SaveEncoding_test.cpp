// What a save writes for the edit box's text: byte for byte what was read
// when nothing changed, whatever the bytes; "?" only after characters (or
// unreadable bytes) meet an encoding that cannot hold them.
#include "textio/SaveEncoding.h"

#include "support/TestSupport.h"
#include "textio/CodePageConversion.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingSamples.h"
#include "textio/ScopedCodePage.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace yunjian {
namespace {

using test::hexBytes;

// Loads the bytes as a document is loaded and saves them unchanged in the
// encoding they were read in.
std::string loadAndSave(const std::string& bytes, std::u16string_view requested = {}) {
    EditorText text;
    FileReadError error;
    EXPECT_TRUE(decodeForEditor(bytes, requested, text, error)) << utf8FromUtf16(fileReadErrorText(error));
    const SaveBytes saved = encodeForSave(text.utf8, {text.encodingName, text.hasBom}, text.rawBytesEncoding);
    EXPECT_TRUE(saved.ok());
    EXPECT_EQ(saved.unwritable(), 0u);
    return std::string(saved.bytes());
}

// Random bytes around text the encoding can hold: every encoding, read and
// written back unchanged, gives back the input.
TEST(SaveEncoding, UnchangedTextWritesBackEveryByteInEveryEncoding) {
    std::mt19937 random(5);
    auto randomBytes = [&](std::size_t count) {
        std::string bytes(count, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        return bytes;
    };
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        SCOPED_TRACE(row.charset);
        test::ScopedCodePage page(row.codePage);
        std::string sample;
        ASSERT_TRUE(encodeFromUtf16(converterNameForCharset(row.charset), row.text, sample));
        const std::u16string requests[] = {u"ANSI", u"UTF-8", u"UTF-16LE", u"UTF-16BE", u""};
        for (int round = 0; round < 60; ++round) {
            std::string bytes;
            for (int piece = random() % 5; piece >= 0; --piece)
                bytes += random() % 2 ? sample.substr(random() % sample.size()) : randomBytes(random() % 9);
            const std::u16string& requested = requests[round % std::size(requests)];
            SCOPED_TRACE(utf8FromUtf16(requested) + ": " + test::hexOf(bytes));
            EXPECT_BYTES_EQ(loadAndSave(bytes, requested), bytes);
        }
    }
}

// The streamed save against the whole one: the same bytes, count and first
// unwritable character, with the text in two parts cut at `gap` (as the
// edit box's buffer is cut by its gap) and handed on in pieces of
// `pieceBytes`.
void expectStreamedAsWhole(std::string_view editorUtf8, const EncodingChoice& choice,
                           std::u16string_view rawBytesEncoding, std::size_t pieceBytes, std::size_t gap) {
    SCOPED_TRACE("pieces of " + std::to_string(pieceBytes) + ", gap at " + std::to_string(gap));
    const SaveBytes whole = encodeForSave(editorUtf8, choice, rawBytesEncoding);
    const std::string_view parts[] = {editorUtf8.substr(0, gap), editorUtf8.substr(gap)};
    std::string streamed;
    const SaveOutcome outcome = streamForSave(
        parts, choice, rawBytesEncoding, [&](std::string_view bytes) { streamed += bytes; }, pieceBytes);
    ASSERT_EQ(outcome.ok(), whole.ok());
    EXPECT_EQ(outcome.encodingName(), whole.encodingName());
    if (!whole.ok()) {
        EXPECT_EQ(outcome.failure().charset, whole.failure().charset);
        return;
    }
    EXPECT_BYTES_EQ(streamed, whole.bytes());
    EXPECT_EQ(outcome.unwritable(), whole.unwritable());
    EXPECT_EQ(outcome.firstUnwritable().line, whole.firstUnwritable().line);
    EXPECT_EQ(outcome.firstUnwritable().codePoint, whole.firstUnwritable().codePoint);
    EXPECT_EQ(outcome.firstUnwritable().rawByte, whole.firstUnwritable().rawByte);
    EXPECT_EQ(outcome.firstUnwritable().byte, whole.firstUnwritable().byte);
}

// Loaded texts with typed text in them (characters the encodings cannot
// hold, HZ's "~", line breaks), saved in every kind of encoding.
TEST(SaveEncoding, StreamedSaveMatchesTheWholeInEveryEncodingAndPieceSize) {
    std::mt19937 random(7);
    const char* const typed[] = {"~", "\xF0\x9F\x98\x80", "\xE4\xB8\xAD", "\r\n", "\r", "\n", "x", "\xC3\xA9",
                                 "\xEA\xB0\x80", "\xEF\xBB\xBF"};
    const std::u16string_view choices[] = {u"UTF-8",       u"UTF-16LE",   u"UTF-16BE", u"ANSI",    u"hz-gb-2312",
                                           u"ISO-2022-JP", u"_autodetect", u"unicode", u"koi8-r", u"no-such-charset"};
    const std::size_t pieceSizes[] = {1, 2, 3, 5, 17, 4096};
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        SCOPED_TRACE(row.charset);
        test::ScopedCodePage page(row.codePage);
        std::string sample;
        ASSERT_TRUE(encodeFromUtf16(converterNameForCharset(row.charset), row.text, sample));
        for (int round = 0; round < 12; ++round) {
            std::string bytes;
            for (int piece = random() % 5; piece >= 0; --piece) {
                if (random() % 2) {
                    bytes += sample.substr(random() % sample.size());
                } else {
                    for (int k = random() % 9; k > 0; --k) bytes += static_cast<char>(random() % 256);
                }
            }
            const std::u16string requested = round % 3 == 0 ? u"" : utf16FromUtf8(row.charset);
            EditorText text;
            FileReadError error;
            ASSERT_TRUE(decodeForEditor(bytes, requested, text, error));
            std::string edited = text.utf8;
            if (round % 2 == 1) {
                // Typed at a place where the edit box's text has a character
                // boundary (any ASCII byte is one).
                std::size_t at = random() % (edited.size() + 1);
                while (at < edited.size() && static_cast<unsigned char>(edited[at]) >= 0x80) ++at;
                edited.insert(at, typed[random() % std::size(typed)]);
            }
            SCOPED_TRACE(test::hexOf(edited));
            std::vector<EncodingChoice> saves = {{text.encodingName, text.hasBom}, {row.charset == std::string("utf-8") ? u"UTF-8" : utf16FromUtf8(row.charset), true}};
            for (std::u16string_view name : choices) saves.push_back({std::u16string(name), random() % 2 == 0});
            for (const EncodingChoice& choice : saves) {
                SCOPED_TRACE(utf8FromUtf16(choice.name) + (choice.hasBom ? " with mark" : ""));
                expectStreamedAsWhole(edited, choice, text.rawBytesEncoding, pieceSizes[random() % std::size(pieceSizes)],
                                      random() % (edited.size() + 1));
            }
        }
    }
}

// A long text: the first unwritable character far into it, after lines
// that end in all three ways, found in the same place however the text
// comes in.
TEST(SaveEncoding, StreamedLongTextFindsTheSameFirstUnwritableCharacter) {
    test::ScopedCodePage page(936);
    std::mt19937 random(3);
    std::string text;
    std::size_t lines = 1;
    const char* const breaks[] = {"\r\n", "\r", "\n"};
    while (text.size() < 600000) {
        text += random() % 2 ? "\xE4\xB8\xAD\xE6\x96\x87" : "ascii words ";
        if (random() % 4 == 0) {
            text += breaks[random() % 3];
            ++lines;
        }
    }
    text += "\n\xEA\xB0\x80 and \xF0\x9F\x98\x80\n";  // Korean, then an emoji: GBK has neither
    for (std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}, std::size_t{1000}}) {
        expectStreamedAsWhole(text, {u"ANSI", false}, {}, piece, random() % text.size());
    }
    std::string streamed;
    const std::string_view parts[] = {text};
    const SaveOutcome outcome = streamForSave(parts, {u"ANSI", false}, {}, [&](std::string_view bytes) { streamed += bytes; });
    EXPECT_EQ(outcome.unwritable(), 2u);
    EXPECT_EQ(outcome.firstUnwritable().line, lines + 1);
    EXPECT_EQ(outcome.firstUnwritable().codePoint, U'\uAC00');
}

TEST(SaveEncoding, FixturesThatOnceChangedOnSave) {
    test::ScopedCodePage page(936);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"invalid UTF-8 in the middle", "\xE6\x9C\x89\xE6\x95\x88 UTF-8 \xFF\xC3( \xE7\xBB\x93\xE5\xB0\xBE"},
        {"truncated sequence at the end", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8"},
        {"CESU-8 surrogates", "\xE4\xB8\xAD\xED\xA0\xBD\xED\xB8\x80\xE4\xB8\xAD"},
        {"unpaired surrogate, UTF-16LE", hexBytes("FF FE 41 00 00 D8 42 00 00 DC")},
        {"unpaired surrogate, UTF-16BE", hexBytes("FE FF 00 41 D8 00")},
        {"odd-length UTF-16LE", hexBytes("FF FE 41 00 42")},
        {"odd-length UTF-16BE", hexBytes("FE FF 00 41 42")},
        {"invalid GBK pairs", hexBytes("D6 D0 81 20 CE C4 81 7F A1")},
        {"zero bytes", std::string("ab\0c\0", 5)},
        {"UTF-8 mark only", hexBytes("EF BB BF")},
        {"UTF-16 mark only", hexBytes("FF FE")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_BYTES_EQ(loadAndSave(c.bytes), c.bytes);
    }
}

// Bytes read in one encoding are not characters of another: saving in
// another encoding writes "?" for each and says where the first one is.
TEST(SaveEncoding, UnreadableBytesCountWhenTheEncodingChanges) {
    test::ScopedCodePage page(936);
    EditorText text;
    FileReadError reason;
    ASSERT_TRUE(decodeForEditor(hexBytes("D6 D0 0D 0A 81 20"), {}, text, reason));
    ASSERT_EQ(text.encodingName, u"gbk");

    const SaveBytes same = encodeForSave(text.utf8, {u"ANSI", false}, text.rawBytesEncoding);
    EXPECT_BYTES_EQ(same.bytes(), hexBytes("D6 D0 0D 0A 81 20"));
    EXPECT_EQ(same.encodingName(), u"GBK");

    const SaveBytes utf8 = encodeForSave(text.utf8, {u"UTF-8", true}, text.rawBytesEncoding);
    EXPECT_BYTES_EQ(utf8.bytes(), "\xEF\xBB\xBF\xE4\xB8\xAD\r\n? ");
    EXPECT_EQ(utf8.unwritable(), 1u);
    EXPECT_EQ(utf8.firstUnwritable().line, 2u);
    EXPECT_TRUE(utf8.firstUnwritable().rawByte);
    EXPECT_EQ(utf8.firstUnwritable().byte, 0x81);

    // A character the encoding has no bytes for, and a leading U+FEFF that
    // a legacy charset cannot hold either.
    const SaveBytes koi8 = encodeForSave("\xEF\xBB\xBFx\n\xE4\xB8\xAD", {u"koi8-r", false}, u"UTF-8");
    EXPECT_BYTES_EQ(koi8.bytes(), "?x\n?");
    EXPECT_EQ(koi8.unwritable(), 2u);
    EXPECT_EQ(koi8.firstUnwritable().codePoint, U'\uFEFF');
    EXPECT_EQ(koi8.firstUnwritable().line, 1u);
}

// What the user typed is written as characters; the unreadable bytes next
// to it stay as they were.
TEST(SaveEncoding, TypedTextIsEncodedBesideKeptBytes) {
    test::ScopedCodePage page(936);
    EditorText text;
    FileReadError reason;
    ASSERT_TRUE(decodeForEditor(hexBytes("81 20 D6 D0"), u"ANSI", text, reason));
    const std::string edited = "\xE6\x96\x87" + text.utf8 + "!";
    const SaveBytes saved = encodeForSave(edited, {text.encodingName, false}, text.rawBytesEncoding);
    EXPECT_BYTES_EQ(saved.bytes(), hexBytes("CE C4 81 20 D6 D0 21"));
    EXPECT_EQ(saved.unwritable(), 0u);
}

// UTF-8 that needs no conversion, and pure ASCII in the code page, are the
// edit box's own bytes.
TEST(SaveEncoding, StraightFromTheEditBoxWhenNothingConverts) {
    test::ScopedCodePage page(936);
    const std::string utf8 = "a\xE4\xB8\xAD";
    const SaveBytes plain = encodeForSave(utf8, {u"UTF-8", false}, {});
    EXPECT_EQ(plain.bytes().data(), utf8.data());
    const std::string ascii = "plain";
    EXPECT_EQ(encodeForSave(ascii, {u"ANSI", false}, {}).bytes().data(), ascii.data());
    EXPECT_BYTES_EQ(encodeForSave(utf8, {u"UTF8", true}, {}).bytes(), "\xEF\xBB\xBF" + utf8);
}

std::string hexCodePoint(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

// Every character in every encoding a document can be saved in: the save
// either counts it as one the encoding cannot hold (the user is asked, and
// it is written as "?"), or writes bytes that load back as that very
// character. Nothing in between: no character that silently turns into
// another one or into raw bytes. One character per line, so a line that
// does not come back stands for its own character only.
TEST(SaveEncoding, EveryCharacterIsAskedAboutOrReadsBackInEveryEncoding) {
    std::vector<char32_t> characters;
    std::vector<std::string> lines;
    std::string edited;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || c == U'\n' || c == U'\r') continue;
        std::u16string unit;
        if (c >= 0x10000) {
            unit += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            unit += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit += static_cast<char16_t>(c);
        }
        characters.push_back(c);
        lines.push_back(utf8FromUtf16(unit, Utf8Form::Editor));
        edited += lines.back();
        edited += '\n';
    }

    struct Encoding {
        int codePage;
        std::u16string name;
    };
    std::vector<Encoding> encodings = {{936, u"UTF-8"}, {936, u"UTF-16LE"}, {936, u"UTF-16BE"}};
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        encodings.push_back({row.codePage, utf16FromUtf8(row.charset)});
        encodings.push_back({row.codePage, u"ANSI"});
    }
    for (const Encoding& encoding : encodings) {
        SCOPED_TRACE(utf8FromUtf16(encoding.name) + " on code page " + std::to_string(encoding.codePage));
        test::ScopedCodePage page(encoding.codePage);
        const SaveBytes saved = encodeForSave(edited, {encoding.name, false}, {});
        ASSERT_TRUE(saved.ok());
        std::string text;
        StringSink sink(text);
        EditorText loaded;
        FileReadError error;
        ASSERT_TRUE(loadBytesForEditor(saved.bytes(), saved.encodingName(), sink, loaded, error));

        std::size_t questions = 0;
        std::vector<std::string> changed;
        std::size_t changedCount = 0;
        std::string_view rest = text;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const std::size_t end = rest.find('\n');
            ASSERT_NE(end, std::string_view::npos) << "the text ends before " << hexCodePoint(characters[i]);
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end + 1);
            if (line == lines[i]) continue;
            if (line == "?") {
                ++questions;
                continue;
            }
            if (++changedCount <= 8) changed.push_back(hexCodePoint(characters[i]) + " -> " + test::hexOf(line));
        }
        EXPECT_TRUE(rest.empty());
        EXPECT_EQ(changedCount, 0u) << "e.g. " << ::testing::PrintToString(changed);
        // Every "?" that came back was counted, so the user was asked.
        EXPECT_EQ(questions, saved.unwritable());
    }
}

// Characters that once changed silently on a save and a reload, each in
// the smallest text that showed it: now either counted (and written as
// "?") or read back as they were written.
TEST(SaveEncoding, CharactersThatOnceChangedOnAReload) {
    struct Case {
        const char* name;
        std::u16string_view encoding;
        std::string edited;      // the edit box's text
        std::string bytes;       // what the save writes
        std::size_t unwritable;  // characters counted
        std::string loaded;      // what a reload shows
    };
    const Case cases[] = {
        // GBK's last row would begin with "~", HZ's escape; the Chinese
        // around it went to raw bytes with it.
        {"HZ, private use U+E468", u"hz-gb-2312", "\xE4\xB8\xAD\xEE\x91\xA8\xE4\xB8\xAD\n", "~{VP~}?~{VP~}\n", 1,
         "\xE4\xB8\xAD?\xE4\xB8\xAD\n"},
        // The low half of U+1000A is the unit of a raw LF byte: the pair
        // was cut in two as if at a line end.
        {"HZ, U+1000A", u"hz-gb-2312", "a\xF0\x90\x80\x8A" "b\n", "a?b\n", 1, "a?b\n"},
        {"ISO-2022-JP, U+1000A", u"ISO-2022-JP", "a\xF0\x90\x80\x8A" "b\n", "a?b\n", 1, "a?b\n"},
        // Written only by a one-way mapping: it read back as U+2116 "№".
        {"Shift_JIS, private use U+F86F", u"shift_jis", "a\xEF\xA1\xAF" "b", "a?b", 1, "a?b"},
        // The line feed went out in JIS X 0201 Roman, which made the line,
        // and so the whole file, unreadable as ISO-2022-JP.
        {"ISO-2022-JP, yen sign before a line break", u"ISO-2022-JP", "\xC2\xA5\r\nx\n\xC2\xA5",
         "\x1B(J\\\x1B(B\r\nx\n\x1B(J\\\x1B(B", 0, "\xC2\xA5\r\nx\n\xC2\xA5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveBytes saved = encodeForSave(c.edited, {std::u16string(c.encoding), false}, {});
        EXPECT_BYTES_EQ(saved.bytes(), c.bytes);
        EXPECT_EQ(saved.unwritable(), c.unwritable);
        EditorText loaded;
        FileReadError error;
        ASSERT_TRUE(decodeForEditor(std::string(saved.bytes()), c.encoding, loaded, error));
        EXPECT_BYTES_EQ(loaded.utf8, c.loaded);
        // Saved again unchanged, the same bytes.
        EXPECT_BYTES_EQ(encodeForSave(loaded.utf8, {loaded.encodingName, false}, loaded.rawBytesEncoding).bytes(),
                        c.bytes);
    }
}

TEST(SaveEncoding, EncodingWithoutConverterFails) {
    test::ScopedCodePage page(936);
    const SaveBytes saved = encodeForSave("x", {u"no-such-charset", false}, {});
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(saved.failure().charset, u"no-such-charset");
}

}  // namespace
}  // namespace yunjian
