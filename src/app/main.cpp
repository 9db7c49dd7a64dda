// 栖云·云笺 program entry: the command-line options for scripts, then the editor.
#include "app/CommandLineTools.h"

int main(int argc, char** argv) {
    return yunjian::runProgram(argc, argv);
}
