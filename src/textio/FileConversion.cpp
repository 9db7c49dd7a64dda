#include "textio/FileConversion.h"

#include "platform/FileSystem.h"
#include "platform/WholeFileReader.h"
#include "textio/CharsetCatalogue.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

#include <cstdint>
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

// Whether bytes handed over in order are the file's content, read again
// from the file piece by piece beside them.
class ContentComparison {
public:
    // False when the file is no longer the one `identity` describes.
    bool open(const std::u16string& path, const FileIdentity& identity) {
        int error = 0;
        return file_.open(nativePath(path), error) == ReadFailure::None && file_.identity() == identity;
    }
    void compare(std::string_view bytes) {
        if (!same_) return;
        buffer_.resize(bytes.size());
        std::size_t got = 0;
        int error = 0;
        if (file_.read(offset_, buffer_.data(), bytes.size(), got, error) != ReadFailure::None || got != bytes.size() ||
            std::string_view(buffer_.data(), got) != bytes) {
            same_ = false;
            return;
        }
        offset_ += got;
    }
    // True when every byte was the same and the file has no more.
    bool same() {
        if (!same_) return false;
        char extra = 0;
        std::size_t got = 0;
        int error = 0;
        return file_.read(offset_, &extra, 1, got, error) == ReadFailure::None && got == 0;
    }

private:
    FileReader file_;
    std::uint64_t offset_ = 0;
    bool same_ = true;
    std::string buffer_;
};

ConversionOutcome tooLarge(ConversionOutcome out, std::uint64_t fileBytes) {
    out.result = ConversionResult::Failed;
    out.readError = FileReadError{};
    out.readError.failure = ReadFailure::TooLarge;
    out.readError.fileBytes = fileBytes;
    return out;
}

}  // namespace

ConversionOutcome convertFile(const std::u16string& path, const ConversionRequest& request) {
    ConversionOutcome out;
    out.toEncoding = request.encodingName;
    EditorText text;
    try {
        // The text is the one whole copy held: the file is read for it, read
        // again to compare with, and the new bytes are encoded twice (to see
        // what they would be, then to write them) rather than kept.
        std::string utf8;
        StringSink sink(utf8);
        if (!loadFileForEditor(path, {}, sink, text, out.readError)) return out;
        out.fromEncoding = text.encodingName;
        out.fromBom = text.hasBom;
        out.fromLineBreaks = text.lineBreakStyle;

        out.toBom = encodingHasMark(request.encodingName) && request.bom.value_or(text.hasBom);
        out.toLineBreaks = request.lineBreaks.value_or(text.lineBreakStyle);
        if (request.lineBreaks) utf8 = withLineBreaks(utf8, *request.lineBreaks);

        // The save's own encoder: bytes that did not decode go back as they
        // were only into the encoding that read them; anywhere else they,
        // like characters the target lacks, are characters it cannot hold.
        const EncodingChoice choice{request.encodingName, out.toBom};
        const std::string_view parts[] = {utf8};
        ContentComparison comparison;
        if (!comparison.open(path, text.identity)) {
            out.changedMeanwhile = true;
            return out;
        }
        const SaveOutcome encoded = streamForSave(parts, choice, text.rawBytesEncoding,
                                                  [&](std::string_view bytes) { comparison.compare(bytes); });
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
        if (comparison.same()) {
            out.result = ConversionResult::Unchanged;
            return out;
        }
        if (request.dryRun) {
            out.result = ConversionResult::Converted;
            return out;
        }

        SafeFileWriter writer(path, utf8.size());
        if (!writer.ok()) {
            // The writer says why (a read-only file, a full disk, ...).
            out.written = writer.commit();
            return out;
        }
        const SaveOutcome written =
            streamForSave(parts, choice, text.rawBytesEncoding, [&](std::string_view bytes) { writer.write(bytes); });
        if (!written.ok()) {
            out.noConverter = written.failure().charset.empty() ? request.encodingName : written.failure().charset;
            return out;
        }
        // What another program wrote since the read is not written over.
        if (fileChangedSince(nativePath(path), text.identity)) {
            out.changedMeanwhile = true;
            return out;
        }
        out.written = writer.commit();
        if (out.written) out.result = ConversionResult::Converted;
    } catch (const std::bad_alloc&) {
        return tooLarge(std::move(out), text.identity.size);
    } catch (const std::length_error&) {
        return tooLarge(std::move(out), text.identity.size);
    }
    return out;
}

}  // namespace yunjian
