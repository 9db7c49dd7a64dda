// 字符集目录 (charset catalogue): the charsets a user can read a file in or
// save it in beyond the seven encoding choices, grouped by script as the
// menus list them. The names are the IANA names ICU knows ("Big5",
// "Shift_JIS", "windows-1251", ...); they are what a document's encoding
// name holds after such a choice, what the status bar shows and what the
// command line prints.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace yunjian {

struct CatalogueCharset {
    std::u16string_view name;   // IANA name, stored and shown
    std::u16string_view label;  // menu text
    const char* converter;      // the ICU converter that reads and writes it
};

struct CharsetGroup {
    std::u16string_view title;  // the script, e.g. "简体中文"
    std::span<const CatalogueCharset> charsets;
};

// In menu order: 简体中文, 繁体中文, 日文, 韩文, 西里尔, then the European,
// Middle-Eastern and South-East-Asian groups.
std::span<const CharsetGroup> charsetGroups();

// The catalogue's entry for a name, compared with ASCII letters in any case
// and also matching the converter's name; null when the catalogue has none.
const CatalogueCharset* findCatalogueCharset(std::u16string_view name);

}  // namespace yunjian
