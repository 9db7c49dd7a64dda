// 编码转换 (encoding conversion): bytes in one encoding to text and text to
// bytes in another. The active code page, UTF-8 and both UTF-16 orders are
// converted natively; every other charset goes through the data stream.
//
// Nothing is lost on the way in: a byte that does not decode becomes a
// raw-byte unit (util/Utf.h), a zero byte an ordinary character. On the way
// out, characters the target cannot hold become "?" and are counted; raw-byte
// units are written back as their bytes only when asked (RawBytes::Write,
// for the encoding the text was read in), else they count as characters the
// target cannot hold.
#pragma once

#include "textio/CodePageConversion.h"
#include "util/Utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

enum class ConversionError {
    None,
    // No converter for the charset (`charset` names it); for "ANSI", the
    // active code page has none.
    NoConverter,
};

struct ConversionReport {
    // Characters written as "?".
    std::size_t substituted = 0;
    // Bytes kept as raw-byte units when decoding.
    std::size_t rawBytes = 0;
    // The encoding whose encoder writes those raw bytes back: the source
    // name, or for the Japanese automatic choice the charset that read the
    // text. Empty when nothing was decoded.
    std::u16string rawBytesEncoding;
    ConversionError error = ConversionError::None;
    std::u16string charset;
};

// Bytes in the encoding `name` (normalised, see normalisedEncodingName) to
// text. False, with the report saying why, when the encoding has no
// converter; `text` is then left as it was.
bool decodeText(std::string_view bytes, std::u16string_view name, std::u16string& text,
                ConversionReport* report = nullptr);

// Text to bytes in the encoding `name` (normalised). False, with the report
// saying why, when the encoding has no converter; `bytes` is then left as it
// was.
bool encodeText(std::u16string_view text, std::u16string_view name, RawBytes raw, std::string& bytes,
                ConversionReport* report = nullptr);

// Encodes a text handed over in pieces into the encoding `name`
// (normalised), giving the bytes and the count encodeText gives for the
// whole text. The pieces may be cut anywhere, inside a surrogate pair or a
// run of raw-byte units included.
class TextEncoder {
public:
    TextEncoder();
    ~TextEncoder();
    TextEncoder(TextEncoder&&) noexcept;
    TextEncoder& operator=(TextEncoder&&) noexcept;

    // False, with the report saying why as encodeText would, when the
    // encoding has no converter.
    bool open(std::u16string_view name, RawBytes raw, ConversionReport* report = nullptr);
    // Appends the bytes of the next piece to `bytes`; `last` ends the text
    // (the piece may then be empty). False when the converter fails, for
    // which encodeText on the whole text reports no converter (failure()).
    bool encode(std::u16string_view piece, bool last, std::string& bytes);
    // The same for a piece of text in the edit box's form of UTF-8
    // (util/Utf.h), cut where utf16FromUtf8 can read it alone; never the
    // last piece.
    bool encodeEditorUtf8(std::string_view piece, std::string& bytes);
    // Characters written as "?" so far.
    std::size_t substituted() const { return substituted_ + codePage_.substituted(); }
    // The report of a failed encode().
    ConversionReport failure() const;

private:
    enum class Kind { Utf8, Utf16Le, Utf16Be, CodePage };
    void encodeUtf8(std::u16string_view piece, bool last, std::string& bytes);
    void encodeUtf16(std::u16string_view piece, bool last, std::string& bytes);
    void putUnit(char16_t unit, std::string& bytes) const;

    Kind kind_ = Kind::Utf8;
    RawBytes raw_ = RawBytes::Substitute;
    // Bytes written before the text (the data stream's own mark for names
    // it marks but encodeText does not skip).
    std::string prefix_;
    bool started_ = false;
    std::u16string charset_;
    CodePageEncoder codePage_;
    std::size_t substituted_ = 0;
    // A high surrogate that ended the last piece.
    char16_t pendingHigh_ = 0;
    // UTF-16: the odd byte of a run of raw-byte units, written only if the
    // run turns out to end the text or to continue.
    bool rawHeld_ = false;
    char heldByte_ = 0;
    std::u16string units_;
};

// The native converters on byte buffers, in place. "UTF-16LE bytes" are the
// text's units in little-endian order, raw-byte units included.
// Active code page -> UTF-16LE bytes. False (buffer unchanged) when the
// active code page has no converter.
bool ansiToUtf16(std::string& buffer, std::size_t* rawBytes = nullptr);
// UTF-8 -> UTF-16LE bytes.
void utf8ToUtf16(std::string& buffer, std::size_t* rawBytes = nullptr);
// UTF-16LE bytes -> active code page. False (buffer unchanged) when the
// active code page has no converter.
bool utf16ToAnsi(std::string& buffer, RawBytes raw = RawBytes::Substitute, std::size_t* substituted = nullptr);
// UTF-16LE bytes -> UTF-8.
void utf16ToUtf8(std::string& buffer, RawBytes raw = RawBytes::Substitute, std::size_t* substituted = nullptr);
// Swaps the two bytes of every whole unit; an odd last byte stays as it is.
void swapByteOrder(std::string& buffer);

// Converts the bytes in `buffer` from `source` to `target`, first dropping
// `skip` leading bytes (a byte-order mark). Both names are normalised with
// `fallback` and written back. Equal encodings only drop the skipped bytes.
// False, with the buffer unchanged and the reason in the report, when an
// encoding has no converter.
bool convertEncoding(std::string& buffer, std::u16string& source, std::u16string& target, std::size_t skip,
                     std::u16string_view fallback, ConversionReport* report = nullptr,
                     RawBytes raw = RawBytes::Substitute);

// The UTF-16LE bytes of a text and the text of UTF-16LE bytes (an odd last
// byte becomes a unit with high byte 0).
std::string utf16LeBytes(std::u16string_view text);
std::u16string textFromUtf16LeBytes(std::string_view bytes);

}  // namespace yunjian
