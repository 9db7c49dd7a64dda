#include "textio/EncodingDetection.h"

#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace yunjian {
namespace {

// The word loads below read bytes in little-endian order.
static_assert(std::endian::native == std::endian::little);

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

inline bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

}  // namespace

bool looksLikeUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Every non-ASCII byte ends up in a valid sequence or counted invalid, so
    // "some byte is not ASCII" is "valid + invalid > 0" and ASCII needs no count.
    size_t valid = 0;
    size_t invalid = 0;
    size_t i = 0;
    while (i < n) {
        if (bytes[i] < 0x80) {
            // Skip ASCII 32, then 8 bytes at a time, then straight to the
            // first byte with its high bit set.
            while (i + 32 <= n &&
                   ((load64(bytes + i) | load64(bytes + i + 8) | load64(bytes + i + 16) | load64(bytes + i + 24)) &
                    kHighBits) == 0) {
                i += 32;
            }
            for (;;) {
                if (i + 8 > n) {
                    while (i < n && bytes[i] < 0x80) ++i;
                    break;
                }
                const std::uint64_t high = load64(bytes + i) & kHighBits;
                if (high != 0) {
                    i += static_cast<size_t>(std::countr_zero(high)) / 8;
                    break;
                }
                i += 8;
            }
            continue;
        }
        // Runs of three-byte sequences (most Chinese text) in one tight loop:
        // lead 1110xxxx and two 10xxxxxx bytes, read as one little-endian word.
        if (i + 4 <= n) {
            size_t run = 0;
            while (i + 4 <= n && (load32(bytes + i) & 0xC0C0F0u) == 0x8080E0u) {
                ++run;
                i += 3;
            }
            if (run != 0) {
                valid += run;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if ((lead & 0xE0) == 0xC0 && i + 1 < n && isContinuation(bytes[i + 1])) {
            ++valid;
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < n && isContinuation(bytes[i + 1]) &&
                   isContinuation(bytes[i + 2])) {
            ++valid;
            i += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4 && i + 3 < n && isContinuation(bytes[i + 1]) &&
                   isContinuation(bytes[i + 2]) && isContinuation(bytes[i + 3]) &&
                   // F0 must not be overlong (below U+10000), F4 must stay
                   // within U+10FFFF.
                   !(lead == 0xF0 && bytes[i + 1] < 0x90) && !(lead == 0xF4 && bytes[i + 1] > 0x8F)) {
            ++valid;
            i += 4;
        } else {
            ++invalid;
            ++i;
        }
    }
    return valid + invalid != 0 && valid > invalid;
}

DetectedEncoding detectEncoding(std::string_view bytes, std::u16string_view fallbackName) {
    if (startsWith(bytes, kUtf8Mark)) return {u"UTF-8", 3};
    if (startsWith(bytes, kUtf16LeMark)) return {u"UTF-16", 2};
    if (startsWith(bytes, kUtf16BeMark)) return {u"UTF-16BE", 2};
    if (bytes.size() >= 2) {
        if (bytes[1] == '\0') return {u"UTF-16", 0};
        if (bytes[0] == '\0') return {u"UTF-16BE", 0};
    }
    if (looksLikeUtf8(bytes)) return {u"UTF-8", 0};
    if (!fallbackName.empty()) return {std::u16string(fallbackName), 0};
    std::u16string system = systemCharset();
    if (!system.empty()) return {std::move(system), 0};
    return {u"GBK", 0};
}

int requestedBomLength(std::string_view bytes, std::u16string_view requestedName) {
    const std::u16string name = asciiUpper(requestedName);
    if (name == u"UTF-8") return startsWith(bytes, kUtf8Mark) ? 3 : 0;
    if (name == u"UTF-16" || name == u"UTF-16LE") return startsWith(bytes, kUtf16LeMark) ? 2 : 0;
    if (name == u"UTF-16BE") return startsWith(bytes, kUtf16BeMark) ? 2 : 0;
    return 0;
}

}  // namespace yunjian
