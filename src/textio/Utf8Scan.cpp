// Vectors only pass between the always-inlined helpers below, so GCC's note
// that their passing convention differs with AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "textio/Utf8Scan.h"
#include "util/MachineClones.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace yunjian {
namespace {

// ---- One byte at a time ------------------------------------------------------

// The bytes around a position; a position outside them reads as absent (-1),
// which is neither a lead nor a continuation byte.
struct Around {
    const unsigned char* p;
    std::size_t n;
    int at(std::ptrdiff_t k) const { return k >= 0 && static_cast<std::size_t>(k) < n ? p[k] : -1; }
    bool continuation(std::ptrdiff_t k) const {
        const int b = at(k);
        return b >= 0x80 && b <= 0xBF;
    }
};

// The length of the sequence detection takes at k (looksLikeUtf8's rules:
// overlong two- and three-byte forms and surrogates pass), 0 for none.
int detectedLength(const Around& a, std::ptrdiff_t k) {
    const int b = a.at(k);
    if (b < 0xC0) return 0;
    if (!a.continuation(k + 1)) return 0;
    if (b <= 0xDF) return 2;
    if (!a.continuation(k + 2)) return 0;
    if (b <= 0xEF) return 3;
    if (b > 0xF4 || !a.continuation(k + 3)) return 0;
    const int second = a.at(k + 1);
    if ((b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)) return 0;
    return 4;
}

// The length of the sequence the edit box's reading takes at k: well-formed
// UTF-8, or the three-byte form ED B0..B3 xx of a raw byte; 0 for none.
int readLength(const Around& a, std::ptrdiff_t k) {
    const int b = a.at(k);
    if (b < 0xC2 || !a.continuation(k + 1)) return 0;
    if (b <= 0xDF) return 2;
    const int second = a.at(k + 1);
    if (b <= 0xEF) {
        if (!a.continuation(k + 2)) return 0;
        if (b == 0xE0 && second < 0xA0) return 0;
        if (b == 0xED && second >= 0xA0 && (second & 0xFC) != 0xB0) return 0;
        return 3;
    }
    if (b > 0xF4 || !a.continuation(k + 2) || !a.continuation(k + 3)) return 0;
    if ((b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)) return 0;
    return 4;
}

template <bool Detect, bool Count>
void countAt(const Around& a, std::ptrdiff_t k, Utf8Scan::Counts& counts) {
    const int b = a.at(k);
    if (b < 0x80) {
        if (Count) ++counts.units;
        return;
    }
    if (b >= 0xC0) {
        // A sequence starts here, taken whole or read as one invalid byte.
        if (Detect) (detectedLength(a, k) != 0 ? counts.valid : counts.invalid) += 1;
        if (Count) counts.units += readLength(a, k) == 4 ? 2 : 1;
        return;
    }
    // A continuation byte: part of the sequence of a lead before it, or alone.
    if (Detect && !(detectedLength(a, k - 1) >= 2 || detectedLength(a, k - 2) >= 3 || detectedLength(a, k - 3) >= 4))
        ++counts.invalid;
    if (Count && !(readLength(a, k - 1) >= 2 || readLength(a, k - 2) >= 3 || readLength(a, k - 3) >= 4))
        ++counts.units;
}

template <bool Detect, bool Count>
void countRange(const Around& a, std::size_t from, std::size_t to, Utf8Scan::Counts& counts) {
    for (std::size_t k = from; k < to; ++k) countAt<Detect, Count>(a, static_cast<std::ptrdiff_t>(k), counts);
}

// ---- Thirty-two bytes at a time -----------------------------------------------

// GCC and Clang vector extensions; comparisons give -1 in the lanes where
// they hold. The helpers are always inlined into the loop, which is compiled
// once per instruction set: vectors never pass between functions.
#define VECTOR_INLINE inline __attribute__((always_inline))
typedef unsigned char Bytes __attribute__((vector_size(32)));
typedef signed char Mask __attribute__((vector_size(32)));

VECTOR_INLINE Bytes load(const unsigned char* p) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

VECTOR_INLINE bool any(Mask m) {
    std::uint64_t w[4];
    std::memcpy(w, &m, sizeof w);
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}

VECTOR_INLINE bool anyHigh(Bytes v) {
    std::uint64_t w[4];
    std::memcpy(w, &v, sizeof w);
    return ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ull) != 0;
}

// The sum of the byte lanes.
VECTOR_INLINE std::size_t laneSum(Bytes v) {
    std::uint64_t w[4];
    std::memcpy(w, &v, sizeof w);
    std::size_t total = 0;
    for (std::uint64_t x : w) {
        const std::uint64_t pairs = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
        total += static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
    }
    return total;
}

