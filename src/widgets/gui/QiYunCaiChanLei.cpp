/*
 * Wraps a menu definition read into an optional MenuTree and builds Qt pop-up menus from it
 * lazily. The first popupMenu or action call makes one QMenu per top-row item and records each
 * item's QAction by command id. Each setter changes the tree first, then syncAction copies that
 * item's caption, tick and enabled state onto its built action. Before the first build there is
 * nothing to sync, since build reads the tree as it then stands. treeChanged drops every built
 * menu so that the next use rebuilds them.
 */
#include "widgets/gui/QiYunCaiChanLei.h"
#include "platform/gui/QtText.h"

#include "widgets/KeyNames.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace yunjian {
namespace {


}  // namespace

// MenuTree::read yields an empty optional for an invalid definition; every method then does
// nothing or returns an empty result.
QiYunCaiChanLei::QiYunCaiChanLei(std::u16string_view definition, QObject* parent)
    : QObject(parent), tree_(MenuTree::read(definition)) {}

QiYunCaiChanLei::~QiYunCaiChanLei() = default;

bool QiYunCaiChanLei::isTicked(int id) const { return tree_ && tree_->isTicked(id); }

void QiYunCaiChanLei::setTicked(int id, bool ticked) {
    if (!tree_) return;
    if (ticked) tree_->setState(id, kMenuTicked);
    else tree_->clearState(id, kMenuTicked);
    syncAction(id);
}

bool QiYunCaiChanLei::isDisabled(int id) const { return tree_ && tree_->hasState(id, kMenuDisabled); }

void QiYunCaiChanLei::setDisabled(int id, bool disabled) {
    if (!tree_) return;
    if (disabled) tree_->setState(id, kMenuDisabled);
    else tree_->clearState(id, kMenuDisabled);
    syncAction(id);
}

std::u16string QiYunCaiChanLei::caption(int id) const {
    const MenuItem* item = tree_ ? tree_->find(id) : nullptr;
    return item ? item->caption : std::u16string();
}

void QiYunCaiChanLei::setCaption(int id, std::u16string caption) {
    if (!tree_) return;
    tree_->setCaption(id, std::move(caption));
    syncAction(id);
}

void QiYunCaiChanLei::treeChanged() {
    built_ = false;
    // The action pointers are cleared together with the menus that own them, so none outlives its
    // menu.
    actions_.clear();
    popups_.clear();
}

QMenu* QiYunCaiChanLei::popupMenu(int index) {
    build();
    if (index < 0 || index >= static_cast<int>(popups_.size())) return nullptr;
    return popups_[static_cast<size_t>(index)].get();
}

void QiYunCaiChanLei::showPopup(int index, const QPoint& globalPos) {
    QMenu* menu = popupMenu(index);
    if (!menu) return;
    // Events handled while the menu is open may end its owner, and with it
    // this object and the chosen action.
    const QPointer<QiYunCaiChanLei> self(this);
    // exec blocks until the menu closes, and the guard is checked before anything touches this
    // object.
    QAction* chosen = menu->exec(globalPos);
    if (chosen && self) {
        const int id = chosen->data().toInt();
        // Id 0 is not reported; submenu actions carry no data, which reads as 0.
        if (id != 0) emit commandChosen(id);
    }
}

QAction* QiYunCaiChanLei::action(int id) {
    build();
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void QiYunCaiChanLei::build() {
    // built_ is set even when the top row is empty, so an empty tree is not walked again on every
    // call.
    if (built_ || !tree_) return;
    built_ = true;
    for (const MenuItem& top : tree_->topRow()) {
        auto menu = std::make_unique<QMenu>(qStringFromU16(top.caption));
        addItems(menu.get(), top.children);
        // A disabled top-row record greys its whole pop-up.
        menu->setEnabled(!top.disabled());
        popups_.push_back(std::move(menu));
    }
}

void QiYunCaiChanLei::addItems(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        if (item.separator()) {
            menu->addSeparator();
            continue;
        }
        if (item.popup) {
            QMenu* sub = menu->addMenu(qStringFromU16(item.caption));
            sub->setEnabled(!item.disabled());
            // A submenu is reached through its menu action; with duplicate ids the later item
            // replaces the earlier one in actions_.
            actions_[item.id] = sub->menuAction();
            addItems(sub, item.children);
            continue;
        }
        // Item captions may be paths (the recent files): shown, not raw.
        QAction* a = menu->addAction(qStringForDisplay(menuItemText(item.caption, item.shortcut)));
        a->setData(item.id);
        // Only a ticked item is checkable, so an unticked one shows no empty
        // check box, as in a system menu.
        a->setCheckable(item.ticked());
        a->setChecked(item.ticked());
        a->setEnabled(!item.disabled());
        actions_[item.id] = a;
    }
}

void QiYunCaiChanLei::syncAction(int id) {
    if (!built_ || !tree_) return;
    auto it = actions_.find(id);
    const MenuItem* item = tree_->find(id);
    if (it == actions_.end() || !item) return;
    QAction* a = it->second;
    // Submenu actions get the bare caption, as in addItems; leaf actions get the caption with its
    // shortcut in display form, plus their tick.
    if (a->menu()) {
        a->setText(qStringFromU16(item->caption));
    } else {
        a->setText(qStringForDisplay(menuItemText(item->caption, item->shortcut)));
        a->setCheckable(item->ticked());
        a->setChecked(item->ticked());
    }
    a->setEnabled(!item->disabled());
}

}  // namespace yunjian
