// 编码名称 (encoding names): the vocabulary of encodings the editor uses:
// the code-page charset table, the system charset, the byte-order marks,
// name lists.
//
// Encoding names are texts: "ANSI" (the active code page, only ever chosen
// by the user), "UTF-8" (and its alias "UTF8"), "UTF-16" (little-endian, as
// detection names it), "UTF-16LE", "UTF-16BE", or a charset name of the
// table such as "gbk". Comparisons for conversion and marks upper-case the
// ASCII letters of both sides first; the menu rule compares exactly.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// A document's encoding choice: the name and whether a byte-order mark is
// written. A new document starts as UTF-8 without a mark.
struct EncodingChoice {
    std::u16string name = u"UTF-8";
    bool hasBom = false;
};

// The name conversion works with: "ANSI" (any case) becomes `fallback` when
// that is not empty, else the upper-cased system charset (empty when the
// active code page has no row); "UTF8" becomes "UTF-8"; any other name is
// returned as it is.
std::u16string normalisedEncodingName(std::u16string_view name, std::u16string_view fallback = {});

// Whether two names stand for the same bytes: both normalised, compared
// with ASCII letters upper-cased, and "UTF-16" the same as "UTF-16LE".
bool isSameEncoding(std::u16string_view a, std::u16string_view b);

// 31 rows "code page,charset,description", each preceded by CR LF.
std::u16string_view codePageCharsetTable();

// The charset of the table row for the code page; empty when there is none.
std::u16string codePageCharsetName(int codePage);

// The charset of the active code page as the table spells it (for example
// "gbk"); empty when the active code page has no row.
std::u16string systemCharset();

// The byte-order mark of the encoding when `wanted`: EF BB BF for "UTF-8",
// FF FE for "UTF-16" and "UTF-16LE", FE FF for "UTF-16BE" (any case);
// empty for other names or when not wanted.
std::string byteOrderMark(std::u16string_view name, bool wanted);

// True when one piece of `list`, split at `separator`, equals `name` code
// unit by code unit. Empty pieces count: "|A" holds the empty name.
bool isNameInList(std::u16string_view name, std::u16string_view list, std::u16string_view separator);


}  // namespace yunjian
