/*
 * Table-driven tests of the command-line helpers. splitCommandLine splits a UTF-16 command line
 * and drops the program path. fileArgumentPath turns a byte argument or a file URI into an
 * absolute UTF-16 path, with "/home/u" as the current folder. pathProblemText and pathMessageLine
 * build a terminal line explaining a path problem, and escapedPathText escapes the bytes of a
 * path. Bytes that are not UTF-8 are expected in the form test::rawUnits gives them, and
 * utf8FromUtf16 must turn the path back into the typed bytes.
 */
#include "app/CommandLineArguments.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <cerrno>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

// The program path ends at the closing quote, or at the first space only. That is why "y.exe\ta b"
// yields just "b", while arguments also split at tabs and control characters. U+3000 is skipped
// before the program but is kept inside an argument. A backslash escapes nothing: in "\"a\\\" b"
// the quote after the backslash closes the argument.
TEST(CommandLineArguments, Split) {
    struct Case {
        const char* name;
        std::u16string line;
        std::vector<std::u16string> args;
    };
    const Case cases[] = {
        {"program alone", u"yunjian.exe", {}},
        {"empty line", u"", {}},
        {"blanks only", u" \t\u3000 ", {}},
        {"quoted program alone", u"\"C:\\云笺\\yunjian.exe\"", {}},
        {"plain arguments", u"yunjian.exe a.txt b.txt", {u"a.txt", u"b.txt"}},
        {"leading blanks and ideographic space before the program",
         u" \t\u3000\"C:\\Program Files\\y.exe\" a.txt", {u"a.txt"}},
        {"quoted argument keeps its spaces", u"y.exe \"C:\\My Files\\a b.txt\"", {u"C:\\My Files\\a b.txt"}},
        {"unquoted path splits at each space", u"y.exe C:\\My Files\\a b.txt",
         {u"C:\\My", u"Files\\a", u"b.txt"}},
        {"empty quotes are an empty argument", u"y.exe \"\" a", {u"", u"a"}},
        {"tabs and control characters separate", u"y.exe a\tb\x01\x1F" u"c\r\nd", {u"a", u"b", u"c", u"d"}},
        {"trailing spaces add nothing", u"y.exe a   ", {u"a"}},
        {"unclosed quote runs to the end", u"y.exe \"a b  ", {u"a b  "}},
        {"a quote ends an unquoted argument", u"y.exe a\"b c\"d", {u"a", u"b c", u"d"}},
        {"adjacent quoted arguments", u"y.exe \"a\"\"b\"", {u"a", u"b"}},
        {"no escape character", u"y.exe \"a\\\" b", {u"a\\", u"b"}},
        {"ideographic space is part of an argument", u"y.exe a\u3000b", {u"a\u3000b"}},
        {"program path up to the first space only", u"y.exe\ta b", {u"b"}},
        {"quoted program followed by a tab", u"\"y.exe\"\ta", {u"a"}},
        {"quoted program with no space before the argument", u"\"y.exe\"a", {u"a"}},
        {"unclosed quoted program", u"\"C:\\y.exe a b", {}},
        {"Chinese paths", u"y.exe 文档.txt \"新 建.txt\"", {u"文档.txt", u"新 建.txt"}},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case that caused it, since all cases run in one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitCommandLine(c.line), c.args);
    }
}

