// 正则失败说明 (regular-expression failure text): words a failure of the
// regular-expression engine for the user, in Chinese where the failure is a
// common one, with PCRE2's own English wording otherwise.
#pragma once

#include "find/Pcre2Regex.h"

#include <string>

namespace yunjian {

// A compile error names what is wrong and where, the offset counted in
// characters of the pattern ("缺少右括号（第 4 个字符之后）");
// a stopped search says which bound it reached.
std::u16string regexFailureText(const RegexError& error);

}  // namespace yunjian
