/*
 * Runs the program's terminal modes, --version, --help, --detect, --guess and --convert, which
 * isCommandLineTool and runProgram pick from argv. Before a mode reads files, the legacy code page
 * stored in the window's settings file is applied, so the tools read text as the window would;
 * that file is located the way the window locates it, from --config-dir or the program's folder.
 * --detect and --guess share answerEachFile: one tab-separated stdout line per file, reasons on
 * stderr. --convert refuses wrong arguments before touching any file, then converts each file and
 * reports one line for each.
 */
#include "app/CommandLineTools.h"

#include "app/AppTexts.h"
#include "app/CharsetMenus.h"
#include "app/CommandLineArguments.h"
#include "platform/ActiveCodePage.h"
#include "platform/ConfigFileLocation.h"
#include "platform/FileFailureText.h"
#include "platform/ProgramFile.h"
#include "platform/WholeFileReader.h"
#include "platform/WriteFileBytes.h"
#include "textio/CharsetCatalogue.h"
#include "textio/EncodingGuess.h"
#include "textio/EncodingNames.h"
#include "textio/FileConversion.h"
#include "textio/FileDetection.h"
#include "textio/Paths.h"
#include "settings/QiYunNeiCunPeiZhiJiLei.h"
#include "util/TextUtil.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace yunjian {
namespace {

// Printed on stderr when no mode applies, and inside the help text.
constexpr const char* kShortUsage =
    "usage: yunjian [--config-dir DIR] [--screenshot OUT.png] [FILE...]\n"
    "       yunjian --detect FILE...\n"
    "       yunjian --guess FILE...\n"
    "       yunjian --convert CHARSET [--eol win|unix|mac] [--bom|--no-bom]\n"
    "                         [--lossy] [--dry-run] FILE...\n"
    "       yunjian --version\n"
    "       yunjian --help\n";

int printVersion() {
    std::printf("%s\n", utf8FromUtf16(programTitle()).c_str());
    return 0;
}

// Answers for each file named from argv[first] on: one line on stdout from
// `answer` (which receives the path and returns the line's fields after it,
// or false with the reason), or the reason on stderr. Only regular files are
// read, as the window does: opening a pipe waits for a writer, and a device
// such as /dev/zero never ends. 0 when every file was answered, else 1.
template <class Answer>
int answerEachFile(int argc, char** argv, int first, Answer answer) {
    int status = 0;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        // Decoded in Bytes form so the status check sees the same name; answer still receives the
        // original bytes.
        const std::u16string name = utf16FromUtf8(path, Utf8Form::Bytes);
        const std::string problem = pathProblemText(pathStatus(name));
        // A failing file does not stop the loop; it only makes the status 1.
        if (!problem.empty()) {
            std::fputs(pathMessageLine(name, problem).c_str(), stderr);
            status = 1;
            continue;
        }
        std::string fields;
        std::string error;
        if (!answer(path, fields, error)) {
            std::fprintf(stderr, "%s: %s\n", escapedPathText(path).c_str(), error.c_str());
            status = 1;
            continue;
        }
        // The escaped path, a tab, then the mode's fields.
        std::printf("%s\t%s\n", escapedPathText(path).c_str(), fields.c_str());
    }
    return status;
}

// One line per file: path (escaped, so that it stays on its line),
// encoding name, BOM length, line-break text.
int printDetection(int argc, char** argv, int first) {
    return answerEachFile(argc, argv, first, [](const std::string& path, std::string& fields, std::string& error) {
        FileDetection d;
        if (!detectFile(path, d, error)) return false;
        fields = utf8FromUtf16(d.encodingName) + '\t' + std::to_string(d.bomLength) + '\t' +
                 utf8FromUtf16(lineBreakStyleText(d.lineBreakStyle));
        return true;
    });
}

// One line per file: path, the best guess at its charset and how sure it
// is (0-100), from the start of the file.
int printGuesses(int argc, char** argv, int first) {
    // Read once before the loop, so every file is guessed against the same code page.
    const int codePage = activeCodePage();
    return answerEachFile(argc, argv, first, [codePage](const std::string& path, std::string& fields, std::string& error) {
        CharsetGuess guess;
        if (!guessFileCharset(path, codePage, guess, error)) return false;
        fields = utf8FromUtf16(guess.charset) + '\t' + std::to_string(guess.confidence);
        return true;
    });
}

