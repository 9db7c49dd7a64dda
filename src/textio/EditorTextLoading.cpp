#include "textio/EditorTextLoading.h"

#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "textio/TextFileReading.h"
#include "platform/ActiveCodePage.h"
#include "util/TextUtil.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace yunjian {

// Whether ASCII text in this encoding means the same characters as in
// UTF-8: true for the active code page when it is one of the ASCII-based
// Windows code pages (no shift states, every byte below 0x80 is itself).
bool asciiMapsToItself(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    if (upper != asciiUpper(systemCharset()) && upper != u"GBK") return false;
    switch (activeCodePage()) {
    case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
        return true;
    default:
        return false;
    }
}

LineBreakStyle detectLineBreakStyleUtf8(std::string_view text) {
    // memchr over the CRs first: a text without CR LF has to be read whole,
    // and most such texts hold no CR at all.
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool sawCr = false;
    for (const char* q = begin; q < end; ++q) {
        q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q)));
        if (!q) break;
        if (q + 1 < end && q[1] == '\n') return LineBreakStyle::Win;
        sawCr = true;
    }
    if (!text.empty() && std::memchr(begin, '\n', text.size())) return LineBreakStyle::Unix;
    return sawCr ? LineBreakStyle::Mac : LineBreakStyle::Win;
}

bool decodeForEditor(std::string bytes, std::u16string_view requestedEncoding, EditorText& out,
                     FileReadError& readError) {
    out = EditorText{};
    readError = FileReadError{};
    std::u16string name(requestedEncoding);
    int bomLength;
    if (name.empty()) {
        DetectedEncoding detected = detectEncoding(bytes, {});
        name = std::move(detected.name);
        bomLength = detected.bomLength;
    } else {
        bomLength = requestedBomLength(bytes, name);
    }
    name = normalisedEncodingName(name);
    const bool hasBom = bomLength != 0;

    const std::string_view content = std::string_view(bytes).substr(static_cast<size_t>(bomLength));
    std::u16string rawBytesEncoding = asciiUpper(name);
    if (rawBytesEncoding == u"UTF-8" || (asciiMapsToItself(name) && isAscii(content))) {
        // The bytes are what the edit box holds.
        bytes.erase(0, static_cast<size_t>(bomLength));
        out.utf8 = std::move(bytes);
        out.utf16Length = utf16LengthOfUtf8(out.utf8, Utf8Form::Editor);
    } else {
        std::u16string text;
        ConversionReport report;
        if (!decodeText(content, name, text, &report)) {
            readError.encodingWithoutConverter = report.charset;
            return false;
        }
        bytes = std::string();
        rawBytesEncoding = std::move(report.rawBytesEncoding);
        out.utf8 = utf8FromUtf16(text, Utf8Form::Editor);
        out.utf16Length = text.size();
    }
    out.encodingName = std::move(name);
    out.hasBom = hasBom;
    out.rawBytesEncoding = std::move(rawBytesEncoding);
    out.lineBreakStyle = detectLineBreakStyleUtf8(out.utf8);
    return true;
}

bool readFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorText& out,
                       FileReadError& readError) {
    out = EditorText{};
    readError = FileReadError{};
    try {
        FileBytes file = readFileBytes(path);
        if (!file.ok()) {
            readError.failure = file.failure;
            readError.error = file.error;
            return false;
        }
        if (!decodeForEditor(std::move(file.bytes), requestedEncoding, out, readError)) return false;
        out.identity = file.identity;
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    // Decoding needs the file and its text in memory at once.
    out = EditorText{};
    readError = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
    return false;
}

}  // namespace yunjian
