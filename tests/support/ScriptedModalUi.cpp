/*
 * Answers each dialog request from the queue the test filled, oldest first, and records the
 * request so the test can check it afterwards. The guard installs a fresh scripted UI through
 * setModalUi and puts the earlier one back when it is destroyed.
 */
#include "support/ScriptedModalUi.h"

namespace yunjian::test {

MessageAnswer ScriptedModalUi::message(const MessageRequest& r) {
    messages.push_back(r);
    // The hook runs before the answer is taken, while the caller is still waiting on the prompt.
    if (onMessage) onMessage(r);
    if (messageAnswers.empty()) return MessageAnswer::Cancel;
    auto a = messageAnswers.front();
    messageAnswers.pop_front();
    return a;
}

QStringList ScriptedModalUi::openFiles(const FileDialogRequest& r) {
    openRequests.push_back(r);
    if (openAnswers.empty()) return {};
    auto a = openAnswers.front();
    openAnswers.pop_front();
    return a;
}

QString ScriptedModalUi::saveFile(const FileDialogRequest& r) {
    saveRequests.push_back(r);
    if (saveAnswers.empty()) return {};
    auto a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

// With no printAnswer the dialog counts as cancelled; otherwise the callback receives the printer
// to record or alter it.
bool ScriptedModalUi::print(QWidget*, QPrinter& printer) {
    if (!printAnswer) return false;
    printAnswer(printer);
    return true;
}

QString ScriptedModalUi::chooseFolder(QWidget*, const QString& title, const QString& startFolder) {
    folderTitles.push_back(title);
    folderStarts.push_back(startFolder);
    if (folderAnswers.empty()) return {};
    auto a = folderAnswers.front();
    folderAnswers.pop_front();
    return a;
}

void ScriptedModalUi::showText(const TextWindowRequest& r) { textWindows.push_back(r); }

ScriptedModalUiGuard::ScriptedModalUiGuard() {
    auto ui = std::make_unique<ScriptedModalUi>();
    ui_ = ui.get();
    // The raw pointer stays valid because the installed object lives until the destructor swaps it
    // out again.
    previous_ = setModalUi(std::move(ui));
}

ScriptedModalUiGuard::~ScriptedModalUiGuard() { setModalUi(std::move(previous_)); }

}  // namespace yunjian::test
