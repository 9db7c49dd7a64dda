/*
 * Finds a needle in a recorded UTF-16 text, with optional ASCII case folding. Prepare stores the
 * text view and the fold flag, and each FindFrom reads them. FindFrom folds the needle once, then
 * tests candidate starts. With SSE2 it checks eight starts at a time, comparing each start's first
 * and last text units with the needle's, and confirms each candidate with equalAt. A scalar loop
 * covers the starts that remain, or all of them without SSE2.
 */
#include "find/QiYunKuaiSuXinZhaoWenBenLei.h"

#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace yunjian {

namespace {

inline char16_t foldUnit(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// True when text[pos .. pos + needle.size()) equals the needle, which is
// already folded when fold is set.
inline bool equalAt(const char16_t* text, const char16_t* needle, size_t n, bool fold) {
    if (!fold) return std::memcmp(text, needle, n * sizeof(char16_t)) == 0;
    // The text side is folded unit by unit here, because only the needle was folded in advance.
    for (size_t k = 0; k < n; ++k)
        if (foldUnit(text[k]) != needle[k]) return false;
    return true;
}

#if defined(__SSE2__)
inline __m128i foldVector(__m128i v) {
    // Signed compares suffice: units from 0x8000 up read as negative and so
    // fall outside 'A'..'Z'.
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('A' - 1)),
                                          _mm_cmplt_epi16(v, _mm_set1_epi16('Z' + 1)));
    // Upper-case letters have bit 0x20 clear, so setting it adds 32, for example 'A' 0x41 becomes
    // 0x61 'a'; other lanes are ORed with zero.
    return _mm_or_si128(v, _mm_and_si128(inRange, _mm_set1_epi16(0x20)));
}
#endif

}  // namespace

void QiYunKuaiSuXinZhaoWenBenLei::Prepare(std::u16string_view text, int fold) {
    text_ = text;
    fold_ = fold;
}

int64_t QiYunKuaiSuXinZhaoWenBenLei::FindFrom(std::u16string_view needle, int64_t start) const {
    const size_t m = needle.size();
    const size_t n = text_.size();
    // Rejecting m > n first keeps n - m from wrapping around below.
    if (m == 0 || m > n) return -1;
    size_t pos = start < 0 ? 0 : static_cast<size_t>(start);
    // A start past the last place the needle fits can never match.
    if (pos > n - m) return -1;
    const bool fold = fold_ != 0;

    // The needle folded once; short needles stay on the stack.
    char16_t small[64];
    std::u16string folded;
    const char16_t* pat = needle.data();
    if (fold) {
        char16_t* dst = small;
        // Needles longer than 64 units are folded into heap storage instead of the stack array.
        if (m > sizeof small / sizeof small[0]) {
            folded.resize(m);
            dst = folded.data();
        }
        for (size_t k = 0; k < m; ++k) dst[k] = foldUnit(needle[k]);
        pat = dst;
    }
    const char16_t first = pat[0];
    const char16_t last = pat[m - 1];
    const char16_t* t = text_.data();
    const size_t lastStart = n - m;  // the last position where the needle fits

#if defined(__SSE2__)
    const __m128i vFirst = _mm_set1_epi16(static_cast<short>(first));
    const __m128i vLast = _mm_set1_epi16(static_cast<short>(last));
    // Runs only while all eight starts pos..pos+7 are at most lastStart, so the second load ends
    // at pos+m+6 ≤ n-1. For example, with n=20 and m=5, pos=8 loads t[8..15] and t[12..19].
    while (pos + 8 <= lastStart + 1) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + m - 1));
        if (fold) {
            a = foldVector(a);
            b = foldVector(b);
        }
        const __m128i eq = _mm_and_si128(_mm_cmpeq_epi16(a, vFirst), _mm_cmpeq_epi16(b, vLast));
        // Each 16-bit lane sets two mask bits, so a match at lane i sets bits 2i and 2i+1.
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(eq));
        while (mask != 0) {
            const unsigned bit = static_cast<unsigned>(std::countr_zero(mask));
            // Lanes are taken lowest first, so the first confirmed candidate is the leftmost
            // match.
            const size_t at = pos + bit / 2;
            if (equalAt(t + at, pat, m, fold)) return static_cast<int64_t>(at);
            // Clears both bits of this lane so the next lane is tried.
            mask &= ~(3u << bit);
        }
        pos += 8;
    }
#endif
    // Tests the starts the vector loop left, fewer than eight when it ran, comparing the first
    // unit before the full compare.
    for (; pos <= lastStart; ++pos) {
        const char16_t a = fold ? foldUnit(t[pos]) : t[pos];
        if (a == first && equalAt(t + pos, pat, m, fold)) return static_cast<int64_t>(pos);
    }
    return -1;
}

}  // namespace yunjian
