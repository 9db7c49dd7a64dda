#include "textio/CodePageConversion.h"

#include "textio/CharsetCatalogue.h"
#include "util/MachineClones.h"
#include "util/TextUtil.h"

#include <unicode/ucnv.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace yunjian {
namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openConverter(const std::string& name) {
    if (name.empty()) return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name.c_str(), &error));
    if (U_FAILURE(error)) return nullptr;
    return converter;
}

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

bool isErrorReason(UConverterCallbackReason reason) {
    return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
}

// Decoding: every byte of a sequence the converter cannot read becomes its
// raw-byte unit.
void U_CALLCONV keepRawBytes(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                             UConverterCallbackReason reason, UErrorCode* error) {
    if (!isErrorReason(reason)) return;
    std::array<UChar, 64> units;
    const int32_t count = std::min<int32_t>(length, static_cast<int32_t>(units.size()));
    for (int32_t k = 0; k < count; ++k) units[k] = rawByteUnit(static_cast<unsigned char>(codeUnits[k]));
    *static_cast<std::size_t*>(const_cast<void*>(context)) += static_cast<std::size_t>(count);
    *error = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, units.data(), count, 0, error);
}

struct EncodeContext {
    RawBytes raw = RawBytes::Substitute;
    std::size_t substituted = 0;
};

// Encoding: raw-byte units are written as their bytes when asked; every
// other character the charset cannot hold becomes the substitute "?".
void U_CALLCONV writeRawBytesOrSubstitute(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                                          int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                                          UErrorCode* error) {
    if (!isErrorReason(reason)) return;
    auto* encode = static_cast<EncodeContext*>(const_cast<void*>(context));
    *error = U_ZERO_ERROR;
    if (encode->raw == RawBytes::Write && length == 1 && isRawByteUnit(codeUnits[0])) {
        const char byte = static_cast<char>(rawByteOf(codeUnits[0]));
        ucnv_cbFromUWriteBytes(args, &byte, 1, 0, error);
        return;
    }
    ++encode->substituted;
    ucnv_cbFromUWriteSub(args, 0, error);
}

// Strict callbacks for the one-character probes below.
void U_CALLCONV failToUnicode(const void*, UConverterToUnicodeArgs*, const char*, int32_t,
                              UConverterCallbackReason reason, UErrorCode* error) {
    if (isErrorReason(reason) && U_SUCCESS(*error)) *error = U_INVALID_CHAR_FOUND;
}

void U_CALLCONV failFromUnicode(const void*, UConverterFromUnicodeArgs*, const UChar*, int32_t, UChar32,
                                UConverterCallbackReason reason, UErrorCode* error) {
    if (isErrorReason(reason) && U_SUCCESS(*error)) *error = U_INVALID_CHAR_FOUND;
}

// How a converter's bytes can be split for checking.
enum class ConverterShape {
    // No shift state, ASCII-based: a line feed byte is always a line feed
    // and lines convert independently.
    Stateless,
    // Shift states that the standard returns to the initial one at each
    // line end (ISO-2022, HZ).
    ShiftedLines,
    // Anything else: checked as a whole.
    Whole,
};

ConverterShape shapeOf(UConverter* converter) {
    switch (ucnv_getType(converter)) {
    case UCNV_SBCS:
    case UCNV_DBCS:
    case UCNV_MBCS:
    case UCNV_LATIN_1:
    case UCNV_US_ASCII:
        return ConverterShape::Stateless;
    case UCNV_ISO_2022:
    case UCNV_HZ:
        return ConverterShape::ShiftedLines;
    default:
        return ConverterShape::Whole;
    }
}

bool isHz(UConverter* converter) { return ucnv_getType(converter) == UCNV_HZ; }

// ICU's only tables for code page 932 carry IBM's control-code swap: byte
// 1A reads as U+001C, 1C as U+007F and 7F as U+001A. Windows reads every byte
// below 0x80 as itself, as does the program's pure-ASCII shortcut, so the
// three are put back: after decoding, and the other way round before
// encoding, which keeps decode and encode each other's inverse.
bool swapsControlCodes(UConverter* converter) {
    UErrorCode error = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &error);
    return U_SUCCESS(error) && std::strncmp(name, "ibm-943_", 8) == 0;
}

char16_t unswapped(char16_t unit) {
    switch (unit) {
    case 0x1C: return 0x1A;
    case 0x7F: return 0x1C;
    case 0x1A: return 0x7F;
    default: return unit;
    }
}

char16_t swapped(char16_t unit) {
    switch (unit) {
    case 0x1A: return 0x1C;
    case 0x1C: return 0x7F;
    case 0x7F: return 0x1A;
    default: return unit;
    }
}

bool hasSwappedControl(std::u16string_view text) {
    return text.find_first_of(u"\x1A\x1C\x7F") != std::u16string_view::npos;
}

// Decodes the whole input from the converter's initial state.
bool decodeRun(UConverter* converter, std::string_view bytes, std::u16string& text, std::size_t* rawBytes) {
    ucnv_reset(converter);
    UErrorCode error = U_ZERO_ERROR;
    std::size_t raw = 0;
    ucnv_setToUCallBack(converter, keepRawBytes, &raw, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return false;
    // Single- and double-byte charsets give at most one unit per byte; the
    // buffer grows for the rare charset that gives more.
    std::u16string result;
    std::size_t capacity = bytes.size() + 16;
    result.resize(capacity);
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    std::size_t used = 0;
    for (;;) {
        UChar* const start = result.data();
        UChar* target = start + used;
        error = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, start + capacity, &source, sourceEnd, nullptr, true, &error);
        used = static_cast<std::size_t>(target - start);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            capacity = capacity * 2 + 16;
            result.resize(capacity);
            continue;
        }
        if (U_FAILURE(error)) return false;
        break;
    }
    result.resize(used);
    text = std::move(result);
    if (rawBytes != nullptr) *rawBytes += raw;
    return true;
}

// Characters the converter writes only by a one-way mapping, whose bytes
// read back as another character. ICU takes such a mapping for a
// private-use character whatever the fallback setting (Shift_JIS writes
// U+F86F as the bytes of U+2116 "№"), so these are treated as characters
// the charset cannot hold. Sorted; empty for most converters. One list per
// converter for the life of the program.
const std::vector<char32_t>& oneWayCharacters(UConverter* converter) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<char32_t>> known;
    UErrorCode error = U_ZERO_ERROR;
    const std::string name = ucnv_getName(converter, &error);
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    std::vector<char32_t> characters;
    USet* oneWay = uset_openEmpty();
    USet* roundTrip = uset_openEmpty();
    error = U_ZERO_ERROR;
    ucnv_getUnicodeSet(converter, oneWay, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &error);
    if (U_SUCCESS(error)) ucnv_getUnicodeSet(converter, roundTrip, UCNV_ROUNDTRIP_SET, &error);
    if (U_SUCCESS(error)) {
        uset_removeAll(oneWay, roundTrip);
        // Only private-use characters take such mappings unasked.
        USet* privateUse = uset_openEmpty();
        uset_addRange(privateUse, 0xE000, 0xF8FF);
        uset_addRange(privateUse, 0xF0000, 0x10FFFF);
        uset_retainAll(oneWay, privateUse);
        uset_close(privateUse);
        for (int32_t item = 0; item < uset_getItemCount(oneWay); ++item) {
            UChar32 start = 0;
            UChar32 end = 0;
            UErrorCode itemError = U_ZERO_ERROR;
            if (uset_getItem(oneWay, item, &start, &end, nullptr, 0, &itemError) != 0) continue;
            for (UChar32 c = start; c <= end; ++c) characters.push_back(static_cast<char32_t>(c));
        }
    }
    uset_close(oneWay);
    uset_close(roundTrip);
    return known.emplace(name, std::move(characters)).first->second;
}

// The text with each one-way character replaced by U+FFFF, which no legacy
// charset holds, so the converter's callback writes the substitute for it
// and counts it. The text itself when it has none.
std::u16string_view withoutOneWay(const std::vector<char32_t>& oneWay, std::u16string_view text,
                                  std::u16string& storage) {
    if (oneWay.empty()) return text;
    const bool supplementary = oneWay.back() > 0xFFFF;
    const auto isOneWay = [&](char32_t c) { return std::binary_search(oneWay.begin(), oneWay.end(), c); };
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xE000 && unit <= 0xF8FF && isOneWay(unit)) break;
        if (supplementary && isHighSurrogate(unit) && i + 1 < text.size() && isOneWay(codePointAt(text, i))) break;
    }
    if (i == text.size()) return text;
    storage.assign(text.substr(0, i));
    while (i < text.size()) {
        std::size_t length = 1;
        const char32_t c = codePointAt(text, i, &length);
        if (isOneWay(c)) storage += u'\uFFFF';
        else storage.append(text.substr(i, length));
        i += length;
    }
    return storage;
}

