/*
 * Maps Windows code pages and charset names to ICU converter names, and converts between bytes and
 * UTF-16 with a converter opened afresh for each call and closed by ConverterPtr. Both directions
 * install callbacks that count substituted sequences into a local counter, which is added to the
 * caller's total only when the whole conversion succeeds. Each conversion loop hands ICU the whole
 * input with flush set and grows the output buffer on overflow, resuming where ICU stopped. The
 * Japanese auto-detect name decodes by trying candidates strictly in order and encodes as the
 * first.
 */
#include "platform/CodePageConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cstring>
#include <memory>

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

// Counts the cases the converter had to substitute, then substitutes as the
// standard callback does.
void U_CALLCONV countingToUnicode(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                                  int32_t length, UConverterCallbackReason reason, UErrorCode* error) {
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        // The context is the address of the caller's local counter; reset, close and clone calls
        // also reach this callback and are not counted.
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
    }
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, error);
}

void U_CALLCONV countingFromUnicode(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                                    int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                                    UErrorCode* error) {
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        ++*static_cast<std::size_t*>(const_cast<void*>(context));
    }
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, codePoint, reason, error);
}

// Decodes the whole input; `strict` stops at the first invalid sequence and
// reports failure instead of substituting.
bool decodeWith(UConverter* converter, std::string_view bytes, std::string& utf16le, std::size_t* substituted,
                bool strict) {
    UErrorCode error = U_ZERO_ERROR;
    std::size_t count = 0;
    if (strict) {
        // The stop callback leaves an error code set at the first bad sequence, so the loop below
        // returns false without touching utf16le.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    } else {
        ucnv_setToUCallBack(converter, countingToUnicode, &count, nullptr, nullptr, &error);
    }
    if (U_FAILURE(error)) return false;

    // Single- and double-byte charsets give at most one unit per byte; the
    // buffer grows for the rare charset that gives more.
    std::string result;
    // Capacity counts UTF-16 units while the string holds two bytes per unit: 10 input bytes give
    // 26 units in 52 bytes, and an overflow grows that to 68 units.
    std::size_t capacity = bytes.size() + 16;
    result.resize(capacity * 2);
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    std::size_t used = 0;
    for (;;) {
        // The string's storage comes from operator new and is suitably
        // aligned for UTF-16 units.
        UChar* const start = reinterpret_cast<UChar*>(result.data());
        UChar* target = start + used;
        error = U_ZERO_ERROR;
        // ICU advances source and target past what it converted, so after an overflow the next
        // pass resumes from them; the start pointer is taken anew each pass because resize may
        // move the storage.
        ucnv_toUnicode(converter, &target, start + capacity, &source, sourceEnd, nullptr, true, &error);
        used = static_cast<std::size_t>(target - start);
        if (error == U_BUFFER_OVERFLOW_ERROR) {
            capacity = capacity * 2 + 16;
            result.resize(capacity * 2);
            continue;
        }
        if (U_FAILURE(error)) return false;
        break;
    }
    result.resize(used * 2);
    utf16le = std::move(result);
    if (substituted != nullptr) *substituted += count;
    return true;
}

// ICU's HZ encoder leaves a text that ends in Chinese in the two-byte mode;
// a complete HZ text returns to ASCII with "~}".
bool endsInHzTwoByteMode(std::string_view bytes) {
    bool twoByte = false;
    // A "~" with a byte after it is an escape pair and both bytes are skipped; in two-byte mode
    // other bytes go in pairs, so a "~" that is the second byte of a character is not read as an
    // escape: "~{AB" ends true, "~{AB~}" false.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '~' && i + 1 < bytes.size()) {
            const char next = bytes[i + 1];
            if (!twoByte && next == '{') twoByte = true;
            else if (twoByte && next == '}') twoByte = false;
            ++i;
        } else if (twoByte) {
            ++i;
        }
    }
    return twoByte;
}

bool isHz(UConverter* converter) {
    UErrorCode error = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &error);
    return U_SUCCESS(error) && std::strcmp(name, "HZ") == 0;
}

