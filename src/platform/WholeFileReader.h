// 整文件读取 (whole-file reader): reads a file's entire content into memory
// with repeated reads, so a file of any size the memory can hold is read
// completely, and tells an empty file from one that could not be read. A
// file can also be opened once and read in pieces at any offset, so that a
// reader that goes over the bytes twice reads the same file both times.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace yunjian {

enum class ReadFailure {
    None,
    NotFound,
    AccessDenied,
    NotAFile,   // a folder or another entry without content to read
    TooLarge,   // more than the memory can hold
    IoError,
};

// Reads the file at a native path (UTF-8 here). On failure `bytes` is
// empty and `error`, when given, receives the system's error number behind
// it. `identity`, when given, receives the identity of the file as it was
// when the read began, so a change during the read shows as a change later.
ReadFailure readWholeFile(const std::string& nativePath, std::string& bytes, int* error = nullptr,
                          FileIdentity* identity = nullptr);

// A regular file open for reading in pieces. Opening checks what
// readWholeFile checks (only regular files; a pipe or device is NotAFile).
class FileReader {
public:
    FileReader() = default;
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Opens the file at a native path; `error` receives the system's error
    // number behind a failure.
    ReadFailure open(const std::string& nativePath, int& error);
    // The identity of the file as it was when it was opened.
    const FileIdentity& identity() const { return identity_; }
    // The size when it was opened: a hint, as the file may grow or shrink
    // while it is read, and some files (/proc) say 0 yet have content.
    std::uint64_t sizeHint() const { return size_; }
    // Reads up to `capacity` bytes from `offset` into `buffer`, fewer only at
    // the end of the file; `got` receives the number read (0 at the end).
    ReadFailure read(std::uint64_t offset, char* buffer, std::size_t capacity, std::size_t& got, int& error) const;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    FileIdentity identity_;
};

}  // namespace yunjian
