// 栖云菜单类 (menu class): a menu built from a menu definition text. It keeps
// the definition as a tree, builds Qt pop-up menus from it on first use, and
// keeps check marks, greying and captions of the built menus in step with
// the tree. Each level-0 record is one pop-up; a chosen item is reported by
// its command identifier through commandChosen.
#pragma once

#include "widgets/MenuTree.h"

#include <QObject>
#include <QPoint>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QMenu;

namespace yunjian {

class QiYunCaiChanLei : public QObject {
    Q_OBJECT
public:
    // An invalid definition builds no menu: every item then reads as neither
    // ticked nor disabled and no pop-up is shown.
    explicit QiYunCaiChanLei(std::u16string_view definition, QObject* parent = nullptr);
    ~QiYunCaiChanLei() override;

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
