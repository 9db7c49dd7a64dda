/*
 * Reads a whole file and turns its bytes into UTF-16LE text. readTextFile calls readAndDecodeFile,
 * which calls readFileBytes and then decodeFileBytes. decodeFileBytes either uses the requested
 * encoding, checking only its byte-order mark, or uses the detected encoding and mark. It then
 * strips the mark and decodes the rest. fileReadErrorText builds the Chinese reason a failed read
 * shows.
 */
#include "textio/TextFileReading.h"

#include "platform/FileFailureText.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

#include <cstdio>
#include <string>

namespace yunjian {

FileBytes readFileBytes(const std::u16string& path) {
    FileBytes result;
    result.failure = readWholeFile(utf8FromUtf16(path), result.bytes, &result.error, &result.identity);
    return result;
}

namespace {

// "5368709120 字节，约 5.0 GB": the exact count, and a rounded one for large sizes.
std::u16string byteCountText(std::uint64_t bytes) {
    std::string text = std::to_string(bytes) + " 字节";
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = -1;
    // Divides by 1024 until the value is below 1024 or has reached TB. For example, 5368709120 is
    // divided three times to give 5.0 with unit 2, which is "GB".
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // Only sizes of a megabyte or more get the rounded part. 2048 bytes stops at KB and shows just
    // the exact count.
    if (unit >= 1) {
        char rounded[32];
        std::snprintf(rounded, sizeof rounded, "%.1f %s", value, units[unit]);
        text += std::string("，约 ") + rounded;
    }
    return utf16FromUtf8(text);
}

}  // namespace

std::u16string fileReadErrorText(const FileReadError& error) {
    // A too-long line is named ahead of the file size when a TooLarge failure has both.
    if (error.failure == ReadFailure::TooLarge && error.longLine > 0) {
        return u"第 " + utf16FromUtf8(std::to_string(error.longLine)) + u" 行太长（超过 " +
               byteCountText(error.maxLineBytes) + u"），编辑框显示不了这么长的行";
    }
    if (error.failure == ReadFailure::TooLarge && error.fileBytes > 0)
        return readFailureText(error.failure, error.error) + u"（文件 " + byteCountText(error.fileBytes) + u"）";
    if (error.failure != ReadFailure::None) return readFailureText(error.failure, error.error);
    return noConverterText(error.encodingWithoutConverter);
}

bool decodeFileBytes(std::string& bytes, std::u16string& encodingName, bool& hasBom, std::u16string_view fallbackName,
                     ConversionReport* report) {
    // These two words mean "no fallback", so they are replaced by the empty text before detection
    // and normalisation.
    if (fallbackName == u"系统默认" || fallbackName == u"默认") fallbackName = {};
    int bomLength;
    if (!encodingName.empty()) {
        bomLength = requestedBomLength(bytes, encodingName);
    } else {
        DetectedEncoding detected = detectEncoding(bytes, fallbackName);
        encodingName = std::move(detected.name);
        bomLength = detected.bomLength;
    }
    // hasBom is set from the mark's length, before normalisation changes the name.
    hasBom = bomLength != 0;
    encodingName = normalisedEncodingName(encodingName, fallbackName);
    std::u16string text;
    ConversionReport local;
    // The mark is skipped by its length. decodeText is handed a report either way, the local one
    // when the caller gives none.
    if (!decodeText(std::string_view(bytes).substr(static_cast<std::size_t>(bomLength)), encodingName, text,
                    report != nullptr ? report : &local)) {
        return false;
    }
    // Only on success are the bytes replaced. On failure they stay as read.
    bytes = utf16LeBytes(text);
    return true;
}

std::string readAndDecodeFile(const std::u16string& path, std::u16string& encodingName, bool& hasBom,
                              std::string* rawBytes, std::u16string_view fallbackName, std::string* error) {
    std::string bytes;
    // With an empty path, the empty byte text still goes through decoding, so encodingName and
    // hasBom are set.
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
    // Copied before decodeFileBytes overwrites `bytes` with UTF-16LE.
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
