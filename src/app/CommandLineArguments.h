// 命令行参数 (command-line arguments): the file arguments of a whole command
// line as one text, the way the program splits it itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// Skips leading blanks (codes up to 32 and U+3000) and the program path (a
// quoted path with one space after it, or everything up to the first space),
// then returns the arguments: characters up to code 32 separate them; a
// double quote starts one that runs to the next double quote or the end
// ("" is an empty argument); there is no escape character.
std::vector<std::u16string> splitCommandLine(std::u16string_view commandLine);

}  // namespace yunjian