// Window options whose next argument is their value, not a file or an option.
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
        // The value is skipped so it is never read as an option: "--config-dir -h" names a folder
        // "-h" and asks for no help. With no argument after it nothing is skipped, and a later
        // --config-dir replaces an earlier one.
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
    // An explicit folder is made absolute against the current folder, its trailing separator
    // dropped, and kConfigFileName joined after "/": "cfg/" run from /home/u gives /home/u/cfg/
    // followed by that name.
    if (!request.configDir.empty()) {
        const std::u16string dir = absolutePath(utf16FromUtf8(request.configDir, Utf8Form::Bytes), currentFolderPath());
        return utf8FromUtf16(withoutTrailingSeparator(dir) + u"/" + std::u16string(kConfigFileName), Utf8Form::Bytes);
    }
    const std::u16string program = runningProgramPath();
    // No program path means no settings file: the stored code page is then skipped and the help
    // says unknown.
    if (program.empty()) return {};
    return utf8FromUtf16(chooseConfigFilePath(folderOf(program) + u"/", systemConfigEnvironment()), Utf8Form::Bytes);
}

// The legacy code page chosen in the window's menu, read from the settings
// file without touching it, so that the tools read files as the window does.
// YUNJIAN_ACP still comes first; a missing or unreadable file leaves the
// locale's code page.
void takeStoredCodePage(const std::string& settingsFile) {
    // Does nothing for an unknown settings file or when behavesAsWindows() holds.
    if (settingsFile.empty() || behavesAsWindows()) return;
    std::string bytes;
    if (readWholeFile(settingsFile, bytes) != ReadFailure::None) return;
    QiYunNeiCunPeiZhiJiLei config;
    config.OpenBytes(bytes);
    // A stored value outside the menu's choices gives 0 and is ignored.
    const int codePage = codePageFromStoredText(config.GetValue(kCodePageSettingSection, kCodePageSettingKey));
    if (codePage != 0) setCodePageSetting(codePage);
}

int printHelp(const HelpRequest& request) {
    // The stored code page is applied before activeCodePage is read, so the help reports the one a
    // tool would use.
    takeStoredCodePage(settingsFileOf(request));
    const int codePage = activeCodePage();
    std::fputs(helpText(settingsFileOf(request), codePage, utf8FromUtf16(codePageCharsetName(codePage))).c_str(),
               stdout);
    return 0;
}

// An encoding, its mark and its line breaks as one field: "gbk Win(\\r\\n)",
// "UTF-8 BOM Unix(\\n)".
std::string formText(std::u16string_view encoding, bool bom, LineBreakStyle lineBreaks) {
    std::string text = utf8FromUtf16(encoding);
    if (bom) text += " BOM";
    text += ' ';
    text += utf8FromUtf16(lineBreakStyleText(lineBreaks));
    return text;
}

std::string hex(unsigned value, int digits) {
    char buffer[16];
    // Upper-case hex, zero-padded to at least digits: hex(0x41, 2) is "41", and hex(0x1F600, 4) is
    // "1F600".
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
    return buffer;
}

