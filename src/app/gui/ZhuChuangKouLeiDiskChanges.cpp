// Open files that another program changes, replaces or deletes: a clean
// document follows its file at once; one with edits is left alone and says
// that its file changed.

#include "app/gui/ZhuChuangKouLei.h"

#include "documents/gui/DocumentJournal.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/OpenFileWatcher.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/gui/QtText.h"
#include "textio/Paths.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <algorithm>

namespace yunjian {
namespace {

// How long the status bar says that a clean document was read again.
constexpr int kRereadNoticeMillis = 4000;
constexpr int kModalRetryMillis = 500;

}  // namespace

void ZhuChuangKouLei::watchOpenFiles() {
    if (!fileWatcher_) {
        fileWatcher_ = new OpenFileWatcher(this);
        connect(fileWatcher_, &OpenFileWatcher::filesChanged, this, &ZhuChuangKouLei::onFilesChangedOnDisk);
    }
    std::vector<std::u16string> paths;
    for (const auto& doc : documents_)
        if (doc->state() != JiShiBenWenDang::NotLoaded && doc->fileIdentity().known) paths.push_back(doc->path());
    fileWatcher_->setFiles(paths);
}

void ZhuChuangKouLei::onFilesChangedOnDisk(const std::vector<std::u16string>& paths) {
    // While a dialog is open a command is under way on the documents: the
    // files are looked at once it is closed.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(kModalRetryMillis, this, [this, paths] { onFilesChangedOnDisk(paths); });
        return;
    }
    for (const std::u16string& path : paths) {
        for (size_t i = 0; i < documents_.size(); ++i) {
            JiShiBenWenDang& doc = *documents_[i];
            if (doc.path() != path || doc.state() == JiShiBenWenDang::NotLoaded || !doc.fileIdentity().known) continue;
            FileIdentity now;
            if (queryIdentity(nativePath(path), now) != 0) continue;
            const bool current = &doc == currentDocument();
            if (!now.known) {
                if (doc.diskChange() == JiShiBenWenDang::DiskChange::Deleted) continue;
                // Kept modified, so that a save writes it back; the text
                // is now only here and in its journal.
                doc.noteDiskChange(JiShiBenWenDang::DiskChange::Deleted);
                if (DocumentJournal* journal = doc.journal()) journal->keepWholeText();
            } else if (now == doc.fileIdentity()) {
                // Unchanged (our own save, or a look without a write).
                continue;
            } else if (doc.state() == JiShiBenWenDang::Clean) {
                QiYunHuoHuaBianJiKuang1& box = *doc.editor();
                const long caret = box.currentPos();
                const long anchor = box.selectionStart() == caret ? box.selectionEnd() : box.selectionStart();
                const long firstLine = box.firstVisibleLine();
                // In its encoding, as F5 reads it; "ANSI" for the system's.
                const std::u16string encoding = doc.encodingName().empty() ? u"ANSI" : doc.encodingName();
                loadDocument(doc, encoding, true, !current);
                const long length = box.getTextLength();
                box.setSelectionStart(std::min(anchor, length));
                box.setSelectionEnd(std::min(caret, length));
                box.setFirstVisibleLine(firstLine);
                rereadNoticeDocument_ = &doc;
                rereadNoticeUntil_ = QDateTime::currentMSecsSinceEpoch() + kRereadNoticeMillis;
                QTimer::singleShot(kRereadNoticeMillis + 50, this, [this] {
                    if (JiShiBenWenDang* shown = currentDocument()) updateStatusBar(*shown, true);
                });
            } else {
                if (doc.diskChange() == JiShiBenWenDang::DiskChange::Changed) continue;
                doc.noteDiskChange(JiShiBenWenDang::DiskChange::Changed);
                // The edits can no longer be replayed on the file.
                if (DocumentJournal* journal = doc.journal()) journal->keepWholeText();
            }
            setTabCaption(doc);
            if (current) {
                doc.refreshStatus();
                updateStatusBar(doc, false);
            }
        }
    }
}

std::optional<QString> ZhuChuangKouLei::diskChangeNotice(const JiShiBenWenDang& doc) const {
    switch (doc.diskChange()) {
    case JiShiBenWenDang::DiskChange::Changed: return QStringLiteral("文件已被其他程序修改");
    case JiShiBenWenDang::DiskChange::Deleted: return QStringLiteral("文件已被删除");
    case JiShiBenWenDang::DiskChange::None: break;
    }
    if (&doc == rereadNoticeDocument_ && QDateTime::currentMSecsSinceEpoch() < rereadNoticeUntil_)
        return QStringLiteral("文件已被其他程序修改，已重新读取");
    return std::nullopt;
}

}  // namespace yunjian

