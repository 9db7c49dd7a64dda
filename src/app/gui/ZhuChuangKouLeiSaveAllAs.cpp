// The main window's "另存为全部": every document saved into one folder.
#include "app/MainMenuRules.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "platform/FileSystem.h"
#include "platform/gui/QtText.h"
#include "textio/Paths.h"

#include <set>
#include <string>

namespace yunjian {
namespace {

// True when a file other than the document's own is at `target`.
bool holdsAnotherFile(const std::u16string& target, const std::u16string& documentPath) {
    FileInfo info;
    const std::string native = nativePath(target);
    if (queryPath(native, info) != 0 || !info.exists || info.isFolder) return false;
    FileIdentity there;
    FileIdentity own;
    if (queryIdentity(native, there) != 0 || queryIdentity(nativePath(documentPath), own) != 0) return true;
    return !(own.known && there.known && own.device == there.device && own.inode == there.inode);
}

}  // namespace

void ZhuChuangKouLei::saveAllAs() {
    const JiShiBenWenDang* current = currentDocument();
    const std::u16string start = current ? folderOf(current->path()) : std::u16string();
    const QString chosen = modalUi().chooseFolder(this, qStringFromU16(saveAllAsFolderTitle()), qStringFromU16(start));
    if (chosen.isEmpty()) return;
    const std::u16string folder = u16FromQString(chosen);

    // Two documents of one file name (a/readme.txt and b/readme.txt) would
    // meet at one path: the later one does not write over the file the
    // earlier one saved in this run, and stays as it is.
    std::set<std::u16string> savedHere;
    for (JiShiBenWenDang* doc : documents()) {
        const std::u16string target = saveAllAsTargetPath(doc->path(), folder);
        if (savedHere.count(target)) {
            message(QStringLiteral("保存失败：") + qStringForDisplay(target) + QStringLiteral("\n") +
                        QStringLiteral("本次已有同名的文档保存到这里，没有覆盖它"),
                    QStringLiteral("信息:"), MessageIcon::Information, MessageButtons::Ok);
            continue;
        }
        if (holdsAnotherFile(target, doc->path())) {
            // A file that is not this document's own is replaced only on a
            // Yes. No, Enter, Escape and the close button skip this document
            // and go on with the next.
            const MessageAnswer answer =
                message(QStringLiteral("目标文件夹中已有同名文件：") + qStringForDisplay(target) +
                            QStringLiteral("\r\n\r\n是否替换？"),
                        QStringLiteral("信息:"), MessageIcon::Question, MessageButtons::YesNo, true, MessageAnswer::No);
            if (answer != MessageAnswer::Yes) continue;
        }
        const int result = saveDocument(*doc, true, true, folder);
        if (result == 2) break;
        if (result == 1 && doc->path() == target) savedHere.insert(target);
    }
    tabStrip_->layoutTabs();
}

}  // namespace yunjian