// The first character the target cannot hold, for the terminal. The
// character itself is shown only where it cannot act on the terminal: not a
// control character, not a bidirectional control that would reorder the line.
std::string unwritableText(const ConversionOutcome& outcome) {
    const UnwritableCharacter& first = outcome.firstUnwritable;
    const std::string target = utf8FromUtf16(outcome.toEncoding);
    const std::string line = std::to_string(first.line);
    // rawByte: a byte that did not decode when the file was read; it is shown only as hex.
    if (first.rawByte) {
        const std::string byte = "0x" + hex(first.byte, 2);
        return "第 " + line + " 行读入时无法识别的字节 " + byte + " 无法用 " + target + " 写入 (line " + line +
               ": byte " + byte + ", which did not decode as " + utf8FromUtf16(outcome.fromEncoding) +
               ", cannot be written in " + target + ")";
    }
    const char32_t c = first.codePoint;
    const std::string code = "U+" + hex(static_cast<unsigned>(c), 4);
    // Left out: C0 and C1 controls and DEL (everything below 0xA0), LRM and RLM, the embedding and
    // override controls, the isolates, lone surrogates and values beyond U+10FFFF.
    const bool showable = c >= 0xA0 && !(c >= 0x200E && c <= 0x200F) && !(c >= 0x202A && c <= 0x202E) &&
                          !(c >= 0x2066 && c <= 0x2069) && !(c >= 0xD800 && c <= 0xDFFF) && c <= 0x10FFFF;
    std::string shown = code;
    if (showable) {
        std::u16string units;
        if (c <= 0xFFFF) {
            units += static_cast<char16_t>(c);
        } else {
            // Written as a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D and
            // 0xDE00.
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        shown = "“" + utf8FromUtf16(units) + "”（" + code + "）";
    }
    return "第 " + line + " 行的" + shown + "无法用 " + target + " 写入 (line " + line + ": " + code +
           " cannot be written in " + target + ")";
}

// Converts each file in place; one line per file on stdout, the problems
// also on stderr. 0 when every file was converted or already in the target
// form, 2 when any was refused or could not be read or written, or when the
// arguments are wrong (then nothing is touched).
int convertFiles(int argc, char** argv, int first) {
    const ConvertArguments args = parseConvertArguments(std::vector<std::string>(argv + first, argv + argc));
    // Help is checked before errors, so "--convert -h" prints help even though no charset was
    // given; it uses the settings file found without --config-dir.
    if (args.help) return printHelp(HelpRequest{true, {}});
    const auto usageError = [](const std::string& text) {
        std::fprintf(stderr, "yunjian --convert: %s\n", text.c_str());
        std::fputs("usage: yunjian --convert CHARSET [--eol win|unix|mac] [--bom|--no-bom]\n"
                   "                         [--lossy] [--dry-run] FILE...\n",
                   stderr);
        return 2;
    };
    if (!args.error.empty()) return usageError(args.error);

    ConversionRequest request;
    // An empty name means the charset is unknown; the message lists the names that are known.
    request.encodingName = conversionEncodingName(utf16FromUtf8(args.charset, Utf8Form::Bytes));
    if (request.encodingName.empty()) {
        std::string known = "UTF-8, UTF-16LE, UTF-16BE, ANSI";
        for (const CharsetGroup& group : charsetGroups()) {
            for (const CatalogueCharset& charset : group.charsets) known += ", " + utf8FromUtf16(charset.name);
        }
        return usageError("不认识的字符集 \"" + escapedPathText(args.charset) + "\" (unknown charset); 可用 (known): " +
                          known);
    }
    // --bom for an encoding without a mark is refused before any file is touched; --no-bom is
    // accepted for any encoding.
    if (args.bom.value_or(false) && !encodingHasMark(request.encodingName)) {
        const std::string name = utf8FromUtf16(request.encodingName);
        return usageError("--bom: " + name + " 没有字节顺序标记 (" + name + " has no byte-order mark)");
    }
    request.lineBreaks = args.lineBreaks;
    request.bom = args.bom;
    request.lossy = args.lossy;
    request.dryRun = args.dryRun;

    // An overwrite in place keeps its copy of the old bytes where the
    // window keeps them, so the window can tell of one left behind.
    if (const std::string settings = settingsFileOf(HelpRequest{}); !settings.empty()) {
        const std::u16string folder = folderOf(utf16FromUtf8(settings, Utf8Form::Bytes));
        setSafeWriteBackupFolder(withoutTrailingSeparator(folder) + u"/backup");
    }

    int status = 0;
    for (const std::string& file : args.files) {
        const std::string shownPath = escapedPathText(file);
        // Each result line is flushed at once, so stdout and stderr keep their order on a shared
        // terminal.
        const auto report = [&](const char* result, const std::string& detail, const std::string& problem) {
            std::printf("%s\t%s\t%s\n", shownPath.c_str(), result, detail.c_str());
            std::fflush(stdout);
            if (!problem.empty()) std::fprintf(stderr, "%s: %s\n", shownPath.c_str(), problem.c_str());
        };
        // Made absolute first, so the status check and the conversion name the same file.
        const std::u16string path = absolutePath(utf16FromUtf8(file, Utf8Form::Bytes), currentFolderPath());
        // Only regular files, as the window reads them: a pipe would wait
        // for a writer, a device might never end.
        if (const std::string problem = pathProblemText(pathStatus(path)); !problem.empty()) {
            report("failed", problem, problem);
            status = 2;
            continue;
        }
        const ConversionOutcome outcome = convertFile(path, request);
        const std::string from = formText(outcome.fromEncoding, outcome.fromBom, outcome.fromLineBreaks);
        const std::string to = formText(outcome.toEncoding, outcome.toBom, outcome.toLineBreaks);
        switch (outcome.result) {
        case ConversionResult::Converted: {
            std::string detail = from + " -> " + to;
            // Characters written as "?" are counted in the detail; the file still counts as
            // converted.
            if (outcome.unwritable > 0) {
                const std::string count = std::to_string(outcome.unwritable);
                detail += ", " + count + " 个字符写成了“?” (" + count +
                          (outcome.unwritable == 1 ? " character" : " characters") + " written as \"?\")";
            }
            report(request.dryRun ? "would-convert" : "converted", detail, {});
            // A write warning goes to stderr but leaves the status as it was.
            if (outcome.written.warning != WriteWarning::None)
                std::fprintf(stderr, "%s: %s\n", shownPath.c_str(), utf8FromUtf16(writeWarningText(outcome.written)).c_str());
            break;
        }
        case ConversionResult::Unchanged:
            // Already in the target form: only that form is printed.
            report("unchanged", to, {});
            break;
        case ConversionResult::Refused: {
            const std::string target = utf8FromUtf16(outcome.toEncoding);
            const std::string count = std::to_string(outcome.unwritable);
            report("refused",
                   target + " 无法表示其中 " + count + " 个字符，文件未改动 (" + target + " cannot hold " + count +
                       " of its characters; file left as it was)",
                   unwritableText(outcome) + "; --lossy 写成“?” (--lossy writes them as \"?\")");
            status = 2;
            break;
        }
        case ConversionResult::Failed: {
            std::string why;
            // Reasons are tried in order: a read problem, including an encoding with no converter
            // to read it, then no converter for the target, then a file changed since it was read,
            // else the write failure.
            if (outcome.readError.failure != ReadFailure::None || !outcome.readError.encodingWithoutConverter.empty())
                why = "读取失败 (cannot read): " + utf8FromUtf16(fileReadErrorText(outcome.readError));
            else if (!outcome.noConverter.empty())
                why = utf8FromUtf16(noConverterText(outcome.noConverter));
            else if (outcome.changedMeanwhile)
                why = "读入后已被其他程序修改，未写入 (changed by another program meanwhile; not written)";
            else
                why = "保存失败 (cannot write): " + utf8FromUtf16(writeFailureText(outcome.written));
            report("failed", why, why);
            status = 2;
            break;
        }
        }
    }
    return status;
}

}  // namespace

