// 整文件读取 (whole-file reader): reads a file's entire content into memory
// with repeated reads, so a file of any size the memory can hold is read
// completely, and tells an empty file from one that could not be read.
#pragma once

#include "platform/FileSystem.h"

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

}  // namespace yunjian
