// 命令行参数 (command-line arguments): the file arguments of a whole command
// line as one text, the way the program splits it itself; a file argument
// made into the program's path; the terminal lines for paths that are not
// opened.
#pragma once

#include "textio/LineBreakStyle.h"
#include "textio/Paths.h"

#include <optional>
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

// A file argument as the program's path: its bytes decoded with every byte
// that is not UTF-8 kept as a raw-byte unit (so the file system gets the
// same name back), then made absolute against currentFolder, so the path
// still names the same file after the program or another start changes
// folder. A file: URI (as file managers and browsers pass them) gives the
// local path it names. An empty argument, and a URI of a file on another
// host, give the empty path, which names nothing.
std::u16string fileArgumentPath(std::string_view argument, std::u16string_view currentFolder);

// What a file: URI ("file:///a/b", "file://localhost/a/b", "file:/a/b")
// names: the path's bytes with the %XX escapes decoded, the query and
// fragment left out.
struct FileUri {
    enum Kind { NotFileUri, Local, OtherHost };
    Kind kind = NotFileUri;
    std::string path;  // for Local
};
FileUri parseFileUri(std::string_view argument);

// Why a path is not opened as a document, for the terminal (Chinese with an
// English gloss, like the reader's reasons); empty for a regular file.
std::string pathProblemText(const PathStatus& status);

// A path's bytes for one line of a terminal or of a tool's output: as the
// file system knows them, except that a backslash becomes "\\", a tab,
// line feed or carriage return "\t", "\n" or "\r", and any other control
// byte "\x" and two hex digits, so a name can neither break the line nor
// pass for another one.
std::string escapedPathText(std::string_view bytes);

// One terminal line: the path as escapedPathText gives it, ": ", the text
// and a line feed.
std::string pathMessageLine(std::u16string_view path, std::string_view text);

// The arguments after "--convert": CHARSET, then the files, with the options
// --eol win|unix|mac (or --eol=...), --bom, --no-bom, --lossy and --dry-run
// anywhere among them up to "--", after which every argument is a file.
// -h or --help among the options asks for the help text instead.
struct ConvertArguments {
    std::string charset;
    std::optional<LineBreakStyle> lineBreaks;
    std::optional<bool> bom;
    bool lossy = false;
    bool dryRun = false;
    bool help = false;
    std::vector<std::string> files;
    // What is wrong with the arguments, for the terminal; empty when nothing.
    std::string error;
};
ConvertArguments parseConvertArguments(const std::vector<std::string>& arguments);

}  // namespace yunjian
