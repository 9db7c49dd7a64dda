/*
 * Pins the UTF-8 heuristic looksLikeUtf8, and checks detectEncoding and requestedBomLength.
 * looksLikeUtf8 is held to fixed cases, to agreement with a byte-by-byte reference over random
 * mixed texts, and to tie tests that fix its count of valid sequences exactly. detectEncoding runs
 * under code page 936, so its system charset comes out as gbk. Its cases show a mark, zero bytes
 * and well-formed UTF-8 deciding the answer before the system charset, and a fallback name used
 * ahead of the system charset but not ahead of UTF-8.
 */
#include "textio/EncodingDetection.h"

#include "support/TestSupport.h"
#include "textio/ScopedCodePage.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <random>

namespace yunjian {
namespace {

using test::hexBytes;

TEST(LooksLikeUtf8, CountsValidAgainstInvalidSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        bool expected;
    };
    // An unfinished sequence is not one invalid unit: in "41 E4 B8", E4 and B8 each count as
    // invalid. A tie between valid and invalid gives false.
    const Case cases[] = {
        {"empty", "", false},
        {"pure ASCII", "plain text\r\n", false},
        {"two-byte sequence", "caf" + hexBytes("C3 A9"), true},
        {"three-byte Chinese", hexBytes("E4 B8 AD E6 96 87"), true},
        {"sequence cut at the end", hexBytes("41 E4 B8"), false},
        {"GBK Chinese", hexBytes("D6 D0 CE C4"), false},
        {"one valid, one stray byte: a tie", hexBytes("E4 B8 AD 41 80"), false},
        {"two valid, one stray byte", hexBytes("E4 B8 AD E6 96 87 FF"), true},
        {"overlong two-byte form passes", hexBytes("C0 80"), true},
        {"overlong three-byte form passes", hexBytes("E0 80 80"), true},
        {"encoded surrogate passes", hexBytes("ED A0 80"), true},
        {"EF BB alone", hexBytes("EF BB"), false},
        // Four-byte sequences count as one valid sequence when well formed.
        {"only an emoji", "smile " + hexBytes("F0 9F 98 80"), true},
        {"highest code point", hexBytes("F4 8F BF BF"), true},
        {"beyond U+10FFFF", hexBytes("F4 90 80 80"), false},
        {"overlong four-byte form", hexBytes("F0 8F BF BF"), false},
        {"F5 lead", hexBytes("F5 80 80 80"), false},
        {"four-byte sequence cut short", hexBytes("F0 9F 98"), false},
        {"non-ASCII after long ASCII runs",
         std::string(70, 'a') + hexBytes("E4 B8 AD") + std::string(33, 'b'), true},
        {"stray byte inside long ASCII runs", std::string(40, 'a') + hexBytes("80") + std::string(17, 'b'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(looksLikeUtf8(c.bytes), c.expected);
    }
}

// The plain byte-by-byte rules, against which the block-wise implementation
// is checked.
bool referenceLooksLikeUtf8(std::string_view text) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t ascii = 0, valid = 0, invalid = 0, i = 0;
    // A continuation byte has 10 in its top two bits.
    auto cont = [&](size_t k) { return (b[k] & 0xC0) == 0x80; };
    while (i < n) {
        if (b[i] < 0x80) {
            ++ascii;
            ++i;
        } else if ((b[i] & 0xE0) == 0xC0 && i + 1 < n && cont(i + 1)) {
            ++valid;
            i += 2;
        } else if ((b[i] & 0xF0) == 0xE0 && i + 2 < n && cont(i + 1) && cont(i + 2)) {
            ++valid;
            i += 3;
        } else if (b[i] >= 0xF0 && b[i] <= 0xF4 && i + 3 < n && cont(i + 1) && cont(i + 2) && cont(i + 3) &&
                   (b[i] != 0xF0 || b[i + 1] >= 0x90) && (b[i] != 0xF4 || b[i + 1] <= 0x8F)) {
            ++valid;
            i += 4;
        } else {
            ++invalid;
            ++i;
        }
    }
    // For example, "E4 B8 AD 41 80" has valid 1 and invalid 1, so it gives false; all-ASCII or
    // empty input gives false as well.
    return ascii != n && valid > invalid;
}

// Long texts made of pieces (ASCII words, Chinese, two-byte letters,
// emoji, stray bytes) so that blocks end at every kind of place.
TEST(LooksLikeUtf8, AgreesWithTheByteRulesOnLongMixedTexts) {
    std::mt19937 random(99);
    // The first seven pieces are ASCII or well formed. The rest are stray, cut, overlong,
    // surrogate, out-of-range or GBK bytes, drawn only in every third round.
    const std::string pieces[] = {"word ", "x", "\n", hexBytes("E4 B8 AD"), hexBytes("E6 96 87 E5 AD 97"),
                                  hexBytes("C3 A9"), hexBytes("F0 9F 98 80"), hexBytes("80"), hexBytes("FF"),
                                  hexBytes("E4 B8"), hexBytes("C0 80"), hexBytes("ED A0 80"), hexBytes("F4 90 80 80"),
                                  hexBytes("D6 D0")};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 120);
        // Mostly well-formed pieces, so the counts often come out close.
        const size_t kinds = round % 3 == 0 ? std::size(pieces) : 7;
        for (int k = 0; k < count; ++k) text += pieces[random() % kinds];
        // Every fifth round one byte is overwritten with a random value, to reach byte patterns
        // the pieces never form.
        if (round % 5 == 0 && !text.empty()) text[random() % text.size()] = static_cast<char>(random() % 256);
        ASSERT_EQ(looksLikeUtf8(text), referenceLooksLikeUtf8(text)) << round;
    }
}

