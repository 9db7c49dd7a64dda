// 外部命令 (shell commands): the main window's commands that hand something
// to the desktop or show a fixed text: open the document's folder, view in
// the browser, the home page, the notes, the calculator help and the
// plain-text association option.
#pragma once

#include <string>

class QWidget;

namespace yunjian {

class JiShiBenWenDang;
class ZhuChuangKouLei;

// Runs command 20074, 60001, 60003, 60004, 20064 or 20073 for the window;
// false (nothing done) for any other identifier. Commands on the current
// document do nothing while there is none. 20073 applies the option as it
// is ticked now, so call it after the toggle.
bool runShellCommand(ZhuChuangKouLei& window, int id);

// 20074: shows the file in the file manager, or asks to save first when the
// document's path does not exist (a page never saved).
bool openDocumentFolder(const std::u16string& path);

// 60001: writes the document's text in its encoding and byte-order mark to
// "浏览器查看.html" in the data folder (the folder of configFile) and opens
// that file. A failed write is reported ("保存失败：") and opens nothing.
bool viewInBrowser(QWidget* owner, const JiShiBenWenDang& document, const std::u16string& configFile);

// 60003: opens the home page (homePagePath of the program folder).
bool openHomePage(const std::u16string& programFolder);

// 60004 and 20064: the read-only text window.
void showNotes(QWidget* owner, const std::u16string& configFile);
void showCalculatorHelp(QWidget* owner);

// 20073: makes this program the default for plain text, or takes that back.
// Failures are silent; the result is for tests.
bool applyTextAssociationOption(bool ticked);

}  // namespace yunjian
