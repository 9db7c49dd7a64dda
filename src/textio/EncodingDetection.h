// 编码识别 (encoding detection): names the encoding of a file's raw bytes
// and the length of its byte-order mark. Pure functions over a buffer: no
// file access, no state, no allocation beyond the result.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

struct DetectedEncoding {
    std::u16string name;
    int bomLength = 0;  // 0, 2 or 3
};

// True when the bytes hold at least one non-ASCII byte and more
// well-formed UTF-8 sequences of two to four bytes than bytes that belong
// to none. Overlong two- and three-byte forms and encoded surrogates pass
// as sequences; a four-byte sequence must encode U+10000..U+10FFFF.
bool looksLikeUtf8(std::string_view bytes);

// In order: a UTF-8, UTF-16 or UTF-16BE byte-order mark; a zero second
// byte ("UTF-16") or first byte ("UTF-16BE"); plausible UTF-8; then
// `fallbackName` when not empty, the system charset when it has one, and
// "GBK" last.
DetectedEncoding detectEncoding(std::string_view bytes, std::u16string_view fallbackName);

// The first two steps of detectEncoding, which read only the first three
// bytes (`head`: the start of the bytes, or all of them when they are
// fewer): the encoding a mark or a zero byte names, or an empty name.
DetectedEncoding detectEncodingByMark(std::string_view head);

// The name detectEncoding gives bytes that name no encoding by a mark and
// do not look like UTF-8.
std::u16string detectionFallback(std::u16string_view fallbackName);

// The length of the byte-order mark of the requested encoding at the start
// of the bytes: 3 for "UTF-8", 2 for "UTF-16"/"UTF-16LE" (FF FE) and
// "UTF-16BE" (FE FF), in any case; 0 when the mark is absent and for any
// other name, "ANSI" included.
int requestedBomLength(std::string_view bytes, std::u16string_view requestedName);

}  // namespace yunjian