// Well-formed text with as many stray bytes as it has sequences is not
// UTF-8; one stray byte fewer is. This pins the count of sequences exactly,
// wherever the blocks happen to end.
TEST(LooksLikeUtf8, CountsEverySequenceExactly) {
    std::mt19937 random(5);
    struct Piece {
        std::string bytes;
        int sequences;
    };
    // Each piece's count of valid sequences. C0 80 counts as one, because overlong two-byte forms
    // pass.
    const Piece pieces[] = {{"word ", 0}, {"x", 0}, {hexBytes("E4 B8 AD"), 1}, {hexBytes("E6 96 87 E5 AD 97"), 2},
                            {hexBytes("C3 A9"), 1}, {hexBytes("F0 9F 98 80"), 1}, {hexBytes("C0 80"), 1}};
    for (int round = 0; round < 1000; ++round) {
        std::string text;
        int sequences = 0;
        const int count = 1 + static_cast<int>(random() % 100);
        for (int k = 0; k < count; ++k) {
            const Piece& piece = pieces[random() % std::size(pieces)];
            text += piece.bytes;
            sequences += piece.sequences;
        }
        // An all-ASCII text is never UTF-8, so it pins nothing here.
        if (sequences == 0) continue;
        // Strays spread over the front, where blocks are checked whole.
        std::string tied = std::string(static_cast<size_t>(sequences), '\x80') + text;
        std::string ahead = std::string(static_cast<size_t>(sequences - 1), '\x80') + text;
        ASSERT_FALSE(looksLikeUtf8(tied)) << round;
        ASSERT_TRUE(looksLikeUtf8(ahead)) << round;
    }
}

class DetectEncodingTest : public ::testing::Test {
protected:
    // Under code page 936 the system charset comes out as gbk in lower case.
    test::ScopedCodePage page_{936};
};

TEST_F(DetectEncodingTest, DecidesByMarkZeroBytesUtf8AndSystemCharset) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string_view expectedName;
        int expectedBom;
    };
    // A partial mark (EF BB, or FF alone) counts for nothing. 41 00 reads as UTF-16 and 00 41 as
    // UTF-16BE, but the zero in 41 42 00 43 does not change the answer. One valid sequence plus
    // one stray byte ties and falls to gbk.
    const Case cases[] = {
        {"empty buffer", "", u"gbk", 0},
        {"pure ASCII", "hello\r\n", u"gbk", 0},
        {"a single byte", "x", u"gbk", 0},
        {"UTF-8 mark alone", hexBytes("EF BB BF"), u"UTF-8", 3},
        {"UTF-8 mark and text", hexBytes("EF BB BF 41 42"), u"UTF-8", 3},
        {"UTF-8 mark before GBK bytes", hexBytes("EF BB BF D6 D0"), u"UTF-8", 3},
        {"two bytes of the UTF-8 mark", hexBytes("EF BB"), u"gbk", 0},
        {"UTF-16LE mark", hexBytes("FF FE 41 00"), u"UTF-16", 2},
        {"UTF-16LE mark alone", hexBytes("FF FE"), u"UTF-16", 2},
        {"FF FE 00 00", hexBytes("FF FE 00 00"), u"UTF-16", 2},
        {"UTF-16BE mark", hexBytes("FE FF 00 41"), u"UTF-16BE", 2},
        {"FF alone", hexBytes("FF"), u"gbk", 0},
        {"A then zero", hexBytes("41 00"), u"UTF-16", 0},
        {"zero then A", hexBytes("00 41"), u"UTF-16BE", 0},
        {"two zeros", hexBytes("00 00"), u"UTF-16", 0},
        {"zero only in the third byte", hexBytes("41 42 00 43"), u"gbk", 0},
        {"UTF-8 Chinese", hexBytes("E4 B8 AD E6 96 87"), u"UTF-8", 0},
        {"UTF-8 with emoji", "ok " + hexBytes("F0 9F 98 80"), u"UTF-8", 0},
        {"one valid sequence and a stray byte", hexBytes("E4 B8 AD 80"), u"gbk", 0},
        {"GBK Chinese", hexBytes("D6 D0 CE C4"), u"gbk", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty fallback leaves the system charset as the last choice.
        const DetectedEncoding detected = detectEncoding(c.bytes, u"");
        EXPECT_EQ(utf8FromUtf16(detected.name), utf8FromUtf16(c.expectedName));
        EXPECT_EQ(detected.bomLength, c.expectedBom);
    }
}

