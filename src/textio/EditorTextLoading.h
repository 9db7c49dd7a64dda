// 编辑框文本读入 (reading a file for the edit box): reads a file and makes the
// UTF-8 text the edit box holds, with the decisions loading records: the
// encoding name, whether a byte-order mark was removed, the line-break style
// and the length in UTF-16 units. A file that is already valid UTF-8 goes to
// the edit box as it is, without a round trip through UTF-16.
#pragma once

#include "textio/TextFileReading.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

struct EditorText {
    std::string utf8;
    std::u16string encodingName;  // "ANSI" normalised to the system charset, "UTF8" to "UTF-8"
    bool hasBom = false;
    int lineBreakStyle = 0;       // 0 Win, 1 Unix, 2 Mac
    std::size_t utf16Length = 0;  // length of the text in UTF-16 code units
    FileIdentity identity;        // the file as it was when it was read
};

// Reads and decodes the file at `path`; an empty `requestedEncoding` detects
// it. False, with why in `error`, when the file cannot be read or its
// encoding has no converter; `out` is then left empty.
bool readFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorText& out,
                       FileReadError& error);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// True when every byte is below 0x80.
bool isAscii(std::string_view bytes);

// Whether ASCII text in this encoding is the same bytes as in UTF-8: true for
// the system charset (or "GBK") when the active code page is one of the
// ASCII-based Windows code pages.
bool asciiMapsToItself(std::u16string_view encodingName);

// The number of UTF-16 code units of well-formed UTF-8 text.
std::size_t utf16LengthOfUtf8(std::string_view utf8);

// The line-break style of UTF-8 (or any ASCII-compatible) text: Win as soon
// as a CR LF occurs, else Unix with an LF, else Mac with a CR, else Win.
int detectLineBreakStyleUtf8(std::string_view text);

}  // namespace yunjian
