// 命令行工具 (command-line tools): the options that answer on the terminal
// without opening a window (--version, --detect), and the program's entry.
#pragma once

namespace yunjian {

// True when the arguments ask for one of the terminal options.
bool isCommandLineTool(int argc, char** argv);

// Runs a terminal option and returns the exit status; other arguments get
// the usage text and status 2.
int runProgram(int argc, char** argv);

}  // namespace yunjian
