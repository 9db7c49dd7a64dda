/*
 * Builds the fixed benchmark texts: a fixed-seed generator picks lowercase words and, in the mixed
 * variant, groups of Han characters in UTF-8, filling lines of about 80 columns. Each public
 * function caches its text per size.
 */
#include "BenchInputs.h"

#include <cstdint>
#include <map>

namespace yunjian::bench {
namespace {

// Small linear congruential generator: fixed seed, fixed output.
struct Lcg {
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
};

// Encodes code points below 0x80 as one byte and all others in the three-byte form, which is right
// from 0x800 to 0xFFFF, the range of every kHan entry; 0x4E00 gives E4 B8 80.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string generate(size_t bytes, bool chinese) {
    // Common Chinese characters (all in GB2312, so the text also converts to GBK).
    static const char32_t kHan[] = {0x7684, 0x4E00, 0x662F, 0x4E86, 0x6211, 0x4E0D, 0x4EBA, 0x5728,
                                    0x4ED6, 0x6709, 0x8FD9, 0x4E2A, 0x4E0A, 0x4EEC, 0x6765, 0x5230,
                                    0x65F6, 0x5927, 0x5730, 0x4E3A, 0x5B50, 0x4E2D, 0x4F60, 0x8BF4,
                                    0x751F, 0x56FD, 0x5E74, 0x7740, 0x5C31, 0x90A3, 0x548C, 0x8981};
    std::string out;
    out.reserve(bytes + 256);
    Lcg rng;
    // Whole lines are added until the size is reached, so the result can exceed bytes by up to one
    // line, which the extra 256 reserved bytes absorb.
    while (out.size() < bytes) {
        int column = 0;
        while (column < 80) {
            const uint32_t r = rng.next();
            if (chinese && (r & 3) == 0) {
                // Each Han character counts as two columns, and a group of up to four stops at
                // column 80.
                for (int k = 0; k < 4 && column < 80; ++k, column += 2)
                    appendUtf8(out, kHan[rng.next() % 32]);
            } else {
                const int word = 2 + static_cast<int>(r % 8);
                for (int k = 0; k < word; ++k) out.push_back(static_cast<char>('a' + rng.next() % 26));
                column += word;
            }
            out.push_back(' ');
            ++column;
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace

const std::string& mixedChineseUtf8(size_t bytes) {
    static std::map<size_t, std::string> cache;
    auto& s = cache[bytes];
    // An empty entry means not yet generated; a request for 0 bytes yields an empty string each
    // time.
    if (s.empty()) s = generate(bytes, true);
    return s;
}

const std::string& pureAscii(size_t bytes) {
    static std::map<size_t, std::string> cache;
    auto& s = cache[bytes];
    if (s.empty()) s = generate(bytes, false);
    return s;
}

}  // namespace yunjian::bench