// HZ written by hand: ICU's HZ encoder starts a text that begins in ASCII
// with a stray "~}" and leaves a text that ends in Chinese without the
// closing "~}". The characters come from the GBK table ICU's HZ decoder
// reads them with, limited to the rows HZ can carry: a row byte of 0x21 to
// 0x7D (GBK's A1 to FD). Row 0x7E would begin with "~", which HZ reads as
// an escape, so GBK's row FE (private-use U+E468 to U+E4C5) is a character
// HZ cannot hold. A line is written character by character and ends in
// ASCII.
class HzWriter {
public:
    bool open() {
        gbk_ = openConverter("GBK");
        if (!gbk_) return false;
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setFromUCallBack(gbk_.get(), failFromUnicode, nullptr, nullptr, nullptr, &error);
        return true;
    }

    // One character: a unit, or the two of a surrogate pair.
    void put(const char16_t* units, std::size_t length, std::string& bytes, EncodeContext& context) {
        const char16_t unit = units[0];
        const char32_t code = codePointAt(std::u16string_view(units, length), 0);
        if (length == 1 && isRawByteUnit(unit) && context.raw == RawBytes::Write) {
            // A line feed, even one kept as a byte, ends the line in ASCII.
            if (unit == rawByteUnit('\n')) endLine(bytes);
            bytes += static_cast<char>(rawByteOf(unit));
        } else if (code < 0x80) {
            endLine(bytes);
            bytes += code == u'~' ? std::string("~~") : std::string(1, static_cast<char>(code));
        } else {
            char pair[4];
            UErrorCode error = U_ZERO_ERROR;
            ucnv_reset(gbk_.get());
            const int32_t n = ucnv_fromUChars(gbk_.get(), pair, sizeof pair, reinterpret_cast<const UChar*>(units),
                                              static_cast<int32_t>(length), &error);
            const auto b1 = static_cast<unsigned char>(pair[0]);
            const auto b2 = static_cast<unsigned char>(pair[1]);
            if (U_SUCCESS(error) && n == 2 && b1 >= 0xA1 && b1 <= 0xFD && b2 >= 0xA1 && b2 <= 0xFE) {
                if (!chinese_) bytes += "~{";
                chinese_ = true;
                bytes += static_cast<char>(b1 - 0x80);
                bytes += static_cast<char>(b2 - 0x80);
            } else {
                endLine(bytes);
                bytes += '?';
                ++context.substituted;
            }
        }
    }

    // Back to ASCII, where every line ends.
    void endLine(std::string& bytes) {
        if (chinese_) bytes += "~}";
        chinese_ = false;
    }

private:
    ConverterPtr gbk_;
    bool chinese_ = false;
};

bool encodeHzRun(std::u16string_view text, std::string& bytes, EncodeContext& context) {
    HzWriter writer;
    if (!writer.open()) return false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        codePointAt(text, i, &length);
        writer.put(text.data() + i, length, bytes, context);
        i += length;
    }
    writer.endLine(bytes);
    return true;
}

// Encodes the whole text from the converter's initial state and appends
// the bytes.
bool encodeRun(UConverter* converter, std::u16string_view text, std::string& bytes, EncodeContext& context) {
    if (isHz(converter)) return encodeHzRun(text, bytes, context);
    std::u16string replaced;
    text = withoutOneWay(oneWayCharacters(converter), text, replaced);
    ucnv_reset(converter);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setSubstChars(converter, "?", 1, &error);
    error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, writeRawBytesOrSubstitute, &context, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return false;
    const std::size_t base = bytes.size();
    std::size_t capacity = std::min(text.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)),
                                    text.size() * 2) + 16;
    bytes.resize(base + capacity);
    const UChar* source = text.data();
    const UChar* const sourceEnd = source + text.size();
    std::size_t used = 0;
    for (;;) {
        char* const start = bytes.data() + base;
        char* target = start + used;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, start + capacity, &source, sourceEnd, nullptr, true, &error);
        used = static_cast<std::size_t>(target - start);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            capacity = capacity * 2 + 16;
            bytes.resize(base + capacity);
            continue;
        }
        if (U_FAILURE(error)) {
            bytes.resize(base);
            return false;
        }
        break;
    }
    bytes.resize(base + used);
    return true;
}

// Whether a line break written on its own comes out as its ASCII bytes, so
// a line can return to the initial state before its line break. ISO-2022-JP
// does; ISO-2022-KR, which begins every text with a header, does not.
bool writesLineBreakAlone(UConverter* converter) {
    static std::mutex mutex;
    static std::map<std::string, bool> known;
    UErrorCode error = U_ZERO_ERROR;
    const std::string name = ucnv_getName(converter, &error);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = known.find(name);
        if (found != known.end()) return found->second;
    }
    std::string bytes;
    EncodeContext context{RawBytes::Substitute, 0};
    const bool alone = encodeRun(converter, u"\r\n", bytes, context) && bytes == "\r\n";
    const std::lock_guard<std::mutex> lock(mutex);
    return known.emplace(name, alone).first->second;
}

// The units of the line break that ends a line: CR LF or LF (a line feed
// may also stand as its raw-byte unit); 0 when the line has none.
std::size_t lineBreakLength(std::u16string_view line) {
    if (line.empty()) return 0;
    const bool feed = line.back() == u'\n' ||
                      (line.back() == rawByteUnit('\n') && (line.size() < 2 || !isHighSurrogate(line[line.size() - 2])));
    if (!feed) return 0;
    return line.size() >= 2 && line[line.size() - 2] == u'\r' ? 2 : 1;
}

// One line of a charset with shift states, from the initial state and back
// in it before the line break, as ISO-2022-JP asks: a line whose line feed
// came in another state (ICU leaves JIS X 0201 Roman on for it) would read
// back differently on its own.
bool encodeShiftedLine(UConverter* converter, std::u16string_view line, std::string& bytes, EncodeContext& context) {
    const std::size_t breakLength = writesLineBreakAlone(converter) ? lineBreakLength(line) : 0;
    if (!encodeRun(converter, line.substr(0, line.size() - breakLength), bytes, context)) return false;
    return breakLength == 0 || encodeRun(converter, line.substr(line.size() - breakLength), bytes, context);
}

