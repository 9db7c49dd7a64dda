// 命令行工具 (command-line tools): the options that answer on the terminal
// without opening a window (--help, --version, --detect, --guess,
// --convert), and the program's entry for them.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// True when the arguments ask for one of the terminal options: --version,
// --detect, --guess or --convert as the first argument, or -h / --help
// anywhere among the window's arguments (not as the value of --config-dir or
// --screenshot, nor after "--").
bool isCommandLineTool(int argc, char** argv);

// Runs a terminal option and returns the exit status; other arguments get
// the short usage and status 2.
int runProgram(int argc, char** argv);

// The text of --help. `settingsFile` is where this start keeps its
// settings; `legacyCharset` names the code page that files in neither UTF-8
// nor UTF-16 are read in, `codePage` its number.
std::string helpText(std::string_view settingsFile, int codePage, std::string_view legacyCharset);

}  // namespace yunjian
