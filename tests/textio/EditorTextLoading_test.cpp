#include "textio/EditorTextLoading.h"

#include "platform/ActiveCodePage.h"
#include "support/TestSupport.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "textio/EncodingSamples.h"
#include "textio/LineBreakStyle.h"
#include "textio/ScopedCodePage.h"
#include "textio/Utf8Scan.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <utility>

namespace yunjian {
namespace {

using test::hexBytes;

class EditorTextLoadingTest : public ::testing::Test {
protected:
    void SetUp() override { setActiveCodePage(936); }
    void TearDown() override { setActiveCodePage(0); }
    test::TempDir dir;
};

TEST_F(EditorTextLoadingTest, DecodesEachKindOfFileToTheEditorsText) {
    struct Case {
        const char* name;
        std::string fileBytes;
        std::u16string requested;
        std::string utf8;
        std::u16string encoding;
        bool bom;
        int style;
    };
    const Case cases[] = {
        {"utf8 plain", "a\xE4\xB8\xAD\r\nb", u"", "a\xE4\xB8\xAD\r\nb", u"UTF-8", false, 0},
        {"utf8 with mark", hexBytes("EF BB BF 61 0A"), u"", "a\n", u"UTF-8", true, 1},
        {"emoji stays utf8", "x\xF0\x9F\x98\x80", u"", "x\xF0\x9F\x98\x80", u"UTF-8", false, 0},
        {"gbk chinese", hexBytes("D6 D0 CE C4 0D"), u"", "\xE4\xB8\xAD\xE6\x96\x87\r", u"gbk", false, 2},
        {"pure ascii is the code page", "plain\r\n", u"", "plain\r\n", u"gbk", false, 0},
        {"utf16le mark", hexBytes("FF FE 41 00 2D 4E"), u"", "A\xE4\xB8\xAD", u"UTF-16", true, 0},
        {"utf16be without mark", hexBytes("00 41 00 0A"), u"", "A\n", u"UTF-16BE", false, 1},
        {"zero bytes kept", std::string("ab\0c", 4), u"", std::string("ab\0c", 4), u"gbk", false, 0},
        {"ansi request stores GBK", "abc", u"ANSI", "abc", u"GBK", false, 0},
        {"utf8 alias", "abc", u"UTF8", "abc", u"UTF-8", false, 0},
        {"requested utf16le drops its mark", hexBytes("FF FE 41 00"), u"UTF-16LE", "A", u"UTF-16LE", true, 0},
        {"requested utf16be keeps a foreign mark", hexBytes("FF FE 00 41"), u"UTF-16BE", "\xEF\xBF\xBE" "A",
         u"UTF-16BE", false, 0},
        // Bytes that do not decode reach the edit box as they are.
        {"utf8 request on gbk bytes", hexBytes("D6 D0"), u"UTF-8", hexBytes("D6 D0"), u"UTF-8", false, 0},
        {"invalid utf8 kept", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xFF\xC3(", u"",
         "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xFF\xC3(", u"UTF-8", false, 0},
        // In another encoding they take the edit box's form.
        {"gbk stray lead byte", hexBytes("D6 D0 81 20"), u"", "\xE4\xB8\xAD\x81 ", u"gbk", false, 0},
        {"utf16 unpaired surrogate", hexBytes("FF FE 00 D8 41 00"), u"", hexBytes("ED B0 80 D8 41"), u"UTF-16", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.write("f.txt", c.fileBytes);
        EditorText text;
        FileReadError error;
        ASSERT_TRUE(readFileForEditor(utf16FromUtf8(path.string()), c.requested, text, error))
            << utf8FromUtf16(fileReadErrorText(error));
        EXPECT_BYTES_EQ(text.utf8, c.utf8);
        EXPECT_EQ(utf8FromUtf16(c.encoding), utf8FromUtf16(text.encodingName));
        EXPECT_EQ(c.bom, text.hasBom);
        EXPECT_EQ(c.style, static_cast<int>(text.lineBreakStyle));
        EXPECT_EQ(utf16FromUtf8(c.utf8, Utf8Form::Editor).size(), text.utf16Length);
    }
}

TEST_F(EditorTextLoadingTest, MissingFileAndUnknownCharsetFailWithAReason) {
    EditorText text;
    FileReadError error;
    EXPECT_FALSE(readFileForEditor(utf16FromUtf8(dir.file("none.txt").string()), u"", text, error));
    EXPECT_EQ(error.failure, ReadFailure::NotFound);
    EXPECT_EQ(fileReadErrorText(error), u"文件不存在");
    const auto path = dir.write("f.txt", "abc");
    EXPECT_FALSE(readFileForEditor(utf16FromUtf8(path.string()), u"no-such-charset", text, error));
    EXPECT_EQ(error.failure, ReadFailure::None);
    EXPECT_EQ(fileReadErrorText(error), u"无法转换此编码：no-such-charset");
    EXPECT_TRUE(text.utf8.empty());
}

// The edit box's text of bytes held whole: detection over all of them, one
// decoding of all of them, the counts taken of the result.
EditorText wholeText(const std::string& bytes, std::u16string_view requested) {
    EditorText out;
    std::u16string name(requested);
    int bomLength;
    if (name.empty()) {
        DetectedEncoding detected = detectEncoding(bytes, {});
        name = std::move(detected.name);
        bomLength = detected.bomLength;
    } else {
        bomLength = requestedBomLength(bytes, name);
    }
    name = normalisedEncodingName(name);
    const std::string_view content = std::string_view(bytes).substr(static_cast<size_t>(bomLength));
    std::u16string rawBytesEncoding = asciiUpper(name);
    if (rawBytesEncoding == u"UTF-8" || (asciiMapsToItself(name) && isAscii(content))) {
        out.utf8 = std::string(content);
        out.utf16Length = utf16LengthOfUtf8(out.utf8, Utf8Form::Editor);
    } else {
        std::u16string text;
        ConversionReport report;
        if (!decodeText(content, name, text, &report)) return {};
        rawBytesEncoding = std::move(report.rawBytesEncoding);
        out.utf8 = utf8FromUtf16(text, Utf8Form::Editor);
        out.utf16Length = text.size();
    }
    out.encodingName = std::move(name);
    out.hasBom = bomLength != 0;
    out.rawBytesEncoding = std::move(rawBytesEncoding);
    out.lineBreakStyle = detectLineBreakStyleUtf8(out.utf8);
    return out;
}

EditorTextLoadOptions inPieces(std::size_t pieceSize) {
    EditorTextLoadOptions options;
    options.pieceSize = pieceSize;
    return options;
}

// Collects the text and counts how it was handed over.
class RecordingSink : public EditorTextSink {
public:
    bool start(std::size_t bytes) override {
        text.clear();
        expected = bytes;
        ++starts;
        return true;
    }
    bool append(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
    std::size_t expected = 0;
    int starts = 0;
};

// Whatever the pieces cut through (a multi-byte character, a CR LF pair, a
// surrogate pair, a mark, a raw byte, a line whose bytes do not come back),
// the text made piece by piece is the text of the bytes whole, in every
// encoding a user can ask for, detected or not.
TEST(EditorTextPieces, TextMadeInPiecesIsTheTextOfTheWholeBytes) {
    std::mt19937 random(17);
    const std::size_t pieceSizes[] = {1, 2, 3, 5, 7, 16, 61, kEditorTextPieceSize};
    const std::u16string requests[] = {u"", u"ANSI", u"UTF-8", u"UTF-16LE", u"UTF-16BE", u"gbk", u"big5",
                                       u"shift_jis", u"euc-jp", u"hz-gb-2312", u"_autodetect", u"koi8-r"};
    const std::string nasty[] = {"\r", "\n", "\r\n", "\xEF\xBB\xBF", "\xFF\xFE", std::string(1, '\0'),
                                 "\xED\xB0\x80", "\xC0\xAF", "\xF0\x9F\x98", "\x81", "\x80\x0A", "\xD8\x00",
                                 "\x1A\x1C\x7F", "~{", "\x1B$B", "\x8F\xB0\xA1", "\x8F\xB0", "\x8E\xB1",
                                 "~}", "~~", "~\n", "~{~}", "~}~{", "~{VP~}",
                                 "\xDB\xC9\xDC\x2D", "\xC9\xDB\x2D\xDC"};
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        SCOPED_TRACE(row.charset);
        test::ScopedCodePage page(row.codePage);
        std::string sample;
        ASSERT_TRUE(encodeFromUtf16(converterNameForCharset(row.charset), row.text, sample));
        const std::string utf8Sample = utf8FromUtf16(row.text);
        for (int round = 0; round < 24; ++round) {
            std::string bytes;
            for (int piece = static_cast<int>(random() % 7); piece >= 0; --piece) {
                switch (random() % 4) {
                case 0: bytes += sample.substr(random() % sample.size()); break;
                case 1: bytes += utf8Sample.substr(random() % utf8Sample.size()); break;
                case 2: bytes += nasty[random() % std::size(nasty)]; break;
                default:
                    for (int k = static_cast<int>(random() % 6); k > 0; --k) bytes += static_cast<char>(random() % 256);
                }
            }
            for (const std::u16string& requested : {std::u16string(), requests[random() % std::size(requests)]}) {
                SCOPED_TRACE(utf8FromUtf16(requested) + ": " + test::hexOf(bytes));
                const EditorText whole = wholeText(bytes, requested);
                for (std::size_t pieceSize : pieceSizes) {
                    SCOPED_TRACE(pieceSize);
                    RecordingSink sink;
                    EditorText text;
                    FileReadError error;
                    // Some on a reading thread of their own.
                    EditorTextLoadOptions options = inPieces(pieceSize);
                    if (pieceSize % 2 == 1) options.overlapFrom = 0;
                    ASSERT_TRUE(loadBytesForEditor(bytes, requested, sink, text, error, options));
                    EXPECT_BYTES_EQ(sink.text, whole.utf8);
                    EXPECT_EQ(utf8FromUtf16(text.encodingName), utf8FromUtf16(whole.encodingName));
                    EXPECT_EQ(text.hasBom, whole.hasBom);
                    EXPECT_EQ(text.utf16Length, whole.utf16Length);
                    EXPECT_EQ(text.lineBreakStyle, whole.lineBreakStyle);
                    EXPECT_EQ(utf8FromUtf16(text.rawBytesEncoding), utf8FromUtf16(whole.rawBytesEncoding));
                    EXPECT_TRUE(text.utf8.empty());
                }
            }
        }
    }
}

// A long text in a double-byte charset with stray bytes here and there:
// decoding goes over it in slices and sends the lines with stray bytes
// through the converter, wherever they fall.
TEST(EditorTextPieces, LongCodePageTextWithStrayBytes) {
    test::ScopedCodePage page(936);
    std::mt19937 random(29);
    const std::string characters[] = {"\xD6\xD0", "\xCE\xC4", "ab", " ", "\r\n", "\n", "\xA1\xA3"};
    const std::string strays[] = {"\x81", "\xFF", "\x80", "\xD6\x20", "\xA1\x0A"};
    std::string bytes;
    while (bytes.size() < 400000) {
        bytes += characters[random() % std::size(characters)];
        if (random() % 3000 == 0) bytes += strays[random() % std::size(strays)];
    }
    const EditorText whole = wholeText(bytes, u"gbk");
    for (std::size_t pieceSize : {std::size_t(4093), kEditorTextPieceSize}) {
        SCOPED_TRACE(pieceSize);
        RecordingSink sink;
        EditorText text;
        FileReadError error;
        ASSERT_TRUE(loadBytesForEditor(bytes, u"gbk", sink, text, error, inPieces(pieceSize)));
        EXPECT_TRUE(sink.text == whole.utf8);
        EXPECT_EQ(text.utf16Length, whole.utf16Length);
        EXPECT_GE(sink.expected, sink.text.size());
    }
}

// A receiver that runs out of memory at its n-th call.
class ShortOfMemorySink : public EditorTextSink {
public:
    explicit ShortOfMemorySink(int failingCall) : failingCall_(failingCall) {}
    bool start(std::size_t) override { return ++calls != failingCall_; }
    bool append(std::string_view) override { return ++calls != failingCall_; }
    int calls = 0;

private:
    int failingCall_;
};

// When the edit box finds no memory for the text, from the start or halfway,
// loading fails as a file too large for memory and goes no further (on a
// reading thread, no further than the pieces already queued).
TEST(EditorTextPieces, NoMemoryForTheTextFailsTheLoad) {
    test::ScopedCodePage page(936);
    const std::string utf8 = std::string(5000, 'a') + "\xE4\xB8\xAD";
    std::string gbk(3, '\xD6');
    for (int line = 0; line < 1000; ++line) gbk += "\xD6\xD0 a\n";
    for (const std::string* bytes : {&utf8, static_cast<const std::string*>(&gbk)}) {
        for (int failing : {1, 2, 5}) {
            for (const bool overlap : {false, true}) {
                SCOPED_TRACE(std::to_string(failing) + (overlap ? " on a reading thread" : ""));
                ShortOfMemorySink sink(failing);
                EditorText text;
                FileReadError error;
                EditorTextLoadOptions options = inPieces(100);
                if (overlap) options.overlapFrom = 0;
                EXPECT_FALSE(loadBytesForEditor(*bytes, {}, sink, text, error, options));
                EXPECT_EQ(error.failure, ReadFailure::TooLarge);
                EXPECT_EQ(utf8FromUtf16(fileReadErrorText(error)),
                          "文件太大，内存不足（文件 " + std::to_string(bytes->size()) + " 字节）");
                EXPECT_TRUE(text.encodingName.empty());
                EXPECT_EQ(sink.calls, failing);
            }
        }
    }
}

// The size announced before the first piece: the text's own size when the
// charset can measure it, so the edit box allocates once; never less when a
// line goes through the converter.
TEST(EditorTextPieces, TheEditBoxIsToldTheSizeOfTheText) {
    test::ScopedCodePage page(936);
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string requested;
        bool exact;
        int starts;
    } cases[] = {
        {"utf8", "a\xE4\xB8\xAD\r\n", u"", true, 1},
        {"utf8 mark", "\xEF\xBB\xBF" "abc", u"", true, 1},
        {"ascii as gbk", "plain text\n", u"", true, 1},
        {"gbk", "\xD6\xD0\xCE\xC4\r\nabc\n", u"", true, 1},
        {"big5 requested", "\xA4\xA4\xA4\xE5\n", u"big5", true, 1},
        {"gbk with a stray lead", "\xD6\xD0\x81 x\n\xCE\xC4", u"", false, 1},
        {"gbk after a utf8 start", std::string(3000, 'a') + "\xE4\xB8\xAD" + std::string(5, '\xD6'), u"", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        EditorText text;
        FileReadError error;
        ASSERT_TRUE(loadBytesForEditor(c.bytes, c.requested, sink, text, error, inPieces(1024)));
        if (c.exact) {
            EXPECT_EQ(sink.expected, sink.text.size());
        } else {
            EXPECT_GE(sink.expected, sink.text.size());
        }
        EXPECT_EQ(sink.starts, c.starts);
    }
}

// Measuring a code page's text before decoding it: exact for text of the
// table's characters wherever the pieces are cut, enough with stray bytes.
TEST(EditorTextPieces, MeasureFitsTheText) {
    std::mt19937 random(23);
    const std::string strays[] = {"\x81", "\xFF", "\x80", "\xA1", "\xE0", " "};
    for (const test::CharsetSample& row : test::kCharsetSamples) {
        const std::string converter = converterNameForCharset(row.charset);
        CodePageStreamDecoder probe;
        if (!probe.open(converter) || !probe.canMeasure()) continue;
        SCOPED_TRACE(row.charset);
        std::string sample;
        ASSERT_TRUE(encodeFromUtf16(converter, row.text, sample));
        for (int round = 0; round < 40; ++round) {
            const bool clean = round % 2 == 0;
            std::string bytes;
            for (int k = static_cast<int>(random() % 40); k > 0; --k) {
                bytes += sample.substr(random() % sample.size() / 2 * 2 % sample.size());
                if (!clean && random() % 3 == 0) bytes += strays[random() % std::size(strays)];
            }
            // Samples cut at an odd place may start with a second byte.
            std::string text;
            {
                std::u16string decoded;
                ASSERT_TRUE(decodeToUtf16(converter, bytes, decoded));
                text = utf8FromUtf16(decoded, Utf8Form::Editor);
            }
            CodePageStreamDecoder whole;
            ASSERT_TRUE(whole.open(converter));
            const std::size_t measuredWhole = whole.measure(bytes, true);
            CodePageStreamDecoder pieces;
            ASSERT_TRUE(pieces.open(converter));
            std::size_t measured = 0;
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % 100);
                measured += pieces.measure(std::string_view(bytes).substr(at, n), false);
                at += n;
            }
            measured += pieces.measure({}, true);
            SCOPED_TRACE(test::hexOf(bytes));
            EXPECT_EQ(measured, measuredWhole);
            EXPECT_GE(measured, text.size());
        }
        // Whole characters of the table: exactly their size.
        std::string clean;
        for (int k = 0; k < 50; ++k) clean += sample;
        std::u16string decoded;
        ASSERT_TRUE(decodeToUtf16(converter, clean, decoded));
        CodePageStreamDecoder decoder;
        ASSERT_TRUE(decoder.open(converter));
        EXPECT_EQ(decoder.measure(clean, true), utf8FromUtf16(decoded, Utf8Form::Editor).size());
    }
}

// Bytes that look like UTF-8 for a while and then do not, or the other way
// round: detection decides over all of them, and the text follows.
TEST(EditorTextPieces, DetectionDecidesOverTheWholeFile) {
    test::ScopedCodePage page(936);
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87\n";   // 中文
    const std::string gbk = "\xD6\xD0\xCE\xC4\n";              // 中文
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* encoding;
    } cases[] = {
        {"utf8 then more gbk", std::string(200, 'a') + utf8 + gbk + gbk + gbk, u"gbk"},
        {"gbk then more utf8", gbk + utf8 + utf8 + utf8, u"UTF-8"},
        {"ascii then one gbk character", std::string(5000, 'x') + "\xD6\xD0", u"gbk"},
        {"gbk first piece, utf8 later", gbk + gbk + std::string(3000, 'y') + utf8 + utf8 + utf8 + utf8 + utf8, u"UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorText whole = wholeText(c.bytes, {});
        for (std::size_t pieceSize : {std::size_t(4), std::size_t(100), kEditorTextPieceSize}) {
            RecordingSink sink;
            EditorText text;
            FileReadError error;
            ASSERT_TRUE(loadBytesForEditor(c.bytes, {}, sink, text, error, inPieces(pieceSize)));
            EXPECT_EQ(utf8FromUtf16(text.encodingName), utf8FromUtf16(c.encoding));
            EXPECT_BYTES_EQ(sink.text, whole.utf8);
            EXPECT_EQ(text.utf16Length, whole.utf16Length);
        }
    }
}

// A file that grows or shrinks while it is read: what is read is the text,
// whatever size the file said it had, also when detection had decided on
// the size it said.
TEST(EditorTextPieces, AFileThatChangesSizeWhileReadGivesTheTextOfWhatWasRead) {
    test::ScopedCodePage page(936);
    const std::string gbk = "\xD6\xD0\xCE\xC4\n";
    std::string utf8;
    for (int k = 0; k < 300; ++k) utf8 += "\xE4\xB8\xAD\xE6\x96\x87\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t claimed;
        const char16_t* encoding;
    } cases[] = {
        {"grew after gbk: utf8 after all", gbk + gbk + gbk + utf8, 20, u"UTF-8"},
        {"said nothing (as /proc does)", gbk + utf8, 0, u"UTF-8"},
        {"grew, gbk throughout", gbk + gbk + gbk + gbk + gbk, 10, u"gbk"},
        {"shrank", utf8, 100000, u"UTF-8"},
        {"shrank, gbk", gbk + gbk, 100000, u"gbk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EditorText whole = wholeText(c.bytes, {});
        for (std::size_t pieceSize : {std::size_t(5), std::size_t(64), kEditorTextPieceSize}) {
            RecordingSink sink;
            EditorText text;
            FileReadError error;
            EditorTextLoadOptions options = inPieces(pieceSize);
            options.claimedSize = c.claimed;
            ASSERT_TRUE(loadBytesForEditor(c.bytes, {}, sink, text, error, options));
            EXPECT_EQ(utf8FromUtf16(text.encodingName), utf8FromUtf16(c.encoding));
            EXPECT_BYTES_EQ(sink.text, whole.utf8);
            EXPECT_EQ(text.utf16Length, whole.utf16Length);
            EXPECT_EQ(text.lineBreakStyle, whole.lineBreakStyle);
        }
    }
}

// The scan that runs while bytes pass counts as the whole-buffer functions
// do, wherever the bytes are cut.
TEST(EditorTextPieces, ScanInPiecesAgreesWithTheWholeBufferRules) {
    const std::string pieces[] = {"a", "\r\n", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xC0\xAF",
                                  "\xE0\x80\x80", "\xED\xA0\x80", "\xED\xB3\xBF", "\xF4\x90\x80\x80",
                                  "\x80", "\xFF", "\xE4\xB8", std::string(70, 'z'), std::string(40, '\xE4')};
    std::mt19937 random(3);
    for (int round = 0; round < 600; ++round) {
        // Mostly one kind of text with the odd other piece, so that long
        // stretches are counted many bytes at a time.
        const std::size_t usual = random() % std::size(pieces);
        std::string bytes;
        for (int i = static_cast<int>(random() % 200); i > 0; --i)
            bytes += pieces[random() % 8 == 0 ? random() % std::size(pieces) : usual];
        SCOPED_TRACE(test::hexOf(bytes));
        const std::size_t longest = round % 3 == 0 ? bytes.size() + 1 : 1 + random() % 300;
        Utf8Scan scan;
        Utf8Scan detection(Utf8Scan::Detection);
        Utf8Scan length(Utf8Scan::Length);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + random() % longest);
            for (Utf8Scan* s : {&scan, &detection, &length}) s->feed(std::string_view(bytes).substr(at, n));
            at += n;
        }
        for (Utf8Scan* s : {&scan, &detection, &length}) s->finish();
        EXPECT_EQ(scan.looksLikeUtf8(), looksLikeUtf8(bytes));
        EXPECT_EQ(detection.looksLikeUtf8(), looksLikeUtf8(bytes));
        EXPECT_EQ(scan.ascii(), isAscii(bytes));
        EXPECT_EQ(scan.utf16Length(), utf16LengthOfUtf8(bytes, Utf8Form::Editor));
        EXPECT_EQ(length.utf16Length(), utf16LengthOfUtf8(bytes, Utf8Form::Editor));
    }
}

