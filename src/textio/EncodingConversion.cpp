/*
 * Converts between bytes and UTF-16 text. decodeText and encodeText take a native path for UTF-8,
 * both UTF-16 orders and the active code page, and send every other charset through an
 * AdodbStream, recording raw bytes, substitutions and a missing converter in a ConversionReport.
 * TextEncoder encodes the same way piece by piece: it carries a pending high surrogate or a held
 * raw byte from one piece to the next and writes its prefix once before the first bytes, so open()
 * must come first and the last call must pass `last`. The buffer helpers and convertEncoding wrap
 * these conversions in place on byte strings.
 */
#include "textio/EncodingConversion.h"

#include "platform/ActiveCodePage.h"
#include "textio/AdodbStream.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingNames.h"
#include "textio/UtfBytes.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace yunjian {
namespace {

// utf16LeBytes, textFromUtf16LeBytes and encodeUtf16 memcpy char16_t units straight to and from
// bytes, which gives little-endian order only on a little-endian machine, so the build stops on
// any other.
static_assert(std::endian::native == std::endian::little, "UTF-16LE buffers are written as native units");

// How the native converters name an encoding.
enum class Native { Utf8, Utf16Le, Utf16Be, ActiveCodePage, None };

// Compared case-insensitively, and "UTF-16" without an order counts as little-endian. The system
// charset is tested only after the fixed names; None sends the callers to the data stream.
Native nativeOf(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    if (upper == u"UTF-8") return Native::Utf8;
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return Native::Utf16Le;
    if (upper == u"UTF-16BE") return Native::Utf16Be;
    // The system charset (or "ANSI" normalised to it) is the active code
    // page; a UTF-8 system is the UTF-8 above.
    if (upper == asciiUpper(systemCharset())) return activeCodePage() == 65001 ? Native::Utf8 : Native::ActiveCodePage;
    return Native::None;
}

// Sets only the error and the charset, leaving the report's counts as they were, and returns false
// so a caller can fail in one statement.
bool noConverter(ConversionReport& report, std::u16string charset) {
    report.error = ConversionError::NoConverter;
    report.charset = std::move(charset);
    return false;
}

// Swaps the two bytes of every unit from `from` on.
void swapByteOrder(std::string& buffer, std::size_t from) {
    // The loop stops while i + 1 < size, so an odd last byte is never touched; with `from` set to
    // where a run was appended, only that run's units are swapped.
    for (std::size_t i = from; i + 1 < buffer.size(); i += 2) std::swap(buffer[i], buffer[i + 1]);
}

// With no system charset the page is named by number, so a page numbered 1234 gives "CP1234";
// otherwise the charset is upper-cased.
std::u16string activeCodePageName() {
    const std::u16string charset = systemCharset();
    return charset.empty() ? u"CP" + u16FromAscii(std::to_string(activeCodePage())) : asciiUpper(charset);
}

}  // namespace

