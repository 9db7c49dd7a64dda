#include "textio/FileConversion.h"

#include "platform/FileSystem.h"
#include "textio/CharsetCatalogue.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

#include <new>
#include <stdexcept>

namespace yunjian {

std::u16string conversionEncodingName(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    std::u16string encoding;
    if (upper == u"UTF-8" || upper == u"UTF-16LE" || upper == u"UTF-16BE") {
        encoding = upper;
    } else if (upper == u"ANSI") {
        encoding = normalisedEncodingName(u"ANSI");
    } else if (const CatalogueCharset* charset = findCatalogueCharset(name)) {
        encoding = std::u16string(charset->name);
    }
    if (encoding.empty()) return {};
    TextEncoder encoder;
    if (!encoder.open(encoding, RawBytes::Substitute)) return {};
    return encoding;
}

bool encodingHasMark(std::u16string_view encodingName) { return !byteOrderMark(encodingName, true).empty(); }

std::string withLineBreaks(std::string_view text, LineBreakStyle style) {
    const std::string_view lineBreak = style == LineBreakStyle::Win ? "\r\n" : style == LineBreakStyle::Unix ? "\n" : "\r";
    std::string out;
    out.reserve(text.size() + (style == LineBreakStyle::Win ? text.size() / 32 : 0));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t found = text.find_first_of("\r\n", at);
        if (found == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, found - at));
        out.append(lineBreak);
        at = found + (text[found] == '\r' && found + 1 < text.size() && text[found + 1] == '\n' ? 2 : 1);
    }
    return out;
}

namespace {

class StringSink final : public EditorTextSink {
public:
    explicit StringSink(std::string& text) : text_(text) {}
    bool start(std::size_t bytes) override {
        text_.clear();
        text_.reserve(bytes);
        return true;
    }
    bool append(std::string_view bytes) override {
        text_.append(bytes);
        return true;
    }

private:
    std::string& text_;
};

}  // namespace

ConversionOutcome convertFile(const std::u16string& path, const ConversionRequest& request) {
    ConversionOutcome out;
    out.toEncoding = request.encodingName;

    // One read: the bytes decided on are the bytes compared with and the
    // bytes whose identity guards the write.
    FileBytes file = readFileBytes(path);
    if (!file.ok()) {
        out.readError.failure = file.failure;
        out.readError.error = file.error;
        return out;
    }

    try {
        EditorText text;
        std::string utf8;
        StringSink sink(utf8);
        if (!loadBytesForEditor(file.bytes, {}, sink, text, out.readError)) return out;
        out.fromEncoding = text.encodingName;
        out.fromBom = text.hasBom;
        out.fromLineBreaks = text.lineBreakStyle;

        out.toBom = encodingHasMark(request.encodingName) && request.bom.value_or(text.hasBom);
        out.toLineBreaks = request.lineBreaks.value_or(text.lineBreakStyle);
        if (request.lineBreaks) utf8 = withLineBreaks(utf8, *request.lineBreaks);

        // The save's own encoder: bytes that did not decode go back as they
        // were only into the encoding that read them; anywhere else they,
        // like characters the target lacks, are characters it cannot hold.
        const SaveBytes encoded =
            encodeForSave(utf8, EncodingChoice{request.encodingName, out.toBom}, text.rawBytesEncoding);
        if (!encoded.ok()) {
            out.noConverter = encoded.failure().charset.empty() ? request.encodingName : encoded.failure().charset;
            return out;
        }
        out.unwritable = encoded.unwritable();
        out.firstUnwritable = encoded.firstUnwritable();
        if (out.unwritable > 0 && !request.lossy) {
            out.result = ConversionResult::Refused;
            return out;
        }
        if (encoded.bytes() == file.bytes) {
            out.result = ConversionResult::Unchanged;
            return out;
        }
        if (request.dryRun) {
            out.result = ConversionResult::Converted;
            return out;
        }
        // What another program wrote since the read is not written over.
        if (fileChangedSince(nativePath(path), file.identity)) {
            out.changedMeanwhile = true;
            return out;
        }
        out.written = writeFileBytes(path, encoded.bytes());
        if (out.written) out.result = ConversionResult::Converted;
    } catch (const std::bad_alloc&) {
        out.readError = FileReadError{};
        out.readError.failure = ReadFailure::TooLarge;
        out.readError.fileBytes = file.bytes.size();
    } catch (const std::length_error&) {
        out.readError = FileReadError{};
        out.readError.failure = ReadFailure::TooLarge;
        out.readError.fileBytes = file.bytes.size();
    }
    return out;
}

}  // namespace yunjian
