// 栖云文件拖放类 (file drag-and-drop class): makes any widget accept files
// dropped from the file manager and reports each dropped file on its own,
// with the number of files in the drop and its place among them. The
// directory tree's list takes drops this way.
//
// Every registered widget has one record in a registry shared by the whole
// process, kept in registration order; a widget is registered once. A drop
// object that has gone reports nothing (its widget then sees the drop as
// before registration), and the records of widgets that have gone are
// cleared at the next registration.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstddef>

namespace yunjian {

class QiYunWenJianTuoFangLei;

// 栖云文件拖放类数据 (drop data): one registered widget.
struct QiYunWenJianTuoFangLeiShuJu {
    QPointer<QWidget> window;                // the widget that takes the drops
    bool previousAcceptDrops = false;        // its setting before registration
    QPointer<QiYunWenJianTuoFangLei> owner;  // whose fileDropped is raised
};

class QiYunWenJianTuoFangLei : public QObject {
    Q_OBJECT
public:
    explicit QiYunWenJianTuoFangLei(QObject* parent = nullptr);
    ~QiYunWenJianTuoFangLei() override;

    // The widget registered for drops; null until registerDropWindow ran.
    QWidget* window() const { return window_; }

    // The text from the last "." of the file name to its end, dot included;
    // empty when the name has none (a dot in a folder name does not count).
    static QString extensionOf(const QString& path);

signals:
    // Raised once per dropped file, index 0 to count - 1 in the drop's
    // order. A receiver that wants whole lists starts a list at index 0
    // and has it complete when index + 1 equals count. The path keeps the
    // file name's bytes (raw-byte units for names that are not UTF-8).
    void fileDropped(int count, int index, const QString& path, const QString& extension);

private:
    friend void registerDropWindow(QiYunWenJianTuoFangLei& drop, QWidget* window);
    QPointer<QWidget> window_;
};

// Makes the widget (for a scroll area, its viewport, where drops arrive)
// accept dropped files and report them to `drop`. A widget already in the
// registry is left as it is, and no record is added.
void registerDropWindow(QiYunWenJianTuoFangLei& drop, QWidget* window);

// The number of registered widgets that still exist.
std::size_t dropRegistrySize();

}  // namespace yunjian
