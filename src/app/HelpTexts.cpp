/*
 * Builds the fixed help texts and the home page path. The calculator text is a literal returned as
 * a view, so it lives for the whole program. The notes text is assembled afresh from the settings
 * path on each call. The home page path checks the file system at call time.
 */
#include "app/HelpTexts.h"

#include "textio/Paths.h"

namespace yunjian {

std::u16string_view calculatorHelpText() {
    return u"当某一行输入回车键或等号（=）时，软件会自动对该行的数值表达式进行运算并在表达式尾部给出运算结果。\n"
           u"\n"
           u"例如输入 1+2= 后该行变为 1+2=3；在 10/3 的行尾按回车，该行变为 10/3=3.33(3.3333333333) 并换到新行。"
           u"结果保留两位小数，与保留十位小数的值不同时，后者写在括号中。行中已有的等号及其后的内容会被新的结果代替。\n"
           u"\n"
           u"运算符，按优先级从高到低排列，同级从左到右运算：\n"
           u"  ^  乘方，例如 2^10=1024\n"
           u"  &  开平方，例如 16&2=4（& 后须写一个数字，它不参与运算）\n"
           u"  %  取余数，例如 7%3=1\n"
           u"  \\  整除，例如 7\\2=3\n"
           u"  *  乘，也可写作 × 或小写 x，例如 3x4=12\n"
           u"  /  除，也可写作 ÷\n"
           u"  +  加\n"
           u"  -  减；不跟在数字后面的负号属于其后的数字，例如 -2^2=4，2--3=5\n"
           u"  ( )  括号，最内层的括号先算，例如 2*(3+4)=14\n"
           u"\n"
           u"全角的数字、运算符和等号按半角处理，空白会被去掉。除数为 0 时（除、取余数、整除）结果为被除数。"
           u"含有字母（小写 x 除外）、汉字或其它符号的行，以及没有运算符的行，都不是表达式，保持原样。"
           u"输入等号或按回车时，达到 10000 个字符的行不运算，以免在很长的行中打字变慢；“运算选中文本”不限行的长度。\n"
           u"\n"
           u"“运算数值表达式”菜单中的选项：\n"
           u"  等号运算：输入等号时运算该行。\n"
           u"  回车运算：按回车键时运算该行；光标在行首时按回车不运算。\n"
           u"  行尾回车禁止换行：在行尾按回车运算后不换到新行（勾选“回车运算”时可用）。\n"
           u"  Ctrl键回车禁止运算：按住 Ctrl 键按回车时只换行，不运算（勾选“回车运算”时可用）。\n"
           u"  运算选中文本（F2）：逐行运算选中的文本；没有选中时运算光标所在的行。";
}

std::u16string notesText(std::u16string_view configFile) {
    // The browser view file is named inside the settings file's folder, so both paths move
    // together when the settings location changes.
    const std::u16string dataFolder = folderOf(configFile);
    std::u16string text =
        u"栖云·云笺是一个多标签文本编辑器，每个文档占一个标签，标签第一次显示时才读入文件。\n"
        u"\n"
        u"读入文件时，软件依据字节顺序标记、无标记的 UTF-16 特征和 UTF-8 规则识别编码，都不符合时按系统的 ANSI 代码页读入；"
        u"同时识别换行符格式 Win(\\r\\n)、Unix(\\n) 或 Mac(\\r)。两者都显示在状态栏中。"
        u"保存时按文档当前的编码、字节顺序标记和换行符格式写回文件。识别有误时，可在标签的右键菜单“重新读入”中按其它编码重新读入。\n"
        u"\n"
        u"在标签上单击右键打开文档菜单；在标签栏的空白处（最后一个标签的右边）单击右键打开程序菜单，"
        u"双击那里新建新页。标题栏属于桌面的窗口管理器，在它上面单击右键打开的是窗口管理器的菜单。"
        u"菜单中写出的快捷键（如 Ctrl+N、Ctrl+F、F2）在编辑区中直接可用。菜单中可勾选的项目就是软件的选项，改变后立即保存。\n"
        u"\n"
        u"设置文件：";
    text += configFile;
    text += u"\n“浏览器查看”写出的文件：";
    text += dataFolder;
    text += u"/浏览器查看.html\n"
            u"\n"
            u"程序所在的文件夹可写时，设置保存在其中，随程序一起携带；否则保存在用户配置文件夹 $XDG_CONFIG_HOME/yunjian/"
            u"（未设置时为 ~/.config/yunjian/）。删除设置文件后，下次启动时全部设置恢复默认。"
            u"覆盖有多个硬链接的文件时，其原内容的副本保存在设置文件旁的 backup 文件夹中。\n"
            u"\n"
            u"“默认打开TXT文件”在用户的应用程序文件夹（~/.local/share/applications/）中写入本程序的桌面项，"
            u"并在 ~/.config/mimeapps.list 中把本程序设为 text/plain 文件的默认程序；取消勾选时只撤销默认程序的设定。";
    return text;
}

std::u16string homePagePath(std::u16string_view programFolder) {
    // The trailing separator is dropped first so the folder step climbs out of the program folder
    // itself: "/usr/bin/" gives the prefix "/usr" and the installed path
    // "/usr/share/doc/yunjian/README.md".
    const std::u16string prefix = folderOf(withoutTrailingSeparator(programFolder, kPosixPathStyle), kPosixPathStyle);
    const std::u16string beside = prefix + u"/README.md";
    const std::u16string installed = prefix + u"/share/doc/yunjian/README.md";
    // The installed copy wins when both exist; the README beside the checkout is taken only when
    // the installed one is missing.
    if (!pathExists(installed) && pathExists(beside)) return beside;
    return installed;
}

}  // namespace yunjian