// Pieces that end with a line feed (the last may not). In a decoded text a
// line feed may also stand as its raw-byte unit.
template <class Char>
std::vector<std::basic_string_view<Char>> splitLines(std::basic_string_view<Char> text) {
    std::vector<std::basic_string_view<Char>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        // The unit of a raw LF byte is a low surrogate: after a high one it
        // is the second half of a character instead.
        if (c == u'\n' || (sizeof(Char) == 2 && c == rawByteUnit('\n') &&
                            (i == 0 || !isHighSurrogate(static_cast<char16_t>(text[i - 1]))))) {
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

void appendRawBytes(std::string_view bytes, std::u16string& text, std::size_t& rawBytes) {
    for (char byte : bytes) text += rawByteUnit(static_cast<unsigned char>(byte));
    rawBytes += bytes.size();
}

bool encodesBackTo(UConverter* converter, std::u16string_view text, std::string_view bytes) {
    std::string again;
    EncodeContext context{RawBytes::Write, 0};
    // A charset with shift states is checked a line at a time, each line
    // written as encodeWith writes it.
    const bool encoded = shapeOf(converter) == ConverterShape::ShiftedLines
                             ? encodeShiftedLine(converter, text, again, context)
                             : encodeRun(converter, text, again, context);
    return encoded && again == bytes;
}

// One character of a stateless charset, read at the start of `bytes`: the
// shortest prefix that decodes to exactly one code point which encodes back
// to the same prefix. 0 when no prefix does.
std::size_t probeCharacter(UConverter* converter, std::string_view bytes, std::u16string& character) {
    const std::size_t longest = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(ucnv_getMaxCharSize(converter)));
    for (std::size_t length = 1; length <= longest; ++length) {
        UChar units[8];
        UErrorCode error = U_ZERO_ERROR;
        ucnv_reset(converter);
        ucnv_setToUCallBack(converter, failToUnicode, nullptr, nullptr, nullptr, &error);
        const int32_t n = ucnv_toUChars(converter, units, 8, bytes.data(), static_cast<int32_t>(length), &error);
        if (U_FAILURE(error) || n < 1 || n > 2) continue;
        const std::u16string_view decoded(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
        std::size_t unitCount = 0;
        codePointAt(decoded, 0, &unitCount);
        if (unitCount != decoded.size() || (unitCount == 1 && isSurrogate(decoded[0]))) continue;
        char back[16];
        error = U_ZERO_ERROR;
        ucnv_reset(converter);
        ucnv_setFromUCallBack(converter, failFromUnicode, nullptr, nullptr, nullptr, &error);
        const int32_t m = ucnv_fromUChars(converter, back, sizeof back, units, n, &error);
        if (U_FAILURE(error) || static_cast<std::size_t>(m) != length || std::memcmp(back, bytes.data(), length) != 0)
            continue;
        character.assign(decoded);
        return length;
    }
    return 0;
}

// Reads a line of a stateless charset character by character, keeping as
// raw bytes whatever does not come back exactly.
void decodeLineByCharacter(UConverter* converter, std::string_view line, std::u16string& text, std::size_t& rawBytes) {
    std::u16string character;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t length = probeCharacter(converter, line.substr(i), character);
        if (length == 0) {
            appendRawBytes(line.substr(i, 1), text, rawBytes);
            ++i;
        } else {
            text += character;
            i += length;
        }
    }
}

// Decodes and checks that the text encodes back to the same bytes; what
// does not is kept as raw bytes (see the header). `linesDiffer`, when given,
// is set when a stateless charset's text had to be read again character by
// character as a whole because its lines did not match the bytes' lines.
bool decodeVerified(UConverter* converter, std::string_view bytes, std::u16string& text, std::size_t& rawBytes,
                    bool* linesDiffer = nullptr) {
    const ConverterShape shape = shapeOf(converter);
    if (shape == ConverterShape::ShiftedLines) {
        std::u16string result;
        for (std::string_view line : splitLines(bytes)) {
            std::u16string decoded;
            std::size_t raw = 0;
            if (decodeRun(converter, line, decoded, &raw) && encodesBackTo(converter, decoded, line)) {
                result += decoded;
                rawBytes += raw;
            } else {
                appendRawBytes(line, result, rawBytes);
            }
        }
        text = std::move(result);
        return true;
    }

    std::u16string decoded;
    std::size_t raw = 0;
    if (!decodeRun(converter, bytes, decoded, &raw)) return false;
    if (encodesBackTo(converter, decoded, bytes)) {
        text = std::move(decoded);
        rawBytes += raw;
        return true;
    }
    if (shape == ConverterShape::Whole) {
        text.clear();
        appendRawBytes(bytes, text, rawBytes);
        return true;
    }
    // A stateless charset: only the lines that do not come back are read
    // again, character by character.
    const auto sourceLines = splitLines(bytes);
    const auto textLines = splitLines(std::u16string_view(decoded));
    std::u16string result;
    if (sourceLines.size() == textLines.size()) {
        for (std::size_t k = 0; k < sourceLines.size(); ++k) {
            std::size_t lineRaw = 0;
            for (char16_t unit : textLines[k]) lineRaw += isRawByteUnit(unit) ? 1 : 0;
            if (encodesBackTo(converter, textLines[k], sourceLines[k])) {
                result += textLines[k];
                rawBytes += lineRaw;
            } else {
                decodeLineByCharacter(converter, sourceLines[k], result, rawBytes);
            }
        }
    } else {
        if (linesDiffer != nullptr) *linesDiffer = true;
        decodeLineByCharacter(converter, bytes, result, rawBytes);
    }
    text = std::move(result);
    return true;
}

bool decodeChecked(UConverter* converter, std::string_view bytes, std::u16string& text, std::size_t& rawBytes) {
    if (!decodeVerified(converter, bytes, text, rawBytes)) return false;
    if (swapsControlCodes(converter) && hasSwappedControl(text))
        for (char16_t& unit : text) unit = unswapped(unit);
    return true;
}

bool encodeWith(UConverter* converter, std::u16string_view text, std::string& bytes, RawBytes raw,
                std::size_t* substituted) {
    std::u16string swappedText;
    if (swapsControlCodes(converter) && hasSwappedControl(text)) {
        swappedText.assign(text);
        for (char16_t& unit : swappedText) unit = swapped(unit);
        text = swappedText;
    }
    EncodeContext context{raw, 0};
    std::string result;
    if (shapeOf(converter) == ConverterShape::ShiftedLines) {
        // Each line starts in the initial state, as it was read.
        for (std::u16string_view line : splitLines(text)) {
            if (!encodeShiftedLine(converter, line, result, context)) return false;
        }
    } else if (!encodeRun(converter, text, result, context)) {
        return false;
    }
    bytes = std::move(result);
    if (substituted != nullptr) *substituted += context.substituted;
    return true;
}

constexpr std::array<const char*, 3> kJapaneseCandidates = {"ISO-2022-JP", "EUC-JP", "Shift_JIS"};

// ---- Decoding in pieces -----------------------------------------------------

// The single code point the bytes decode to when it encodes back to the
// same bytes; -1 when they decode to anything else or to nothing.
std::int32_t roundTripCharacter(UConverter* converter, const char* bytes, std::size_t length) {
    UChar units[8];
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, failToUnicode, nullptr, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(converter, failFromUnicode, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return -1;
    ucnv_reset(converter);
    const int32_t n = ucnv_toUChars(converter, units, 8, bytes, static_cast<int32_t>(length), &error);
    if (U_FAILURE(error) || n < 1 || n > 2) return -1;
    const std::u16string_view decoded(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
    std::size_t unitCount = 0;
    const char32_t code = codePointAt(decoded, 0, &unitCount);
    if (unitCount != decoded.size() || (unitCount == 1 && isSurrogate(decoded[0]))) return -1;
    char back[16];
    ucnv_reset(converter);
    const int32_t m = ucnv_fromUChars(converter, back, sizeof back, units, n, &error);
    if (U_FAILURE(error) || static_cast<std::size_t>(m) != length || std::memcmp(back, bytes, length) != 0) return -1;
    return static_cast<std::int32_t>(code);
}

// Whether the converter reads every line on its own: decoding the bytes
// in pieces cut after line feeds then gives the text of the whole.
bool readsLinesAlone(UConverter* converter) {
    const ConverterShape shape = shapeOf(converter);
    if (shape == ConverterShape::ShiftedLines) return true;
    if (shape != ConverterShape::Stateless || ucnv_getMinCharSize(converter) != 1) return false;
    // A line feed byte is a line feed, both ways.
    if (roundTripCharacter(converter, "\n", 1) != '\n') return false;
    UBool starters[256] = {};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_getStarters(converter, starters, &error);
    if (U_FAILURE(error)) {
        const UConverterType type = ucnv_getType(converter);
        if (type != UCNV_SBCS && type != UCNV_LATIN_1 && type != UCNV_US_ASCII) return false;
        std::fill(std::begin(starters), std::end(starters), UBool(false));
    }
    // A sequence cut short by a line feed leaves the line feed to itself.
    const bool longer = ucnv_getMaxCharSize(converter) > 2;
    for (int lead = 0; lead < 256; ++lead) {
        if (!starters[lead]) continue;
        for (int second : {-1, 0x30, 0x81, 0xA1}) {
            if (second >= 0 && !longer) continue;
            std::string bytes(1, static_cast<char>(lead));
            if (second >= 0) bytes += static_cast<char>(second);
            bytes += '\n';
            std::u16string text;
            if (!decodeRun(converter, bytes, text, nullptr)) return false;
            std::size_t feeds = 0;
            for (char16_t unit : text) feeds += (unit == u'\n' || unit == rawByteUnit('\n')) ? 1 : 0;
            if (text.empty() || text.back() != u'\n' || feeds != 1) return false;
        }
    }
    return true;
}

// A table entry: the edit box's bytes of one character in the low three
// bytes, their number in the top byte; 0 for a sequence the table does not
// hold.
std::uint32_t entryOf(std::int32_t code, bool swaps) {
    if (code < 0 || code >= 0x10000) return 0;
    const char16_t unit = swaps ? unswapped(static_cast<char16_t>(code)) : static_cast<char16_t>(code);
    char bytes[4] = {};
    const std::size_t n = utf8FromUtf16(std::u16string_view(&unit, 1), bytes, Utf8Form::Editor);
    std::uint32_t entry = 0;
    for (std::size_t k = 0; k < n; ++k) entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
    return entry | static_cast<std::uint32_t>(n) << 24;
}

inline std::uint64_t load64(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

}  // namespace

// A pair's entry that is the start of a sequence of three bytes: the low
// bytes are the row in `triples` where the third byte is looked up.
constexpr std::uint32_t kTriple = 0xFF000000u;

struct CodePageStreamDecoder::Table {
    // Every byte below 0x80 is that character, so ASCII is copied.
    bool asciiItself = false;
    std::uint32_t single[256] = {};
    // The row of a lead byte in `pairs`; -1 for the other bytes.
    std::int16_t row[256] = {};
    std::vector<std::uint32_t> pairs;
    // 256 entries per row, for the pairs that begin sequences of three bytes.
    std::vector<std::uint32_t> triples;
    // For measuring: the edit box's bytes of a byte that is a character of
    // its own, 3 (the most a byte can take) for one not in the table; and
    // the lead bytes as one or two ranges (none for a single-byte charset,
    // -1 when they are not two ranges).
    std::uint8_t singleLength[256] = {};
    int leadRanges = 0;
    unsigned char leadLow[2] = {};
    unsigned char leadHigh[2] = {};
};

namespace {

using Table = CodePageStreamDecoder::Table;

// A table for a single- or double-byte charset that reads its lines alone;
// null for any other.
// Whether the bytes are the start of a longer sequence: the converter takes
// them and waits for more.
bool startsLongerSequence(UConverter* converter, const char* bytes, std::size_t length) {
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, failToUnicode, nullptr, nullptr, nullptr, &error);
    ucnv_reset(converter);
    UChar units[4];
    UChar* target = units;
    const char* source = bytes;
    ucnv_toUnicode(converter, &target, units + 4, &source, bytes + length, nullptr, false, &error);
    const bool waits = U_SUCCESS(error) && target == units && source == bytes + length && ucnv_toUCountPending(converter, &error) > 0;
    ucnv_reset(converter);
    return waits;
}

std::unique_ptr<Table> buildTable(UConverter* converter) {
    if (shapeOf(converter) != ConverterShape::Stateless || ucnv_getMaxCharSize(converter) > 3) return nullptr;
    UBool starters[256] = {};
    UErrorCode error = U_ZERO_ERROR;
    ucnv_getStarters(converter, starters, &error);
    if (U_FAILURE(error)) std::fill(std::begin(starters), std::end(starters), UBool(false));
    const bool swaps = swapsControlCodes(converter);
    auto table = std::make_unique<Table>();
    int rows = 0;
    for (int b = 0; b < 256; ++b) table->row[b] = starters[b] ? static_cast<std::int16_t>(rows++) : std::int16_t(-1);
    table->pairs.assign(static_cast<std::size_t>(rows) * 256, 0);
    for (int b = 0; b < 256; ++b) {
        const char bytes[2] = {static_cast<char>(b), 0};
        if (!starters[b]) {
            table->single[b] = entryOf(roundTripCharacter(converter, bytes, 1), swaps);
            continue;
        }
        for (int trail = 0; trail < 256; ++trail) {
            const char pair[2] = {static_cast<char>(b), static_cast<char>(trail)};
            std::uint32_t& entry =
                table->pairs[static_cast<std::size_t>(table->row[b]) * 256 + static_cast<std::size_t>(trail)];
            entry = entryOf(roundTripCharacter(converter, pair, 2), swaps);
            if (entry != 0 || ucnv_getMaxCharSize(converter) < 3 || !startsLongerSequence(converter, pair, 2)) continue;
            // Three bytes: the pair's entry names a row of `triples`.
            const std::size_t tripleRow = table->triples.size() / 256;
            if (tripleRow >= 0xFFFFFF) return nullptr;
            entry = kTriple | static_cast<std::uint32_t>(tripleRow);
            table->triples.resize(table->triples.size() + 256, 0);
            for (int third = 0; third < 256; ++third) {
                const char triple[3] = {static_cast<char>(b), static_cast<char>(trail), static_cast<char>(third)};
                table->triples[tripleRow * 256 + static_cast<std::size_t>(third)] =
                    entryOf(roundTripCharacter(converter, triple, 3), swaps);
            }
        }
    }
    table->asciiItself = true;
    for (int b = 0; b < 0x80; ++b)
        if (table->row[b] >= 0 || table->single[b] != (static_cast<std::uint32_t>(b) | 1u << 24)) table->asciiItself = false;
    for (int b = 0; b < 256; ++b)
        table->singleLength[b] = table->single[b] != 0 ? static_cast<std::uint8_t>(table->single[b] >> 24) : 3;
    for (int b = 0; b < 256; ++b) {
        if (table->row[b] < 0 || (b > 0 && table->row[b - 1] >= 0)) continue;
        int end = b;
        while (end + 1 < 256 && table->row[end + 1] >= 0) ++end;
        if (table->leadRanges < 0 || table->leadRanges == 2) {
            table->leadRanges = -1;
            break;
        }
        table->leadLow[table->leadRanges] = static_cast<unsigned char>(b);
        table->leadHigh[table->leadRanges] = static_cast<unsigned char>(end);
        ++table->leadRanges;
    }
    // Measuring sequences of three bytes works on runs of lead bytes only.
#if defined(__SSE2__)
    if (!table->triples.empty() && (table->leadRanges < 0 || !table->asciiItself)) return nullptr;
#else
    if (!table->triples.empty()) return nullptr;
#endif
    return table;
}

// What is known of a converter, found once per process.
struct ConverterFacts {
    bool linesAlone = false;
    std::unique_ptr<Table> table;
};

const ConverterFacts& factsOf(UConverter* converter) {
    static std::mutex mutex;
    static std::map<std::string, ConverterFacts> known;
    UErrorCode error = U_ZERO_ERROR;
    const std::string name = ucnv_getName(converter, &error);
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = known.find(name);
    if (found != known.end()) return found->second;
    ConverterFacts facts;
    UErrorCode cloneError = U_ZERO_ERROR;
    ConverterPtr probe(ucnv_clone(converter, &cloneError));
    if (probe && U_SUCCESS(cloneError)) {
        facts.linesAlone = readsLinesAlone(probe.get());
        if (facts.linesAlone) facts.table = buildTable(probe.get());
    }
    return known.emplace(name, std::move(facts)).first->second;
}

struct TableRun {
    std::size_t stop = 0;   // the first byte the table does not hold, or the end
    std::size_t bytes = 0;  // the edit box's bytes written
    std::size_t units = 0;
};

// Decodes with the table up to the first sequence it does not hold. `out`
// has room for three bytes per input byte and four more.
// A single-byte charset: each byte's entry; ASCII words are copied whole
// when ASCII is itself.
TableRun singleByteDecode(const Table& table, const unsigned char* p, std::size_t n, char* out) {
    TableRun run;
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        if (table.asciiItself && i + 8 <= n) {
            const std::uint64_t word = load64(p + i);
            if ((word & kHighBits) == 0) {
                std::memcpy(o, &word, 8);
                o += 8;
                i += 8;
                continue;
            }
        }
        const std::size_t end = std::min(n, i + 8);
        for (; i < end; ++i) {
            const std::uint32_t entry = table.single[p[i]];
            if (entry == 0) goto stop;
            std::memcpy(o, &entry, 4);
            o += entry >> 24;
        }
    }
stop:
    run.stop = i;
    run.bytes = static_cast<std::size_t>(o - out);
    run.units = i;
    return run;
}

TableRun tableDecode(const Table& table, const unsigned char* p, std::size_t n, char* out) {
    if (table.leadRanges == 0) return singleByteDecode(table, p, n, out);
    TableRun run;
    char* o = out;
    std::size_t i = 0;
    std::size_t units = 0;
    while (i < n) {
        if (table.asciiItself) {
            // ASCII eight bytes at a time; the word is copied whole and the
            // output advances by its ASCII part (there is room behind).
            while (i + 8 <= n) {
                const std::uint64_t word = load64(p + i);
                std::memcpy(o, &word, 8);
                const std::uint64_t high = word & kHighBits;
                const std::size_t ascii = high == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(high)) / 8;
                o += ascii;
                i += ascii;
                units += ascii;
                if (ascii < 8) break;
            }
            while (i < n && p[i] < 0x80) {
                *o++ = static_cast<char>(p[i++]);
                ++units;
            }
            if (i == n) break;
        }
        // Characters up to the next ASCII byte.
        do {
            const unsigned char b = p[i];
            const int row = table.row[b];
            std::uint32_t entry;
            if (row < 0) {
                entry = table.single[b];
                if (entry == 0) goto stop;
                i += 1;
            } else {
                if (i + 1 >= n) goto stop;
                entry = table.pairs[static_cast<std::size_t>(row) * 256 + p[i + 1]];
                if (entry >= kTriple) {
                    if (i + 2 >= n) goto stop;
                    entry = table.triples[static_cast<std::size_t>(entry & ~kTriple) * 256 + p[i + 2]];
                    if (entry == 0) goto stop;
                    i += 3;
                } else {
                    if (entry == 0) goto stop;
                    i += 2;
                }
            }
            std::memcpy(o, &entry, 4);
            o += entry >> 24;
            ++units;
        } while (i < n && (p[i] >= 0x80 || !table.asciiItself));
    }
stop:
    run.stop = i;
    run.bytes = static_cast<std::size_t>(o - out);
    run.units = units;
    return run;
}

}  // namespace

