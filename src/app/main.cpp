// 栖云·云笺 program entry: the command-line options for scripts, then the editor.
#include "app/CommandLineTools.h"

#ifdef YUNJIAN_HAVE_GUI
#include "app/gui/startup_class.h"
#endif

int main(int argc, char** argv) {
#ifdef YUNJIAN_HAVE_GUI
    if (!yunjian::isCommandLineTool(argc, argv)) return yunjian::startup_class::run(argc, argv);
#endif
    return yunjian::runProgram(argc, argv);
}
