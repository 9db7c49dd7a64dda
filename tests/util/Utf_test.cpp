#include "util/Utf.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace yunjian {
namespace {

using test::hexBytes;

std::u16string raw(std::string_view hex) { return test::rawUnits(hex); }

// One rule for bytes that do not decode: each byte that does not begin a
// well-formed sequence is one raw-byte unit, and decoding goes on with the
// next byte. The rows near the fast path of three-byte runs once made the
// decoder loop forever.
TEST(Utf, EachByteThatDoesNotDecodeIsOneRawByteUnit) {
    struct Case {
        const char* name;
        const char* hex;
        std::u16string expected;
    };
    const Case cases[] = {
        {"four-byte character", "F0 9F 98 80", u"😀"},
        {"zero inside", "C3 A9 00 41", std::u16string(u"é\0A", 3)},
        {"overlong two-byte", "C0 80", raw("C0 80")},
        {"truncated at the end", "E4 B8", raw("E4 B8")},
        {"truncated before ASCII", "E4 B8 41", raw("E4 B8") + u"A"},
        {"encoded surrogate", "ED A0 80", raw("ED A0 80")},
        {"surrogate then ASCII", "ED A0 80 41", raw("ED A0 80") + u"A"},
        {"overlong three-byte in a run", "61 62 63 20 E0 80 AF 20 64", u"abc " + raw("E0 80 AF") + u" d"},
        {"CESU-8 pair between characters", "E4 B8 AD ED A0 BD ED B8 80 E4 B8 AD",
         u"中" + raw("ED A0 BD ED B8 80") + u"中"},
        {"above U+10FFFF", "F4 90 80 80", raw("F4 90 80 80")},
        {"stray byte", "FF 41", raw("FF") + u"A"},
        {"after an ASCII word", "41 42 43 44 45 46 47 48 C3 A9 49", u"ABCDEFGHéI"},
        {"invalid in a mixed line", "E6 9C 89 E6 95 88 20 55 54 46 2D 38 20 FF C3 28 20 E7 BB 93 E5 B0 BE",
         u"有效 UTF-8 " + raw("FF C3") + u"( 结尾"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = hexBytes(c.hex);
        for (Utf8Form form : {Utf8Form::Bytes, Utf8Form::Editor}) {
            EXPECT_EQ(utf16FromUtf8(bytes, form), c.expected);
            EXPECT_EQ(utf16LengthOfUtf8(bytes, form), c.expected.size());
        }
        const bool anyRaw = std::any_of(c.expected.begin(), c.expected.end(), isRawByteUnit);
        EXPECT_EQ(isValidUtf8(bytes), !anyRaw);
        // The bytes come back exactly from the text.
        EXPECT_BYTES_EQ(utf8FromUtf16(c.expected, Utf8Form::Bytes), bytes);
    }
}

// The edit box's form: raw bytes that could be misread take the three-byte
// form, the others stay single bytes the edit box shows as they are.
TEST(Utf, EditorFormKeepsRawBytesApartFromCharacters) {
    struct Case {
        const char* name;
        std::u16string text;
        const char* hex;
    };
    const Case cases[] = {
        {"continuation byte alone", u"a" + raw("80") + u"b", "61 80 62"},
        {"lead byte before a character", raw("C3") + u"中", "C3 E4 B8 AD"},
        {"lead byte before a raw continuation", raw("C3 A9"), "ED B3 83 A9"},
        {"byte below 0x80", raw("41"), "ED B1 81"},
        {"zero byte", raw("00"), "ED B0 80"},
        {"unpaired surrogate that is no raw byte", std::u16string(1, u'\xD800'), "EF BF BD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string editor = utf8FromUtf16(c.text, Utf8Form::Editor);
        EXPECT_BYTES_EQ(editor, hexBytes(c.hex));
        if (c.text[0] != u'\xD800') {
            EXPECT_EQ(utf16FromUtf8(editor, Utf8Form::Editor), c.text);
        }
    }
}

// Bytes -> text -> bytes is exact in the bytes form, and text -> edit box ->
// text is exact in the edit box's form, for any mixture of characters and
// raw bytes.
TEST(Utf, RoundTripsOverRandomInput) {
    std::mt19937 random(11);
    const std::u16string pieces[] = {u"a", u"\r\n", u"é", u"中", u"😀", u"\uFFFD", std::u16string(1, u'\0')};
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        SCOPED_TRACE(round);
        EXPECT_BYTES_EQ(utf8FromUtf16(utf16FromUtf8(bytes, Utf8Form::Bytes), Utf8Form::Bytes), bytes);

        std::u16string text;
        for (int k = random() % 12; k > 0; --k) {
            if (random() % 2) text += rawByteUnit(static_cast<unsigned char>(random() % 256));
            else text += pieces[random() % std::size(pieces)];
        }
        const std::string editor = utf8FromUtf16(text, Utf8Form::Editor);
        EXPECT_EQ(utf16FromUtf8(editor, Utf8Form::Editor), text);
        EXPECT_EQ(utf16LengthOfUtf8(editor, Utf8Form::Editor), text.size());
    }
}

}  // namespace
}  // namespace yunjian
