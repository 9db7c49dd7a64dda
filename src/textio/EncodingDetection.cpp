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

// The result of checking one block of 64 bytes at once.
struct BlockCheck {
    bool simple = false;  // only ASCII and complete two- and three-byte sequences
    size_t leads = 0;     // sequences that start in the consumed part
    size_t consumed = 0;  // bytes up to the last sequence boundary
};

// Sixteen bytes handled together (GCC and Clang vector extensions; the
// compiler maps them to the machine's vector instructions).
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef signed char Mask16 __attribute__((vector_size(16)));

inline Bytes16 load16(const unsigned char* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Mask16 isLead2(Bytes16 b) {
    return (b & 0xE0) == 0xC0;
}
inline Mask16 isLead3(Bytes16 b) {
    return (b & 0xF0) == 0xE0;
}

// Checks 64 bytes sixteen at a time, with a mask per property. In a
// well-formed stretch the greedy sequence count is simply the number of
// lead bytes: every continuation byte sits where a lead expects one, and
// every expected one is there. Anything else (a stray continuation, a
// missing one, a four-byte or F5..FF lead) is left to the byte-by-byte rules.
// The block starts at a sequence boundary; the two bytes before it are read
// (so it must not be the start of the buffer) but expect nothing in it.
BlockCheck checkBlock(const unsigned char* p) {
    BlockCheck check;
    const Mask16 zero = {};
    // Lanes that a lead one or two bytes back may reach in the first part.
    const Mask16 reach1 = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const Mask16 reach2 = {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Mask16 mismatch = zero;
    Mask16 longLeads = zero;
    Mask16 leadCount = zero;  // per lane, at most 4 in a block
    for (int part = 0; part < 4; ++part) {
        const unsigned char* q = p + 16 * part;
        const Bytes16 b = load16(q);
        const Bytes16 back1 = load16(q - 1);
        const Bytes16 back2 = load16(q - 2);
        Mask16 expected1 = isLead2(back1) | isLead3(back1);
        Mask16 expected2 = isLead3(back2);
        if (part == 0) {
            expected1 &= reach1;
            expected2 &= reach2;
        }
        const Mask16 continuation = (b & 0xC0) == 0x80;
        mismatch |= (expected1 | expected2) ^ continuation;
        longLeads |= (Mask16)(b >= 0xF0);
        leadCount -= (Mask16)((b & 0xC0) == 0xC0);  // masks are -1 where true
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &mismatch, sizeof halves);
    std::uint64_t longHalves[2];
    std::memcpy(longHalves, &longLeads, sizeof longHalves);
    if ((halves[0] | halves[1] | longHalves[0] | longHalves[1]) != 0) return check;
    std::uint64_t counts[2];
    std::memcpy(counts, &leadCount, sizeof counts);
    // Adds the byte lanes (each small) in one multiplication per half.
    check.leads = static_cast<size_t>(((counts[0] * 0x0101010101010101ull) >> 56) +
                                      ((counts[1] * 0x0101010101010101ull) >> 56));
    check.simple = true;
    check.consumed = 64;
    // A block that ends inside a sequence stops before its lead, one of the
    // last two bytes.
    if ((p[63] & 0xC0) == 0xC0) {
        check.consumed = 63;
        --check.leads;
    } else if ((p[62] & 0xF0) == 0xE0) {
        check.consumed = 62;
        --check.leads;
    }
    return check;
}

}  // namespace

bool looksLikeUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Every non-ASCII byte ends up in a valid sequence or counted invalid, so
    // "some byte is not ASCII" is "valid + invalid > 0" and ASCII needs no count.
    size_t valid = 0;
    size_t invalid = 0;
    size_t i = 0;
    // Blocks that hold anything unusual, and the last bytes, go through the
    // byte-by-byte rules up to the end of the block.
    size_t slowUntil = 0;
    while (i < n) {
        if (i >= slowUntil && i >= 2 && i + 64 <= n) {
            const std::uint64_t any = load64(bytes + i) | load64(bytes + i + 8) | load64(bytes + i + 16) |
                                      load64(bytes + i + 24) | load64(bytes + i + 32) | load64(bytes + i + 40) |
                                      load64(bytes + i + 48) | load64(bytes + i + 56);
            if ((any & kHighBits) == 0) {
                i += 64;
                continue;
            }
            const BlockCheck check = checkBlock(bytes + i);
            if (check.simple) {
                valid += check.leads;
                i += check.consumed;
                continue;
            }
            slowUntil = i + 64;
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
        } else if ((lead & 0xE0) == 0xC0 && i + 1 < n && isContinuation(bytes[i + 1])) {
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

DetectedEncoding detectEncodingByMark(std::string_view bytes) {
    if (startsWith(bytes, kUtf8Mark)) return {u"UTF-8", 3};
    if (startsWith(bytes, kUtf16LeMark)) return {u"UTF-16", 2};
    if (startsWith(bytes, kUtf16BeMark)) return {u"UTF-16BE", 2};
    if (bytes.size() >= 2) {
        if (bytes[1] == '\0') return {u"UTF-16", 0};
        if (bytes[0] == '\0') return {u"UTF-16BE", 0};
    }
    return {};
}

std::u16string detectionFallback(std::u16string_view fallbackName) {
    if (!fallbackName.empty()) return std::u16string(fallbackName);
    std::u16string system = systemCharset();
    if (!system.empty()) return system;
    return u"GBK";
}

DetectedEncoding detectEncoding(std::string_view bytes, std::u16string_view fallbackName) {
    DetectedEncoding byMark = detectEncodingByMark(bytes);
    if (!byMark.name.empty()) return byMark;
    if (looksLikeUtf8(bytes)) return {u"UTF-8", 0};
    return {detectionFallback(fallbackName), 0};
}

int requestedBomLength(std::string_view bytes, std::u16string_view requestedName) {
    const std::u16string name = asciiUpper(requestedName);
    if (name == u"UTF-8") return startsWith(bytes, kUtf8Mark) ? 3 : 0;
    if (name == u"UTF-16" || name == u"UTF-16LE") return startsWith(bytes, kUtf16LeMark) ? 2 : 0;
    if (name == u"UTF-16BE") return startsWith(bytes, kUtf16BeMark) ? 2 : 0;
    return 0;
}

}  // namespace yunjian
