// 帮助文字 (help texts): the fixed texts the application menu shows in its
// read-only text window, the calculator's explanation and the notes about the
// program, and where the program's home page lies.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// The explanation of evaluating numeric expressions on a line, shown by
// "什么是运算数值表达式？". One text, lines separated by LF.
std::u16string_view calculatorHelpText();

// The notes about the program shown under the title "疑点说明": what it does
// with encodings and line breaks, and where its settings and data files live
// (configFile is the full path of "软件配置.ini" as decided at start-up).
std::u16string notesText(std::u16string_view configFile);

// The program's home page: the project's README. An installed program in
// prefix/bin finds it in prefix/share/doc/yunjian/README.md; a program run
// from its build folder finds the checkout's README.md one folder up. When
// neither exists, the install location, so that opening it names the path
// that was looked for. programFolder may end with "/".
std::u16string homePagePath(std::u16string_view programFolder);

}  // namespace yunjian
