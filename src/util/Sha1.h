// SHA-1 摘要 (SHA-1 digest): the 160-bit digest of a byte sequence. The
// configuration store compares digests of its serialised content to skip
// writing a file whose content has not changed, and an in-place save's
// record tells by them whether a file already holds its old or new bytes;
// it is a change detector, not a security measure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace yunjian {

class Sha1 {
public:
    Sha1();

    // Feeds more bytes; the digest does not depend on how input is split.
    void update(std::string_view bytes);
    // Ends the message and returns the 20-byte digest. The object starts over
    // afterwards, ready for a new message.
    std::array<std::uint8_t, 20> finish();

    // The digest of bytes as 40 lower-case hexadecimal digits.
    static std::string hexDigest(std::string_view bytes);

private:
    void reset();
    void processBlock(const std::uint8_t* block);

    std::array<std::uint32_t, 5> state_{};
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace yunjian
