#include "app/CommandLineArguments.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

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
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitCommandLine(c.line), c.args);
    }
}

}  // namespace
}  // namespace yunjian
