// 数据流 (data stream): a stand-in for the platform's byte/text stream
// object through which text in an arbitrary charset is converted. It holds
// a byte buffer and a position; in binary mode bytes are written and read,
// in text mode the bytes from the position on are decoded (ReadText) or
// text is encoded and written at the position (WriteText) in the charset
// last set. Like the original, writing text in "UTF-8", "UTF-16" or
// "UTF-16LE" into an empty stream writes the charset's byte-order mark
// first, and reading text skips that mark.
//
// Reading text never loses a byte: what the charset cannot read is kept as
// raw-byte units (util/Utf.h). Writing text writes raw-byte units as their
// bytes or as "?" by setRawBytes (substitution by default).
//
// Failures do not throw: the failing call returns false and lastError()
// says why (an unknown charset, a call on a closed stream, a call in the
// wrong mode).
#pragma once

#include "util/Utf.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace yunjian {

class AdodbStream {
public:
    enum class Error { None, NotOpen, AlreadyOpen, WrongMode, UnknownType, BadPosition, UnknownCharset, NoCharset };

    static constexpr int kTypeBinary = 1;
    static constexpr int kTypeText = 2;

    bool setType(int type);
    int type() const { return type_; }
    bool open();
    void close();
    bool isOpen() const { return open_; }

    // Binary mode: writes the bytes at the position, overwriting and
    // extending the buffer; the position moves past them.
    bool write(std::string_view bytes);
    // Binary mode: the bytes from the position to the end; the position
    // moves to the end.
    bool read(std::string& bytes);

    bool setPosition(std::size_t position);
    std::size_t position() const { return position_; }
    std::size_t size() const { return buffer_.size(); }

    // Fails for a charset no converter knows; the previous one stays.
    bool setCharset(std::u16string_view charset);
    // Text mode: decodes the bytes from the position to the end.
    bool readText(std::u16string& text);
    // Text mode: encodes the text and writes it at the position.
    bool writeText(std::u16string_view text);
    void setRawBytes(RawBytes raw) { rawBytes_ = raw; }

    // Characters written as "?" since open().
    std::size_t substitutedCount() const { return substituted_; }
    // Bytes the last readText kept as raw-byte units, and the converter
    // that read them (see CodePageDecoding).
    std::size_t rawByteCount() const { return rawByteCount_; }
    const std::string& decodedWith() const { return decodedWith_; }
    Error lastError() const { return lastError_; }
    // The charset of the last failed setCharset.
    const std::string& unknownCharset() const { return unknownCharset_; }

private:
    bool fail(Error error);
    bool requireOpen(int wantedType);
    // The byte-order mark WriteText puts in front of an empty stream.
    std::string_view charsetMark() const;

    bool open_ = false;
    int type_ = kTypeBinary;
    std::string buffer_;
    std::size_t position_ = 0;
    std::string charsetUpper_;    // the charset as set, upper-cased
    std::string converterName_;   // its converter
    std::size_t substituted_ = 0;
    std::size_t rawByteCount_ = 0;
    std::string decodedWith_;
    RawBytes rawBytes_ = RawBytes::Substitute;
    Error lastError_ = Error::None;
    std::string unknownCharset_;
};

}  // namespace yunjian
