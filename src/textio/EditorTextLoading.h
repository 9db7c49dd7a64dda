// 编辑框文本读入 (reading a file for the edit box): reads a file and makes the
// UTF-8 text the edit box holds, with the decisions loading records: the
// encoding name, whether a byte-order mark was removed, the line-break style
// and the length in UTF-16 units. A UTF-8 file goes to the edit box as it is,
// without a round trip through UTF-16: the edit box shows a byte that does
// not decode as that byte. In any other encoding such bytes are kept as
// raw-byte units (util/Utf.h) in the edit box's form, so that saving in the
// same encoding writes them back unchanged.
#pragma once

#include "textio/LineBreakStyle.h"
#include "textio/TextFileReading.h"
#include "util/Utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

struct EditorText {
    std::string utf8;             // the edit box's form (util/Utf.h)
    std::u16string encodingName;  // "ANSI" normalised to the system charset, "UTF8" to "UTF-8"
    bool hasBom = false;
    LineBreakStyle lineBreakStyle = LineBreakStyle::Win;
    std::size_t utf16Length = 0;  // length of the text in UTF-16 code units
    // The encoding that writes the text's raw bytes back as they were read
    // (see ConversionReport::rawBytesEncoding).
    std::u16string rawBytesEncoding;
    FileIdentity identity;        // the file as it was when it was read
};

// Decodes a file's whole content for the edit box; an empty
// `requestedEncoding` detects the encoding. False, with why in `error`,
// when the encoding has no converter; `out` is then left empty.
bool decodeForEditor(std::string bytes, std::u16string_view requestedEncoding, EditorText& out,
                     FileReadError& error);

// Reads and decodes the file at `path` as above. False, with why in
// `error`, when the file cannot be read, does not fit in memory or its
// encoding has no converter; `out` is then left empty.
bool readFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorText& out,
                       FileReadError& error);

// Whether ASCII text in this encoding is the same bytes as in UTF-8: true for
// the system charset (or "GBK") when the active code page is one of the
// ASCII-based Windows code pages.
bool asciiMapsToItself(std::u16string_view encodingName);

// The line-break style of UTF-8 (or any ASCII-compatible) text: Win as soon
// as a CR LF occurs, else Unix with an LF, else Mac with a CR, else Win.
LineBreakStyle detectLineBreakStyleUtf8(std::string_view text);

}  // namespace yunjian