VECTOR_INLINE Mask isContinuation(Bytes x) { return (Mask)((x & 0xC0) == 0x80); }
VECTOR_INLINE Mask isLead2(Bytes x) { return (Mask)((x & 0xE0) == 0xC0); }
VECTOR_INLINE Mask isLead3(Bytes x) { return (Mask)((x & 0xF0) == 0xE0); }
// Bytes that make detection and reading disagree or need more than two
// following bytes: C0 and C1 (overlong), E0 and ED (their second byte is
// limited) and F0..FF.
VECTOR_INLINE Mask isSpecial(Bytes x) {
    return (Mask)((x & 0xFE) == 0xC0) | (Mask)(x == 0xE0) | (Mask)(x == 0xED) | (Mask)(x >= 0xF0);
}

// A four-byte sequence as both rules take it: F0..F4 and three continuation
// bytes, F0 not overlong, F4 not above U+10FFFF.
VECTOR_INLINE Mask four(Bytes lead, Bytes second, Mask ca, Mask cb, Mask cc) {
    return (Mask)(lead >= 0xF0) & (Mask)(lead <= 0xF4) & ca & cb & cc &
           ~((Mask)(lead == 0xF0) & (Mask)(second < 0x90)) & ~((Mask)(lead == 0xF4) & (Mask)(second > 0x8F));
}

// A three-byte sequence as the edit box's reading takes it: E0 from A0 on,
// ED up to 9F or as the raw-byte form ED B0..B3.
VECTOR_INLINE Mask readThree(Bytes lead, Bytes second, Mask ca, Mask cb) {
    return isLead3(lead) & ca & cb & ~((Mask)(lead == 0xE0) & (Mask)(second < 0xA0)) &
           ~((Mask)(lead == 0xED) & (Mask)(second >= 0xA0) & (Mask)((second & 0xFC) != 0xB0));
}

// Counts positions [from, to) of p[0, n); a position needs the three bytes
// before it and the three after it (so from >= 3, to + 3 <= n). Stretches
// with the rare bytes of isSpecial go one byte at a time. Also compiled for
// AVX2 and AVX-512 processors.
template <bool Detect, bool Count>
YUNJIAN_MACHINE_CLONES("arch=x86-64-v4", "arch=x86-64-v3")
void countVectors(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to, Utf8Scan::Counts& counts) {
    const Around around{p, n};
    std::size_t i = from;
    while (i + 32 <= to) {
        Bytes validLanes = {};
        Bytes invalidLanes = {};
        Bytes coveredLanes = {};
        Bytes pairLanes = {};
        // Steps whose units are 32 minus their covered bytes.
        std::size_t counted = 0;
        // Lane counts stay below 256.
        for (std::size_t steps = 0; steps < 255 && i + 32 <= to; ++steps, i += 32) {
            const Bytes x0 = load(p + i);
            if (!anyHigh(x0)) {
                ++counted;  // ASCII: one unit each, nothing to detect
                continue;
            }
            ++counted;
            const Bytes xm3 = load(p + i - 3);
            const Bytes xm2 = load(p + i - 2);
            const Bytes xm1 = load(p + i - 1);
            const Bytes x1 = load(p + i + 1);
            const Bytes x2 = load(p + i + 2);
            const Mask cm1 = isContinuation(xm1);
            const Mask c0 = isContinuation(x0);
            const Mask c1 = isContinuation(x1);
            const Mask c2 = isContinuation(x2);
            if (any(isSpecial(xm3) | isSpecial(x0))) {
                // Every rule, for the lead one to three bytes back too.
                const Bytes x3 = load(p + i + 3);
                const Mask cm2 = isContinuation(xm2);
                const Mask c3 = isContinuation(x3);
                const Mask f0 = four(x0, x1, c1, c2, c3);
                const Mask fm1 = four(xm1, x0, c0, c1, c2);
                const Mask fm2 = four(xm2, xm1, cm1, c0, c1);
                const Mask fm3 = four(xm3, xm2, cm2, cm1, c0);
                if (Detect) {
                    const Mask starts = (isLead2(x0) & c1) | (isLead3(x0) & c1 & c2) | f0;
                    const Mask covered =
                        c0 & (isLead2(xm1) | (isLead3(xm1) & c1) | fm1 | (isLead3(xm2) & cm1) | fm2 | fm3);
                    validLanes -= (Bytes)starts;
                    invalidLanes -= (Bytes)(((Mask)(x0 >= 0xC0) & ~starts) | (c0 & ~covered));
                }
                if (Count) {
                    // Two bytes from C2, three as readThree takes them.
                    const Mask covered = c0 & (((Mask)(xm1 >= 0xC2) & isLead2(xm1)) | readThree(xm1, x0, c0, c1) | fm1 |
                                               readThree(xm2, xm1, cm1, c0) | fm2 | fm3);
                    coveredLanes -= (Bytes)covered;
                    // A four-byte sequence is two units.
                    pairLanes -= (Bytes)f0;
                }
                continue;
            }
            // Without the special bytes, both rules take the same sequences:
            // a lead of two bytes with one continuation byte, of three with two.
            const Mask starts = (isLead2(x0) & c1) | (isLead3(x0) & c1 & c2);
            const Mask covered = c0 & (isLead2(xm1) | (isLead3(xm1) & c1) | (isLead3(xm2) & cm1));
            if (Detect) {
                const Mask leads = (Mask)(x0 >= 0xC0);
                validLanes -= (Bytes)starts;
                invalidLanes -= (Bytes)((leads & ~starts) | (c0 & ~covered));
            }
            if (Count) coveredLanes -= (Bytes)covered;
        }
        counts.valid += laneSum(validLanes);
        counts.invalid += laneSum(invalidLanes);
        if (Count) counts.units += 32 * counted - laneSum(coveredLanes) + laneSum(pairLanes);
    }
    countRange<Detect, Count>(around, i, to, counts);
}