// settingsFile, codePage and legacyCharset fill only the closing line; an empty legacyCharset
// drops the parenthesis, and an empty settingsFile reads as unknown.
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
        "  --convert CHARSET FILE...\n"
        "                        rewrite each file in CHARSET (UTF-8, UTF-16LE, UTF-16BE,\n"
        "                        ANSI for the legacy code page, or GBK, GB18030, Big5,\n"
        "                        Shift_JIS, EUC-JP, EUC-KR, windows-1251, KOI8-R, ...),\n"
        "                        each read as opening reads it and written as a save\n"
        "                        writes. A text CHARSET cannot hold is refused, the file\n"
        "                        untouched; a file already in that form is not rewritten.\n"
        "                        One line per file, tab-separated: path, converted,\n"
        "                        unchanged, refused or failed, and the details; status 2\n"
        "                        when a file was refused or failed.\n"
        "    --eol win|unix|mac  make every line break CR LF, LF or CR (default: keep)\n"
        "    --bom, --no-bom     write a byte-order mark or none (default: keep the\n"
        "                        file's mark when CHARSET is a UTF, else none)\n"
        "    --lossy             write characters CHARSET cannot hold as \"?\"\n"
        "    --dry-run           write nothing; say what would be done (would-convert)\n"
        "  --version             print the name and version\n"
        "  -h, --help            print this text\n"
        "  --                    every later argument is a file, even one beginning with -\n"
        "\n"
        "Reading: a byte-order mark decides first, then UTF-16 without a mark, then\n"
        "UTF-8; any other file is read in the legacy code page (YUNJIAN_ACP, else\n"
        "the one chosen in the window's menu \"ANSI 代码页\", else the locale's:\n"
        "LC_ALL, LC_CTYPE, LANG: zh_CN gives 936 GBK, zh_TW 950 Big5, ja 932\n"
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
    // Mode words count only as the first argument, while help counts anywhere before "--" unless
    // it is an option's value; so "yunjian a.txt --detect" is not a tool start.
    if (argc >= 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "--detect") == 0 ||
                      std::strcmp(argv[1], "--guess") == 0))
        return true;
    if (argc >= 2 && std::strcmp(argv[1], "--convert") == 0) return true;
    return findHelpRequest(argc, argv).asked;
}

int runProgram(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return printVersion();
    if (argc >= 2 && (std::strcmp(argv[1], "--detect") == 0 || std::strcmp(argv[1], "--guess") == 0 ||
                      std::strcmp(argv[1], "--convert") == 0)) {
        // Detect, guess and convert read files, so the stored code page is applied first;
        // --version needs none, and help applies it itself with its own --config-dir.
        takeStoredCodePage(settingsFileOf({}));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--detect") == 0) return printDetection(argc, argv, 2);
    if (argc >= 2 && std::strcmp(argv[1], "--guess") == 0) return printGuesses(argc, argv, 2);
    if (argc >= 2 && std::strcmp(argv[1], "--convert") == 0) return convertFiles(argc, argv, 2);
    if (const HelpRequest help = findHelpRequest(argc, argv); help.asked) return printHelp(help);
    // No mode matched: the short usage on stderr and status 2.
    std::fputs(kShortUsage, stderr);
    return 2;
}

}  // namespace yunjian
