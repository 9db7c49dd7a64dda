// 右击标签菜单类 (tab right-click menu class): the main window's menu object.
// It keeps the menu definition as a tree, builds Qt pop-up menus from it on
// first use, and keeps check marks, greying and captions of the built menus
// in step with the tree. Pop-up 0 is the document menu, pop-up 1 the
// application menu.
#pragma once

#include "app/MenuTree.h"

#include <QObject>
#include <QPoint>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace yunjian {

class YouJiBiaoQianCaiChanLei : public QObject {
    Q_OBJECT
public:
    // An invalid definition builds no menu: every option then reads as not
    // ticked and no pop-up is shown.
    explicit YouJiBiaoQianCaiChanLei(std::u16string_view definition, QObject* parent = nullptr);
    ~YouJiBiaoQianCaiChanLei() override;

    bool valid() const { return tree_.has_value(); }
    MenuTree* tree() { return tree_ ? &*tree_ : nullptr; }

    bool isTicked(int id) const;
    void setTicked(int id, bool ticked);
    bool isDisabled(int id) const;
    void setDisabled(int id, bool disabled);
    std::u16string caption(int id) const;
    void setCaption(int id, std::u16string caption);
    // The tree changed in shape (items added or removed): build again on the
    // next use.
    void treeChanged();

    // The Qt menu of a top-row pop-up, built on demand; null when invalid.
    QMenu* popupMenu(int index);
    // Shows pop-up `index` at the global position and waits until it closes;
    // a chosen item is reported through commandChosen before this returns.
    void showPopup(int index, const QPoint& globalPos);
    // The action of a command, for tests and for the caller's checks.
    QAction* action(int id);

signals:
    void commandChosen(int id);

private:
    void build();
    void addItems(QMenu* menu, const std::vector<MenuItem>& items);
    void syncAction(int id);

    std::optional<MenuTree> tree_;
    std::vector<std::unique_ptr<QMenu>> popups_;
    std::map<int, QAction*> actions_;
    bool built_ = false;
};

}  // namespace yunjian
