// 右击标签菜单类 (tab right-click menu class): the main window's menu object,
// a menu class whose only own content is the main window's definition. Pop-up
// 0 is the document menu, pop-up 1 the application menu.
#pragma once

#include "widgets/gui/QiYunCaiChanLei.h"

namespace yunjian {

class YouJiBiaoQianCaiChanLei : public QiYunCaiChanLei {
    Q_OBJECT
public:
    // The main window's definition.
    explicit YouJiBiaoQianCaiChanLei(QObject* parent = nullptr);
    // Another definition in its place (tests of an invalid definition).
    explicit YouJiBiaoQianCaiChanLei(std::u16string_view definition, QObject* parent = nullptr);
};

}  // namespace yunjian
