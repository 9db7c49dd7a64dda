// 启动类 (start-up class): the program's entry into the window: the display
// scale, the data folders, the configuration, the main window and the event
// loop, inside a guard that turns an escaping exception into a message.
#pragma once

namespace yunjian {

class startup_class {
public:
    // Runs the editor for the process's arguments and returns the exit code.
    // Options: --config-dir DIR (the configuration folder), --screenshot
    // OUT.png (show the documents, write a picture of the window, exit; no
    // dialog waits for an answer meanwhile: messages go to stderr). When a
    // window of the same program file and settings runs, the files go to it
    // and this process ends with 0 without a window of its own.
    static int run(int argc, char** argv);
};

}  // namespace yunjian
