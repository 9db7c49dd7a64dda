/*
 * Encodes and decodes the length-framed hand-off message. encodeHandOffRequest writes the tag, the
 * version, the two desktop strings and the paths' passing text as UTF-16LE, then prefixes the
 * body's length. handOffFrameState lets a receiver judge a growing buffer: wait for more, decode
 * it, or drop it. decodeHandOffRequest checks the frame again and reads the fields through Reader.
 * Reader turns any overrun into one failure flag, so callers test the flag once after several
 * reads.
 */
#include "instances/HandOffMessage.h"

#include "instances/HandOffText.h"

#include <algorithm>
#include <cstdint>

namespace yunjian {
namespace {

constexpr std::string_view kTag = "YJHO";
constexpr unsigned char kVersion = 1;
constexpr std::size_t kLengthField = 4;

void putU32(std::string& out, std::uint32_t value) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t u32At(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Bytes are read from at+3 down to at, so the first byte ends lowest; this undoes putU32.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Reads length-prefixed fields front to back; any field running past the
// end marks the whole message bad.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }

    std::string_view take(std::size_t n) {
        // The test is written as size minus position, which cannot wrap since the position never
        // passes the size. Once failed, every later take returns empty.
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return {};
        }
        const std::string_view part = bytes_.substr(at_, n);
        at_ += n;
        return part;
    }
    std::uint32_t u32() {
        const std::string_view part = take(4);
        return ok_ ? u32At(part, 0) : 0;
    }
    std::string_view field(std::size_t unitSize) {
        const std::uint64_t n = u32();
        // The count is bounded by the buffer size before it is multiplied. The product stays
        // small, and take then checks the bytes actually left.
        if (n > bytes_.size()) {
            ok_ = false;
            return {};
        }
        return take(static_cast<std::size_t>(n) * unitSize);
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::string encodeHandOffRequest(const HandOffRequest& request) {
    const std::u16string text = joinPassingText(request.paths);
    std::string body;
    // The reserve counts one version byte and three 4-byte length fields, plus two bytes per text
    // unit.
    body.reserve(kTag.size() + 1 + 12 + request.startupId.size() + request.activationToken.size() + 2 * text.size());
    body += kTag;
    body.push_back(static_cast<char>(kVersion));
    putU32(body, static_cast<std::uint32_t>(request.startupId.size()));
    body += request.startupId;
    putU32(body, static_cast<std::uint32_t>(request.activationToken.size()));
    body += request.activationToken;
    putU32(body, static_cast<std::uint32_t>(text.size()));
    for (const char16_t unit : text) {
        body.push_back(static_cast<char>(unit & 0xFF));
        body.push_back(static_cast<char>(unit >> 8));
    }
    std::string message;
    message.reserve(kLengthField + body.size());
    // The leading length counts the body only, not its own four bytes.
    putU32(message, static_cast<std::uint32_t>(body.size()));
    message += body;
    return message;
}

HandOffFrame handOffFrameState(std::string_view received, std::size_t& size) {
    size = 0;
    // The tag is checked as soon as it has come, so a stranger's bytes are
    // refused before a large length is waited for.
    if (received.size() > kLengthField) {
        // The tag is compared on as many of its bytes as have arrived. With 6 bytes received, only
        // "YJ" is checked.
        const std::size_t tagBytes = std::min(received.size() - kLengthField, kTag.size());
        if (received.substr(kLengthField, tagBytes) != kTag.substr(0, tagBytes)) return HandOffFrame::Invalid;
    }
    if (received.size() < kLengthField) return HandOffFrame::Incomplete;
    // The sum is done in 64 bits so that adding 4 cannot wrap. A declared size over the limit is
    // refused before anything more is awaited.
    const std::uint64_t whole = std::uint64_t{u32At(received, 0)} + kLengthField;
    if (whole > kMaxHandOffMessage) return HandOffFrame::Invalid;
    size = static_cast<std::size_t>(whole);
    if (received.size() < size) return HandOffFrame::Incomplete;
    // Bytes beyond one whole message make the buffer invalid: a connection carries exactly one
    // message.
    if (received.size() > size) return HandOffFrame::Invalid;
    return HandOffFrame::Complete;
}

bool decodeHandOffRequest(std::string_view message, HandOffRequest& request) {
    // The request is reset first, so no field from an earlier request survives into this one.
    request = HandOffRequest{};
    std::size_t size = 0;
    if (handOffFrameState(message, size) != HandOffFrame::Complete) return false;
    Reader reader(message.substr(kLengthField));
    if (reader.take(kTag.size()) != kTag) return false;
    const std::string_view version = reader.take(1);
    // ok() is tested before indexing, because a failed take returns an empty view.
    if (!reader.ok() || static_cast<unsigned char>(version[0]) != kVersion) return false;
    request.startupId = std::string(reader.field(1));
    request.activationToken = std::string(reader.field(1));
    const std::string_view units = reader.field(2);
    if (!reader.ok() || !reader.atEnd()) return false;
    // The view holds two bytes per unit, so its size is always even here.
    std::u16string text(units.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * i]) |
                                        (static_cast<unsigned char>(units[2 * i + 1]) << 8));
    request.paths = splitPassingText(text);
    return true;
}

}  // namespace yunjian
