// Helpers for the configuration tests: texts as UTF-16LE file bytes and
// test folder paths as program path texts.
#pragma once

#include "util/TextUtil.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace yunjian::test {

inline std::string utf16le(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

inline std::u16string programPath(const std::filesystem::path& p) { return utf16FromUtf8(p.string()); }

}  // namespace yunjian::test
