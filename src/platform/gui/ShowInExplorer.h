// 在文件管理器中显示 (show in the file manager): opens the folder of a file
// in the desktop's file manager with the file selected, through the file
// manager's D-Bus service; where no file manager offers that service, the
// folder itself is opened by the caller's opener.
#pragma once

#include <QString>

#include <functional>
#include <string>

namespace yunjian {

// Opens a folder another way (the address opener); true when it did.
using FolderOpener = std::function<bool(const std::u16string& folder)>;

// True when the file manager showed the file (an absolute path) or
// `openFolder` opened its folder.
bool showInExplorer(const std::u16string& path, const FolderOpener& openFolder);

// The file:// address of an absolute path, its bytes percent-encoded as they
// are, so a name that is not UTF-8 still names its file.
QString fileUriOf(const std::u16string& path);

// The call that asks the file manager to show one file (a file:// URI);
// the D-Bus org.freedesktop.FileManager1 ShowItems call unless replaced
// (tests). Returns the previous one.
using FileManagerShow = std::function<bool(const QString& fileUri)>;
FileManagerShow setFileManagerShow(FileManagerShow show);

}  // namespace yunjian
