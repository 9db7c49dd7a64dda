// 活动代码页 (active code page): the number of the code page that "ANSI"
// text is written in, as Windows would pick it for the user's language and
// territory. Decided once per process; tests set it directly.
#pragma once

namespace yunjian {

// The YUNJIAN_ACP environment variable when it holds a positive number,
// else the code page that belongs to the locale of LC_ALL, LC_CTYPE or LANG
// (the first that is set), else 1252.
int activeCodePage();

// Replaces the decided value; 0 forgets it so the next call decides again.
void setActiveCodePage(int codePage);

// The code page Windows uses as the ANSI code page for a POSIX locale name
// such as "zh_CN.UTF-8" or "sr_RS@latin"; 1252 for anything it does not know.
int codePageForLocale(const char* localeName);

}  // namespace yunjian