template <bool Detect, bool Count>
void countPiece(const unsigned char* p, std::size_t n, std::size_t from, std::size_t to, Utf8Scan::Counts& counts) {
    if (from < to) countVectors<Detect, Count>(p, n, from, to, counts);
}

}  // namespace

namespace {

// Counts positions [from, to) of p[0, n) with the parts asked for; the
// vector loop only where three bytes before and after are inside.
void countWith(unsigned parts, const unsigned char* p, std::size_t n, std::size_t from, std::size_t to,
               Utf8Scan::Counts& counts) {
    const bool detect = (parts & Utf8Scan::Detection) != 0;
    const bool count = (parts & Utf8Scan::Length) != 0;
    const Around around{p, n};
    // The edges one byte at a time.
    const std::size_t vectorFrom = std::max<std::size_t>(from, 3);
    const std::size_t vectorTo = n >= 3 ? std::min(to, n - 3) : 0;
    if (vectorFrom >= vectorTo) {
        if (detect && count) countRange<true, true>(around, from, to, counts);
        else if (detect) countRange<true, false>(around, from, to, counts);
        else if (count) countRange<false, true>(around, from, to, counts);
        return;
    }
    if (detect && count) {
        countRange<true, true>(around, from, vectorFrom, counts);
        countPiece<true, true>(p, n, vectorFrom, vectorTo, counts);
        countRange<true, true>(around, vectorTo, to, counts);
    } else if (detect) {
        countRange<true, false>(around, from, vectorFrom, counts);
        countPiece<true, false>(p, n, vectorFrom, vectorTo, counts);
        countRange<true, false>(around, vectorTo, to, counts);
    } else if (count) {
        countRange<false, true>(around, from, vectorFrom, counts);
        countPiece<false, true>(p, n, vectorFrom, vectorTo, counts);
        countRange<false, true>(around, vectorTo, to, counts);
    }
}

}  // namespace

void Utf8Scan::feed(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n == 0) return;
    Counts counts;
    // The bytes held back with the start of this piece, until the piece's
    // own bytes can be looked back at.
    unsigned char joined[6 + 6];
    const std::size_t k = std::min<std::size_t>(n, 6);
    std::memcpy(joined, tail_, tailLength_);
    std::memcpy(joined + tailLength_, data, k);
    const std::size_t joinedLength = tailLength_ + k;
    const std::size_t joinedFrom = tailLength_ - pending_;
    // Positions up to the piece's fourth byte, each with three bytes after it.
    const std::size_t joinedTo = std::min(joinedLength - std::min<std::size_t>(joinedLength, 3), tailLength_ + 3);
    if (joinedTo > joinedFrom) countWith(parts_, joined, joinedLength, joinedFrom, joinedTo, counts);
    std::size_t scanned = joinedTo > tailLength_ ? joinedTo - tailLength_ : 0;  // of this piece
    if (n >= 6) {
        countWith(parts_, data, n, scanned, n - 3, counts);
        scanned = n - 3;
    }
    valid_ += counts.valid;
    invalid_ += counts.invalid;
    units_ += counts.units;
    // The new tail: the last six bytes of everything fed.
    unsigned char all[6 + 6];
    std::size_t allLength;
    if (n >= 6) {
        std::memcpy(all, data + n - 6, 6);
        allLength = 6;
    } else {
        std::memcpy(all, joined, joinedLength);
        allLength = joinedLength;
    }
    const std::size_t unscanned =
        n >= 6 ? n - scanned : joinedLength - std::max(joinedTo, joinedFrom);
    const std::size_t keep = std::min<std::size_t>(allLength, 6);
    std::memcpy(tail_, all + allLength - keep, keep);
    tailLength_ = keep;
    pending_ = unscanned;
}

void Utf8Scan::finish() {
    if (pending_ == 0) return;
    Counts counts;
    countWith(parts_, tail_, tailLength_, tailLength_ - pending_, tailLength_, counts);
    valid_ += counts.valid;
    invalid_ += counts.invalid;
    units_ += counts.units;
    pending_ = 0;
}

}  // namespace yunjian
