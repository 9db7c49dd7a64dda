// 程序文字 (program texts): the product name and version shown in the title
// and by --version.
#pragma once

#include <string>

namespace yunjian {

// "栖云·云笺 v1.9.0.0"
std::u16string programTitle();

}  // namespace yunjian
