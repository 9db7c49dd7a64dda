// Helpers shared by the test programs: byte comparison that says where two
// buffers differ, and a temporary folder removed at the end of a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace yunjian::test {

// Succeeds when the buffers are equal; otherwise names the first differing
// offset and the bytes there.
::testing::AssertionResult bytesEqual(std::string_view expected, std::string_view actual);
#define EXPECT_BYTES_EQ(expected, actual) EXPECT_TRUE(::yunjian::test::bytesEqual((expected), (actual)))

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(std::string_view name) const { return path_ / name; }
    // Writes the bytes to name inside the folder and returns the full path.
    std::filesystem::path write(std::string_view name, std::string_view bytes) const;
private:
    std::filesystem::path path_;
};

std::string readAll(const std::filesystem::path& p);

// "\xEF\xBB\xBF" style literals are awkward for binary data; this turns
// "EF BB BF 41" into the bytes.
std::string hexBytes(std::string_view hex);

// The bytes as "EF BB BF 41", for messages.
std::string hexOf(std::string_view bytes);

// The raw-byte units (util/Utf.h) that stand for bytes that do not decode:
// rawUnits("FF 80") is U+DCFF U+DC80.
std::u16string rawUnits(std::string_view hex);

}  // namespace yunjian::test
