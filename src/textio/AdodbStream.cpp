/*
 * Keeps an in-memory byte buffer with a read/write position, used either as raw bytes or as text
 * in a chosen charset. Binary calls copy bytes in and out. Text calls go through the program's own
 * UTF-16 and UTF-8 readers and writers, or through the code-page converters, and record raw-byte
 * and substitution counts. open must come first, the type must match the call, and setCharset must
 * have succeeded before any text call. Every failure goes through fail, which sets lastError.
 */
#include "textio/AdodbStream.h"

#include "textio/CodePageConversion.h"
#include "textio/UtfBytes.h"
#include "util/TextUtil.h"

namespace yunjian {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

}  // namespace

bool AdodbStream::fail(Error error) {
    lastError_ = error;
    return false;
}

bool AdodbStream::requireOpen(int wantedType) {
    // A closed stream reports NotOpen before the type is checked.
    if (!open_) return fail(Error::NotOpen);
    if (type_ != wantedType) return fail(Error::WrongMode);
    return true;
}

bool AdodbStream::setType(int type) {
    // Any other code leaves the type as it was.
    if (type != kTypeBinary && type != kTypeText) return fail(Error::UnknownType);
    type_ = type;
    return true;
}

bool AdodbStream::open() {
    // Type, charset and the raw-byte rule survive open and close; only the buffer, position,
    // counts and last error start afresh.
    if (open_) return fail(Error::AlreadyOpen);
    open_ = true;
    buffer_.clear();
    position_ = 0;
    substituted_ = 0;
    rawByteCount_ = 0;
    decodedWith_.clear();
    lastError_ = Error::None;
    return true;
}

void AdodbStream::close() {
    open_ = false;
    buffer_.clear();
    // shrink_to_fit releases the memory, and the counts stay readable until the next open.
    buffer_.shrink_to_fit();
    position_ = 0;
}

bool AdodbStream::write(std::string_view bytes) {
    if (!requireOpen(kTypeBinary)) return false;
    if (position_ == buffer_.size()) {
        buffer_.append(bytes);
    } else {
        // Worked: with buffer "abcdef" at position 4, writing "XYZ" gives overlap 2. "ef" is
        // replaced, the buffer becomes "abcdXYZ" and the position 7.
        const std::size_t overlap = std::min(bytes.size(), buffer_.size() - position_);
        buffer_.replace(position_, overlap, bytes);
    }
    position_ += bytes.size();
    return true;
}

bool AdodbStream::read(std::string& bytes) {
    if (!requireOpen(kTypeBinary)) return false;
    // At the end, the result is empty.
    bytes.assign(buffer_, position_, std::string::npos);
    position_ = buffer_.size();
    return true;
}

bool AdodbStream::setPosition(std::size_t position) {
    if (!open_) return fail(Error::NotOpen);
    // The end itself is a valid position, where the next write appends.
    if (position > buffer_.size()) return fail(Error::BadPosition);
    position_ = position;
    return true;
}

bool AdodbStream::setCharset(std::u16string_view charset) {
    const std::string name = utf8FromUtf16(charset);
    std::string converter = converterNameForCharset(name);
    if (converter.empty()) {
        // The name is kept for unknownCharset(), while the previous converter stays in force.
        unknownCharset_ = name;
        return fail(Error::UnknownCharset);
    }
    charsetUpper_ = asciiUpper(std::string_view(name));
    converterName_ = std::move(converter);
    return true;
}

std::string_view AdodbStream::charsetMark() const {
    if (charsetUpper_ == "UTF-8") return kUtf8Mark;
    // UTF-16BE names get no mark.
    if (charsetUpper_ == "UTF-16" || charsetUpper_ == "UTF-16LE" || charsetUpper_ == "UNICODE") return kUtf16LeMark;
    return {};
}

bool AdodbStream::readText(std::u16string& text) {
    if (!requireOpen(kTypeText)) return false;
    if (converterName_.empty()) return fail(Error::NoCharset);
    std::string_view bytes(buffer_);
    bytes.remove_prefix(position_);
    // Cleared first, so a failing decode reports no raw bytes.
    rawByteCount_ = 0;
    if (converterName_ == "UTF-16LE" || converterName_ == "UTF-16BE") {
        // UTF-16 is read by the program's own reader, which keeps an
        // unpaired surrogate as the bytes it was.
        const bool bigEndian = converterName_ == "UTF-16BE";
        // Only a mark at the current position is skipped.
        if (bytes.substr(0, 2) == (bigEndian ? "\xFE\xFF" : kUtf16LeMark)) bytes.remove_prefix(2);
        text = utf16TextFromBytes(bytes, bigEndian, &rawByteCount_);
        decodedWith_ = converterName_;
    } else if (converterName_ == "UTF-8") {
        if (bytes.substr(0, 3) == kUtf8Mark) bytes.remove_prefix(3);
        text = utf16FromUtf8(bytes, Utf8Form::Bytes);
        // The UTF-8 reader leaves unreadable bytes only as raw-byte units in the text, so they are
        // counted afterwards.
        rawByteCount_ = rawByteUnitCount(text);
        decodedWith_ = converterName_;
    } else {
        CodePageDecoding decoding;
        if (!decodeToUtf16(converterName_, bytes, text, &decoding)) return fail(Error::UnknownCharset);
        rawByteCount_ = decoding.rawBytes;
        // For the Japanese auto-detect name, this is the candidate that read the bytes.
        decodedWith_ = std::move(decoding.converter);
    }
    // The position moves to the end only on success.
    position_ = buffer_.size();
    return true;
}

bool AdodbStream::writeText(std::u16string_view text) {
    if (!requireOpen(kTypeText)) return false;
    if (converterName_.empty()) return fail(Error::NoCharset);
    std::string bytes;
    if (converterName_ == "UTF-16LE" || converterName_ == "UTF-16BE") {
        // substituted_ adds up over every writeText since open.
        bytes = utf16BytesFromText(text, converterName_ == "UTF-16BE", rawBytes_, &substituted_);
    } else if (converterName_ == "UTF-8") {
        bytes = utf8BytesFromText(text, rawBytes_, &substituted_);
    } else if (!encodeFromUtf16(converterName_, text, bytes, rawBytes_, &substituted_)) {
        return fail(Error::UnknownCharset);
    }
    // Encoding comes first, so a failed encode inserts no mark. The mark goes only into an empty
    // buffer, where the position is 0.
    std::string_view mark = buffer_.empty() ? charsetMark() : std::string_view();
    if (!mark.empty()) {
        buffer_.insert(position_, mark);
        position_ += mark.size();
    }
    // Same overwrite-and-extend rule as write.
    buffer_.replace(position_, std::min(bytes.size(), buffer_.size() - position_), bytes);
    position_ += bytes.size();
    return true;
}

}  // namespace yunjian
