// 文件失败说明 (file failure texts): the one table of the Chinese reasons
// shown after "读取失败：" and "保存失败：", made from the failure values of
// the file services (with the system's error number behind them) and of the
// encoding converters. The code below reports values; only this table
// words them.
#pragma once

#include "platform/WholeFileReader.h"
#include "platform/WriteFileBytes.h"

#include <string>

namespace yunjian {

std::u16string readFailureText(ReadFailure failure, int error);

// The reason a write failed; when the old bytes could not be put back it
// says so and names the copy that holds them.
std::u16string writeFailureText(const WriteResult& result);

// What a write that succeeded with a warning leaves at risk; empty without
// a warning.
std::u16string writeWarningText(const WriteResult& result);

// An encoding that has no converter, named by its charset.
std::u16string noConverterText(std::u16string_view charset);

// A document's text could not be converted for want of memory.
std::u16string conversionOutOfMemoryText();

}  // namespace yunjian
