#include "app/CommandLineTools.h"

#include "app/AppTexts.h"
#include "app/CommandLineArguments.h"
#include "platform/ActiveCodePage.h"
#include "platform/ConfigFileLocation.h"
#include "platform/ProgramFile.h"
#include "textio/EncodingGuess.h"
#include "textio/EncodingNames.h"
#include "textio/FileDetection.h"
#include "textio/Paths.h"
#include "util/TextUtil.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace yunjian {
namespace {

constexpr const char* kShortUsage =
    "usage: yunjian [--config-dir DIR] [--screenshot OUT.png] [FILE...]\n"
    "       yunjian --detect FILE...\n"
    "       yunjian --guess FILE...\n"
    "       yunjian --version\n"
    "       yunjian --help\n";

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

// One line per file: path (escaped as --detect does), the best guess at
// its charset and how sure it is (0-100), from the start of the file.
int printGuesses(int argc, char** argv, int first) {
    int status = 0;
    const int codePage = activeCodePage();
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        // Regular files only, as --detect reads them.
        const std::u16string name = utf16FromUtf8(path, Utf8Form::Bytes);
        const std::string problem = pathProblemText(pathStatus(name));
        if (!problem.empty()) {
            std::fputs(pathMessageLine(name, problem).c_str(), stderr);
            status = 1;
            continue;
        }
        CharsetGuess guess;
        std::string error;
        if (!guessFileCharset(path, codePage, guess, error)) {
            std::fprintf(stderr, "%s: %s\n", escapedPathText(path).c_str(), error.c_str());
            status = 1;
            continue;
        }
        std::printf("%s\t%s\t%d\n", escapedPathText(path).c_str(), utf8FromUtf16(guess.charset).c_str(), guess.confidence);
    }
    return status;
}

bool takesValue(std::string_view argument) { return argument == "--config-dir" || argument == "--screenshot"; }

// The window's arguments up to "--": whether help is asked for, and the
// settings folder named with --config-dir.
struct HelpRequest {
    bool asked = false;
    std::string configDir;
};

HelpRequest findHelpRequest(int argc, char** argv) {
    HelpRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--") break;
        if (a == "-h" || a == "--help") request.asked = true;
        if (takesValue(a) && i + 1 < argc) {
            if (a == "--config-dir") request.configDir = argv[i + 1];
            ++i;
        }
    }
    return request;
}

// Where a start with these arguments keeps its settings, found the way the
// window finds it, without creating anything.
std::string settingsFileOf(const HelpRequest& request) {
    if (!request.configDir.empty()) {
        const std::u16string dir = absolutePath(utf16FromUtf8(request.configDir, Utf8Form::Bytes), currentFolderPath());
        return utf8FromUtf16(withoutTrailingSeparator(dir) + u"/" + std::u16string(kConfigFileName), Utf8Form::Bytes);
    }
    const std::u16string program = runningProgramPath();
    if (program.empty()) return {};
    return utf8FromUtf16(chooseConfigFilePath(folderOf(program) + u"/", systemConfigEnvironment()), Utf8Form::Bytes);
}

int printHelp(const HelpRequest& request) {
    const int codePage = activeCodePage();
    std::fputs(helpText(settingsFileOf(request), codePage, utf8FromUtf16(codePageCharsetName(codePage))).c_str(),
               stdout);
    return 0;
}

}  // namespace

std::string helpText(std::string_view settingsFile, int codePage, std::string_view legacyCharset) {
    std::string text = utf8FromUtf16(programTitle());
    text +=
        " - a tabbed text editor that reads every file in its own encoding and\n"
        "line-break style, shows both, and writes the file back as you chose.\n"
        "\n";
    text += kShortUsage;
    text +=
        "\n"
        "  FILE...               open each file in a tab of its own. A file that does not\n"
        "                        exist yet opens as an empty page named after it; its\n"
        "                        first save creates it. file:// URIs name local files.\n"
        "                        While a window of this program and settings runs, the\n"
        "                        files go to that window and this start ends.\n"
        "  --config-dir DIR      keep the settings in DIR (a window of its own)\n"
        "  --screenshot OUT.png  show the files, write a picture of the window, exit\n"
        "  --detect FILE...      print each file's path, encoding, byte-order mark length\n"
        "                        and line-break style, tab-separated, as opening decides\n"
        "  --guess FILE...       print each file's path, the charset its first 64 KB are\n"
        "                        most likely in and how sure that is (0-100), tab-separated\n"
        "  --version             print the name and version\n"
        "  -h, --help            print this text\n"
        "  --                    every later argument is a file, even one beginning with -\n"
        "\n"
        "Reading: a byte-order mark decides first, then UTF-16 without a mark, then\n"
        "UTF-8; any other file is read in the legacy code page of the locale\n"
        "(LC_ALL, LC_CTYPE, LANG: zh_CN gives 936 GBK, zh_TW 950 Big5, ja 932\n"
        "Shift_JIS, ko 949, ru 1251, most others 1252), unless its charset is\n"
        "confidently guessed to be another (not with YUNJIAN_ACP set). On a UTF-8\n"
        "locale an ASCII file is UTF-8.\n"
        "\n"
        "Environment:\n"
        "  YUNJIAN_ACP           the legacy code page to use instead of the locale's,\n"
        "                        as a number (936, 950, 932, 949, 1251, 1252, ...)\n"
        "  DISPLAY, WAYLAND_DISPLAY\n"
        "                        the display the window opens on; without one only the\n"
        "                        terminal options work (QT_QPA_PLATFORM=offscreen with\n"
        "                        --screenshot takes a picture without a display)\n"
        "  XDG_CONFIG_HOME       the settings folder's parent when the program's folder\n"
        "                        is not writable (default ~/.config)\n"
        "  XDG_RUNTIME_DIR       where a later start meets the running window\n"
        "\n"
        "Settings: \"软件配置.ini\" next to the program when that folder is writable (a\n"
        "program run from its build folder keeps them there), otherwise in\n"
        "$XDG_CONFIG_HOME/yunjian/.\n";
    text += "This start: legacy code page " + std::to_string(codePage);
    if (!legacyCharset.empty()) text += " (" + std::string(legacyCharset) + ")";
    text += ", settings ";
    text += settingsFile.empty() ? std::string("unknown (the program file cannot be found)") : std::string(settingsFile);
    text += "\n";
    return text;
}

bool isCommandLineTool(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--detect") == 0 ||
                      std::strcmp(argv[1], "--guess") == 0))
        return true;
    return findHelpRequest(argc, argv).asked;
}

int runProgram(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return printVersion();
    if (argc >= 2 && std::strcmp(argv[1], "--detect") == 0) return printDetection(argc, argv, 2);
    if (argc >= 2 && std::strcmp(argv[1], "--guess") == 0) return printGuesses(argc, argv, 2);
    if (const HelpRequest help = findHelpRequest(argc, argv); help.asked) return printHelp(help);
    std::fputs(kShortUsage, stderr);
    return 2;
}

}  // namespace yunjian
