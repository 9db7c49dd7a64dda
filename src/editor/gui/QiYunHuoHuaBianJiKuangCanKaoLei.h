// 栖云火花编辑框参考类 (edit box reference): a non-owning handle on one
// edit box, as the find panel keeps the current tab's editor. It never owns
// or destroys the box; when the box is destroyed (its tab closed) the
// reference reads as empty instead of pointing at freed memory.
#pragma once

#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"

#include <QPointer>

namespace yunjian {

class QiYunHuoHuaBianJiKuangCanKaoLei {
public:
    QiYunHuoHuaBianJiKuangCanKaoLei() = default;
    explicit QiYunHuoHuaBianJiKuangCanKaoLei(QiYunHuoHuaBianJiKuang1* box) : box_(box) {}

    void set(QiYunHuoHuaBianJiKuang1* box) { box_ = box; }
    // The box, or nullptr when none is set or it no longer exists.
    QiYunHuoHuaBianJiKuang1* get() const { return box_.data(); }
    explicit operator bool() const { return !box_.isNull(); }
    QiYunHuoHuaBianJiKuang1* operator->() const { return box_.data(); }

private:
    QPointer<QiYunHuoHuaBianJiKuang1> box_;
};

}  // namespace yunjian
