#include "textio/Utf8Scan.h"

#include "util/Utf.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace yunjian {
namespace {

// The word loads below read bytes in little-endian order.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Sixteen bytes handled together (GCC and Clang vector extensions; the
// compiler maps them to the machine's vector instructions).
typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef signed char Mask16 __attribute__((vector_size(16)));

inline Bytes16 load16(const unsigned char* p) {
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint64_t laneSum(Mask16 counts) {
    // Each lane holds a small count; one multiplication per half adds them.
    std::uint64_t halves[2];
    std::memcpy(halves, &counts, sizeof halves);
    return ((halves[0] * 0x0101010101010101ull) >> 56) + ((halves[1] * 0x0101010101010101ull) >> 56);
}

inline bool anyLane(Mask16 mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// One block of 64 bytes checked at once. In a well-formed stretch every
// continuation byte sits where a lead one or two bytes back expects one and
// every expected one is there; the block then holds as many sequences as
// lead bytes, and as many UTF-16 units as bytes that are not continuations.
struct Block {
    bool lenient = false;  // only ASCII and complete two- and three-byte sequences, as detection reads them
    bool strict = false;   // the same, and each of them well-formed UTF-8
    std::size_t consumed = 0;
    std::size_t leads = 0;
    std::size_t units = 0;
};

// The block starts at a sequence boundary; the two bytes before it are read
// (so it must not be the start of the buffer) but expect nothing in it.
Block checkBlock(const unsigned char* p) {
    Block block;
    const Mask16 zero = {};
    // Lanes that a lead one or two bytes back may reach in the first part.
    const Mask16 reach1 = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const Mask16 reach2 = {0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    Mask16 mismatch = zero;
    Mask16 longLeads = zero;
    Mask16 illFormed = zero;
    Mask16 leadCount = zero;  // per lane, at most 4 in a block
    Mask16 continuationCount = zero;
    for (int part = 0; part < 4; ++part) {
        const unsigned char* q = p + 16 * part;
        const Bytes16 b = load16(q);
        const Bytes16 back1 = load16(q - 1);
        const Bytes16 back2 = load16(q - 2);
        Mask16 expected1 = (Mask16)((back1 & 0xC0) == 0xC0) & (Mask16)(back1 < 0xF0);
        Mask16 expected2 = (Mask16)((back2 & 0xF0) == 0xE0);
        // E0 must not be followed by 80..9F (overlong), ED not by A0..BF
        // (surrogates); C0 and C1 lead only overlong forms.
        Mask16 badSecond = ((Mask16)(back1 == 0xE0) & (Mask16)(b < 0xA0)) | ((Mask16)(back1 == 0xED) & (Mask16)(b >= 0xA0));
        if (part == 0) {
            expected1 &= reach1;
            expected2 &= reach2;
            badSecond &= reach1;
        }
        const Mask16 continuation = (Mask16)((b & 0xC0) == 0x80);
        mismatch |= (expected1 | expected2) ^ continuation;
        longLeads |= (Mask16)(b >= 0xF0);
        illFormed |= badSecond | (Mask16)((b & 0xFE) == 0xC0);
        leadCount -= (Mask16)((b & 0xC0) == 0xC0);  // masks are -1 where true
        continuationCount -= continuation;
    }
    if (anyLane(mismatch | longLeads)) return block;
    block.lenient = true;
    block.strict = !anyLane(illFormed);
    block.leads = static_cast<std::size_t>(laneSum(leadCount));
    std::size_t continuations = static_cast<std::size_t>(laneSum(continuationCount));
    block.consumed = 64;
    // A block that ends inside a sequence stops before its lead, one of the
    // last two bytes.
    if ((p[63] & 0xC0) == 0xC0) {
        block.consumed = 63;
        --block.leads;
    } else if ((p[62] & 0xF0) == 0xE0) {
        block.consumed = 62;
        --block.leads;
        --continuations;
    }
    block.units = block.consumed - continuations;
    return block;
}

}  // namespace

// Scans from iD (detection) and iC (length) on. Without `final`, a part stops
// at the first position less than four bytes from the end, where the
// sequence might go on into the next piece; with it, it scans to the end.
template <bool Detect, bool Count>
void Utf8Scan::scan(const unsigned char* p, std::size_t n, bool final, std::size_t& iD, std::size_t& iC) {
    auto open = [&](std::size_t i) { return final ? i < n : i + 4 <= n; };
    std::size_t valid = valid_;
    std::size_t invalid = invalid_;
    std::size_t units = units_;
    std::size_t slowUntil = 0;
    for (;;) {
        const bool canDetect = Detect && open(iD);
        const bool canCount = Count && open(iC);
        if (!canDetect && !canCount) break;
        const std::size_t i = !Detect ? iC : !Count ? iD : std::min(iD, iC);
        if (i >= slowUntil && i >= 2 && i + 64 <= n) {
            const std::uint64_t any = load64(p + i) | load64(p + i + 8) | load64(p + i + 16) | load64(p + i + 24) |
                                      load64(p + i + 32) | load64(p + i + 40) | load64(p + i + 48) |
                                      load64(p + i + 56);
            if ((any & kHighBits) == 0) {
                if (Detect && iD == i) iD += 64;
                if (Count && iC == i) {
                    iC += 64;
                    units += 64;
                }
                continue;
            }
            const Block block = checkBlock(p + i);
            bool advanced = false;
            if (Detect && iD == i && block.lenient) {
                valid += block.leads;
                iD += block.consumed;
                advanced = true;
            }
            if (Count && iC == i && block.strict) {
                units += block.units;
                iC += block.consumed;
                advanced = true;
            }
            if (advanced) continue;
            slowUntil = i + 64;
        }
        // One sequence by the byte-by-byte rules, for the part that is behind.
        if (canDetect && (!canCount || iD <= iC)) {
            const unsigned char lead = p[iD];
            const std::size_t left = n - iD;
            if (lead < 0x80) {
                ++iD;
            } else if ((lead & 0xE0) == 0xC0 && left > 1 && isContinuation(p[iD + 1])) {
                ++valid;
                iD += 2;
            } else if ((lead & 0xF0) == 0xE0 && left > 2 && isContinuation(p[iD + 1]) && isContinuation(p[iD + 2])) {
                ++valid;
                iD += 3;
            } else if (lead >= 0xF0 && lead <= 0xF4 && left > 3 && isContinuation(p[iD + 1]) &&
                       isContinuation(p[iD + 2]) && isContinuation(p[iD + 3]) &&
                       // F0 must not be overlong (below U+10000), F4 must stay
                       // within U+10FFFF.
                       !(lead == 0xF0 && p[iD + 1] < 0x90) && !(lead == 0xF4 && p[iD + 1] > 0x8F)) {
                ++valid;
                iD += 4;
            } else {
                ++invalid;
                ++iD;
            }
        } else {
            const std::size_t left = n - iC;
            const std::size_t length = utf8SequenceLength(p + iC, left);
            if (length == 0) {
                // A raw byte, or the edit box's three-byte form of one.
                const bool rawForm = left >= 3 && p[iC] == 0xED && (p[iC + 1] & 0xFC) == 0xB0 && isContinuation(p[iC + 2]);
                iC += rawForm ? 3 : 1;
                ++units;
            } else {
                iC += length;
                units += length == 4 ? 2 : 1;
            }
        }
    }
    valid_ = valid;
    invalid_ = invalid;
    units_ = units;
}

void Utf8Scan::scanWith(const unsigned char* p, std::size_t n, bool final, std::size_t& iD, std::size_t& iC) {
    const bool detect = (parts_ & Detection) != 0;
    const bool count = (parts_ & Length) != 0;
    if (detect && count) {
        scan<true, true>(p, n, final, iD, iC);
    } else if (detect) {
        scan<true, false>(p, n, final, iD, iC);
        iC = iD;
    } else if (count) {
        scan<false, true>(p, n, final, iD, iC);
        iD = iC;
    } else {
        iD = iC = n;
    }
}

void Utf8Scan::feed(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t iD = 0;
    std::size_t iC = 0;
    if (carryLength_ > 0) {
        // The held-back bytes and the start of this piece, scanned together
        // until both parts are into the piece.
        unsigned char joined[4 + 64];
        const std::size_t k = std::min<std::size_t>(n, 64);
        std::memcpy(joined, carry_, carryLength_);
        std::memcpy(joined + carryLength_, data, k);
        const std::size_t total = carryLength_ + k;
        std::size_t jD = carryLength_ - lagDetect_;
        std::size_t jC = carryLength_ - lagCount_;
        scanWith(joined, total, false, jD, jC);
        if (std::min(jD, jC) < carryLength_) {
            // Still inside the held-back bytes: the piece is tiny and all of
            // it is held back with them.
            const std::size_t from = std::min(jD, jC);
            carryLength_ = total - from;
            std::memmove(carry_, joined + from, carryLength_);
            lagDetect_ = total - jD;
            lagCount_ = total - jC;
            return;
        }
        iD = jD - carryLength_;
        iC = jC - carryLength_;
    }
    scanWith(data, n, false, iD, iC);
    const std::size_t from = std::min(iD, iC);
    carryLength_ = n - from;
    std::memcpy(carry_, data + from, carryLength_);
    lagDetect_ = n - iD;
    lagCount_ = n - iC;
}

void Utf8Scan::finish() {
    if (carryLength_ == 0) return;
    std::size_t iD = carryLength_ - lagDetect_;
    std::size_t iC = carryLength_ - lagCount_;
    scanWith(carry_, carryLength_, true, iD, iC);
    carryLength_ = lagDetect_ = lagCount_ = 0;
}

}  // namespace yunjian