bool decodeText(std::string_view bytes, std::u16string_view name, std::u16string& text, ConversionReport* report) {
    ConversionReport local;
    // A null report is replaced by a local one, so each path writes to `out` without checks.
    // rawBytes is added to, not set, so one report can total several calls, while rawBytesEncoding
    // is overwritten.
    ConversionReport& out = report != nullptr ? *report : local;
    switch (nativeOf(name)) {
    case Native::Utf8:
        // Utf8Form::Bytes turns each byte that does not decode into a raw-byte unit, and those
        // units are what gets counted.
        text = utf16FromUtf8(bytes, Utf8Form::Bytes);
        out.rawBytes += rawByteUnitCount(text);
        out.rawBytesEncoding = u"UTF-8";
        return true;
    case Native::Utf16Le:
    case Native::Utf16Be: {
        const bool bigEndian = nativeOf(name) == Native::Utf16Be;
        text = utf16TextFromBytes(bytes, bigEndian, &out.rawBytes);
        out.rawBytesEncoding = bigEndian ? u"UTF-16BE" : u"UTF-16LE";
        return true;
    }
    case Native::ActiveCodePage: {
        CodePageDecoding decoding;
        if (!decodeToUtf16(converterNameForCodePage(activeCodePage()), bytes, text, &decoding)) {
            // The failure names the active code page, not the name that was asked for.
            return noConverter(out, activeCodePageName());
        }
        out.rawBytes += decoding.rawBytes;
        // When the decoder used the code page's own converter, the requested name (upper-cased)
        // writes the raw bytes back; when it reports another converter, that converter is recorded
        // so encoding uses the one that read the text.
        out.rawBytesEncoding = decoding.converter == converterNameForCodePage(activeCodePage())
                                   ? asciiUpper(name)
                                   : u16FromAscii(decoding.converter);
        return true;
    }
    case Native::None:
        break;
    }
    // Any other charset goes through the data stream: bytes in, text out.
    AdodbStream stream;
    // The order matters: the bytes are written in binary, the stream is rewound and switched to
    // text, and only then are the charset set and the text read. A failure of either counts as no
    // converter under the requested name.
    stream.setType(AdodbStream::kTypeBinary);
    stream.open();
    stream.write(bytes);
    stream.setPosition(0);
    stream.setType(AdodbStream::kTypeText);
    if (!stream.setCharset(name) || !stream.readText(text)) return noConverter(out, std::u16string(name));
    out.rawBytes += stream.rawByteCount();
    const std::u16string decodedWith = u16FromAscii(stream.decodedWith());
    // Same rule as the code-page path: the name is kept when the stream decoded with the converter
    // mapped for it, else the stream's own converter is recorded.
    out.rawBytesEncoding =
        asciiUpper(decodedWith) == asciiUpper(u16FromAscii(converterNameForCharset(utf8FromUtf16(name))))
            ? asciiUpper(name)
            : decodedWith;
    return true;
}

bool encodeText(std::u16string_view text, std::u16string_view name, RawBytes raw, std::string& bytes,
                ConversionReport* report) {
    ConversionReport local;
    // Substitutions are added to out.substituted on every path; `raw` decides whether raw-byte
    // units become their bytes or "?".
    ConversionReport& out = report != nullptr ? *report : local;
    switch (nativeOf(name)) {
    case Native::Utf8:
        bytes = utf8BytesFromText(text, raw, &out.substituted);
        return true;
    case Native::Utf16Le:
    case Native::Utf16Be:
        bytes = utf16BytesFromText(text, nativeOf(name) == Native::Utf16Be, raw, &out.substituted);
        return true;
    case Native::ActiveCodePage:
        if (!wideCharToMultiByte(activeCodePage(), text, bytes, raw, &out.substituted)) {
            return noConverter(out, activeCodePageName());
        }
        return true;
    case Native::None:
        break;
    }
    // Text in, bytes out in the target charset. The stream writes its own
    // byte-order mark for "UTF-8", "UTF-16" and "UTF-16LE"; it is skipped.
    AdodbStream stream;
    stream.setType(AdodbStream::kTypeText);
    stream.open();
    stream.setRawBytes(raw);
    if (!stream.setCharset(name) || !stream.writeText(text)) return noConverter(out, std::u16string(name));
    out.substituted += stream.substitutedCount();
    const std::u16string upper = asciiUpper(name);
    // Reading starts past the mark only for these names: 3 bytes for "UTF-8", 2 for "UTF-16" and
    // "UTF-16LE". For any other name, whatever the stream wrote first stays in `bytes`.
    stream.setPosition(0);
    stream.setType(AdodbStream::kTypeBinary);
    if (upper == u"UTF-8") {
        stream.setPosition(3);
    } else if (upper == u"UTF-16" || upper == u"UTF-16LE") {
        stream.setPosition(2);
    }
    stream.read(bytes);
    stream.close();
    return true;
}

TextEncoder::TextEncoder() = default;
TextEncoder::~TextEncoder() = default;
TextEncoder::TextEncoder(TextEncoder&&) noexcept = default;
TextEncoder& TextEncoder::operator=(TextEncoder&&) noexcept = default;

