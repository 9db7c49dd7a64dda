/*
 * Keeps a byte buffer with an open flag, a type (binary or text), a position and a charset. Binary
 * reads and writes move raw bytes at the position. A text read decodes everything from the
 * position through the charset's converter. A text write encodes the text and overwrites from the
 * position, putting a byte order mark first when the buffer is empty. A failing call returns false
 * and leaves its reason in lastError_, and the converters report replaced characters through
 * substituted_.
 */
#include "platform/AdodbStream.h"

#include "platform/CodePageConversion.h"
#include "util/TextUtil.h"

namespace yunjian {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";

}  // namespace

// Stores the reason and returns false, so a check can fail in one return statement.
bool AdodbStream::fail(std::string reason) {
    lastError_ = std::move(reason);
    return false;
}

// The open state is checked before the type, so a closed stream reports "not open" whatever its
// type.
bool AdodbStream::requireOpen(int wantedType) {
    if (!open_) return fail("stream is not open");
    if (type_ != wantedType) return fail(wantedType == kTypeText ? "stream is not in text mode" : "stream is not in binary mode");
    return true;
}

bool AdodbStream::setType(int type) {
    if (type != kTypeBinary && type != kTypeText) return fail("unknown stream type " + std::to_string(type));
    type_ = type;
    return true;
}

// Opening resets the buffer, the position, the substitution count and the last error; the type and
// the charset stay as they were set.
bool AdodbStream::open() {
    if (open_) return fail("stream is already open");
    open_ = true;
    buffer_.clear();
    position_ = 0;
    substituted_ = 0;
    lastError_.clear();
    return true;
}

void AdodbStream::close() {
    open_ = false;
    buffer_.clear();
    // shrink_to_fit gives back the buffer's memory as well as emptying it.
    buffer_.shrink_to_fit();
    position_ = 0;
}

// At the end the bytes are appended; inside the buffer they overwrite from the position, and
// whatever runs past the end is added. For example, buffer "abcde" with position 3 and write
// "XYZ": the overlap is 2, the result is "abcXYZ" and the position becomes 6.
bool AdodbStream::write(std::string_view bytes) {
    if (!requireOpen(kTypeBinary)) return false;
    if (position_ == buffer_.size()) {
        buffer_.append(bytes);
    } else {
        const std::size_t overlap = std::min(bytes.size(), buffer_.size() - position_);
        buffer_.replace(position_, overlap, bytes);
    }
    position_ += bytes.size();
    return true;
}

bool AdodbStream::read(std::string& bytes) {
    if (!requireOpen(kTypeBinary)) return false;
    // Everything from the position to the end; the position then moves to the end, so a second
    // read gives an empty string.
    bytes.assign(buffer_, position_, std::string::npos);
    position_ = buffer_.size();
    return true;
}

bool AdodbStream::setPosition(std::size_t position) {
    if (!open_) return fail("stream is not open");
    // A position equal to the size is allowed and means the end.
    if (position > buffer_.size()) return fail("position beyond the end of the stream");
    position_ = position;
    return true;
}

bool AdodbStream::setCharset(std::u16string_view charset) {
    const std::string name = utf8FromUtf16(charset);
    std::string converter = converterNameForCharset(name);
    // The charset must map to a converter name. The upper-case name is kept for choosing the mark
    // and for error messages.
    if (converter.empty()) return fail("unknown charset \"" + name + "\"");
    charsetUpper_ = asciiUpper(std::string_view(name));
    converterName_ = std::move(converter);
    return true;
}

std::string_view AdodbStream::charsetMark() const {
    if (charsetUpper_ == "UTF-8") return kUtf8Mark;
    // UTF-16 and Unicode are written with the little-endian mark; other charsets get no mark.
    if (charsetUpper_ == "UTF-16" || charsetUpper_ == "UTF-16LE" || charsetUpper_ == "UNICODE") return kUtf16LeMark;
    return {};
}

bool AdodbStream::readText(std::u16string& text) {
    if (!requireOpen(kTypeText)) return false;
    if (converterName_.empty()) return fail("no charset set");
    std::string_view bytes(buffer_);
    bytes.remove_prefix(position_);
    // A leading mark that matches the converter is skipped, so text written by writeText reads
    // back without it.
    if (converterName_ == "UTF-8" && bytes.substr(0, 3) == kUtf8Mark) bytes.remove_prefix(3);
    if (converterName_ == "UTF-16LE" && bytes.substr(0, 2) == kUtf16LeMark) bytes.remove_prefix(2);
    if (converterName_ == "UTF-16BE" && bytes.substr(0, 2) == "\xFE\xFF") bytes.remove_prefix(2);
    std::string utf16le;
    if (!decodeToUtf16Bytes(converterName_, bytes, utf16le, &substituted_)) {
        return fail("cannot decode charset \"" + charsetUpper_ + "\"");
    }
    // The converter yields UTF-16LE bytes, joined two at a time into code units; halving the size
    // drops an odd trailing byte.
    text.resize(utf16le.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(utf16le[2 * i]) |
                                        (static_cast<unsigned char>(utf16le[2 * i + 1]) << 8));
    }
    position_ = buffer_.size();
    return true;
}

bool AdodbStream::writeText(std::u16string_view text) {
    if (!requireOpen(kTypeText)) return false;
    if (converterName_.empty()) return fail("no charset set");
    std::string bytes;
    if (!encodeFromUtf16(converterName_, text, bytes, &substituted_)) {
        return fail("cannot encode charset \"" + charsetUpper_ + "\"");
    }
    // Only a write into an empty buffer gets a mark, placed at position 0; later writes, and
    // writes after binary data, get none.
    std::string_view mark = buffer_.empty() ? charsetMark() : std::string_view();
    if (!mark.empty()) {
        buffer_.insert(position_, mark);
        position_ += mark.size();
    }
    // Overwrites from the position and extends past the end, as binary write does.
    buffer_.replace(position_, std::min(bytes.size(), buffer_.size() - position_), bytes);
    position_ += bytes.size();
    return true;
}

}  // namespace yunjian
