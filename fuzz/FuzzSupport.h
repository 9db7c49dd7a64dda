// Shared pieces of the fuzz targets: reading option bytes off the front of
// an input, turning bytes into texts, failing loudly, and a scratch file for
// the readers that only take a path.
#pragma once

#include "platform/ActiveCodePage.h"
#include "textio/EncodingConversion.h"
#include "util/TextUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace yunjian::fuzz {

// The input, read from the front: option bytes first, then the payload.
// Taking a byte from an empty input gives 0, so every input is usable.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (rest_.empty()) return 0;
        const auto b = static_cast<std::uint8_t>(rest_.front());
        rest_.remove_prefix(1);
        return b;
    }

    // One of `count` choices.
    template <typename T, std::size_t N>
    const T& pick(const T (&choices)[N]) {
        return choices[byte() % N];
    }

    // Up to `length` bytes.
    std::string_view take(std::size_t length) {
        const std::string_view part = rest_.substr(0, length);
        rest_.remove_prefix(part.size());
        return part;
    }

    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// A text from payload bytes: read as UTF-8 (invalid bytes become U+FFFD), the
// form in which mutations most easily build structure, or taken as
// UTF-16LE units, which reaches every code unit, lone surrogates included.
inline std::u16string textOf(std::string_view bytes, bool asUtf16Units) {
    return asUtf16Units ? textFromUtf16LeBytes(bytes) : utf16FromUtf8(bytes);
}

// Replaces every unpaired surrogate by U+FFFD: well-formed text for the
// checks that only hold for Unicode text.
inline std::u16string wellFormed(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            text[i] = u'\uFFFD';
        }
    }
    return text;
}

// A broken invariant: says which and aborts, which libFuzzer reports as a
// crash with the input that caused it.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition) fail(what);
}

// The Windows ANSI code pages a system can have; the first is the one the
// tests use.
inline constexpr int kCodePages[] = {936, 1252, 932, 949, 950, 874, 1250, 1251,
                                     1253, 1254, 1255, 1256, 1257, 1258, 65001};

// A file in a folder of its own, rewritten for each input, for the readers
// that take a path. The folder is made in $YUNJIAN_FUZZ_SCRATCH when set,
// else in /dev/shm, else in $TMPDIR or /tmp: on a disk file system a file
// cut to nothing and written again is flushed to the disk when closed,
// which would make each input take milliseconds. The folder goes when the
// process ends normally; fuzz.sh gives each run a scratch folder of its own
// and removes it afterwards either way.
class ScratchFile {
public:
    explicit ScratchFile(const char* name) {
        std::string base;
        if (const char* dir = std::getenv("YUNJIAN_FUZZ_SCRATCH"); dir && *dir) {
            base = dir;
        } else if (access("/dev/shm", W_OK) == 0) {
            base = "/dev/shm";
        } else {
            const char* tmp = std::getenv("TMPDIR");
            base = tmp && *tmp ? tmp : "/tmp";
        }
        std::string pattern = base + "/yunjian-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) fail("cannot create a scratch folder");
        folder_ = pattern;
        path_ = folder_ + "/" + name;
    }
    ~ScratchFile() {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's content.
    void write(std::string_view bytes) const {
        const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) fail("cannot open the scratch file");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) fail("cannot write the scratch file");
            done += static_cast<std::size_t>(n);
        }
        close(fd);
    }

    const std::string& path() const { return path_; }
    std::u16string pathText() const { return utf16FromUtf8(path_); }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace yunjian::fuzz