// The lines of a whole text as the edit box counts them, one byte at a time:
// a line ends after LF, after CR LF, and after a CR without an LF.
struct CountedLines {
    std::uint64_t count = 1;
    std::uint64_t longest = 0;
};
CountedLines countLines(std::string_view text) {
    CountedLines lines;
    std::uint64_t current = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        ++current;
        const bool ends = text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
        if (!ends) continue;
        lines.longest = std::max(lines.longest, current);
        ++lines.count;
        current = 0;
    }
    lines.longest = std::max(lines.longest, current);
    return lines;
}

// The count of lines and the longest line come out of the pieces as the
// edit box counts them in the whole text, wherever a CR LF is cut, for text
// that goes as it is and for decoded text.
TEST(EditorTextPieces, LinesAndTheLongestLineAreCountedAsTheEditBoxCountsThem) {
    test::ScopedCodePage page(936);
    std::mt19937 random(5);
    const std::string alphabet[] = {"a", "\r", "\n", "\r\n", "\xE4\xB8\xAD"};
    for (int round = 0; round < 300; ++round) {
        std::string utf8;
        for (int i = static_cast<int>(random() % 20); i > 0; --i) utf8 += alphabet[random() % std::size(alphabet)];
        const std::u16string text = utf16FromUtf8(utf8);
        std::string utf16le;
        for (char16_t unit : text) {
            utf16le += static_cast<char>(unit & 0xFF);
            utf16le += static_cast<char>(unit >> 8);
        }
        const CountedLines expected = countLines(utf8);
        for (const auto& [bytes, requested] : {std::pair<std::string, std::u16string>(utf8, u"UTF-8"),
                                               std::pair<std::string, std::u16string>(utf16le, u"UTF-16LE")}) {
            for (std::size_t pieceSize : {std::size_t(1), std::size_t(2), std::size_t(3), kEditorTextPieceSize}) {
                SCOPED_TRACE(test::hexOf(bytes) + " in pieces of " + std::to_string(pieceSize));
                RecordingSink sink;
                EditorText loaded;
                FileReadError error;
                ASSERT_TRUE(loadBytesForEditor(bytes, requested, sink, loaded, error, inPieces(pieceSize)));
                EXPECT_EQ(loaded.lineCount, expected.count);
                EXPECT_EQ(loaded.longestLineBytes, expected.longest);
                EXPECT_EQ(loaded.editorBytes, utf8.size());
            }
        }
    }
}

