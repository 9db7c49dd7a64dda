/*
 * Implements the shared test helpers: byte comparison with a message naming the first difference,
 * a temporary folder removed with its content, file reading, conversion between hex text and
 * bytes, environment variables restored on scope exit and shell quoting.
 */
#include "support/TestSupport.h"

#include "util/Utf.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace yunjian::test {

::testing::AssertionResult bytesEqual(std::string_view actual, std::string_view expected) {
    // Content is compared over the shorter length first, so a differing byte is reported before a
    // length mismatch.
    const size_t common = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < common; ++i) {
        if (expected[i] != actual[i]) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "bytes %#04x (expected) and %#04x (actual) differ at offset %zu",
                          static_cast<unsigned char>(expected[i]), static_cast<unsigned char>(actual[i]), i);
            return ::testing::AssertionFailure() << buf;
        }
    }
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "lengths differ: expected " << expected.size()
                                             << " bytes, got " << actual.size();
    return ::testing::AssertionSuccess();
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "yunjian-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view bytes) const {
    auto p = path_ / name;
    std::ofstream f(p, std::ios::binary);
    // Binary mode writes the bytes unchanged, with no line-break translation.
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string readAll(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Characters that are not hex digits are skipped, so spaces may separate bytes; a lone last digit
// is dropped. "EF BB BF" gives three bytes 0xEF 0xBB 0xBF.
std::string hexBytes(std::string_view hex) {
    std::string out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else continue;
        value = value * 16 + static_cast<unsigned>(d);
        if (++nibbles == 2) {
            out.push_back(static_cast<char>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

std::u16string u16(const std::filesystem::path& path) { return utf16FromUtf8(path.string()); }

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is saved before the change so the destructor can restore it, or remove the
    // variable when there was none.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

std::string shellQuoted(const std::string& text) {
    std::string result = "'";
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

std::string hexOf(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        // Bytes are upper-case pairs separated by single spaces, with no trailing space; empty
        // input gives an empty text.
        if (!hex.empty()) hex += ' ';
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::u16string rawUnits(std::string_view hex) {
    std::u16string units;
    // Each byte from hexBytes becomes one raw-byte unit, so the result has one unit per byte.
    for (char byte : hexBytes(hex)) units += rawByteUnit(static_cast<unsigned char>(byte));
    return units;
}

}  // namespace yunjian::test