bool TextEncoder::open(std::u16string_view name, RawBytes raw, ConversionReport* report) {
    ConversionReport local;
    ConversionReport& out = report != nullptr ? *report : local;
    // Every per-text field is reset first, so a reopened encoder carries no pending surrogate,
    // held byte, count or prefix from the previous text.
    raw_ = raw;
    prefix_.clear();
    started_ = false;
    substituted_ = 0;
    pendingHigh_ = 0;
    rawHeld_ = false;
    codePage_ = CodePageEncoder();
    switch (nativeOf(name)) {
    case Native::Utf8:
        kind_ = Kind::Utf8;
        return true;
    case Native::Utf16Le:
    case Native::Utf16Be:
        kind_ = nativeOf(name) == Native::Utf16Be ? Kind::Utf16Be : Kind::Utf16Le;
        return true;
    case Native::ActiveCodePage:
        kind_ = Kind::CodePage;
        charset_ = activeCodePageName();
        if (!codePage_.open(converterNameForCodePage(activeCodePage()), raw)) return noConverter(out, charset_);
        return true;
    case Native::None:
        break;
    }
    // As the data stream converts: its converter for the charset, and the
    // mark it writes first, less what encodeText skips of it.
    charset_ = std::u16string(name);
    // The encoder follows the stream's choice without using the stream: an empty converter name
    // means no converter, and UTF-8 or UTF-16 converters are encoded natively.
    const std::string converter = converterNameForCharset(utf8FromUtf16(name));
    if (converter.empty()) return noConverter(out, charset_);
    if (converter == "UTF-16LE" || converter == "UTF-16BE") {
        kind_ = converter == "UTF-16BE" ? Kind::Utf16Be : Kind::Utf16Le;
    } else if (converter == "UTF-8") {
        kind_ = Kind::Utf8;
    } else {
        kind_ = Kind::CodePage;
        if (!codePage_.open(converter, raw)) return noConverter(out, charset_);
    }
    const std::u16string upper = asciiUpper(name);
    std::string_view mark;
    std::size_t skipped = 0;
    if (upper == u"UTF-8") {
        mark = "\xEF\xBB\xBF";
        skipped = 3;
    } else if (upper == u"UTF-16" || upper == u"UTF-16LE" || upper == u"UNICODE") {
        mark = "\xFF\xFE";
        skipped = upper == u"UNICODE" ? 0 : 2;
    }
    // Only the part of the mark that encodeText does not skip is kept. "UTF-8" (3 of 3 skipped)
    // and "UTF-16LE" (2 of 2) give no prefix, and "UNICODE" (0 skipped) gives FF FE, so the pieces
    // come out as encodeText's whole text would.
    prefix_ = mark.substr(std::min(skipped, mark.size()));
    return true;
}

// Names charset_, as encodeText reports a converter that fails for that name.
ConversionReport TextEncoder::failure() const {
    ConversionReport report;
    noConverter(report, charset_);
    return report;
}

bool TextEncoder::encode(std::u16string_view piece, bool last, std::string& bytes) {
    // The prefix is written once, before the first piece, even when that piece is empty.
    if (!started_) {
        bytes += prefix_;
        started_ = true;
    }
    switch (kind_) {
    case Kind::Utf8: encodeUtf8(piece, last, bytes); return true;
    case Kind::Utf16Le:
    case Kind::Utf16Be: encodeUtf16(piece, last, bytes); return true;
    case Kind::CodePage: return codePage_.encode(piece, last, bytes);
    }
    return false;
}

bool TextEncoder::encodeEditorUtf8(std::string_view piece, std::string& bytes) {
    // The code-page kind takes the edit box's UTF-8 directly, with no round trip through UTF-16;
    // the other kinds decode into units_, which grows to the piece's byte count and is reused
    // between calls.
    if (kind_ == Kind::CodePage) {
        if (!started_) {
            bytes += prefix_;
            started_ = true;
        }
        return codePage_.encodeEditorUtf8(piece, bytes);
    }
    if (units_.size() < piece.size()) units_.resize(piece.size());
    const std::size_t count = utf16FromUtf8(piece, units_.data(), Utf8Form::Editor);
    return encode(std::u16string_view(units_.data(), count), false, bytes);
}

