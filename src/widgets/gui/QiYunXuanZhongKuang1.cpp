/*
 * Sets the owner-drawn button up as a check box: content at the left edge, no margin, parent
 * colour in all four states.
 */
#include "widgets/gui/QiYunXuanZhongKuang1.h"

namespace yunjian {

QiYunXuanZhongKuang1::QiYunXuanZhongKuang1(QWidget* parent) : QiYunAnNiu1(parent) {
    setCentred(false);
    setMargin(0);
    for (int state = 0; state < 4; ++state) {
        setBackColour(state, kParentColour);
        setBorderColour(state, kParentColour);
    }
    setCheckMode(true);
    setCheckPlacement(2);
}

}  // namespace yunjian
