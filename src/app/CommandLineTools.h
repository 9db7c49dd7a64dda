// 命令行工具 (command-line tools): the options that answer on the terminal
// without opening a window (--version, --detect), and the program's entry.
#pragma once

namespace yunjian {

// Runs the program for the given arguments and returns the exit status.
int runProgram(int argc, char** argv);

}  // namespace yunjian
