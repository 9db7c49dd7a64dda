// 文件识别 (file detection): the loader's decision about a file on disk
// (encoding name, byte-order-mark length, line-break style), made visible
// for scripts through `yunjian --detect`.
#pragma once

#include "textio/LineBreakStyle.h"

#include <string>

namespace yunjian {

struct FileDetection {
    std::u16string encodingName;  // as detectEncoding spells it
    int bomLength = 0;
    LineBreakStyle lineBreakStyle = LineBreakStyle::Win;
};

// Reads and decodes the file as loading does, in pieces, keeping none of
// its text; false with the reason when it cannot be read.
bool detectFile(const std::string& path, FileDetection& out, std::string& error);

}  // namespace yunjian
