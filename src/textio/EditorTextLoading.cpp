#include "textio/EditorTextLoading.h"

#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "textio/TextFileReading.h"
#include "platform/ActiveCodePage.h"
#include "util/TextUtil.h"

#include <cstring>

namespace yunjian {
namespace {

// The name conversion will use, as loading stores it.
std::u16string normalisedName(std::u16string name) {
    const std::u16string upper = asciiUpper(name);
    if (upper == u"ANSI") return asciiUpper(systemCharset());
    if (upper == u"UTF8") return u"UTF-8";
    return name;
}

}  // namespace

// True when every byte is below 0x80.
bool isAscii(std::string_view s) {
    const char* p = s.data();
    size_t i = 0;
    uint64_t any = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < s.size(); ++i) any |= static_cast<unsigned char>(p[i]);
    return (any & 0x8080808080808080ULL) == 0;
}

// Whether ASCII text in this encoding means the same characters as in
// UTF-8: true for the active code page when it is one of the ASCII-based
// Windows code pages (no shift states, every byte below 0x80 is itself).
bool asciiMapsToItself(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    if (upper != asciiUpper(systemCharset()) && upper != u"GBK") return false;
    switch (activeCodePage()) {
    case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
        return true;
    default:
        return false;
    }
}

bool isValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80) return false;
            if (b == 0xE0 && p[i + 1] < 0xA0) return false;  // overlong
            if (b == 0xED && p[i + 1] > 0x9F) return false;  // surrogate
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (i + 3 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80 || (p[i + 3] & 0xC0) != 0x80)
                return false;
            if (b == 0xF0 && p[i + 1] < 0x90) return false;  // overlong
            if (b == 0xF4 && p[i + 1] > 0x8F) return false;  // above U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

std::size_t utf16LengthOfUtf8(std::string_view s) {
    // One unit per byte that starts a character, and a second one for each
    // four-byte lead (a surrogate pair); eight bytes at a time.
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    const char* p = s.data();
    const size_t n = s.size();
    std::size_t units = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & kHigh) == 0) {
            units += 8;
            continue;
        }
        const uint64_t continuation = w & ~(w << 1) & kHigh;          // 10xxxxxx
        const uint64_t fourByteLead = w & (w << 1) & (w << 2) & (w << 3) & kHigh;  // 1111xxxx
        units += 8 - static_cast<std::size_t>(__builtin_popcountll(continuation)) +
                 static_cast<std::size_t>(__builtin_popcountll(fourByteLead));
    }
    for (; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if ((b & 0xC0) != 0x80) ++units;
        if (b >= 0xF0) ++units;
    }
    return units;
}

int detectLineBreakStyleUtf8(std::string_view text) {
    // memchr over the CRs first: a text without CR LF has to be read whole,
    // and most such texts hold no CR at all.
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool sawCr = false;
    for (const char* q = begin; q < end; ++q) {
        q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q)));
        if (!q) break;
        if (q + 1 < end && q[1] == '\n') return 0;
        sawCr = true;
    }
    if (!text.empty() && std::memchr(begin, '\n', text.size())) return 1;
    return sawCr ? 2 : 0;
}

bool readFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorText& out,
                       FileReadError& readError) {
    out = EditorText{};
    readError = FileReadError{};
    FileBytes file = readFileBytes(path);
    if (!file.ok()) {
        readError.failure = file.failure;
        readError.error = file.error;
        return false;
    }
    std::string bytes = std::move(file.bytes);

    std::u16string name(requestedEncoding);
    int bomLength;
    if (name.empty()) {
        DetectedEncoding detected = detectEncoding(bytes, {});
        name = std::move(detected.name);
        bomLength = detected.bomLength;
    } else {
        bomLength = requestedBomLength(bytes, name);
    }
    name = normalisedName(std::move(name));
    out.hasBom = bomLength != 0;

    const std::string_view content = std::string_view(bytes).substr(static_cast<size_t>(bomLength));
    const bool sameAsUtf8 = asciiUpper(name) == u"UTF-8" ? isValidUtf8(content)
                                                          : asciiMapsToItself(name) && isAscii(content);
    if (sameAsUtf8) {
        // The text is already what the edit box holds.
        bytes.erase(0, static_cast<size_t>(bomLength));
        out.utf8 = std::move(bytes);
    } else {
        bool hasBom = false;
        std::string error;
        if (!decodeFileBytes(bytes, name, hasBom, {}, &error)) {
            readError.encodingWithoutConverter = name;
            return false;
        }
        utf16ToUtf8(bytes);
        out.utf8 = std::move(bytes);
    }
    out.encodingName = std::move(name);
    out.lineBreakStyle = detectLineBreakStyleUtf8(out.utf8);
    out.utf16Length = utf16LengthOfUtf8(out.utf8);
    out.identity = file.identity;
    return true;
}

}  // namespace yunjian
