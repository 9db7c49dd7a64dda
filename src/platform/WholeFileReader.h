// 整文件读取 (whole-file reader): reads a file's entire content into memory
// with repeated reads, so a file of any size the memory can hold is read
// completely, and tells an empty file from one that could not be read.
#pragma once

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
// empty and `reason` holds a short human-readable cause.
ReadFailure readWholeFile(const std::string& nativePath, std::string& bytes, std::string& reason);

}  // namespace yunjian