// A line longer than the edit box can show stops the reading before that
// line's bytes reach the edit box, and the reason names the line and the
// limit; a line exactly as long as the limit (its line break counted) is
// taken. The check runs on a reading thread too.
TEST(EditorTextPieces, ALineLongerThanTheEditBoxTakesFailsTheLoad) {
    test::ScopedCodePage page(936);
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string requested;
        std::uint64_t longLine;  // 0: loads
    } cases[] = {
        {"lines within the limit", "012345678\r\n01234567\r\n\n0123456789\r", u"", 0},
        {"the second line too long", "abc\n0123456789\r\nx", u"", 2},
        {"one line without a break", std::string(100000, 'x'), u"", 1},
        {"a CR LF cut between pieces", std::string(9, 'y') + "\r" + "\n" + std::string(12, 'z'), u"", 2},
        {"UTF-16 zeros", std::string(2000, '\0'), u"", 1},
        {"gbk text", "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\r\n", u"gbk", 1},
    };
    for (const Case& c : cases) {
        for (const bool overlap : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (overlap ? " on a reading thread" : ""));
            RecordingSink sink;
            EditorText text;
            FileReadError error;
            EditorTextLoadOptions options = inPieces(10);
            options.maxLineBytes = 11;
            if (overlap) options.overlapFrom = 0;
            const bool loaded = loadBytesForEditor(c.bytes, c.requested, sink, text, error, options);
            EXPECT_EQ(loaded, c.longLine == 0);
            if (loaded) {
                EXPECT_LE(text.longestLineBytes, 11u);
                continue;
            }
            EXPECT_EQ(error.failure, ReadFailure::TooLarge);
            EXPECT_EQ(error.longLine, c.longLine);
            EXPECT_EQ(error.fileBytes, c.bytes.size());
            EXPECT_EQ(utf8FromUtf16(fileReadErrorText(error)),
                      "第 " + std::to_string(c.longLine) + " 行太长（超过 11 字节），编辑框显示不了这么长的行");
            // Nothing of the line beyond the limit and the piece it ends in.
            EXPECT_LT(sink.text.size(), 40u);
        }
    }
}

