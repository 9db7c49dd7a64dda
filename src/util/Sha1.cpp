/*
 * Computes SHA-1 incrementally. update gathers bytes into 64-byte blocks, and processBlock mixes
 * each full block into the five-word state. finish pads the last partial block, appends the bit
 * length and reads the digest from the state. A partial block waits in buffer_ until the next
 * update or finish, so input may be split anywhere. finish also resets the object, so one instance
 * can digest several messages in turn.
 */
#include "util/Sha1.h"

#include <algorithm>
#include <cstring>

namespace yunjian {

namespace {

std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

Sha1::Sha1() { reset(); }

void Sha1::reset() {
    state_ = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    buffered_ = 0;
    totalBytes_ = 0;
}

void Sha1::processBlock(const std::uint8_t* block) {
    std::uint32_t w[80];
    // Message words are read big-endian, as SHA-1 requires.
    for (int i = 0; i < 16; ++i) {
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | std::uint32_t{block[4 * i + 3]};
    }
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        // The 80 steps fall into four groups of 20, each with its own mixing function and
        // constant.
        if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999u; }
        else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1u; }
        else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDCu; }
        else { f = b ^ c ^ d; k = 0xCA62C1D6u; }
        const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void Sha1::update(std::string_view bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t n = bytes.size();
    totalBytes_ += n;
    // With 60 bytes waiting, an update of 10 bytes copies 4, processes the completed block and
    // keeps the remaining 6.
    if (buffered_ > 0) {
        const std::size_t take = std::min(n, buffer_.size() - buffered_);
        std::memcpy(buffer_.data() + buffered_, p, take);
        buffered_ += take;
        p += take;
        n -= take;
        if (buffered_ < buffer_.size()) return;
        processBlock(buffer_.data());
        buffered_ = 0;
    }
    // Whole blocks are processed straight from the input, without copying.
    for (; n >= 64; p += 64, n -= 64) processBlock(p);
    if (n > 0) std::memcpy(buffer_.data(), p, n);
    buffered_ = n;
}

std::array<std::uint8_t, 20> Sha1::finish() {
    // Counts every byte fed in, taken before padding is added, and wraps modulo 2^64 bits.
    const std::uint64_t bitLength = totalBytes_ * 8;
    // Padding: one 1 bit, zeros up to 56 bytes mod 64, then the length in
    // bits as a big-endian 64-bit number.
    buffer_[buffered_++] = 0x80;
    // 55 waiting bytes plus 0x80 make 56 and leave room for the length; 56 or more need one extra
    // block that holds only padding and the length.
    if (buffered_ > 56) {
        std::memset(buffer_.data() + buffered_, 0, 64 - buffered_);
        processBlock(buffer_.data());
        buffered_ = 0;
    }
    std::memset(buffer_.data() + buffered_, 0, 56 - buffered_);
    for (int i = 0; i < 8; ++i) buffer_[56 + i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    processBlock(buffer_.data());

    std::array<std::uint8_t, 20> digest{};
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
    reset();
    return digest;
}

std::string Sha1::hexDigest(std::string_view bytes) {
    Sha1 sha;
    sha.update(bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(40);
    for (std::uint8_t b : sha.finish()) {
        // The high nibble comes first, so byte 0x1f gives "1f".
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    }
    return out;
}

}  // namespace yunjian
