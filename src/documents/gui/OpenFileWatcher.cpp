/*
 * Watches the open files and the folders holding them with QFileSystemWatcher, and gathers change
 * notices into a pending set. After a settle delay, deliver() emits filesChanged for that set in
 * one batch. A folder notice is mapped to the open files in that folder, so a file that was
 * deleted, recreated or replaced by a rename is still noticed and watched again. Each file is
 * reported at most once per kMinIntervalMillis. Notices for paths outside the set given to
 * setFiles() are ignored.
 */
#include "documents/gui/OpenFileWatcher.h"

#include "platform/gui/QtText.h"

#include <QFileInfo>

#include <algorithm>

namespace yunjian {

OpenFileWatcher::OpenFileWatcher(QObject* parent) : QObject(parent) {
    clock_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &OpenFileWatcher::deliver);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &OpenFileWatcher::noteFile);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &OpenFileWatcher::noteFolder);
}

void OpenFileWatcher::setFiles(const std::vector<std::u16string>& paths) {
    std::set<QString> files;
    for (const std::u16string& p : paths) files.insert(qStringFromU16(p));
    if (files == files_) {
        // A file replaced by a rename left the watch list: take the new one.
        for (const QString& f : files_) rewatch(f);
        return;
    }
    std::set<QString> folders;
    for (const QString& f : files) folders.insert(QFileInfo(f).absolutePath());
    // Any watched path that is neither an open file nor a folder of one is dropped.
    const QStringList watched = watcher_.files() + watcher_.directories();
    QStringList drop;
    for (const QString& w : watched)
        if (!files.count(w) && !folders.count(w)) drop << w;
    if (!drop.isEmpty()) watcher_.removePaths(drop);
    files_ = std::move(files);
    for (const QString& f : files_) rewatch(f);
    for (const QString& d : folders)
        if (!watcher_.directories().contains(d)) watcher_.addPath(d);
    // Pending notices for files that are no longer open are discarded.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = files_.count(*it) ? std::next(it) : pending_.erase(it);
}

void OpenFileWatcher::rewatch(const QString& path) {
    // A path that is already watched, or that does not exist right now, is skipped.
    if (!watcher_.files().contains(path) && QFileInfo::exists(path)) watcher_.addPath(path);
}

void OpenFileWatcher::noteFile(const QString& path) {
    if (!files_.count(path)) return;
    pending_.insert(path);
    // The timer is not restarted by later notices, so the settle time counts from the first
    // notice.
    if (!timer_.isActive()) timer_.start(kSettleMillis);
}

void OpenFileWatcher::noteFolder(const QString& folder) {
    for (const QString& f : files_)
        if (QFileInfo(f).absolutePath() == folder) noteFile(f);
}

void OpenFileWatcher::deliver() {
    const qint64 now = clock_.elapsed();
    std::vector<std::u16string> due;
    qint64 nextWait = -1;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const auto last = lastReported_.find(*it);
        // For example, a file last reported at now − kMinIntervalMillis + 300 must wait 300 ms
        // more, while a file never reported waits 0 ms.
        const qint64 wait = last == lastReported_.end() ? 0 : last->second + kMinIntervalMillis - now;
        if (wait <= 0) {
            due.push_back(u16FromQString(*it));
            lastReported_[*it] = now;
            rewatch(*it);
            it = pending_.erase(it);
        } else {
            nextWait = nextWait < 0 ? wait : std::min(nextWait, wait);
            ++it;
        }
    }
    // The timer is rearmed for the shortest remaining wait, so files still held back are retried
    // on their own.
    if (nextWait >= 0) timer_.start(static_cast<int>(nextWait));
    if (!due.empty()) emit filesChanged(due);
}

}  // namespace yunjian