// As utf8BytesFromText: unpaired surrogates that are no raw-byte unit to
// write become "?".
void TextEncoder::encodeUtf8(std::u16string_view piece, bool last, std::string& bytes) {
    const auto substitute = [&] {
        bytes += '?';
        ++substituted_;
    };
    std::size_t i = 0;
    // A high surrogate held from the last piece is settled first: joined with a low surrogate that
    // opens this piece, else written as "?". An empty piece that is not the last leaves it
    // pending.
    if (pendingHigh_ != 0 && (!piece.empty() || last)) {
        if (!piece.empty() && isLowSurrogate(piece[0])) {
            const char16_t pair[2] = {pendingHigh_, piece[0]};
            bytes += utf8FromUtf16(std::u16string_view(pair, 2));
            i = 1;
        } else {
            substitute();
        }
        pendingHigh_ = 0;
    }
    while (i < piece.size()) {
        // A run without surrogates, then the surrogates that end it.
        std::size_t end = i;
        while (end < piece.size() && !isSurrogate(piece[end])) ++end;
        if (end > i) {
            const std::size_t base = bytes.size();
            // Each unit outside the surrogates takes at most 3 UTF-8 bytes, so room for 3 per unit
            // is made and then cut to what was written: "aé" reserves 6 bytes and keeps 3.
            bytes.resize(base + 3 * (end - i));
            bytes.resize(base + utf8FromUtf16(piece.substr(i, end - i), bytes.data() + base));
            i = end;
            continue;
        }
        const char16_t unit = piece[i];
        if (isHighSurrogate(unit)) {
            // A high surrogate that ends a piece which is not the last may pair with the next
            // piece's first unit, so it is kept, not replaced.
            if (i + 1 == piece.size() && !last) {
                pendingHigh_ = unit;
                break;
            }
            if (i + 1 < piece.size() && isLowSurrogate(piece[i + 1])) {
                bytes += utf8FromUtf16(piece.substr(i, 2));
                i += 2;
                continue;
            }
            substitute();
        } else if (isRawByteUnit(unit) && raw_ == RawBytes::Write) {
            bytes += static_cast<char>(rawByteOf(unit));
        } else {
            substitute();
        }
        ++i;
    }
    if (last && pendingHigh_ != 0) {
        substitute();
        pendingHigh_ = 0;
    }
}

void TextEncoder::putUnit(char16_t unit, std::string& bytes) const {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    // The high byte goes first only for Utf16Be.
    if (kind_ == Kind::Utf16Be) {
        bytes += high;
        bytes += low;
    } else {
        bytes += low;
        bytes += high;
    }
}

// As utf16BytesFromText: raw-byte units are written as their bytes (when
// asked) except the last of an odd run that more text follows.
void TextEncoder::encodeUtf16(std::u16string_view piece, bool last, std::string& bytes) {
    const auto substitute = [&] {
        putUnit(u'?', bytes);
        ++substituted_;
    };
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char16_t unit = piece[i];
        // The fast path is taken only when nothing is pending or held. The run is copied in native
        // order, only the appended bytes are swapped for big-endian, and i = end - 1 because the
        // loop's ++i steps to end.
        if (pendingHigh_ == 0 && !rawHeld_ && !isSurrogate(unit)) {
            // A run without surrogates, whole.
            std::size_t end = i + 1;
            while (end < piece.size() && !isSurrogate(piece[end])) ++end;
            const std::size_t base = bytes.size();
            bytes.resize(base + 2 * (end - i));
            std::memcpy(bytes.data() + base, piece.data() + i, 2 * (end - i));
            if (kind_ == Kind::Utf16Be) swapByteOrder(bytes, base);
            i = end - 1;
            continue;
        }
        if (pendingHigh_ != 0) {
            const char16_t high = pendingHigh_;
            pendingHigh_ = 0;
            if (isLowSurrogate(unit)) {
                putUnit(high, bytes);
                putUnit(unit, bytes);
                continue;
            }
            // A held high surrogate without its low one becomes "?", and the current unit is then
            // handled on its own below.
            substitute();
        }
        const bool writtenRaw = isRawByteUnit(unit) && raw_ == RawBytes::Write;
        // Raw bytes are written two to a unit: the held byte joins the next written raw byte. For
        // raw bytes A B C, "AB" is written and C held; if an ordinary unit follows, C becomes "?".
        if (rawHeld_) {
            rawHeld_ = false;
            if (writtenRaw) {
                bytes += heldByte_;
                bytes += static_cast<char>(rawByteOf(unit));
                continue;
            }
            substitute();
        }
        if (!isSurrogate(unit)) {
            putUnit(unit, bytes);
        } else if (isHighSurrogate(unit)) {
            // Held back rather than written, since the next unit, possibly in the next piece,
            // decides whether it is half of a pair.
            pendingHigh_ = unit;
        } else if (writtenRaw) {
            rawHeld_ = true;
            heldByte_ = static_cast<char>(rawByteOf(unit));
        } else {
            substitute();
        }
    }
    // Only the last piece settles what is still pending or held; other pieces carry it to the next
    // call.
    if (!last) return;
    if (pendingHigh_ != 0) {
        substitute();
        pendingHigh_ = 0;
    }
    // A held byte that ends the text is written alone, leaving an odd number of bytes, as in A B C
    // above.
    if (rawHeld_) {
        bytes += heldByte_;
        rawHeld_ = false;
    }
}

