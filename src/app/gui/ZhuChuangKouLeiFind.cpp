// The main window's find and replace panel (created on first use, placed
// above the status bar, following the active tab) and the line calculator's
// options and selection command.
#include "app/CommandIds.h"
#include "app/CommandKeys.h"
#include "app/gui/StatusColumnsBar.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"
#include "editor/gui/ChaZhaoTiHuanMianBanLei.h"
#include "editor/gui/LineCalculatorKeys.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "settings/QiYunMFCZuJianPeiZhiLei.h"

namespace yunjian {

bool ZhuChuangKouLei::findPanelVisible() const { return findPanel_ && findPanel_->isVisible(); }

int ZhuChuangKouLei::findPanelHeight() const { return findPanelVisible() ? findPanel_->height() : 0; }

ChaZhaoTiHuanMianBanLei& ZhuChuangKouLei::ensureFindPanel() {
    if (findPanel_) return *findPanel_;
    JiShiBenWenDang* doc = currentDocument();
    findPanel_ = new ChaZhaoTiHuanMianBanLei(this, doc ? doc->editor() : nullptr);
    connect(findPanel_, &ChaZhaoTiHuanMianBanLei::layoutRequested, this, &ZhuChuangKouLei::layoutMainWindow);
    connect(findPanel_, &ChaZhaoTiHuanMianBanLei::commandKeyPressed, this,
            [this](int virtualKey, int modifiers, bool* handled) { *handled = findPanelKey(virtualKey, modifiers); });
    return *findPanel_;
}

void ZhuChuangKouLei::placeFindPanel() {
    if (!findPanelVisible()) return;
    const int panelHeight = findPanel_->height();
    findPanel_->setGeometry(0, height() - statusBar_->height() - panelHeight, width(), panelHeight);
}

bool ZhuChuangKouLei::findPanelKey(int virtualKey, int modifiers) {
    // Only keys that run a command are taken; the boxes keep the rest,
    // their own editing keys (Ctrl+C, Ctrl+V, Ctrl+Z, ...) among them.
    const KeyCommand key = commandForKey(virtualKey, modifiers, findPanelVisible());
    if (key.command == 0) return false;
    if (key.command == cmd::Find || key.command == cmd::Replace) {
        // Within the panel these keys only go from box to box: the text
        // typed into the find box stays, rather than giving way to the
        // editor's selection.
        findPanel_->focusBox(key.command == cmd::Replace);
        return true;
    }
    dispatchCommand(key.command);
    if (key.focusEditor)
        if (JiShiBenWenDang* doc = currentDocument()) doc->editor()->setFocus();
    return true;
}

void ZhuChuangKouLei::runFindCommand(int commandId) {
    switch (commandId) {
    case cmd::Find:
    case cmd::Replace: {
        ChaZhaoTiHuanMianBanLei& panel = ensureFindPanel();
        panel.show();
        layoutMainWindow();
        panel.takeSelectionAndFocus(commandId == cmd::Replace);
        return;
    }
    case cmd::ToggleFindPanel: {
        // Hiding saves nothing; only closing the panel does.
        const bool existed = findPanel_ != nullptr;
        ChaZhaoTiHuanMianBanLei& panel = ensureFindPanel();
        panel.setVisible(existed ? !panel.isVisible() : true);
        layoutMainWindow();
        return;
    }
    case cmd::FindNext:
    case cmd::FindPrevious:
        // Before the panel was ever shown, its find box holds a text nobody
        // has seen (the hint, or the last run's); the panel opens as for
        // Ctrl+F instead, for the user to say what to find.
        if (!findPanel_) {
            runFindCommand(cmd::Find);
            return;
        }
        findPanel_->FindInDirection(commandId == cmd::FindPrevious, false);
        return;
    default: return;
    }
}

void ZhuChuangKouLei::storeFindPanelSettings() {
    if (findPanel_) findPanel_->PersistPanelSettings(QiYunMFCZuJianPeiZhiLei::kWrite, true);
}

LineCalculatorOptions ZhuChuangKouLei::calculatorOptions() const {
    LineCalculatorOptions options;
    options.onEquals = optionTicked(cmd::EvaluateOnEquals);
    options.onEnter = optionTicked(cmd::EvaluateOnEnter);
    options.noBreakAtLineEnd = optionTicked(cmd::EnterAtLineEndNoBreak);
    options.ctrlBlocksEnter = optionTicked(cmd::CtrlEnterNoEvaluate);
    return options;
}

void ZhuChuangKouLei::attachLineCalculator(JiShiBenWenDang& document) {
    if (!calculator_) calculator_ = std::make_unique<QiYunShuZhiBiaoDaShiYunSuanLei>();
    document.attachLineCalculator(*calculator_, [this] { return calculatorOptions(); });
}

}  // namespace yunjian
