/*
 * Encodes a text in a normalised encoding with an optional byte-order mark, and then writes the
 * bytes to a file.
 */
#include "textio/TextFileWriting.h"

#include "platform/FileFailureText.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingNames.h"

namespace yunjian {

bool encodeTextFile(std::u16string_view text, std::u16string& encodingName, bool withBom,
                    std::u16string_view fallbackName, std::string& bytes, TextWriteReport* report, RawBytes raw) {
    // The caller's name is overwritten, so it sees the name that was used.
    encodingName = normalisedEncodingName(encodingName, fallbackName);
    std::string buffer;
    ConversionReport conversion;
    const bool converted = encodeText(text, encodingName, raw, buffer, &conversion);
    // The report is filled even when conversion fails. Its reason stays empty unless conversion
    // reported an error.
    if (report != nullptr) {
        report->substituted = conversion.substituted;
        report->reason =
            conversion.error == ConversionError::None ? std::string() : utf8FromUtf16(noConverterText(conversion.charset));
    }
    if (!converted) return false;
    // The mark follows the name as conversion left it.
    bytes = byteOrderMark(encodingName, withBom);
    bytes += buffer;
    return true;
}

bool writeTextFile(std::u16string_view text, const std::u16string& path, std::u16string& encodingName, bool withBom,
                   std::u16string_view fallbackName, TextWriteReport* report) {
    std::string bytes;
    if (!encodeTextFile(text, encodingName, withBom, fallbackName, bytes, report)) return false;
    WriteResult written = writeFileBytes(path, bytes);
    const bool ok = written.ok();
    // `written` is set only after encoding succeeded.
    if (report != nullptr) report->written = std::move(written);
    return ok;
}

}  // namespace yunjian