TEST_F(DetectEncodingTest, FallbackComesBeforeTheSystemCharset) {
    EXPECT_EQ(detectEncoding(hexBytes("D6 D0"), u"big5").name, u"big5");
    EXPECT_EQ(detectEncoding(hexBytes("E4 B8 AD"), u"big5").name, u"UTF-8");
    // Under 437 an empty fallback gives "GBK", and a given fallback is used as is.
    test::ScopedCodePage unknown(437);
    EXPECT_EQ(detectEncoding("plain", u"").name, u"GBK");
    EXPECT_EQ(detectEncoding("plain", u"koi8-r").name, u"koi8-r");
}

TEST(RequestedBomLength, CountsOnlyTheRequestedEncodingsMark) {
    struct Case {
        std::string bytes;
        std::u16string_view requested;
        int expected;
    };
    // Only the requested encoding's own mark counts, and only when it is whole. UTF-16 and
    // UTF-16LE match FF FE, UTF-16BE matches FE FF, and UTF-8 matches EF BB BF in either case.
    // "UTF8", ANSI and gbk match no mark.
    const Case cases[] = {
        {hexBytes("EF BB BF 41"), u"UTF-8", 3},  {hexBytes("EF BB BF 41"), u"utf-8", 3},
        {hexBytes("EF BB BF 41"), u"ANSI", 0},   {hexBytes("EF BB BF"), u"UTF-16", 0},
        {hexBytes("EF BB"), u"UTF-8", 0},        {hexBytes("FF FE 41 00"), u"UTF-16", 2},
        {hexBytes("FF FE 41 00"), u"UTF-16LE", 2}, {hexBytes("FF FE 41 00"), u"UTF-16BE", 0},
        {hexBytes("FE FF 00 41"), u"UTF-16BE", 2}, {hexBytes("FE FF 00 41"), u"UTF-16LE", 0},
        {hexBytes("FE"), u"UTF-16BE", 0},        {"", u"UTF-8", 0},
        {hexBytes("EF BB BF"), u"gbk", 0},       {hexBytes("EF BB BF"), u"UTF8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.requested) + " on " + std::to_string(c.bytes.size()) + " bytes");
        EXPECT_EQ(requestedBomLength(c.bytes, c.requested), c.expected);
    }
}

// Random buffers, biased towards the bytes the detector branches on, must
// always give a name and a mark length that agrees with the buffer.
TEST_F(DetectEncodingTest, RandomBytesAlwaysGiveAnAnswer) {
    std::mt19937 random(20240601);
    // Lead, continuation, mark and range-edge bytes, mixed half and half with uniformly random
    // ones.
    const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0,
                                         0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFE, 0xFF, 0xBB};
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& b : bytes) {
            b = static_cast<char>(random() % 2 ? interesting[random() % sizeof interesting] : random() % 256);
        }
        const DetectedEncoding detected = detectEncoding(bytes, u"");
        ASSERT_FALSE(detected.name.empty());
        // The mark length is 0, 2 or 3 and never longer than the buffer.
        ASSERT_TRUE(detected.bomLength == 0 || detected.bomLength == 2 || detected.bomLength == 3);
        ASSERT_LE(static_cast<size_t>(detected.bomLength), bytes.size());
    }
}

}  // namespace
}  // namespace yunjian
