/*
 * Checks the icon-set file format end to end: each image is written as a "number length" line, its
 * exact bytes and a closing LF, between a "QIYUN-SVGS 1" line and an "END" line. The tests build
 * sets with set(), compare serialise() against exact bytes, read them back with parse(), and
 * load() them from files written into a temporary folder. Damaged input of many kinds must be
 * refused as a whole, with a reason, and must leave the set empty.
 */
#include "widgets/IconSetFile.h"

#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

using namespace std::string_literals;
using test::TempDir;

// load() takes a UTF-16 path, so the narrow path string is decoded with utf16FromUtf8 in its
// default form.
std::u16string u16path(const std::filesystem::path& p) { return utf16FromUtf8(p.string()); }

TEST(IconSetFileTest, SerialisedBytesAreExactAndRoundTrip) {
    // Images go in as 506, 0, 505, but the expected bytes list 0, 505, 506, so serialise() orders
    // images by number rather than by insertion.
    IconSetFile set;
    // Bytes that look like format lines inside an image must stay image bytes.
    ASSERT_TRUE(set.set(506, "<svg>\nEND\n</svg>"));
    // Number 0 and an empty image are both accepted; they serialise as "0 0", no bytes, and then
    // the LF that ends every image.
    ASSERT_TRUE(set.set(0, ""));
    // A zero byte inside the image counts in its length of 3, so images are length-prefixed and
    // never end at a terminator.
    ASSERT_TRUE(set.set(505, std::string("a\0b", 3)));
    const std::string bytes = set.serialise();
    // The "s" suffix keeps the embedded zero byte in the string. The image "<svg>\nEND\n</svg>" is
    // 5+1+3+1+6 = 16 bytes, which gives "506 16"; the END line inside it is skipped over by that
    // length.
    EXPECT_BYTES_EQ(bytes,
                    "QIYUN-SVGS 1\n"
                    "0 0\n\n"
                    "505 3\na\0b\n"
                    "506 16\n<svg>\nEND\n</svg>\n"
                    "END\n"s);

    IconSetFile back;
    std::string reason;
    // The reason argument is optional, as the calls without it below show; it is filled when parse
    // fails.
    ASSERT_TRUE(back.parse(bytes, &reason)) << reason;
    EXPECT_EQ((std::vector<int>{0, 505, 506}), back.numbers());
    ASSERT_NE(nullptr, back.find(506));
    EXPECT_EQ("<svg>\nEND\n</svg>", *back.find(506));
    EXPECT_EQ(std::string("a\0b", 3), *back.find(505));
    EXPECT_EQ(nullptr, back.find(507));
    // Serialising the parsed copy gives the same bytes again, so parse keeps everything serialise
    // wrote.
    EXPECT_EQ(bytes, back.serialise());
}

TEST(IconSetFileTest, EmptySetAndOutOfRangeNumbers) {
    IconSetFile set;
    // Even an empty set has both the magic line and the END trailer.
    EXPECT_EQ("QIYUN-SVGS 1\nEND\n", set.serialise());
    EXPECT_TRUE(set.parse("QIYUN-SVGS 1\nEND\n"));
    EXPECT_TRUE(set.empty());
    // Numbers are valid from 0 to kMaxNumber inclusive; set returns false and stores nothing
    // outside that range.
    EXPECT_FALSE(set.set(-1, "x"));
    EXPECT_FALSE(set.set(IconSetFile::kMaxNumber + 1, "x"));
    EXPECT_TRUE(set.set(IconSetFile::kMaxNumber, "x"));
    IconSetFile back;
    EXPECT_TRUE(back.parse(set.serialise()));
    EXPECT_NE(nullptr, back.find(IconSetFile::kMaxNumber));
}

TEST(IconSetFileTest, DamagedFilesAreRejectedWholeWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case breaks one rule. The cases show that ten digits are refused even when the value is
    // only 1, that leading zeros, doubled spaces and a CR before the LF are all refused, and that
    // a duplicate number is refused.
    const Case cases[] = {
        {"empty file", ""},
        {"wrong magic", "QIYUN-SVGS 2\nEND\n"},
        {"no trailer", "QIYUN-SVGS 1\n1 1\nx\n"},
        {"cut inside an image", "QIYUN-SVGS 1\n1 10\nabc"},
        {"length beyond the end", "QIYUN-SVGS 1\n1 999999999\nx\nEND\n"},
        {"length too short", "QIYUN-SVGS 1\n1 1\nxy\nEND\n"},
        {"no LF after image", "QIYUN-SVGS 1\n1 1\nx"},
        {"negative number", "QIYUN-SVGS 1\n-1 1\nx\nEND\n"},
        {"ten-digit number", "QIYUN-SVGS 1\n1234567890 1\nx\nEND\n"},
        {"ten-digit length", "QIYUN-SVGS 1\n1 0000000001\nx\nEND\n"},
        {"leading zero", "QIYUN-SVGS 1\n01 1\nx\nEND\n"},
        {"two spaces", "QIYUN-SVGS 1\n1  1\nx\nEND\n"},
        {"CR LF header", "QIYUN-SVGS 1\n1 1\r\nx\nEND\n"},
        {"duplicate number", "QIYUN-SVGS 1\n1 1\nx\n1 1\ny\nEND\n"},
        {"garbage after trailer", "QIYUN-SVGS 1\n1 1\nx\nEND\nmore"},
        {"missing length", "QIYUN-SVGS 1\n1\nx\nEND\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconSetFile set;
        // Because the set already holds image 7 and must be empty after the failed parse, a
        // refused file neither keeps the old images nor leaves partial new ones.
        ASSERT_TRUE(set.set(7, "kept?"));
        std::string reason;
        EXPECT_FALSE(set.parse(c.bytes, &reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(set.empty()) << "a rejected file leaves no images behind";
    }
}

TEST(IconSetFileTest, LoadsFromDiskAndReportsMissingOrDamagedFiles) {
    TempDir dir;
    IconSetFile original;
    original.set(524, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    const auto good = dir.write("qiyun.svgs", original.serialise());
    const std::string bytes = original.serialise();
    // Dropping the last 3 bytes removes "ND\n" from the trailer, so the file ends on a lone "E".
    const auto cut = dir.write("cut.svgs", bytes.substr(0, bytes.size() - 3));

    IconSetFile set;
    std::string reason;
    ASSERT_TRUE(set.load(u16path(good), &reason)) << reason;
    ASSERT_NE(nullptr, set.find(524));
    EXPECT_EQ(*original.find(524), *set.find(524));

    // After the good load, this failed load leaves the set empty, just as a failed parse does.
    EXPECT_FALSE(set.load(u16path(cut), &reason));
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.load(u16path(dir.file("absent.svgs")), &reason));
    EXPECT_FALSE(reason.empty());
    // A folder path fails like a missing file.
    EXPECT_FALSE(set.load(u16path(dir.path()), &reason)) << "a folder is not an icon set";
}

}  // namespace
}  // namespace yunjian
