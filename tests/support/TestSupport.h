// Helpers shared by the test programs: byte comparison that says where two
// buffers differ, and a temporary folder removed at the end of a test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace yunjian::test {

// Succeeds when the buffers are equal; otherwise names the first differing
// offset and the bytes there. The bytes a test got come first, then the
// bytes it expects.
::testing::AssertionResult bytesEqual(std::string_view actual, std::string_view expected);
#define EXPECT_BYTES_EQ(actual, expected) EXPECT_TRUE(::yunjian::test::bytesEqual((actual), (expected)))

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

// A path as the program's text (its bytes kept, see util/Utf.h).
std::u16string u16(const std::filesystem::path& path);

// Sets (or, with a null value, removes) an environment variable for the
// life of the object; the old value comes back even when an assertion ends
// the test early.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// "\xEF\xBB\xBF" style literals are awkward for binary data; this turns
// "EF BB BF 41" into the bytes.
std::string hexBytes(std::string_view hex);

// The bytes as "EF BB BF 41", for messages.
std::string hexOf(std::string_view bytes);

// The raw-byte units (util/Utf.h) that stand for bytes that do not decode:
// rawUnits("FF 80") is U+DCFF U+DC80.
std::u16string rawUnits(std::string_view hex);

// The text as one argument of a POSIX shell command line: in single
// quotes, each quote inside written as '\''.
std::string shellQuoted(const std::string& text);

// The program under test runs with AddressSanitizer's run-time, which maps
// terabytes of shadow memory at start: a limit on its address space (prlimit
// --as) makes it fail before main, so tests of behaviour under such a limit
// skip in that build.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace yunjian::test
