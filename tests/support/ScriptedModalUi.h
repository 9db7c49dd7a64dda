// A ModalUi for tests: answers from queues filled by the test and records
// every request, so a test can check texts, captions and order of prompts.
#pragma once

#include "platform/gui/ModalUi.h"

#include <QPrinter>

#include <deque>
#include <functional>
#include <vector>

namespace yunjian::test {

class ScriptedModalUi : public ModalUi {
public:
    // Answers, taken in order; an empty queue answers Cancel / empty.
    std::deque<MessageAnswer> messageAnswers;
    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> folderAnswers;
    // Called with the printer when the print dialog is "confirmed"; null = cancel.
    std::function<void(QPrinter&)> printAnswer;
    // Called with each message request while it is being asked, before it is
    // answered: what the window shows at that moment can be looked at.
    std::function<void(const MessageRequest&)> onMessage;

    std::vector<MessageRequest> messages;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<TextWindowRequest> textWindows;
    std::vector<QString> folderTitles;
    std::vector<QString> folderStarts;

    MessageAnswer message(const MessageRequest& r) override;
    QStringList openFiles(const FileDialogRequest& r) override;
    QString saveFile(const FileDialogRequest& r) override;
    bool print(QWidget* owner, QPrinter& printer) override;
    QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    void showText(const TextWindowRequest& r) override;
};

// Installs a ScriptedModalUi for the lifetime of the guard.
class ScriptedModalUiGuard {
public:
    ScriptedModalUiGuard();
    ~ScriptedModalUiGuard();
    ScriptedModalUi& ui() { return *ui_; }
private:
    ScriptedModalUi* ui_;
    std::unique_ptr<ModalUi> previous_;
};

}  // namespace yunjian::test