// With too little memory left for the text, the load fails before the edit
// box is asked to make room for it, and the reason names the file's size.
TEST(EditorTextPieces, TooLittleMemoryForTheTextFailsBeforeTheEditBoxAllocates) {
    test::ScopedCodePage page(936);
    const std::string utf8 = std::string(5000, 'a') + "\xE4\xB8\xAD";
    std::string utf16 = "\xFF\xFE";
    for (int i = 0; i < 3000; ++i) utf16 += std::string("a\0", 2);
    std::string gbk;
    for (int i = 0; i < 3000; ++i) gbk += "\xD6\xD0";
    for (const std::string* bytes : {&utf8, static_cast<const std::string*>(&utf16), static_cast<const std::string*>(&gbk)}) {
        for (const bool overlap : {false, true}) {
            SCOPED_TRACE(test::hexOf(bytes->substr(0, 4)) + (overlap ? " on a reading thread" : ""));
            RecordingSink sink;
            EditorText text;
            FileReadError error;
            EditorTextLoadOptions options = inPieces(1000);
            options.availableMemory = [] { return std::uint64_t(1000); };
            if (overlap) options.overlapFrom = 0;
            EXPECT_FALSE(loadBytesForEditor(*bytes, {}, sink, text, error, options));
            EXPECT_EQ(sink.starts, 0);
            EXPECT_EQ(error.failure, ReadFailure::TooLarge);
            EXPECT_EQ(error.fileBytes, bytes->size());
            EXPECT_EQ(utf8FromUtf16(fileReadErrorText(error)),
                      "文件太大，内存不足（文件 " + std::to_string(bytes->size()) + " 字节）");
        }
    }
    // Enough memory: the same text loads.
    RecordingSink sink;
    EditorText text;
    FileReadError error;
    EditorTextLoadOptions options = inPieces(1000);
    options.availableMemory = [] { return std::uint64_t(1) << 20; };
    EXPECT_TRUE(loadBytesForEditor(utf8, {}, sink, text, error, options));
    EXPECT_EQ(sink.text, utf8);
}

