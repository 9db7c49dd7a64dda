// The main window's end of the single-instance hand-off: lists of paths
// from later starts, taken at once and opened at a quiet moment.
#include "app/gui/ZhuChuangKouLei.h"

#include "instances/gui/RaiseWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

namespace yunjian {

void ZhuChuangKouLei::receiveHandOff(HandOffRequest request) {
    bringToFront(this, request.startupId, request.activationToken);
    if (request.paths.empty()) return;
    pendingHandOffs_.push_back(std::move(request.paths));
    // The list arrives between any two events, possibly while a command
    // waits in a dialog or lets events run in the middle of changing the
    // tabs. It is opened when the event loop itself is about to wait: a
    // plain round of waiting events inside a command never waits.
    if (!pendingHandOffsWatch_) {
        pendingHandOffsWatch_ = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                        this, &ZhuChuangKouLei::openPendingHandOffs);
    }
}

void ZhuChuangKouLei::openPendingHandOffs() {
    // A dialog's or menu's own loop waits too; its command is not over.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
    disconnect(pendingHandOffsWatch_);
    pendingHandOffsWatch_ = {};
    while (!pendingHandOffs_.empty()) {
        const std::vector<std::u16string> paths = std::move(pendingHandOffs_.front());
        pendingHandOffs_.erase(pendingHandOffs_.begin());
        openPathList(paths, nullptr, MissingPaths::OpenAsNewFile);
    }
}

}  // namespace yunjian
