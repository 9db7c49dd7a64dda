#include "textio/FileDetection.h"

#include "textio/EditorTextLoading.h"
#include "textio/EncodingNames.h"
#include "util/TextUtil.h"

namespace yunjian {
namespace {

// The loader's text is not kept: only its decisions are wanted.
class DiscardingSink final : public EditorTextSink {
public:
    bool start(std::size_t) override { return true; }
    bool append(std::string_view) override { return true; }
};

}  // namespace

bool detectFile(const std::string& path, FileDetection& out, std::string& error) {
    // Exactly the loader's decision (detection with no requested encoding
    // and no fallback), made as the loader makes it: the file is read in
    // pieces and its text dropped piece by piece, so the memory used does
    // not grow with the file.
    DiscardingSink sink;
    EditorText text;
    FileReadError failure;
    if (!loadFileForEditor(utf16FromUtf8(path, Utf8Form::Bytes), {}, sink, text, failure)) {
        error = utf8FromUtf16(fileReadErrorText(failure));
        return false;
    }
    // A detected mark is always the whole mark of the detected encoding.
    out.bomLength = static_cast<int>(byteOrderMark(text.encodingName, text.hasBom).size());
    out.encodingName = std::move(text.encodingName);
    out.lineBreakStyle = text.lineBreakStyle;
    return true;
}

}  // namespace yunjian