// Sizes in the reason: the exact count, and a rounded one from a megabyte on.
TEST(EditorTextHelpers, TheReasonNamesTheFileSize) {
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {1023, "文件太大，内存不足（文件 1023 字节）"},
        {5000, "文件太大，内存不足（文件 5000 字节）"},
        {std::uint64_t(5) << 30, "文件太大，内存不足（文件 5368709120 字节，约 5.0 GB）"},
        {std::uint64_t(2360) << 20, "文件太大，内存不足（文件 2474639360 字节，约 2.3 GB）"},
    };
    for (const Case& c : cases) {
        FileReadError error{ReadFailure::TooLarge, ENOMEM, {}};
        error.fileBytes = c.bytes;
        EXPECT_EQ(utf8FromUtf16(fileReadErrorText(error)), c.text);
    }
    FileReadError line{ReadFailure::TooLarge, EFBIG, {}};
    line.longLine = 1;
    line.maxLineBytes = 2147483645;
    EXPECT_EQ(utf8FromUtf16(fileReadErrorText(line)),
              "第 1 行太长（超过 2147483645 字节，约 2.0 GB），编辑框显示不了这么长的行");
}

TEST(EditorTextHelpers, Utf8ValidityAndLineBreaksAgreeWithTheTextRules) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {{"", true},          {"abc", true},           {"\xC3\xA9", true},      {"\xC0\xAF", false},
                 {"\xE0\x80\x80", false}, {"\xED\xA0\x80", false}, {"\xF4\x90\x80\x80", false},
                 {"\xF0\x9F\x98\x80", true}, {"\xE4\xB8", false},  {"\x80", false}};
    for (const auto& c : cases) EXPECT_EQ(c.valid, isValidUtf8(c.bytes)) << c.bytes;

    // The word-at-a-time length must count as the text's own UTF-16 form does.
    const char* pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\r", "\n"};
    std::mt19937 lengths(11);
    for (int round = 0; round < 500; ++round) {
        std::string s;
        for (int i = static_cast<int>(lengths() % 40); i > 0; --i) s += pieces[lengths() % 6];
        EXPECT_EQ(utf16FromUtf8(s).size(), utf16LengthOfUtf8(s)) << s;
    }

    // The byte scan must decide as the UTF-16 scan does on any text.
    std::mt19937 rng(7);
    const char alphabet[] = {'a', '\r', '\n', 'b'};
    for (int round = 0; round < 500; ++round) {
        std::string s;
        for (int i = static_cast<int>(rng() % 12); i > 0; --i) s.push_back(alphabet[rng() % 4]);
        EXPECT_EQ(detectLineBreakStyle(utf16FromUtf8(s)), detectLineBreakStyleUtf8(s)) << s;
    }
}

}  // namespace
}  // namespace yunjian