std::string utf16LeBytes(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::u16string textFromUtf16LeBytes(std::string_view bytes) {
    // An odd byte count rounds up, and the last unit keeps a high byte of 0 from the fill: 3 bytes
    // give 2 units.
    std::u16string text((bytes.size() + 1) / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size());
    return text;
}

bool ansiToUtf16(std::string& buffer, std::size_t* rawBytes) {
    std::u16string text;
    ConversionReport report;
    // The upper-cased system charset takes nativeOf's active-code-page branch, or UTF-8 on a UTF-8
    // system. The buffer is replaced only on success.
    if (!decodeText(buffer, asciiUpper(systemCharset()), text, &report)) {
        return false;
    }
    if (rawBytes != nullptr) *rawBytes += report.rawBytes;
    buffer = utf16LeBytes(text);
    return true;
}

void utf8ToUtf16(std::string& buffer, std::size_t* rawBytes) {
    const std::u16string text = utf16FromUtf8(buffer, Utf8Form::Bytes);
    if (rawBytes != nullptr) *rawBytes += rawByteUnitCount(text);
    buffer = utf16LeBytes(text);
}

bool utf16ToAnsi(std::string& buffer, RawBytes raw, std::size_t* substituted) {
    std::string bytes;
    // The buffer is replaced only after the code page conversion has succeeded.
    if (!wideCharToMultiByte(activeCodePage(), textFromUtf16LeBytes(buffer), bytes, raw, substituted)) return false;
    buffer = std::move(bytes);
    return true;
}

void utf16ToUtf8(std::string& buffer, RawBytes raw, std::size_t* substituted) {
    buffer = utf8BytesFromText(textFromUtf16LeBytes(buffer), raw, substituted);
}

void swapByteOrder(std::string& buffer) {
    // The same swap as the one in the unnamed namespace, starting from the first byte.
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) std::swap(buffer[i], buffer[i + 1]);
}

bool convertEncoding(std::string& buffer, std::u16string& source, std::u16string& target, std::size_t skip,
                     std::u16string_view fallback, ConversionReport* report, RawBytes raw) {
    ConversionReport local;
    ConversionReport& out = report != nullptr ? *report : local;
    // The error is cleared first so a reused report does not show an earlier failure; both names
    // are normalised and written back even when the conversion then fails.
    out.error = ConversionError::None;
    source = normalisedEncodingName(source, fallback);
    target = normalisedEncodingName(target, fallback);
    // `skip` is clamped to the buffer, so a skip longer than the buffer leaves empty input instead
    // of throwing.
    const std::string_view input = std::string_view(buffer).substr(std::min(skip, buffer.size()));
    if (asciiUpper(source) == asciiUpper(target)) {
        // Equal names (case-insensitive) only drop the skipped bytes: skip 3 on 10 bytes leaves 7.
        buffer.erase(0, buffer.size() - input.size());
        return true;
    }
    std::u16string text;
    if (!decodeText(input, source, text, &out)) return false;
    std::string bytes;
    if (!encodeText(text, target, raw, bytes, &out)) return false;
    // The buffer is replaced only after decoding and encoding have both succeeded.
    buffer = std::move(bytes);
    return true;
}

}  // namespace yunjian
