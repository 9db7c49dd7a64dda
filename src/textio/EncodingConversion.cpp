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

static_assert(std::endian::native == std::endian::little, "UTF-16LE buffers are written as native units");

// How the native converters name an encoding.
enum class Native { Utf8, Utf16Le, Utf16Be, ActiveCodePage, None };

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

bool noConverter(ConversionReport& report, std::u16string charset) {
    report.error = ConversionError::NoConverter;
    report.charset = std::move(charset);
    return false;
}

std::u16string activeCodePageName() {
    const std::u16string charset = systemCharset();
    return charset.empty() ? u"CP" + u16FromAscii(std::to_string(activeCodePage())) : asciiUpper(charset);
}

}  // namespace

bool decodeText(std::string_view bytes, std::u16string_view name, std::u16string& text, ConversionReport* report) {
    ConversionReport local;
    ConversionReport& out = report != nullptr ? *report : local;
    switch (nativeOf(name)) {
    case Native::Utf8:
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
            return noConverter(out, activeCodePageName());
        }
        out.rawBytes += decoding.rawBytes;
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
    stream.setType(AdodbStream::kTypeBinary);
    stream.open();
    stream.write(bytes);
    stream.setPosition(0);
    stream.setType(AdodbStream::kTypeText);
    if (!stream.setCharset(name) || !stream.readText(text)) return noConverter(out, std::u16string(name));
    out.rawBytes += stream.rawByteCount();
    const std::u16string decodedWith = u16FromAscii(stream.decodedWith());
    out.rawBytesEncoding =
        asciiUpper(decodedWith) == asciiUpper(u16FromAscii(converterNameForCharset(utf8FromUtf16(name))))
            ? asciiUpper(name)
            : decodedWith;
    return true;
}

bool encodeText(std::u16string_view text, std::u16string_view name, RawBytes raw, std::string& bytes,
                ConversionReport* report) {
    ConversionReport local;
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

std::string utf16LeBytes(std::u16string_view text) {
    std::string bytes(text.size() * 2, '\0');
    std::memcpy(bytes.data(), text.data(), bytes.size());
    return bytes;
}

std::u16string textFromUtf16LeBytes(std::string_view bytes) {
    std::u16string text((bytes.size() + 1) / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), bytes.size());
    return text;
}

bool ansiToUtf16(std::string& buffer, std::size_t* rawBytes) {
    std::u16string text;
    ConversionReport report;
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
    if (!wideCharToMultiByte(activeCodePage(), textFromUtf16LeBytes(buffer), bytes, raw, substituted)) return false;
    buffer = std::move(bytes);
    return true;
}

void utf16ToUtf8(std::string& buffer, RawBytes raw, std::size_t* substituted) {
    buffer = utf8BytesFromText(textFromUtf16LeBytes(buffer), raw, substituted);
}

void swapByteOrder(std::string& buffer) {
    for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) std::swap(buffer[i], buffer[i + 1]);
}

bool convertEncoding(std::string& buffer, std::u16string& source, std::u16string& target, std::size_t skip,
                     std::u16string_view fallback, ConversionReport* report, RawBytes raw) {
    ConversionReport local;
    ConversionReport& out = report != nullptr ? *report : local;
    out.error = ConversionError::None;
    source = normalisedEncodingName(source, fallback);
    target = normalisedEncodingName(target, fallback);
    const std::string_view input = std::string_view(buffer).substr(std::min(skip, buffer.size()));
    if (asciiUpper(source) == asciiUpper(target)) {
        buffer.erase(0, buffer.size() - input.size());
        return true;
    }
    std::u16string text;
    if (!decodeText(input, source, text, &out)) return false;
    std::string bytes;
    if (!encodeText(text, target, raw, bytes, &out)) return false;
    buffer = std::move(bytes);
    return true;
}

}  // namespace yunjian
