#include "app/CommandLineTools.h"

#include "app/AppTexts.h"
#include "app/CommandLineArguments.h"
#include "textio/FileDetection.h"
#include "textio/Paths.h"
#include "util/TextUtil.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace yunjian {
namespace {

int printVersion() {
    std::printf("%s\n", utf8FromUtf16(programTitle()).c_str());
    return 0;
}

// One line per file: path (escaped, so that it stays on its line),
// encoding name, BOM length, line-break text.
int printDetection(int argc, char** argv, int first) {
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        // Only regular files are read, as the window does: opening a pipe
        // waits for a writer, and a device such as /dev/zero never ends.
        const std::u16string name = utf16FromUtf8(path, Utf8Form::Bytes);
        const std::string problem = pathProblemText(pathStatus(name));
        if (!problem.empty()) {
            std::fputs(pathMessageLine(name, problem).c_str(), stderr);
            status = 1;
            continue;
        }
        FileDetection d;
        std::string error;
        if (!detectFile(path, d, error)) {
            std::fprintf(stderr, "%s: %s\n", escapedPathText(path).c_str(), error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s\t%s\t%d\t%s\n", escapedPathText(path).c_str(), utf8FromUtf16(d.encodingName).c_str(), d.bomLength,
                    utf8FromUtf16(lineBreakStyleText(d.lineBreakStyle)).c_str());
    }
    return status;
}

}  // namespace

bool isCommandLineTool(int argc, char** argv) {
    return argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--detect") == 0);
}

int runProgram(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return printVersion();
    if (argc >= 2 && std::strcmp(argv[1], "--detect") == 0) return printDetection(argc, argv, 2);
    std::fprintf(stderr,
                 "usage: yunjian --version\n"
                 "       yunjian --detect FILE...\n");
    return 2;
}

}  // namespace yunjian
