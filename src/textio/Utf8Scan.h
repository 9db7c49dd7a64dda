// UTF-8 扫描 (UTF-8 scan): one pass over bytes that arrive in pieces of any
// size, finding what loading a file needs to know of them: whether they look
// like UTF-8 by the detection rule (looksLikeUtf8) and how many UTF-16 units
// the edit box's text of them has (utf16LengthOfUtf8 in the edit box's form).
// Feeding the bytes in pieces gives the same answers as scanning them whole,
// wherever the pieces split a sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace yunjian {

class Utf8Scan {
public:
    // What a scan finds; both by default.
    enum Parts : unsigned { Detection = 1, Length = 2 };

    explicit Utf8Scan(unsigned parts = Detection | Length) : parts_(parts) {}

    // The next bytes.
    void feed(std::string_view bytes);
    // No more bytes: the last up to three bytes held back are scanned.
    void finish();

    // Stops finding a part from here on; what it found so far stays.
    void drop(Parts part) { parts_ &= ~static_cast<unsigned>(part); }

    // Valid for the bytes fed so far (the held-back bytes count only after
    // finish()).
    std::size_t validSequences() const { return valid_; }
    std::size_t invalidBytes() const { return invalid_; }
    // looksLikeUtf8 of everything fed, after finish().
    bool looksLikeUtf8() const { return valid_ + invalid_ != 0 && valid_ > invalid_; }
    // No byte above 0x7F among those scanned for detection.
    bool ascii() const { return valid_ + invalid_ == 0; }
    std::size_t utf16Length() const { return units_; }

private:
    template <bool Detect, bool Count>
    void scan(const unsigned char* p, std::size_t n, bool final, std::size_t& iD, std::size_t& iC);
    void scanWith(const unsigned char* p, std::size_t n, bool final, std::size_t& iD, std::size_t& iC);

    unsigned parts_;
    std::size_t valid_ = 0;
    std::size_t invalid_ = 0;
    std::size_t units_ = 0;
    // Bytes at the end of the last piece that a part has not scanned yet
    // (each part stops where a sequence might go on into the next piece).
    unsigned char carry_[4] = {};
    std::size_t carryLength_ = 0;
    std::size_t lagDetect_ = 0;  // the last lagDetect_ carry bytes are unscanned for detection
    std::size_t lagCount_ = 0;   // the same for the length
};

}  // namespace yunjian