bool encodeWith(UConverter* converter, std::u16string_view text, std::string& bytes, std::size_t* substituted) {
    UErrorCode error = U_ZERO_ERROR;
    std::size_t count = 0;
    ucnv_setSubstChars(converter, "?", 1, &error);
    // The reset discards any error from setting the substitute, so only a failure to install the
    // callback stops the encode.
    error = U_ZERO_ERROR;
    ucnv_setFromUCallBack(converter, countingFromUnicode, &count, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return false;

    std::string result;
    std::size_t capacity = text.size() * static_cast<std::size_t>(ucnv_getMaxCharSize(converter)) + 16;
    // Capped at two bytes per unit plus 16: for 100 units, a charset whose maximum is 4 bytes
    // would ask 416 bytes but gets 216, and the overflow loop covers the rest.
    if (capacity > text.size() * 2 + 16) capacity = text.size() * 2 + 16;
    result.resize(capacity);
    const UChar* source = text.data();
    const UChar* const sourceEnd = source + text.size();
    std::size_t used = 0;
    for (;;) {
        char* const start = result.data();
        char* target = start + used;
        error = U_ZERO_ERROR;
        ucnv_fromUnicode(converter, &target, start + capacity, &source, sourceEnd, nullptr, true, &error);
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
    if (isHz(converter) && endsInHzTwoByteMode(result)) result += "~}";
    bytes = std::move(result);
    if (substituted != nullptr) *substituted += count;
    return true;
}

// The order is the decode try order; the front is also the encode target and the back the
// substituting fallback.
constexpr std::array<const char*, 3> kJapaneseCandidates = {"ISO-2022-JP", "EUC-JP", "Shift_JIS"};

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
    // 50932 is checked before the table, which has no entry for it.
    if (codePage == 50932) return std::string(kJapaneseAutoDetect);
    for (const Named& named : kNamed) {
        if (named.codePage == codePage) return named.name;
    }
    // 28591 to 28605 map by offset: 28595 gives iso-8859-5.
    if (codePage >= 28591 && codePage <= 28605) return "iso-8859-" + std::to_string(codePage - 28590);
    if (codePage <= 0) return {};
    // Windows pages 125x, then the DOS and EBCDIC pages ICU keeps as ibm-N.
    for (const char* prefix : {"windows-", "ibm-"}) {
        std::string name = prefix + std::to_string(codePage);
        // The probe opens and at once closes a converter; 1251 gives windows-1251 if ICU opens
        // that, else ibm-1251 if that opens, else empty.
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
    // Plain "utf-16" and "unicode" are fixed to little-endian here, with no byte order mark looked
    // for.
    if (lower == "utf-16" || lower == "utf-16le" || lower == "unicode") return "UTF-16LE";
    if (lower == "utf-16be" || lower == "unicodefffe") return "UTF-16BE";
    // Other names are returned in the caller's own spelling, and only when ICU opens a converter
    // for them.
    std::string name(charset);
    if (!openConverter(name)) return {};
    return name;
}

bool decodeToUtf16Bytes(const std::string& converterName, std::string_view bytes, std::string& utf16le,
                        std::size_t* substituted) {
    if (converterName == kJapaneseAutoDetect) {
        for (const char* candidate : kJapaneseCandidates) {
            ConverterPtr converter = openConverter(candidate);
            // A strict try that fails leaves utf16le and substituted untouched, so the next
            // candidate starts clean; pure ASCII text is accepted by the first.
            if (converter && decodeWith(converter.get(), bytes, utf16le, substituted, true)) return true;
        }
        // Nothing decodes cleanly: the most common of the three, with substitutes.
        ConverterPtr converter = openConverter(kJapaneseCandidates.back());
        return converter && decodeWith(converter.get(), bytes, utf16le, substituted, false);
    }
    ConverterPtr converter = openConverter(converterName);
    return converter && decodeWith(converter.get(), bytes, utf16le, substituted, false);
}

bool encodeFromUtf16(const std::string& converterName, std::u16string_view text, std::string& bytes,
                     std::size_t* substituted) {
    const std::string name = converterName == kJapaneseAutoDetect ? kJapaneseCandidates.front() : converterName;
    ConverterPtr converter = openConverter(name);
    return converter && encodeWith(converter.get(), text, bytes, substituted);
}

bool multiByteToWideChar(int codePage, std::string_view bytes, std::string& utf16le, std::size_t* substituted) {
    // An unknown page gives an empty name, which fails to open, so the call returns false.
    return decodeToUtf16Bytes(converterNameForCodePage(codePage), bytes, utf16le, substituted);
}

bool wideCharToMultiByte(int codePage, std::u16string_view text, std::string& bytes, std::size_t* substituted) {
    return encodeFromUtf16(converterNameForCodePage(codePage), text, bytes, substituted);
}

}  // namespace yunjian
