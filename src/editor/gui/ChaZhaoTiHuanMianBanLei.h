// 查找替换面板类 (find/replace panel): the strip under the editor in which
// the user finds and replaces in the active tab's text. It holds the find and
// replace boxes, the four options (case, whole match, regular expression, the
// ASCII "\w"), and the buttons for find next and previous, replace once,
// replace all, regular-expression replace all, the two paste buttons and the
// close button. It always works on the editor the main window gives it as
// the current one; the operations themselves are find/FindReplaceOperations.
//
// The panel is created once, on first use, and afterwards only shown and
// hidden. Its options and texts are loaded at creation and saved by closing
// it (close button, double-click on the background) and by the main window
// when it closes; hiding it with Ctrl+G or Esc saves nothing.
#pragma once

#include "editor/gui/QiYunHuoHuaBianJiKuangCanKaoLei.h"
#include "find/FindReplaceOperations.h"
#include "widgets/gui/QiYunXuanZhongKuangChanXuanLei.h"

#include <QWidget>

#include <map>
#include <string>
#include <string_view>

class QPlainTextEdit;

namespace yunjian {

class QiYunAnNiu1;
class QiYunHuoHuaBianJiKuang1;
class QiYunXuanZhongKuang1;

class ChaZhaoTiHuanMianBanLei : public QWidget {
    Q_OBJECT
public:
    // The controls, by their numbers.
    enum Control {
        ReplaceAllButton = 101,
        PasteReplacementButton = 102,
        PasteFindButton = 103,
        WholeMatchBox = 104,
        FindBox = 105,
        MatchCaseBox = 106,
        FindNextButton = 107,
        FindPreviousButton = 108,
        ReplaceOnceButton = 109,
        ReplaceBox = 110,
        AsciiWordClassBox = 111,
        RegexFindBox = 112,
        RegexReplaceAllButton = 113,
        CloseButton = 114,
    };
    // Size at 96 DPI; the main window stretches the width.
    static constexpr int kDesignWidth = 1045;
    static constexpr int kDesignHeight = 108;

    // Builds the panel in `parent` (hidden) for the current editor and loads
    // the saved options and texts.
    ChaZhaoTiHuanMianBanLei(QWidget* parent, QiYunHuoHuaBianJiKuang1* currentEditor);
    ~ChaZhaoTiHuanMianBanLei() override;

    // The main window hands over the active tab's editor whenever it changes.
    void setCurrentEditor(QiYunHuoHuaBianJiKuang1* editor) { currentEditor_.set(editor); }
    QiYunHuoHuaBianJiKuang1* currentEditor() const { return currentEditor_.get(); }

    // The buttons' operations.
    void FindInDirection(bool upward, bool quiet);
    void ReplaceOnce();
    void ReplaceOnceUpward();
    void ReplaceAll();
    void RegexReplaceAll();
    // Hides the panel, has the window lay out again, and saves the settings.
    void ClosePanel();
    // Loads (QiYunMFCZuJianPeiZhiLei::kRead) or saves (kWrite) the options
    // and both texts in section "查找替换面板"; a save writes the file unless
    // skipFlush.
    void PersistPanelSettings(int mode, bool skipFlush);
    // A check box changed (flag 1: the check at creation).
    void OnOptionChanged(QiYunAnNiu1* checkBox, int flag);

    // Ctrl+F and Ctrl+H: the editor's selection, when there is one, becomes
    // the text to find; the find or the replace box gets the focus with its
    // text selected.
    void takeSelectionAndFocus(bool replaceBox);
    // The find or the replace box gets the focus with its text selected.
    void focusBox(bool replaceBox);

    // The boxes' texts with CR LF line breaks, as the user typed them.
    std::u16string findText() const;
    std::u16string replacementText() const;
    void setFindText(std::u16string_view text);
    void setReplacementText(std::u16string_view text);
    FindReplaceOptions options() const;
    std::int64_t searchAnchor() const { return operations_.searchAnchor(); }

    QiYunAnNiu1* button(int id) const;
    QPlainTextEdit* findBox() const { return findBox_; }
    QPlainTextEdit* replaceBox() const { return replaceBox_; }

signals:
    // The panel hid itself: the window lays out its parts again.
    void layoutRequested();
    // A key pressed in a box or on a button, for the window's shortcut
    // table; *handled when it ran a command with it.
    void commandKeyPressed(int virtualKey, int modifiers, bool* handled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void createControls();
    QiYunAnNiu1* addButton(int id, const char16_t* caption, const char16_t* tooltip, int x, int y, int w, int h,
                           const char* font, int icon);
    QiYunXuanZhongKuang1* addCheckBox(int id, const char16_t* caption, const char16_t* tooltip, int x, int y, int w,
                                      int h);
    bool passKeyToWindow(int virtualKey, int modifiers);
    // Tells the user that a search found nothing, when it is to be told.
    void tellSearchReport(const SearchReport& report, bool upward);
    void message(const QString& text);

    QiYunHuoHuaBianJiKuangCanKaoLei currentEditor_;
    FindReplaceOperations operations_;
    QiYunXuanZhongKuangChanXuanLei exclusivePair_;
    std::map<int, QiYunAnNiu1*> buttons_;
    QPlainTextEdit* findBox_ = nullptr;
    QPlainTextEdit* replaceBox_ = nullptr;
};

}  // namespace yunjian
