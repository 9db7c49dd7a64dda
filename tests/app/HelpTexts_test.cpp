// The fixed help texts and where the home page is looked for.
#include "app/HelpTexts.h"

#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::u16;

TEST(HelpTexts, CalculatorHelpBeginsWithTheFeatureSentence) {
    const std::u16string_view text = calculatorHelpText();
    EXPECT_EQ(text.rfind(u"当某一行输入回车键或等号（=）时，软件会自动对该行的数值表达式进行运算并在表达式尾部给出运算结果。", 0),
              0u);
    // Every option of the calculator's menu is explained under its caption.
    for (std::u16string_view caption : {u"等号运算", u"回车运算", u"行尾回车禁止换行", u"Ctrl键回车禁止运算", u"运算选中文本"})
        EXPECT_NE(text.find(caption), std::u16string_view::npos) << utf8FromUtf16(caption);
    // The length limit is the keys' only; the selection command has none.
    EXPECT_NE(text.find(u"输入等号或按回车时，达到 10000 个字符的行不运算"), std::u16string_view::npos);
    EXPECT_NE(text.find(u"“运算选中文本”不限行的长度"), std::u16string_view::npos);
}

TEST(HelpTexts, NotesNameTheSettingsFileAndTheBrowserFile) {
    const std::u16string text = notesText(u"/home/u/.config/yunjian/软件配置.ini");
    EXPECT_NE(text.find(u"设置文件：/home/u/.config/yunjian/软件配置.ini\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"/home/u/.config/yunjian/浏览器查看.html"), std::u16string::npos);
    // The application menu opens where the program receives the click: the
    // title bar belongs to the window manager.
    EXPECT_NE(text.find(u"在标签栏的空白处（最后一个标签的右边）单击右键打开程序菜单"), std::u16string::npos);
    EXPECT_EQ(text.find(u"标题栏上单击右键打开程序菜单"), std::u16string::npos);
}

TEST(HelpTexts, HomePageIsTheInstalledReadmeThenTheCheckoutOne) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "bin");
    const std::u16string programFolder = u16(dir.path() / "bin") + u"/";
    const std::u16string installed = u16(dir.path() / "share/doc/yunjian/README.md");

    EXPECT_EQ(utf8FromUtf16(homePagePath(programFolder)), utf8FromUtf16(installed)) << "nothing there";
    dir.write("README.md", "# checkout\n");
    EXPECT_EQ(utf8FromUtf16(homePagePath(programFolder)), (dir.path() / "README.md").string());
    EXPECT_EQ(utf8FromUtf16(homePagePath(u16(dir.path() / "bin"))), (dir.path() / "README.md").string())
        << "folder given without its final slash";
    fs::create_directories(dir.path() / "share/doc/yunjian");
    dir.write("share/doc/yunjian/README.md", "# installed\n");
    EXPECT_EQ(utf8FromUtf16(homePagePath(programFolder)), utf8FromUtf16(installed));
}

}  // namespace
}  // namespace yunjian
