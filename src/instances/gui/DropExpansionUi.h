// 拖放展开界面 (drop expansion in the window): the dropped-path expansion
// with its question box, the progress note in the main window's title while
// folders are read, and the input box's drop.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace yunjian {

// The question asked when a drop holds folders.
extern const char16_t* const kDropFolderQuestion;

// expandDroppedPaths of instances/DroppedPathExpansion.h, asking the user
// with a question box owned by parentWindow (Yes: the folder's files, No:
// with its sub-folders, anything else: folders are ignored), showing
// "正在读取子目录：" with each folder in the title while sub-folders are
// read, and letting waiting events (other than the user's input) run.
void expandDroppedPaths(int& mode, const std::vector<std::u16string>& paths, std::u16string& out,
                        std::u16string_view pattern, QWidget* parentWindow, bool baseNamesOnly);

// The window whose title showTitleHint writes (the main window); null when
// there is none. A new window starts with no saved title.
void setTitleHintWindow(QWidget* window);

// The first call remembers the window's title as the saved title, kept from
// then on. An empty message puts the saved title back; any other message
// shows the saved title followed by " - " and the message.
void showTitleHint(const std::u16string& message);

// What a drop of files on the input box's text area becomes: the dropped
// files, and with Ctrl held their names without folder and extension, one
// a line; the folders among them as the user chooses. Nothing when the drop
// names no local file.
std::optional<QString> inputBoxDropText(const QList<QUrl>& urls, bool ctrlHeld, QWidget* box);

// Makes every input box take file drops through inputBoxDropText.
void installInputBoxDrops();

}  // namespace yunjian
