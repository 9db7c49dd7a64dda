#include "textio/FileDetection.h"

#include "platform/FileFailureText.h"
#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"
#include "textio/TextFileReading.h"
#include "util/TextUtil.h"

namespace yunjian {

bool detectFile(const std::string& path, FileDetection& out, std::string& error) {
    std::string bytes;
    int readError = 0;
    const ReadFailure read = readWholeFile(path, bytes, &readError);
    if (read != ReadFailure::None) {
        error = utf8FromUtf16(readFailureText(read, readError));
        return false;
    }
    // Exactly the loader's decision: detection with no requested encoding
    // and no fallback.
    std::u16string name;
    bool hasBom = false;
    ConversionReport report;
    if (!decodeFileBytes(bytes, name, hasBom, {}, &report)) {
        error = utf8FromUtf16(noConverterText(report.charset));
        return false;
    }
    // A detected mark is always the whole mark of the detected encoding.
    out.bomLength = static_cast<int>(byteOrderMark(name, hasBom).size());
    out.encodingName = std::move(name);
    // Decoded bytes are whole UTF-16 units in storage aligned for them.
    out.lineBreakStyle = detectLineBreakStyle(
        std::u16string_view(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2));
    return true;
}

}  // namespace yunjian
