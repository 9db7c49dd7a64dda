// 打开文件监视 (open-file watcher): tells the window when another program
// changes, replaces or deletes a file that is open. It watches the files and
// their folders (a file replaced by a rename, or deleted and made again, is
// seen through its folder). Changes are reported after a short pause, so a
// burst comes as one report, and a file is reported at most once a second,
// however often it changes (a log being appended).
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace yunjian {

class OpenFileWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMillis = 50;
    static constexpr int kMinIntervalMillis = 1000;

    explicit OpenFileWatcher(QObject* parent = nullptr);

    // The files to watch from now on (absolute paths); others are let go.
    void setFiles(const std::vector<std::u16string>& paths);
    // The files watched now.
    const std::set<QString>& files() const { return files_; }

signals:
    // These files may have changed on disk since the last report; the
    // receiver looks at them and decides.
    void filesChanged(const std::vector<std::u16string>& paths);

private:
    void noteFile(const QString& path);
    void noteFolder(const QString& folder);
    void deliver();
    void rewatch(const QString& path);

    QFileSystemWatcher watcher_;
    std::set<QString> files_;
    std::set<QString> pending_;
    std::map<QString, qint64> lastReported_;
    QTimer timer_;
    QElapsedTimer clock_;
};

}  // namespace yunjian
