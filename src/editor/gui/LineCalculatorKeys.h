// 行运算按键 (line calculation on keys): the line calculator at work in one
// edit box. When "=" or Enter is typed, the line (for Enter, the two parts the
// line was split into) is evaluated and written back as expression, "=" and
// result; F2 evaluates the selected lines. The options are the menu's check
// marks, read at each use.
#pragma once

#include <QObject>

#include <functional>

namespace yunjian {

class QiYunHuoHuaBianJiKuang1;
class QiYunShuZhiBiaoDaShiYunSuanLei;

struct LineCalculatorOptions {
    bool onEquals = true;            // "等号运算"
    bool onEnter = true;             // "回车运算"
    bool noBreakAtLineEnd = false;   // "行尾回车禁止换行"
    bool ctrlBlocksEnter = true;     // "Ctrl键回车禁止运算"
};

class LineCalculatorKeys : public QObject {
    Q_OBJECT
public:
    using OptionsSource = std::function<LineCalculatorOptions()>;

    // Works on `box` with `calculator`; both outlive it.
    LineCalculatorKeys(QiYunHuoHuaBianJiKuang1& box, QiYunShuZhiBiaoDaShiYunSuanLei& calculator,
                       OptionsSource options);

    // The step of the edit box's character-added notification, run before
    // the control-character filter. enterAtLineStart: Enter was pressed with
    // the caret at the first position of its line.
    void CalculateLineOnKey(int character, bool enterAtLineStart);

private:
    QiYunHuoHuaBianJiKuang1& box_;
    QiYunShuZhiBiaoDaShiYunSuanLei& calculator_;
    OptionsSource options_;
    bool ctrlHeld_ = false;  // with the last key pressed in the box
};

// Command 20065 (F2): every selected line that holds an expression is
// written back with its result and the replaced text stays selected; without
// a selection, the caret's line.
void CalculateSelection(QiYunHuoHuaBianJiKuang1& box, QiYunShuZhiBiaoDaShiYunSuanLei& calculator);

}  // namespace yunjian
