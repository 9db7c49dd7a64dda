// UTF-8 扫描 (UTF-8 scan): one pass over bytes that arrive in pieces of any
// size, finding what loading a file needs to know of them: whether they look
// like UTF-8 by the detection rule (looksLikeUtf8) and how many UTF-16 units
// the edit box's text of them has (utf16LengthOfUtf8 in the edit box's form).
// Feeding the bytes in pieces gives the same answers as scanning them whole,
// wherever the pieces split a sequence.
//
// Both rules read sequences greedily from the start, and a sequence they
// take is a lead byte followed by continuation bytes only. So every byte that
// is not a continuation byte starts a sequence, and a continuation byte
// belongs to the sequence of a lead at most three bytes before it or stands
// alone. What each byte counts as therefore depends on its three neighbours
// on either side only, and the scan classifies many bytes at once.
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

    struct Counts {
        std::size_t valid = 0;
        std::size_t invalid = 0;
        std::size_t units = 0;
    };

private:
    unsigned parts_;
    std::size_t valid_ = 0;
    std::size_t invalid_ = 0;
    std::size_t units_ = 0;
    // The last bytes fed (up to six): the last `pending_` of them are not
    // scanned yet, as a sequence starting there may go on in the next piece;
    // the others are what the scan of the next bytes looks back at.
    unsigned char tail_[6] = {};
    std::size_t tailLength_ = 0;
    std::size_t pending_ = 0;
};

}  // namespace yunjian
