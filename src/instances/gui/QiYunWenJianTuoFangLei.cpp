/*
 * Routes file drops on registered widgets to the fileDropped signal of their drop object.
 * registerDropWindow adds a record to a registry shared by the whole process, turns drops on for
 * the widget and installs one shared event filter on it. The filter finds the watched widget's
 * record, turns the drop's URLs into local paths and, on the drop itself, raises fileDropped once
 * per path. Records of deleted widgets stay in the registry until the next registration erases
 * them, and dropRegistrySize counts only the records whose widget still exists.
 */
#include "instances/gui/QiYunWenJianTuoFangLei.h"

#include "instances/gui/DroppedPaths.h"
#include "platform/gui/QtText.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include <algorithm>
#include <vector>

namespace yunjian {
namespace {

// The drop filter: sits on every registered widget, passes every event but
// the drag and drop ones on, and raises fileDropped per file.
class DropFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Function-local static, so the registry is built on first use; records are appended in
// registration order and erased only by registerDropWindow.
std::vector<QiYunWenJianTuoFangLeiShuJu>& registry() {
    static std::vector<QiYunWenJianTuoFangLeiShuJu> records;
    return records;
}

// One stateless filter object serves every registered widget; the widget is identified by the
// registry lookup, not by the filter.
DropFilter& dropFilter() {
    static DropFilter filter;
    return filter;
}

// Linear search by widget pointer; the null test keeps records of deleted widgets from matching a
// null watched object.
QiYunWenJianTuoFangLeiShuJu* recordOf(const QObject* window) {
    for (QiYunWenJianTuoFangLeiShuJu& record : registry())
        if (record.window && record.window == window) return &record;
    return nullptr;
}

bool DropFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Returning false hands every other event on to the widget unchanged.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    QiYunWenJianTuoFangLeiShuJu* record = recordOf(watched);
    if (!record) return false;
    // QDragEnterEvent and QDragMoveEvent derive from QDropEvent, so this cast holds for all three
    // types let past the check above.
    auto* drop = static_cast<QDropEvent*>(event);
    const std::vector<std::u16string> paths =
        drop->mimeData() && drop->mimeData()->hasUrls() ? localPathsOfUrls(drop->mimeData()->urls())
                                                        : std::vector<std::u16string>{};
    // Anything else (the widget's own drags, a drop object that has gone)
    // is the widget's business.
    if (!record->owner || paths.empty()) return false;
    // Accepting on enter and move is what lets a drop arrive; those two events are consumed here
    // and go no further.
    drop->acceptProposedAction();
    if (type != QEvent::Drop) return true;
    // The receiver may be deleted by what it does with a file.
    QPointer<QiYunWenJianTuoFangLei> owner = record->owner;
    const int count = static_cast<int>(paths.size());
    // owner is rechecked before each emit, so if a receiver deletes the drop object the remaining
    // files are not reported. For example, with 3 files and a deletion while handling index 0,
    // indices 1 and 2 are skipped.
    for (int i = 0; i < count && owner; ++i) {
        const QString path = qStringFromU16(paths[static_cast<std::size_t>(i)]);
        emit owner->fileDropped(count, i, path, QiYunWenJianTuoFangLei::extensionOf(path));
    }
    return true;
}

}  // namespace

QiYunWenJianTuoFangLei::QiYunWenJianTuoFangLei(QObject* parent) : QObject(parent) {}

QiYunWenJianTuoFangLei::~QiYunWenJianTuoFangLei() = default;

// lastIndexOf gives -1 when there is no match, so a path without a slash lets any dot count.
// Examples: "/x/y.tar.gz" gives ".gz"; "/a.b/c" has the dot at 2 and the slash at 4, so it gives
// empty; "file." gives ".".
QString QiYunWenJianTuoFangLei::extensionOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash) return {};
    return path.mid(dot);
}

void registerDropWindow(QiYunWenJianTuoFangLei& drop, QWidget* window) {
    // Drops on a scroll area reach its viewport, so the viewport is the widget that gets
    // registered and looked up.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window)) window = area->viewport();
    // A null or already registered widget changes nothing, so a second call with another drop
    // object keeps the first owner.
    if (!window || recordOf(window)) return;
    std::erase_if(registry(), [](const QiYunWenJianTuoFangLeiShuJu& r) { return !r.window; });
    QiYunWenJianTuoFangLeiShuJu record;
    record.window = window;
    // The widget's own setting is saved before drops are switched on.
    record.previousAcceptDrops = window->acceptDrops();
    record.owner = &drop;
    window->setAcceptDrops(true);
    window->installEventFilter(&dropFilter());
    drop.window_ = window;
    registry().push_back(record);
}

std::size_t dropRegistrySize() {
    return static_cast<std::size_t>(
        std::count_if(registry().begin(), registry().end(), [](const auto& r) { return !r.window.isNull(); }));
}

}  // namespace yunjian