TEST(CommandLineArguments, FileArgumentsKeepTheirBytesAndBecomeAbsolute) {
    struct Case {
        const char* name;
        std::string argument;
        std::u16string path;
    };
    const Case cases[] = {
        {"a name in the current folder", "a.txt", u"/home/u/a.txt"},
        {"the same file by another name", "./docs/../a.txt", u"/home/u/a.txt"},
        {"the parent folder", "../b.txt", u"/home/b.txt"},
        {"an absolute path", "/tmp/x.txt", u"/tmp/x.txt"},
        {"UTF-8", "/tmp/文档.txt", u"/tmp/文档.txt"},
        {"Latin-1 bytes", "caf\xE9.txt", u"/home/u/caf" + test::rawUnits("E9") + u".txt"},
        {"bytes that begin no character", "\xFF\xFE.txt", u"/home/u/" + test::rawUnits("FF FE") + u".txt"},
        {"an encoded surrogate", "\xED\xA0\x80", u"/home/u/" + test::rawUnits("ED A0 80")},
        {"an empty argument names nothing", "", u""},
        {"a file URI", "file:///tmp/a%20b.txt", u"/tmp/a b.txt"},
        {"a file URI for localhost, its scheme in capitals", "FILE://LocalHost/tmp/x.txt", u"/tmp/x.txt"},
        {"a file URI with one slash", "file:/tmp/x.txt", u"/tmp/x.txt"},
        {"UTF-8 escapes", "file:///tmp/%E6%96%87%E6%A1%A3.txt", u"/tmp/文档.txt"},
        {"an escaped byte that is not UTF-8", "file:///tmp/caf%E9.txt", u"/tmp/caf" + test::rawUnits("E9") + u".txt"},
        {"query and fragment are not part of the name", "file:///tmp/x.txt?q=1#top", u"/tmp/x.txt"},
        {"an escaped # is part of the name", "file:///tmp/%23x.txt", u"/tmp/#x.txt"},
        {"a broken escape stays as it is", "file:///tmp/100%.txt", u"/tmp/100%.txt"},
        {"a file on another computer names nothing", "file://server/share/x.txt", u""},
        {"another scheme is a name", "http://x/y", u"/home/u/http:/x/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = fileArgumentPath(c.argument, u"/home/u");
        EXPECT_EQ(path, c.path);
        // The file system is asked for the very bytes that were typed.
        if (!c.argument.empty() && c.argument[0] == '/') {
            EXPECT_BYTES_EQ(utf8FromUtf16(path), c.argument);
        }
    }
    // The relative Latin-1 case is checked on its own: the stray byte E9 must survive behind the
    // folder prefix.
    EXPECT_BYTES_EQ(utf8FromUtf16(fileArgumentPath("caf\xE9.txt", u"/home/u")), "/home/u/caf\xE9.txt");
}

// Unreadable is told apart by errno: EACCES gives the permission reason, and other values such as
// EIO give the generic attribute reason.
TEST(CommandLineArguments, TerminalLinesNameThePathByItsBytesAndSayWhy) {
    struct Case {
        PathStatus status;
        const char* says;  // part of the reason
    };
    const Case cases[] = {
        {{PathKind::Missing, 0}, "文件不存在"},
        {{PathKind::Folder, 0}, "是文件夹"},
        {{PathKind::Other, 0}, "不是普通文件"},
        {{PathKind::Unreadable, EACCES}, "没有访问权限"},
        {{PathKind::Unreadable, EIO}, "无法读取文件属性"},
    };
    const std::u16string path = u"/old/caf" + test::rawUnits("E9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        const std::string reason = pathProblemText(c.status);
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        // The line is the escaped path bytes, ": ", the reason and one newline. The raw unit from
        // rawUnits("E9") goes back out as the single byte E9.
        EXPECT_BYTES_EQ(pathMessageLine(path, reason), "/old/caf\xE9: " + reason + "\n");
    }
    // An ordinary file is not a problem, so it has no reason text.
    EXPECT_EQ(pathProblemText({PathKind::File, 0}), "");
}

// A name holding a line break, a tab or a backslash stays on its line and
// cannot be taken for another name; other bytes, not-UTF-8 ones included,
// are the name's own.
TEST(CommandLineArguments, PathsInTerminalLinesAreEscaped) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // Line feed, carriage return and tab become letter escapes, and a backslash is doubled. Other
    // control bytes, DEL and NUL become \x with two upper-case hex digits. The NUL case is
    // appended with an explicit length, because a string literal would end at it.
    const Case cases[] = {
        {"plain", "/tmp/中文 a.txt", "/tmp/中文 a.txt"},
        {"line feed", "/tmp/a\nb.txt", "/tmp/a\\nb.txt"},
        {"carriage return and tab", "a\rb\tc", "a\\rb\\tc"},
        {"backslash", "a\\nb", "a\\\\nb"},
        {"other control bytes", std::string("a\x01\x1B\x7F", 4) + std::string(1, '\0'), "a\\x01\\x1B\\x7F\\x00"},
        {"not UTF-8", "caf\xE9", "caf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_BYTES_EQ(escapedPathText(c.bytes), c.expected);
    }
    // pathMessageLine escapes the path the same way, so a line break in a name cannot start a new
    // terminal line.
    EXPECT_BYTES_EQ(pathMessageLine(u"/a\nb", "x"), "/a\\nb: x\n");
}

}  // namespace
}  // namespace yunjian
