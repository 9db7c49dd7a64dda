// 文本文件读取 (text-file reading): reads a whole file and decodes it to
// UTF-16 as loading a document does: the requested encoding or the
// detected one, the byte-order mark removed, every character kept.
#pragma once

#include "platform/WholeFileReader.h"
#include "textio/EncodingConversion.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace yunjian {

struct FileBytes {
    std::string bytes;
    ReadFailure failure = ReadFailure::None;
    int error = 0;          // the system's error number behind the failure
    FileIdentity identity;  // the file as it was when the read began
    bool ok() const { return failure == ReadFailure::None; }
};

// The whole content of the file. An empty file is ok() with no bytes; a
// missing, unreadable or too large file is not ok() and says why.
FileBytes readFileBytes(const std::u16string& path);

// Why a file's text could not be had: the file could not be read, its text
// does not fit (the memory, or a line longer than the edit box can lay
// out), or its bytes are in an encoding that has no converter.
struct FileReadError {
    ReadFailure failure = ReadFailure::None;
    int error = 0;
    std::u16string encodingWithoutConverter;
    // With TooLarge: the file's size, named in the reason when known.
    std::uint64_t fileBytes = 0;
    // With TooLarge: the line (counted from 1) that is longer than
    // `maxLineBytes`, the longest line the edit box takes; 0 when the
    // memory, not a line, was short.
    std::uint64_t longLine = 0;
    std::uint64_t maxLineBytes = 0;
};

// The Chinese reason shown after "读取失败：".
std::u16string fileReadErrorText(const FileReadError& error);

// Decodes a file's bytes to UTF-16LE bytes (no mark, no terminator).
// `encodingName` is the requested encoding; when empty it receives the
// detected one ("ANSI" becomes the upper-cased system charset, "UTF8"
// "UTF-8"). `hasBom` tells whether a mark was removed. The fallback words
// "系统默认" and "默认" mean no fallback. Bytes that do not decode are kept as
// raw-byte units (util/Utf.h). False, with the report saying why, when the
// encoding has no converter; the bytes are then not decoded.
bool decodeFileBytes(std::string& bytes, std::u16string& encodingName, bool& hasBom, std::u16string_view fallbackName,
                     ConversionReport* report = nullptr);

// Reads the file at `path` (nothing when the path is empty) and decodes it
// as above. `rawBytes`, when given, receives the file's bytes. The result is
// empty and `error` (when given) holds the reason when the file could not be
// read or decoded; `error` is emptied on success.
std::string readAndDecodeFile(const std::u16string& path, std::u16string& encodingName, bool& hasBom,
                              std::string* rawBytes, std::u16string_view fallbackName, std::string* error = nullptr);

// The same, as a text.
std::u16string readTextFile(const std::u16string& path, std::u16string& encodingName, bool& hasBom,
                            std::string* rawBytes, std::u16string_view fallbackName, std::string* error = nullptr);

}  // namespace yunjian