struct CodePageStreamDecoder::ConverterHandle {
    ConverterPtr converter;
};

CodePageStreamDecoder::CodePageStreamDecoder() = default;

CodePageStreamDecoder::~CodePageStreamDecoder() { delete converter_; }

bool CodePageStreamDecoder::open(const std::string& converterName) {
    delete converter_;
    converter_ = nullptr;
    table_ = nullptr;
    ok_ = true;
    units_ = 0;
    pending_.clear();
    outputSize_ = 0;
    measureLead_ = -1;
    measureInLine_ = false;
    runCarry_ = runNextEven_ = trailCarry_ = false;
    if (converterName == kJapaneseAutoDetect) return false;
    ConverterPtr converter = openConverter(converterName);
    if (!converter) return false;
    const ConverterFacts& facts = factsOf(converter.get());
    if (!facts.linesAlone) return false;
    table_ = facts.table.get();
    swaps_ = swapsControlCodes(converter.get());
    hzTable_ = nullptr;
    if (isHz(converter.get())) {
        // HZ reads its Chinese through the GBK table.
        ConverterPtr gbk = openConverter("GBK");
        if (gbk) hzTable_ = factsOf(gbk.get()).table.get();
    }
    converter_ = new ConverterHandle{std::move(converter)};
    return true;
}

