#include "textio/CodePageConversion.h"

#include <unicode/ucnv.h>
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

// HZ written by hand: ICU's HZ encoder starts a text that begins in ASCII
// with a stray "~}" and leaves a text that ends in Chinese without the
// closing "~}". The characters come from the GBK table ICU's HZ decoder
// reads them with, limited to GB2312's rows. A line is written character by
// character and ends in ASCII.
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
            if (U_SUCCESS(error) && n == 2 && b1 >= 0xA1 && b1 <= 0xFE && b2 >= 0xA1 && b2 <= 0xFE) {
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

// Pieces that end with a line feed (the last may not). In a decoded text a
// line feed may also stand as its raw-byte unit.
template <class Char>
std::vector<std::basic_string_view<Char>> splitLines(std::basic_string_view<Char> text) {
    std::vector<std::basic_string_view<Char>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Char>>(text[i]));
        if (c == u'\n' || (sizeof(Char) == 2 && c == rawByteUnit('\n'))) {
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
    return encodeRun(converter, text, again, context) && again == bytes;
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
// does not is kept as raw bytes (see the header).
bool decodeVerified(UConverter* converter, std::string_view bytes, std::u16string& text, std::size_t& rawBytes) {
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
            if (!encodeRun(converter, line, result, context)) return false;
        }
    } else if (!encodeRun(converter, text, result, context)) {
        return false;
    }
    bytes = std::move(result);
    if (substituted != nullptr) *substituted += context.substituted;
    return true;
}

constexpr std::array<const char*, 3> kJapaneseCandidates = {"ISO-2022-JP", "EUC-JP", "Shift_JIS"};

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
        std::size_t start = 0;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != u'\n' && piece[i] != rawByteUnit('\n')) continue;
            if (!lineOpen && !prepare()) return false;
            if (!convert(piece.substr(start, i + 1 - start), true, bytes)) return false;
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
            if (end == u'\n' || end == rawByteUnit('\n')) hzWriter.endLine(bytes);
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
