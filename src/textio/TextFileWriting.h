// 文本文件写入 (text-file writing): encodes a text in a document's encoding,
// with its byte-order mark when chosen, and writes it as the file's whole
// content through the safe writer. Every character is written, a zero
// included; no terminator is added.
#pragma once

#include "platform/WriteFileBytes.h"
#include "util/Utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

struct TextWriteReport {
    // Characters the encoding cannot hold, written as "?"; a caller warns.
    std::size_t substituted = 0;
    // Why the text could not be encoded; empty otherwise.
    std::string reason;
    // How the write went; a failure here left the old file as it was.
    WriteResult written;
};

// The bytes writeTextFile would write. `encodingName` is normalised as
// conversion does ("ANSI" → the upper-cased system charset or `fallbackName`,
// "UTF8" → "UTF-8"). False, with the reason in the report, when the
// encoding has no converter. Raw-byte units in the text are written as
// `raw` says (see util/Utf.h).
bool encodeTextFile(std::u16string_view text, std::u16string& encodingName, bool withBom,
                    std::u16string_view fallbackName, std::string& bytes, TextWriteReport* report = nullptr,
                    RawBytes raw = RawBytes::Substitute);

// Encodes and writes; false when the encoding has no converter (the reason
// in the report) or the file could not be written (the write's result in
// the report; the old file is then left as it was).
bool writeTextFile(std::u16string_view text, const std::u16string& path, std::u16string& encodingName, bool withBom,
                   std::u16string_view fallbackName, TextWriteReport* report = nullptr);

}  // namespace yunjian