// A line of HZ written as the program writes HZ: ASCII with "~~" for "~",
// and runs of GB2312 characters between "~{" and "~}", none empty, closed
// before the next ASCII character and at the end. Such a line reads back as
// the converter reads it and writes back the same, so it is decoded here;
// false for any other line, which then goes through the converter.
bool CodePageStreamDecoder::decodeHzLine(std::string_view line) {
    const Table& gbk = *hzTable_;
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    char* const start = reserve(3 * n + 8);
    char* o = start;
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b >= 0x80) return false;
        if (b != '~') {
            *o++ = static_cast<char>(b);
            ++units;
            ++i;
            continue;
        }
        if (i + 1 >= n) return false;
        if (p[i + 1] == '~') {
            *o++ = '~';
            ++units;
            i += 2;
            continue;
        }
        if (p[i + 1] != '{') return false;
        i += 2;
        std::size_t pairs = 0;
        for (;;) {
            if (i + 1 >= n) return false;
            const unsigned char lead = p[i];
            const unsigned char trail = p[i + 1];
            if (lead == '~') {
                if (trail != '}' || pairs == 0) return false;
                i += 2;
                // An empty ASCII run ("~}~{") is not how a run ends.
                if (i + 1 < n && p[i] == '~' && p[i + 1] == '{') return false;
                break;
            }
            if (lead < 0x21 || lead > 0x7D || trail < 0x21 || trail > 0x7E) return false;
            const int row = gbk.row[lead | 0x80];
            const std::uint32_t entry = row < 0 ? 0 : gbk.pairs[static_cast<std::size_t>(row) * 256 + (trail | 0x80)];
            if (entry == 0 || entry >= kTriple) return false;
            std::memcpy(o, &entry, 4);
            o += entry >> 24;
            ++units;
            ++pairs;
            i += 2;
        }
    }
    outputSize_ += static_cast<std::size_t>(o - start);
    units_ += units;
    return true;
}

bool CodePageStreamDecoder::canMeasure() const { return table_ != nullptr; }

char* CodePageStreamDecoder::reserve(std::size_t bytes) {
    if (output_.size() < outputSize_ + bytes) output_.resize(outputSize_ + bytes + output_.size() / 2);
    return output_.data() + outputSize_;
}

void CodePageStreamDecoder::decodeByConverter(std::string_view lines) {
    std::u16string text;
    std::size_t raw = 0;
    bool linesDiffer = false;
    if (!decodeVerified(converter_->converter.get(), lines, text, raw, &linesDiffer) || linesDiffer) {
        ok_ = false;
        return;
    }
    if (swaps_ && hasSwappedControl(text))
        for (char16_t& unit : text) unit = unswapped(unit);
    char* out = reserve(3 * text.size() + 8);
    outputSize_ += utf8FromUtf16(text, out, Utf8Form::Editor);
    units_ += text.size();
    rawBytes_ += raw;
}

void CodePageStreamDecoder::decodeLines(std::string_view lines) {
    if (hzTable_ != nullptr) {
        while (!lines.empty() && ok_) {
            const std::size_t feed = lines.find('\n');
            const std::size_t length = feed == std::string_view::npos ? lines.size() : feed + 1;
            const std::string_view line = lines.substr(0, length);
            if (!decodeHzLine(line)) decodeByConverter(line);
            lines.remove_prefix(length);
        }
        return;
    }
    if (table_ == nullptr) {
        decodeByConverter(lines);
        return;
    }
    // Slices of the bytes, so the text made stays about as large as it is
    // (room for three bytes per byte is kept for one slice only).
    constexpr std::size_t kSlice = 64 * 1024;
    const auto* p = reinterpret_cast<const unsigned char*>(lines.data());
    const std::size_t n = lines.size();
    // Up to `mark` the text is final: the start, or the end of a line that
    // went through the converter.
    std::size_t mark = 0;
    std::size_t markOutput = outputSize_;
    std::size_t markUnits = units_;
    std::size_t at = 0;
    while (at < n && ok_) {
        const std::size_t sliceEnd = std::min(n, at + kSlice);
        const TableRun run = tableDecode(*table_, p + at, sliceEnd - at, reserve(3 * (sliceEnd - at) + 8));
        outputSize_ += run.bytes;
        units_ += run.units;
        at += run.stop;
        // A sequence cut by the slice's end waits for the next slice.
        if (at == sliceEnd || (at + 2 >= sliceEnd && sliceEnd < n)) continue;
        // A sequence the table does not hold: the lines before its line
        // keep the table's text, its line goes through the converter.
        const std::size_t feed = lines.substr(mark, at - mark).rfind('\n');
        const std::size_t lineStart = feed == std::string_view::npos ? mark : mark + feed + 1;
        outputSize_ = markOutput;
        units_ = markUnits;
        if (lineStart > mark) {
            const TableRun kept = tableDecode(*table_, p + mark, lineStart - mark, reserve(3 * (lineStart - mark) + 8));
            outputSize_ += kept.bytes;
            units_ += kept.units;
        }
        const void* end = std::memchr(p + at, '\n', n - at);
        const std::size_t lineEnd = end ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - p) + 1 : n;
        decodeByConverter(lines.substr(lineStart, lineEnd - lineStart));
        at = mark = lineEnd;
        markOutput = outputSize_;
        markUnits = units_;
    }
}

std::string_view CodePageStreamDecoder::feed(std::string_view bytes) {
    outputSize_ = 0;
    if (!ok_ || converter_ == nullptr) return {};
    const char* first = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    if (first == nullptr) {
        pending_.append(bytes);
        return {};
    }
    if (!pending_.empty()) {
        const std::size_t upTo = static_cast<std::size_t>(first - bytes.data()) + 1;
        pending_.append(bytes.substr(0, upTo));
        decodeLines(pending_);
        pending_.clear();
        bytes.remove_prefix(upTo);
    }
    const std::size_t last = bytes.rfind('\n');
    if (last != std::string_view::npos) {
        const std::size_t upTo = last + 1;
        decodeLines(bytes.substr(0, upTo));
        bytes.remove_prefix(upTo);
    }
    pending_.assign(bytes);
    return ok_ ? std::string_view(output_.data(), outputSize_) : std::string_view();
}

std::string_view CodePageStreamDecoder::finish() {
    outputSize_ = 0;
    if (!ok_ || converter_ == nullptr) return {};
    if (!pending_.empty()) decodeLines(pending_);
    pending_.clear();
    return ok_ ? std::string_view(output_.data(), outputSize_) : std::string_view();
}

#if defined(__SSE2__)
namespace {

// Bit k set where byte k of the 64 at p lies in one of the ranges.
inline std::uint64_t rangeBits(const unsigned char* p, const unsigned char* low, const unsigned char* high, int ranges) {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        __m128i in = _mm_setzero_si128();
        for (int r = 0; r < ranges; ++r) {
            const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(low[r])));
            const __m128i width = _mm_set1_epi8(static_cast<char>(high[r] - low[r]));
            in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_min_epu8(offset, width), offset));
        }
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(in))) << (16 * part);
    }
    return bits;
}

inline std::uint64_t highBits(const unsigned char* p) {
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part)
        bits |= static_cast<std::uint64_t>(static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part)))))
                << (16 * part);
    return bits;
}

}  // namespace

