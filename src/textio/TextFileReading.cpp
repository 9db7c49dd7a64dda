#include "textio/TextFileReading.h"

#include "platform/FileFailureText.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

namespace yunjian {

FileBytes readFileBytes(const std::u16string& path) {
    FileBytes result;
    result.failure = readWholeFile(utf8FromUtf16(path), result.bytes, &result.error, &result.identity);
    return result;
}

std::u16string fileReadErrorText(const FileReadError& error) {
    if (error.failure != ReadFailure::None) return readFailureText(error.failure, error.error);
    return noConverterText(error.encodingWithoutConverter);
}

bool decodeFileBytes(std::string& bytes, std::u16string& encodingName, bool& hasBom, std::u16string_view fallbackName,
                     ConversionReport* report) {
    if (fallbackName == u"系统默认" || fallbackName == u"默认") fallbackName = {};
    int bomLength;
    if (!encodingName.empty()) {
        bomLength = requestedBomLength(bytes, encodingName);
    } else {
        DetectedEncoding detected = detectEncoding(bytes, fallbackName);
        encodingName = std::move(detected.name);
        bomLength = detected.bomLength;
    }
    hasBom = bomLength != 0;
    encodingName = normalisedEncodingName(encodingName, fallbackName);
    std::u16string text;
    ConversionReport local;
    if (!decodeText(std::string_view(bytes).substr(static_cast<std::size_t>(bomLength)), encodingName, text,
                    report != nullptr ? report : &local)) {
        return false;
    }
    bytes = utf16LeBytes(text);
    return true;
}

std::string readAndDecodeFile(const std::u16string& path, std::u16string& encodingName, bool& hasBom,
                              std::string* rawBytes, std::u16string_view fallbackName, std::string* error) {
    std::string bytes;
    if (!path.empty()) {
        FileBytes file = readFileBytes(path);
        if (!file.ok()) {
            hasBom = false;
            if (rawBytes != nullptr) rawBytes->clear();
            if (error != nullptr) *error = utf8FromUtf16(readFailureText(file.failure, file.error));
            return {};
        }
        bytes = std::move(file.bytes);
    }
    if (rawBytes != nullptr) *rawBytes = bytes;
    ConversionReport report;
    if (!decodeFileBytes(bytes, encodingName, hasBom, fallbackName, &report)) {
        if (error != nullptr) *error = utf8FromUtf16(noConverterText(report.charset));
        return {};
    }
    if (error != nullptr) error->clear();
    return bytes;
}

std::u16string readTextFile(const std::u16string& path, std::u16string& encodingName, bool& hasBom,
                            std::string* rawBytes, std::u16string_view fallbackName, std::string* error) {
    return textFromUtf16LeBytes(readAndDecodeFile(path, encodingName, hasBom, rawBytes, fallbackName, error));
}

}  // namespace yunjian
