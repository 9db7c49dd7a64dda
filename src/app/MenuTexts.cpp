/*
 * Builds the text that defines the main window's menu from a flat list of records, once, and
 * returns that same string on every later call. Each record gives a depth, a shown caption, a
 * second name, a command identifier, an optional key with its modifiers, and start flags. The
 * depth is 0 for a top-level pop-up and 1 or 2 for the items below it. Each item belongs to the
 * nearest record above it that is one depth less. So the list order is both the menu order and the
 * nesting, and a record cannot move without changing its parent.
 */
#include "app/MenuTexts.h"

#include "app/CommandIds.h"
#include "widgets/KeyNames.h"
#include "widgets/MenuRecord.h"

namespace yunjian {

namespace {

// These short names keep each record on one line. kTick marks the items that start ticked:
// automatic wrap, evaluating on "=" and on Enter, Ctrl+Enter not evaluating, and asking to save on
// close. kGrey marks the greyed "无" of the recent list.
constexpr int kTick = kMenuTicked;
constexpr int kGrey = kMenuDisabled;
// Both modifier bits are combined, so one key can carry two commands. For example, S with kCtrl is
// 保存 and S with kCtrlShift is 另存为. Likewise, F4 with kCtrl is 关闭, while F4 alone is 查找上一个.
constexpr int kCtrl = kModCtrl;
constexpr int kCtrlShift = kModCtrl | kModShift;
// separator takes the depth it sits at. That is why the dividers inside the calculator and 更多
// pop-ups are separator(2) while the others are separator(1).
constexpr auto separator = menuSeparator;

}  // namespace

// The function-local static is built on the first call and kept for the rest of the program, so a
// caller may hold on to the returned reference.
const std::u16string& mainWindowMenuDefinition() {
    using namespace cmd;
    // The second name differs from the caption where the caption has spaces, dots or punctuation:
    // "UTF-8 BOM" becomes "UTF8BOM", "打开.." becomes "打开" and "Win(\\r\\n)" becomes "Winrn". The
    // two 重新读入 records share a caption and are told apart only by this name. The 无 record under
    // 最近文件 is the placeholder that the recent-file rebuilding fills with the newest file or leaves
    // greyed. The final 2 is the definition version given in the header.
    static const std::u16string text = menuDefinitionFrom({
        {0, u"顶级菜单", u"顶级菜单", DocumentMenu, nullptr, 0, 0},
        {1, u"关闭", u"关闭", Close, u"F4", kCtrl, 0},
        {1, u"关闭左边", u"关闭左边", CloseLeft, nullptr, 0, 0},
        {1, u"关闭右边", u"关闭右边", CloseRight, nullptr, 0, 0},
        {1, u"关闭其他", u"关闭其他", CloseOthers, nullptr, 0, 0},
        {1, u"关闭全部", u"关闭全部", CloseAll, nullptr, 0, 0},
        separator(1),
        {1, u"保存", u"保存", Save, u"S", kCtrl, 0},
        {1, u"保存全部", u"保存全部", SaveAll, nullptr, 0, 0},
        {1, u"另存为", u"另存为", SaveAs, u"S", kCtrlShift, 0},
        {1, u"另存为全部", u"另存为全部", SaveAllAs, nullptr, 0, 0},
        separator(1),
        {1, u"ANSI", u"ANSI", EncodingAnsi, nullptr, 0, 0},
        {1, u"UTF-8", u"UTF8", EncodingUtf8, nullptr, 0, 0},
        {1, u"UTF-8 BOM", u"UTF8BOM", EncodingUtf8Bom, nullptr, 0, 0},
        {1, u"UTF-16LE", u"UTF16LE", EncodingUtf16Le, nullptr, 0, 0},
        {1, u"UTF-16LE BOM", u"UTF16LEBOM", EncodingUtf16LeBom, nullptr, 0, 0},
        {1, u"UTF-16BE", u"UTF16BE", EncodingUtf16Be, nullptr, 0, 0},
        {1, u"UTF-16BE BOM", u"UTF16BEBOM", EncodingUtf16BeBom, nullptr, 0, 0},
        {1, u"其他编码", u"其他编码", SaveOtherMenu, nullptr, 0, 0},
        separator(1),
        {1, u"重新读入", u"重新读入", RereadMenu, nullptr, 0, 0},
        {2, u"重新读入", u"重新读入按原编码", Reread, u"F5", 0, 0},
        {2, u"重新读入按 ANSI", u"重新读入按ANSI", RereadAnsi, nullptr, 0, 0},
        {2, u"重新读入按 UTF-8", u"重新读入按UTF8", RereadUtf8, nullptr, 0, 0},
        {2, u"重新读入按 UTF-16LE", u"重新读入按UTF16LE", RereadUtf16Le, nullptr, 0, 0},
        {2, u"重新读入按 UTF-16BE", u"重新读入按UTF16BE", RereadUtf16Be, nullptr, 0, 0},
        {2, u"按其他编码", u"按其他编码", RereadOtherMenu, nullptr, 0, 0},
        {1, u"换行符格式", u"换行符格式", LineBreakMenu, nullptr, 0, 0},
        {2, u"Win(\\r\\n)", u"Winrn", LineBreakWin, nullptr, 0, 0},
        {2, u"Unix(\\n)", u"Unixn", LineBreakUnix, nullptr, 0, 0},
        {2, u"Mac(\\r)", u"Macr", LineBreakMac, nullptr, 0, 0},
        {1, u"自动换行", u"自动换行", WordWrap, nullptr, 0, kTick},
        separator(1),
        {1, u"复制路径", u"复制路径", CopyPath, nullptr, 0, 0},
        {1, u"打开文件夹", u"打开文件夹", OpenFolder, nullptr, 0, 0},
        {1, u"浏览器查看", u"浏览器查看", ViewInBrowser, u"F6", 0, 0},
        {1, u"统计字数", u"统计字数", CountCharacters, nullptr, 0, 0},
        {0, u"顶级菜单2", u"顶级菜单2", ApplicationMenu, nullptr, 0, 0},
        {1, u"新建新页", u"新建新页", NewPage, u"N", kCtrl, 0},
        {1, u"新建十个新页", u"新建十个新页", TenNewPages, u"N", kCtrlShift, 0},
        {1, u"打开..", u"打开", Open, nullptr, 0, 0},
        separator(1),
        {1, u"查找..", u"查找", Find, u"F", kCtrl, 0},
        {1, u"替换..", u"替换", Replace, u"H", kCtrl, 0},
        {1, u"打开/关闭查找替换面板", u"打开关闭查找替换面板", ToggleFindPanel, u"G", kCtrl, 0},
        separator(1),
        {1, u"查找下一个", u"查找下一个", FindNext, u"F3", 0, 0},
        {1, u"查找上一个", u"查找上一个", FindPrevious, u"F4", 0, 0},
        separator(1),
        {1, u"总在最前", u"总在最前", AlwaysOnTop, nullptr, 0, 0},
        {1, u"运算数值表达式", u"运算数值表达式", CalculatorMenu, nullptr, 0, 0},
        {2, u"运算选中文本", u"运算选中文本", EvaluateSelection, u"F2", 0, 0},
        separator(2),
        {2, u"等号运算", u"等号运算", EvaluateOnEquals, nullptr, 0, kTick},
        {2, u"回车运算", u"回车运算", EvaluateOnEnter, nullptr, 0, kTick},
        {2, u"行尾回车禁止换行", u"行尾回车禁止换行", EnterAtLineEndNoBreak, nullptr, 0, 0},
        {2, u"Ctrl键回车禁止运算", u"Ctrl键回车禁止运算", CtrlEnterNoEvaluate, nullptr, 0, kTick},
        separator(2),
        {2, u"什么是运算数值表达式？", u"什么是运算数值表达式", CalculatorHelp, nullptr, 0, 0},
        {1, u"关闭时询问是否保存", u"关闭时询问是否保存", AskSaveOnClose, nullptr, 0, kTick},
        {1, u"重复打开时自动保存", u"重复打开时自动保存", AutoSaveOnReopen, nullptr, 0, 0},
        {1, u"启动时恢复上次打开的文件", u"启动时恢复上次打开的文件", RestoreSession, nullptr, 0, 0},
        separator(1),
        {1, u"插入内容", u"插入内容", InsertMenu, nullptr, 0, 0},
        {2, u"日期", u"日期", InsertDate, nullptr, 0, 0},
        {2, u"时间", u"时间", InsertTime, nullptr, 0, 0},
        {2, u"日期时间", u"日期时间", InsertDateTime, nullptr, 0, 0},
        {2, u"图片代码", u"图片代码", InsertImageCode, nullptr, 0, 0},
        {2, u"超链接代码", u"超链接代码", InsertLinkCode, nullptr, 0, 0},
        {2, u"段落代码", u"段落代码", InsertParagraphCode, nullptr, 0, 0},
        {2, u"换行代码", u"换行代码", InsertLineBreakCode, nullptr, 0, 0},
        {1, u"最近文件", u"最近文件", RecentMenu, nullptr, 0, 0},
        {2, u"无", u"无", RecentFirst, nullptr, 0, kGrey},
        {1, u"ANSI 代码页", u"ANSI代码页", CodePageMenu, nullptr, 0, 0},
        {1, u"更多", u"更多", MoreMenu, nullptr, 0, 0},
        {2, u"打印..", u"打印", Print, nullptr, 0, 0},
        separator(2),
        {2, u"默认打开TXT文件", u"默认打开TXT文件", DefaultForTxt, nullptr, 0, 0},
        separator(2),
        {2, u"软件主页..", u"软件主页", HomePage, nullptr, 0, 0},
        {2, u"疑点说明..", u"疑点说明", Notes, nullptr, 0, 0},
    }, 2);
    return text;
}

}  // namespace yunjian