// A double-byte charset whose lead bytes are one or two ranges: a lead byte
// after a byte that is not one starts a character (that byte ended one, as a
// character of its own or as the second byte of the lead before it), so in
// each run of lead bytes the characters take the bytes two by two from the
// run's start, and an odd run's last lead takes the byte after the run. Every
// character of two bytes counts 3 (the most it can be in the table), every
// other byte its own length. Counted 64 bytes at a time; also compiled for
// processors with a population-count instruction.
YUNJIAN_MACHINE_CLONES("arch=x86-64-v3")
std::size_t CodePageStreamDecoder::measureRuns(const unsigned char* p, std::size_t n) {
    const Table& table = *table_;
    constexpr std::uint64_t kEven = 0x5555555555555555ull;
    constexpr std::uint64_t kOdd = ~kEven;
    std::size_t total = 0;
    unsigned char padded[64];
    for (std::size_t i = 0; i < n; i += 64) {
        const std::size_t m = std::min<std::size_t>(64, n - i);
        const unsigned char* block = p + i;
        if (m < 64) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, block, m);
            block = padded;
        }
        const std::uint64_t valid = m == 64 ? ~0ull : (1ull << m) - 1;
        const std::uint64_t leads = rangeBits(block, table.leadLow, table.leadHigh, table.leadRanges) & valid;
        const std::uint64_t high = highBits(block) & valid;
        // Runs of leads; one that goes on from the last block acts as if it
        // started at bit 0, on an even or odd place as it went.
        const std::uint64_t starts = leads & ~((leads << 1) | (runCarry_ ? 1u : 0u));
        std::uint64_t startsEven = starts & kEven;
        std::uint64_t startsOdd = starts & kOdd;
        if (runCarry_ && (leads & 1)) (runNextEven_ ? startsEven : startsOdd) |= 1;
        const std::uint64_t runsEven = leads & ~(leads + startsEven);
        const std::uint64_t runsOdd = leads & ~(leads + startsOdd);
        // The first byte of each character in a run.
        const std::uint64_t firsts = (runsEven & kEven) | (runsOdd & kOdd);
        // The byte after an odd run's last lead is that character's second.
        std::uint64_t seconds = (firsts << 1) & ~leads & valid;
        if (trailCarry_ && !(leads & 1)) seconds |= 1;
        const std::uint64_t singles = valid & ~leads & ~seconds;
        total += 3 * static_cast<std::size_t>(__builtin_popcountll(firsts)) +
                 static_cast<std::size_t>(__builtin_popcountll(singles & ~high));
        for (std::uint64_t rest = singles & high; rest != 0; rest &= rest - 1)
            total += table.singleLength[block[__builtin_ctzll(rest)]];
        const int lastBit = static_cast<int>(m) - 1;
        runCarry_ = ((leads >> lastBit) & 1) != 0;
        // The next byte is on an even place in the run when the run began on
        // a place of the same evenness as the next byte's bit.
        runNextEven_ = (((runsEven >> lastBit) & 1) != 0) == (lastBit % 2 == 1);
        trailCarry_ = ((firsts >> lastBit) & 1) != 0;
    }
    return total;
}
#endif

std::size_t CodePageStreamDecoder::measure(std::string_view bytes, bool last) {
    if (table_ == nullptr) return 0;
    const Table& table = *table_;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (table.leadRanges == 0) {
        // One byte, one character: each byte's own length, exactly.
        std::size_t total = 0;
        std::size_t i = 0;
        for (; i + 4 <= bytes.size(); i += 4)
            total += table.singleLength[p[i]] + table.singleLength[p[i + 1]] + table.singleLength[p[i + 2]] +
                     table.singleLength[p[i + 3]];
        for (; i < bytes.size(); ++i) total += table.singleLength[p[i]];
        return total;
    }
#if defined(__SSE2__)
    if (table.leadRanges > 0 && table.asciiItself) return measureRuns(p, bytes.size());
#endif
    return measureByCharacter(bytes, last);
}

std::size_t CodePageStreamDecoder::measureByCharacter(std::string_view bytes, bool last) {
    const Table& table = *table_;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t total = 0;
    std::size_t i = 0;
    if (n == 0) {
        if (last) {
            total += measureLead_ >= 0 ? 3 : 0;
            measureLead_ = -1;
            measureInLine_ = false;
        }
        return total;
    }
    // From a sequence the table does not hold to the end of its line, the
    // converter reads the bytes: at most three of the edit box's bytes each.
    auto restOfLine = [&](std::size_t from) {
        const void* end = std::memchr(p + from, '\n', n - from);
        if (end == nullptr) {
            total += 3 * (n - from);
            measureInLine_ = !last;
            return n;
        }
        const std::size_t next = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - p) + 1;
        total += 3 * (next - from);
        return next;
    };
    if (measureInLine_) {
        measureInLine_ = false;
        i = restOfLine(0);
    } else if (measureLead_ >= 0) {
        const std::uint32_t entry = table.pairs[static_cast<std::size_t>(table.row[measureLead_]) * 256 + p[0]];
        measureLead_ = -1;
        if (entry != 0) {
            total += entry >> 24;
            i = 1;
        } else {
            total += 3;
            i = restOfLine(0);
        }
    }
    while (i < n) {
        if (table.asciiItself) {
            while (i + 8 <= n && (load64(p + i) & kHighBits) == 0) {
                total += 8;
                i += 8;
            }
            if (i == n) break;
        }
        const unsigned char b = p[i];
        const int row = table.row[b];
        std::uint32_t entry = 0;
        if (row < 0) {
            entry = table.single[b];
        } else if (i + 1 < n) {
            entry = table.pairs[static_cast<std::size_t>(row) * 256 + p[i + 1]];
        } else if (!last) {
            measureLead_ = b;
            break;
        }
        if (entry == 0) {
            i = restOfLine(i);
            continue;
        }
        total += entry >> 24;
        i += row < 0 ? 1 : 2;
    }
    return total;
}

namespace {

// The bytes of every BMP character of a converter that encodes character by
// character, read from the converter once. An entry holds up to three bytes
// in output order in its low three bytes and their count in the top byte;
// 0 leaves the character to the converter (a surrogate, a character the
// charset has no bytes for, or one of more than three bytes).
struct EncodeTable {
    std::vector<std::uint32_t> entries;
};
// Entries are copied to the output as they lie in memory, and UTF-8 is
// read a word at a time.
static_assert(std::endian::native == std::endian::little, "the encode tables are laid out little-endian");

// No shift state and no mapping of a sequence of characters: each
// character's bytes are the same wherever it stands.
bool encodesCharacterByCharacter(UConverter* converter) {
    if (shapeOf(converter) != ConverterShape::Stateless) return false;
    USet* set = uset_openEmpty();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_getUnicodeSet(converter, set, UCNV_ROUNDTRIP_AND_FALLBACK_SET, &error);
    // Sequences follow the ranges in the set's items.
    bool sequences = U_FAILURE(error);
    const int32_t items = uset_getItemCount(set);
    if (!sequences && items > 0) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar sequence[32];
        error = U_ZERO_ERROR;
        sequences = uset_getItem(set, items - 1, &start, &end, sequence, 32, &error) != 0;
    }
    uset_close(set);
    return !sequences;
}

std::shared_ptr<const EncodeTable> buildEncodeTable(const std::string& name) {
    ConverterPtr converter = openConverter(name);
    if (!converter || !encodesCharacterByCharacter(converter.get())) return nullptr;
    // Every BMP character but the surrogates, in one run; the offsets tie
    // each byte to its character. Characters without bytes are skipped.
    std::vector<UChar> source;
    source.reserve(0x10000 - 0x800);
    for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
        if (!isSurrogate(static_cast<char16_t>(code))) source.push_back(static_cast<UChar>(code));
    }
    const std::size_t room = source.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter.get())) + 16;
    std::vector<char> bytes(room);
    std::vector<int32_t> offsets(room);
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return nullptr;
    char* target = bytes.data();
    const UChar* from = source.data();
    ucnv_fromUnicode(converter.get(), &target, bytes.data() + room, &from, source.data() + source.size(), offsets.data(),
                     true, &error);
    if (U_FAILURE(error)) return nullptr;

    auto table = std::make_shared<EncodeTable>();
    table->entries.assign(0x10000, 0);
    const std::size_t count = static_cast<std::size_t>(target - bytes.data());
    for (std::size_t k = 0; k < count;) {
        std::size_t end = k + 1;
        while (end < count && offsets[end] == offsets[k]) ++end;
        const std::size_t length = end - k;
        if (offsets[k] >= 0 && length <= 3) {
            std::uint32_t entry = static_cast<std::uint32_t>(length) << 24;
            for (std::size_t b = 0; b < length; ++b)
                entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k + b])) << (8 * b);
            table->entries[source[static_cast<std::size_t>(offsets[k])]] = entry;
        }
        k = end;
    }
    // Left to the converter, which has them written as the substitute.
    for (const char32_t c : oneWayCharacters(converter.get()))
        if (c <= 0xFFFF) table->entries[c] = 0;
    return table;
}

