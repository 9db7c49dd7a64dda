// 在文件管理器中显示 (show in the file manager): opens the folder of a file
// in the desktop's file manager with the file selected, through the file
// manager's D-Bus service; where no file manager offers that service, the
// folder itself is opened through the address opener.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace yunjian {

// True when the file manager showed the file or its folder was opened; a
// failed folder opening has shown the address opener's message.
bool showInExplorer(const std::u16string& path);

// The call that asks the file manager to show one file (a file:// URI);
// the D-Bus org.freedesktop.FileManager1 ShowItems call unless replaced
// (tests). Returns the previous one.
using FileManagerShow = std::function<bool(const QString& fileUri)>;
FileManagerShow setFileManagerShow(FileManagerShow show);

}  // namespace yunjian
