/*
 * Checks the SHA-1 hasher against fixed message and digest pairs. It also shows that feeding the
 * same bytes in chunks of any size, including sizes around the 64-byte block, gives the same
 * digest as hashing in one call. Finally it checks that finish() leaves the object ready for a new
 * message.
 */
#include "util/Sha1.h"

#include <gtest/gtest.h>

#include <string>

namespace yunjian {
namespace {

TEST(Sha1, KnownAnswerVectors) {
    struct Case {
        const char* name;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"a million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // 55 and 56 bytes straddle the point where the length no longer fits
        // in the last block; 64 is exactly one block.
        {"55 bytes", std::string(55, 'x'), "cef734ba81a024479e09eb5a75b6ddae62e6abf1"},
        {"56 bytes", std::string(56, 'x'), "901305367c259952f4e7af8323f480d59f81335b"},
        {"64 bytes", std::string(64, 'x'), "bb2fa3ee7afb9f54c6dfb5d021f14b1ffe40c163"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sha1::hexDigest(c.message), c.digest);
    }
}

TEST(Sha1, DigestDoesNotDependOnHowInputIsSplit) {
    std::string message;
    // 300 bytes of an arithmetic pattern; the char cast wraps the values past the range of a byte.
    for (int i = 0; i < 300; ++i) message.push_back(static_cast<char>(i * 7 + 3));
    const std::string whole = Sha1::hexDigest(message);
    for (std::size_t chunk : {1u, 3u, 63u, 64u, 65u, 200u}) {
        SCOPED_TRACE(chunk);
        Sha1 sha;
        // string_view::substr clamps at the end, so the last chunk is just what remains.
        for (std::size_t i = 0; i < message.size(); i += chunk) sha.update(std::string_view(message).substr(i, chunk));
        const auto digest = sha.finish();
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        // Builds lowercase hex by hand, high nibble first, to compare with the text from
        // hexDigest.
        for (auto b : digest) {
            hex.push_back(kHex[b >> 4]);
            hex.push_back(kHex[b & 15]);
        }
        EXPECT_EQ(hex, whole);
        // finish() starts the object over.
        sha.update("abc");
        // Only the first byte of the digest of abc is compared.
        EXPECT_EQ(sha.finish()[0], 0xa9);
    }
}

}  // namespace
}  // namespace yunjian