// One table per converter for the life of the program.
std::shared_ptr<const EncodeTable> encodeTableFor(UConverter* converter) {
    UErrorCode error = U_ZERO_ERROR;
    const char* canonical = ucnv_getName(converter, &error);
    if (U_FAILURE(error)) return nullptr;
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const EncodeTable>> tables;
    std::lock_guard lock(mutex);
    const auto found = tables.find(canonical);
    if (found != tables.end()) return found->second;
    std::shared_ptr<const EncodeTable> table = buildEncodeTable(canonical);
    tables.emplace(canonical, table);
    return table;
}

}  // namespace

std::string converterNameForCodePage(int codePage) {
    struct Named {
        int codePage;
        const char* name;
    };
    static constexpr Named kNamed[] = {
        {65001, "UTF-8"},       {1200, "UTF-16LE"},     {1201, "UTF-16BE"},      {708, "ASMO-708"},
        {20866, "KOI8-R"},      {21866, "KOI8-U"},      {38598, "iso-8859-8-i"}, {51932, "EUC-JP"},
        {52936, "HZ"},          {54936, "GB18030"},     {50220, "ISO-2022-JP"},  {51949, "EUC-KR"},
        {20932, "EUC-JP"},      {20127, "US-ASCII"},    {936, "windows-936"},    {950, "windows-950"},
        {932, "windows-932"},   {949, "windows-949"},   {874, "windows-874"},
    };
    if (codePage == 50932) return std::string(kJapaneseAutoDetect);
    for (const Named& named : kNamed) {
        if (named.codePage == codePage) return named.name;
    }
    if (codePage >= 28591 && codePage <= 28605) return "iso-8859-" + std::to_string(codePage - 28590);
    if (codePage <= 0) return {};
    // Windows pages 125x, then the DOS and EBCDIC pages ICU keeps as ibm-N.
    for (const char* prefix : {"windows-", "ibm-"}) {
        std::string name = prefix + std::to_string(codePage);
        if (openConverter(name)) return name;
    }
    return {};
}

std::string converterNameForCharset(std::string_view charset) {
    const std::string lower = lowerAscii(charset);
    if (lower.empty()) return {};
    if (lower == kJapaneseAutoDetect) return std::string(kJapaneseAutoDetect);
    // Charset names Windows accepts that ICU spells differently or, for
    // UTF-16, decodes in another byte order.
    if (lower == "koi8-ru") return "KOI8-U";
    if (lower == "utf-16" || lower == "utf-16le" || lower == "unicode") return "UTF-16LE";
    if (lower == "utf-16be" || lower == "unicodefffe") return "UTF-16BE";
    // The charsets the menus offer read and write through the converter the
    // catalogue names for them (EUC-KR as UHC, Shift_JIS as Windows' table).
    if (const CatalogueCharset* listed = findCatalogueCharset(u16FromAscii(charset))) return listed->converter;
    std::string name(charset);
    if (!openConverter(name)) return {};
    return name;
}

bool decodeToUtf16(const std::string& converterName, std::string_view bytes, std::u16string& text,
                   CodePageDecoding* decoding) {
    CodePageDecoding local;
    CodePageDecoding& out = decoding != nullptr ? *decoding : local;
    if (converterName == kJapaneseAutoDetect) {
        // The first candidate that reads every byte; else the most common
        // of the three, with what it cannot read kept as raw bytes.
        for (const char* candidate : kJapaneseCandidates) {
            ConverterPtr converter = openConverter(candidate);
            std::u16string decoded;
            std::size_t raw = 0;
            if (!converter || !decodeChecked(converter.get(), bytes, decoded, raw)) continue;
            if (raw == 0 || candidate == kJapaneseCandidates.back()) {
                text = std::move(decoded);
                out.rawBytes += raw;
                out.converter = candidate;
                return true;
            }
        }
        return false;
    }
    ConverterPtr converter = openConverter(converterName);
    if (!converter || !decodeChecked(converter.get(), bytes, text, out.rawBytes)) return false;
    out.converter = converterName;
    return true;
}

bool encodeFromUtf16(const std::string& converterName, std::u16string_view text, std::string& bytes, RawBytes raw,
                     std::size_t* substituted) {
    const std::string name = converterName == kJapaneseAutoDetect ? kJapaneseCandidates.front() : converterName;
    ConverterPtr converter = openConverter(name);
    return converter && encodeWith(converter.get(), text, bytes, raw, substituted);
}

struct CodePageEncoder::State {
    ConverterPtr converter;
    EncodeContext context;
    bool swapControls = false;
    ConverterShape shape = ConverterShape::Whole;
    bool hz = false;
    HzWriter hzWriter;
    std::shared_ptr<const EncodeTable> table;
    // Shifted lines: the current line has been started in the converter.
    bool lineOpen = false;
    // The table and HZ: a high surrogate that ended the last piece.
    char16_t pendingHigh = 0;
    std::u16string swapped;
    // Characters written only by a one-way mapping (see withoutOneWay).
    const std::vector<char32_t>* oneWay = nullptr;
    std::u16string replaced;
    // Shifted lines: a CR that ended the last piece, held back until it is
    // known whether a LF follows it; and the piece with it put back.
    bool heldCr = false;
    std::u16string joined;
    // Shifted lines: the last piece ended in a high surrogate.
    bool lastHigh = false;
    // The table maps every ASCII character (after the control-code swap)
    // to its own byte.
    bool asciiItself = false;
    std::u16string units;
    static constexpr std::size_t kScratch = 64 * 1024;
    std::unique_ptr<char[]> scratch{new char[kScratch]};

    bool prepare() {
        ucnv_reset(converter.get());
        UErrorCode error = U_ZERO_ERROR;
        ucnv_setSubstChars(converter.get(), "?", 1, &error);
        error = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter.get(), writeRawBytesOrSubstitute, &context, nullptr, nullptr, &error);
        return U_SUCCESS(error);
    }

    // The units through the converter, from its current state.
    bool convert(std::u16string_view units, bool flush, std::string& bytes) {
        const UChar* source = reinterpret_cast<const UChar*>(units.data());
        const UChar* const sourceEnd = source + units.size();
        for (;;) {
            char* target = scratch.get();
            UErrorCode error = U_ZERO_ERROR;
            ucnv_fromUnicode(converter.get(), &target, scratch.get() + kScratch, &source, sourceEnd, nullptr, flush,
                             &error);
            bytes.append(scratch.get(), static_cast<std::size_t>(target - scratch.get()));
            if (error == U_BUFFER_OVERFLOW_ERROR) continue;
            return U_SUCCESS(error);
        }
    }

    // Each line from the initial state, as encodeWith writes them.
    bool encodeLines(std::u16string_view piece, bool last, std::string& bytes) {
        const bool breakAlone = writesLineBreakAlone(converter.get());
        if (heldCr) {
            joined.assign(1, u'\r');
            joined.append(piece);
            piece = joined;
            heldCr = false;
        }
        if (breakAlone && !last && !piece.empty() && piece.back() == u'\r') {
            piece.remove_suffix(1);
            heldCr = true;
        }
        const bool previousHigh = lastHigh;
        if (!piece.empty()) lastHigh = isHighSurrogate(piece.back());
        std::size_t start = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != u'\n' && piece[i] != rawByteUnit('\n')) continue;
            // A raw LF byte's unit after a high surrogate is the second half
            // of a character.
            if (piece[i] != u'\n' && (i > 0 ? isHighSurrogate(piece[i - 1]) : previousHigh)) continue;
            if (!lineOpen && !prepare()) return false;
            const std::u16string_view line = piece.substr(start, i + 1 - start);
            // The line ends in the initial state, then its line break.
            const std::size_t breakLength = breakAlone ? (i > start && piece[i - 1] == u'\r' ? 2 : 1) : 0;
            if (!convert(line.substr(0, line.size() - breakLength), true, bytes)) return false;
            if (breakLength != 0 && !convert(line.substr(line.size() - breakLength), true, bytes)) return false;
            lineOpen = false;
            start = i + 1;
        }
        if (start < piece.size()) {
            if (!lineOpen && !prepare()) return false;
            lineOpen = true;
        } else if (!(last && lineOpen)) {
            return true;
        }
        if (!convert(piece.substr(start), last, bytes)) return false;
        if (last) lineOpen = false;
        return true;
    }

    bool encodeHz(std::u16string_view piece, bool last, std::string& bytes) {
        const auto put = [&](const char16_t* units, std::size_t length) {
            hzWriter.put(units, length, bytes, context);
            const char16_t end = units[length - 1];
            if (length == 1 && (end == u'\n' || end == rawByteUnit('\n'))) hzWriter.endLine(bytes);
        };
        std::size_t i = 0;
        if (pendingHigh != 0 && (!piece.empty() || last)) {
            const char16_t pair[2] = {pendingHigh, piece.empty() ? u'\0' : piece[0]};
            const bool paired = !piece.empty() && isLowSurrogate(piece[0]);
            put(pair, paired ? 2 : 1);
            i = paired ? 1 : 0;
            pendingHigh = 0;
        }
        while (i < piece.size()) {
            std::size_t length = 1;
            codePointAt(piece, i, &length);
            if (length == 1 && isHighSurrogate(piece[i]) && i + 1 == piece.size() && !last) {
                pendingHigh = piece[i];
                break;
            }
            put(piece.data() + i, length);
            i += length;
        }
        if (last) hzWriter.endLine(bytes);
        return true;
    }

    // A character the table leaves to the converter, alone: the converter
    // keeps no state between characters.
    bool encodeAlone(const char16_t* units, std::size_t length, std::string& bytes) {
        return convert(std::u16string_view(units, length), true, bytes);
    }

    bool encodeByTable(std::u16string_view piece, bool last, std::string& bytes) {
        const std::uint32_t* const entries = table->entries.data();
        const char16_t* const units = piece.data();
        const std::size_t n = piece.size();
        std::size_t i = 0;
        if (pendingHigh != 0 && (n > 0 || last)) {
            const char16_t pair[2] = {pendingHigh, n > 0 ? units[0] : u'\0'};
            const bool paired = n > 0 && isLowSurrogate(units[0]);
            pendingHigh = 0;
            if (!encodeAlone(pair, paired ? 2 : 1, bytes)) return false;
            i = paired ? 1 : 0;
        }
        // The bytes gather in the scratch buffer, with room for one more
        // entry of four bytes (an entry is copied whole, then cut to its
        // length).
        char* const begin = scratch.get();
        char* const limit = begin + kScratch - 4;
        char* out = begin;
        const auto spill = [&] {
            bytes.append(begin, static_cast<std::size_t>(out - begin));
            out = begin;
        };
        while (i < n) {
            if (out >= limit) spill();
            const char16_t unit = units[i];
            const std::uint32_t entry = entries[unit];
            if (entry != 0) {
                std::memcpy(out, &entry, 4);
                out += entry >> 24;
                ++i;
                continue;
            }
            std::size_t length = 1;
            if (isHighSurrogate(unit)) {
                if (i + 1 == n && !last) {
                    pendingHigh = unit;
                    break;
                }
                if (i + 1 < n && isLowSurrogate(units[i + 1])) length = 2;
            }
            spill();
            if (!encodeAlone(units + i, length, bytes)) return false;
            i += length;
        }
        spill();
        return true;
    }
};

