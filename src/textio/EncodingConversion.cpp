#include "textio/EncodingConversion.h"

#include "platform/ActiveCodePage.h"
#include "platform/AdodbStream.h"
#include "platform/CodePageConversion.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace yunjian {
namespace {

// Byte buffers hold UTF-16 in little-endian order; the converters below
// store and load whole units, which is only right on a little-endian host.
static_assert(std::endian::native == std::endian::little, "UTF-16LE buffers are written as native units");

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kUnitHighBits = 0xFF80FF80FF80FF80ull;

inline std::uint64_t load64(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline std::uint32_t load32(const void* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

inline char16_t loadUnit(const unsigned char* p) {
    return static_cast<char16_t>(p[0] | (p[1] << 8));
}

void padToWholeUnits(std::string& buffer) {
    if (buffer.size() % 2 != 0) buffer.push_back('\0');
}

void eraseLeading(std::string& buffer, std::size_t count) {
    buffer.erase(0, std::min(count, buffer.size()));
}

// The text of the UTF-16LE bytes, without copying when the bytes are whole
// units (std::string storage is aligned for char16_t).
std::u16string_view unitsOf(const std::string& buffer) {
    return {reinterpret_cast<const char16_t*>(buffer.data()), buffer.size() / 2};
}

std::string charsetConverterFailure(const std::string& charset) {
    return "no converter for the charset \"" + charset + "\"";
}

}  // namespace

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

bool ansiToUtf16(std::string& buffer, std::size_t* substituted) {
    const int codePage = activeCodePage();
    if (codePage == 65001) {
        utf8ToUtf16(buffer);
        return true;
    }
    std::string result;
    if (!multiByteToWideChar(codePage, buffer, result, substituted)) return false;
    buffer = std::move(result);
    return true;
}

bool utf16ToAnsi(std::string& buffer, std::size_t* substituted) {
    const int codePage = activeCodePage();
    if (codePage == 65001) {
        utf16ToUtf8(buffer);
        return true;
    }
    padToWholeUnits(buffer);
    std::string result;
    if (!wideCharToMultiByte(codePage, unitsOf(buffer), result, substituted)) return false;
    buffer = std::move(result);
    return true;
}

std::string utf8ToUtf16Bytes(std::string_view utf8) {
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    // Never more units than bytes.
    std::string result(n * 2, '\0');
    char16_t* const outStart = reinterpret_cast<char16_t*>(result.data());
    char16_t* out = outStart;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            // ASCII widens 8 bytes at a time; a word with a non-ASCII byte is
            // widened whole but only its ASCII prefix is kept (the output
            // never runs ahead of the input, so the spare room is there).
            for (;;) {
                if (i + 8 > n) {
                    while (i < n && in[i] < 0x80) *out++ = in[i++];
                    break;
                }
                const std::uint64_t word = load64(in + i);
                for (int k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(word >> (8 * k));
                const std::uint64_t high = word & kHighBits;
                if (high != 0) {
                    const std::size_t ascii = static_cast<std::size_t>(std::countr_zero(high)) / 8;
                    out += ascii;
                    i += ascii;
                    break;
                }
                out += 8;
                i += 8;
            }
            continue;
        }
        // Runs of three-byte sequences (most Chinese text) in one tight loop.
        if (i + 4 <= n) {
            std::uint32_t word = load32(in + i);
            if ((word & 0xC0C0F0u) == 0x8080E0u) {
                const std::size_t runStart = i;
                do {
                    const char16_t unit = static_cast<char16_t>(((word & 0x0F) << 12) | ((word & 0x3F00) >> 2) |
                                                                ((word >> 16) & 0x3F));
                    // Overlong forms and surrogates take the careful path.
                    if (unit < 0x800 || (unit >= 0xD800 && unit <= 0xDFFF)) break;
                    *out++ = unit;
                    i += 3;
                } while (i + 4 <= n && ((word = load32(in + i)) & 0xC0C0F0u) == 0x8080E0u);
                // A run that starts with an overlong form or a surrogate has
                // consumed nothing: the careful path below must take it.
                if (i != runStart) continue;
            }
        }
        // Well-formed sequences only; anything else gives one U+FFFD for
        // the longest prefix that could have started a sequence.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        if (length == 0) {
            *out++ = u'\uFFFD';
            ++i;
            continue;
        }
        std::size_t taken = 1;
        while (taken < length && i + taken < n) {
            const unsigned char next = in[i + taken];
            if (next < low || next > high) break;
            code = (code << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        if (taken < length) {
            *out++ = u'\uFFFD';
            i += taken;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(code);
        }
        i += length;
    }
    result.resize(static_cast<std::size_t>(out - outStart) * 2);
    return result;
}

void utf8ToUtf16(std::string& buffer) {
    buffer = utf8ToUtf16Bytes(buffer);
}

std::string utf16ToUtf8Bytes(std::string_view utf16le) {
    const auto* in = reinterpret_cast<const unsigned char*>(utf16le.data());
    const std::size_t units = utf16le.size() / 2;
    // At most three bytes per unit (a surrogate pair gives four for two),
    // and two for an odd last byte, a unit with high byte 0.
    std::string result(units * 3 + 2, '\0');
    auto* const outStart = reinterpret_cast<unsigned char*>(result.data());
    unsigned char* out = outStart;
    std::size_t i = 0;
    while (i < units) {
        char16_t unit = loadUnit(in + 2 * i);
        if (unit < 0x80) {
            // ASCII runs narrow 4 units at a time.
            while (i + 4 <= units && (load64(in + 2 * i) & kUnitHighBits) == 0) {
                out[0] = in[2 * i];
                out[1] = in[2 * i + 2];
                out[2] = in[2 * i + 4];
                out[3] = in[2 * i + 6];
                out += 4;
                i += 4;
            }
            while (i < units && (unit = loadUnit(in + 2 * i)) < 0x80) {
                *out++ = static_cast<unsigned char>(unit);
                ++i;
            }
            continue;
        }
        if (unit < 0x800) {
            *out++ = static_cast<unsigned char>(0xC0 | (unit >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
            ++i;
            continue;
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const char16_t next = i + 1 < units ? loadUnit(in + 2 * (i + 1)) : 0;
            if (unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                const std::uint32_t code = 0x10000 + ((unit - 0xD800u) << 10) + (next - 0xDC00u);
                *out++ = static_cast<unsigned char>(0xF0 | (code >> 18));
                *out++ = static_cast<unsigned char>(0x80 | ((code >> 12) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | ((code >> 6) & 0x3F));
                *out++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
                i += 2;
                continue;
            }
            unit = u'\uFFFD';
        }
        *out++ = static_cast<unsigned char>(0xE0 | (unit >> 12));
        *out++ = static_cast<unsigned char>(0x80 | ((unit >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (unit & 0x3F));
        ++i;
    }
    if (utf16le.size() % 2 != 0) {
        // An odd last byte is a unit below 0x100.
        const unsigned char last = in[utf16le.size() - 1];
        if (last < 0x80) {
            *out++ = last;
        } else {
            *out++ = static_cast<unsigned char>(0xC0 | (last >> 6));
            *out++ = static_cast<unsigned char>(0x80 | (last & 0x3F));
        }
    }
    result.resize(static_cast<std::size_t>(out - outStart));
    return result;
}

void utf16ToUtf8(std::string& buffer) {
    buffer = utf16ToUtf8Bytes(buffer);
}

void swapByteOrder(std::string& buffer) {
    buffer.resize(buffer.size() & ~std::size_t{1});
    for (std::size_t i = 0; i < buffer.size(); i += 2) std::swap(buffer[i], buffer[i + 1]);
}

bool convertEncoding(std::string& buffer, std::u16string& source, std::u16string& target, std::size_t skip,
                     std::u16string_view fallback, ConversionReport* report) {
    ConversionReport localReport;
    ConversionReport& out = report != nullptr ? *report : localReport;
    out.error.clear();

    const std::u16string system = asciiUpper(systemCharset());
    auto normalise = [&](std::u16string& name) {
        const std::u16string upper = asciiUpper(name);
        if (upper == u"ANSI") {
            name = fallback.empty() ? system : std::u16string(fallback);
        } else if (upper == u"UTF8") {
            name = u"UTF-8";
        }
    };
    normalise(source);
    normalise(target);
    const std::u16string from = asciiUpper(source);
    const std::u16string to = asciiUpper(target);

    if (from == to) {
        eraseLeading(buffer, skip);
        return true;
    }

    const std::u16string nativeList = system + u"|UTF-8|UTF-16|UTF-16LE|UTF-16BE";
    if (isNameInList(from, nativeList, u"|") && isNameInList(to, nativeList, u"|")) {
        const bool fromAnsi = from == system;
        const bool toAnsi = to != u"UTF-8" && to == system;
        if ((fromAnsi || toAnsi) && converterNameForCodePage(activeCodePage()).empty()) {
            out.error = "no converter for the active code page " + std::to_string(activeCodePage());
            return false;
        }
        eraseLeading(buffer, skip);
        if (fromAnsi) {
            ansiToUtf16(buffer, &out.substituted);
        } else if (from == u"UTF-8") {
            utf8ToUtf16(buffer);
        } else if (from == u"UTF-16BE") {
            swapByteOrder(buffer);
        }
        padToWholeUnits(buffer);
        if (to == u"UTF-8") {
            utf16ToUtf8(buffer);
        } else if (toAnsi) {
            utf16ToAnsi(buffer, &out.substituted);
        } else if (to == u"UTF-16BE") {
            swapByteOrder(buffer);
        }
        return true;
    }

    // Any other charset goes through the data stream: bytes in, text out in
    // the source charset, text in, bytes out in the target charset.
    AdodbStream stream;
    stream.setType(AdodbStream::kTypeBinary);
    stream.open();
    std::string_view input(buffer);
    input.remove_prefix(std::min(skip, input.size()));
    stream.write(input);
    stream.setPosition(0);
    stream.setType(AdodbStream::kTypeText);
    std::u16string text;
    if (!stream.setCharset(source) || !stream.readText(text)) {
        out.error = charsetConverterFailure(utf8FromUtf16(source));
        return false;
    }
    out.substituted += stream.substitutedCount();
    stream.close();
    stream.open();
    if (!stream.setCharset(target) || !stream.writeText(text)) {
        out.error = charsetConverterFailure(utf8FromUtf16(target));
        return false;
    }
    out.substituted += stream.substitutedCount();
    stream.setPosition(0);
    stream.setType(AdodbStream::kTypeBinary);
    // The stream wrote its own byte-order mark for these targets.
    if (to == u"UTF-8") {
        stream.setPosition(3);
    } else if (to == u"UTF-16" || to == u"UTF-16LE") {
        stream.setPosition(2);
    }
    stream.read(buffer);
    stream.close();
    return true;
}

}  // namespace yunjian
