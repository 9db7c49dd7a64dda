// 栖云选中框1 (owner-drawn check box): the owner-drawn button in check mode,
// with the check square left of the caption, the content starting at the
// left edge and the parent's colour as fill and frame. Everything else is
// the button's.
#pragma once

#include "widgets/gui/QiYunAnNiu1.h"

namespace yunjian {

class QiYunXuanZhongKuang1 : public QiYunAnNiu1 {
    Q_OBJECT
public:
    explicit QiYunXuanZhongKuang1(QWidget* parent = nullptr);
};

}  // namespace yunjian