bool CodePageEncoder::encodeEditorUtf8(std::string_view piece, std::string& bytes) {
    if (!state_) return false;
    State& state = *state_;
    const auto throughUnits = [&](std::string_view part) {
        if (state.units.size() < part.size()) state.units.resize(part.size());
        const std::size_t count = utf16FromUtf8(part, state.units.data(), Utf8Form::Editor);
        return encode(std::u16string_view(state.units.data(), count), false, bytes);
    };
    if (!state.table || state.pendingHigh != 0) return throughUnits(piece);

    // Straight from UTF-8 through the table: ASCII and the well-formed two-
    // and three-byte sequences (no surrogates) that the table holds. What
    // else starts at a position, up to the next byte that is no
    // continuation byte (where the edit box's form always has a character
    // boundary), goes through UTF-16 and the converter.
    const std::uint32_t* const entries = state.table->entries.data();
    const auto* const p = reinterpret_cast<const unsigned char*>(piece.data());
    const std::size_t n = piece.size();
    const auto continuation = [](unsigned char byte) { return (byte & 0xC0) == 0x80; };
    char* const begin = state.scratch.get();
    char* const limit = begin + State::kScratch - 8;
    char* out = begin;
    const auto spill = [&] {
        bytes.append(begin, static_cast<std::size_t>(out - begin));
        out = begin;
    };
    std::size_t i = 0;
    while (i < n) {
        if (out >= limit) spill();
        const unsigned char lead = p[i];
        if (lead < 0x80 && state.asciiItself) {
            // A run of ASCII, eight bytes at a time while it lasts.
            while (i + 8 <= n && out < limit) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if ((word & 0x8080808080808080ull) != 0) break;
                std::memcpy(out, &word, 8);
                out += 8;
                i += 8;
            }
            while (i < n && p[i] < 0x80 && out < limit) *out++ = static_cast<char>(p[i++]);
            continue;
        }
        if (lead >= 0xE0 && lead <= 0xEF) {
            // A run of three-byte sequences (most CJK text) in one tight loop.
            bool consumed = false;
            while (i + 4 <= n && out < limit) {
                std::uint32_t word;
                std::memcpy(&word, p + i, 4);
                if ((word & 0xC0C0F0u) != 0x8080E0u) break;
                const std::uint32_t code = ((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) | ((word >> 16) & 0x3Fu);
                if (code < 0x800 || (code & 0xF800u) == 0xD800u) break;
                const std::uint32_t entry = entries[code];
                if (entry == 0) break;
                std::memcpy(out, &entry, 4);
                out += entry >> 24;
                i += 3;
                consumed = true;
            }
            if (consumed) continue;
        }
        char32_t code = 0;
        std::size_t length = 0;
        if (lead < 0x80) {
            code = state.swapControls ? swapped(lead) : lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            if (i + 1 < n && continuation(p[i + 1])) {
                code = ((lead & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu);
                length = 2;
            }
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (i + 2 < n && continuation(p[i + 1]) && continuation(p[i + 2])) {
                code = ((lead & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
                // Shorter forms are overlong; surrogates are not characters.
                if (code >= 0x800 && !isSurrogate(static_cast<char16_t>(code))) length = 3;
            }
        }
        if (length != 0) {
            const std::uint32_t entry = entries[code];
            if (entry != 0) {
                std::memcpy(out, &entry, 4);
                out += entry >> 24;
                i += length;
                continue;
            }
        }
        std::size_t end = i + 1;
        while (end < n && continuation(p[end])) ++end;
        spill();
        if (!throughUnits(piece.substr(i, end - i))) return false;
        i = end;
    }
    spill();
    return true;
}

CodePageEncoder::CodePageEncoder() = default;
CodePageEncoder::~CodePageEncoder() = default;
CodePageEncoder::CodePageEncoder(CodePageEncoder&&) noexcept = default;
CodePageEncoder& CodePageEncoder::operator=(CodePageEncoder&&) noexcept = default;

bool CodePageEncoder::open(const std::string& converterName, RawBytes raw) {
    state_.reset();
    auto state = std::make_unique<State>();
    state->converter =
        openConverter(converterName == kJapaneseAutoDetect ? kJapaneseCandidates.front() : converterName);
    if (!state->converter) return false;
    state->context.raw = raw;
    state->swapControls = swapsControlCodes(state->converter.get());
    state->shape = shapeOf(state->converter.get());
    state->hz = isHz(state->converter.get());
    state->oneWay = &oneWayCharacters(state->converter.get());
    if (state->hz && !state->hzWriter.open()) return false;
    if (!state->hz && !state->prepare()) return false;
    if (state->shape == ConverterShape::Stateless) state->table = encodeTableFor(state->converter.get());
    if (state->table) {
        state->asciiItself = true;
        for (char16_t unit = 0; unit < 0x80; ++unit) {
            const std::uint32_t entry = state->table->entries[state->swapControls ? swapped(unit) : unit];
            if (entry != ((1u << 24) | unit)) state->asciiItself = false;
        }
    }
    state_ = std::move(state);
    return true;
}

bool CodePageEncoder::encode(std::u16string_view piece, bool last, std::string& bytes) {
    if (!state_) return false;
    State& state = *state_;
    if (state.swapControls && hasSwappedControl(piece)) {
        state.swapped.assign(piece);
        for (char16_t& unit : state.swapped) unit = swapped(unit);
        piece = state.swapped;
    }
    if (state.hz) return state.encodeHz(piece, last, bytes);
    piece = withoutOneWay(*state.oneWay, piece, state.replaced);
    if (state.shape == ConverterShape::ShiftedLines) return state.encodeLines(piece, last, bytes);
    if (state.table) return state.encodeByTable(piece, last, bytes);
    return state.convert(piece, last, bytes);
}

std::size_t CodePageEncoder::substituted() const { return state_ ? state_->context.substituted : 0; }

bool multiByteToWideChar(int codePage, std::string_view bytes, std::u16string& text, std::size_t* rawBytes) {
    CodePageDecoding decoding;
    if (!decodeToUtf16(converterNameForCodePage(codePage), bytes, text, &decoding)) return false;
    if (rawBytes != nullptr) *rawBytes += decoding.rawBytes;
    return true;
}

bool wideCharToMultiByte(int codePage, std::u16string_view text, std::string& bytes, RawBytes raw,
                         std::size_t* substituted) {
    return encodeFromUtf16(converterNameForCodePage(codePage), text, bytes, raw, substituted);
}

}  // namespace yunjian
