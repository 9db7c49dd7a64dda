// 模态交互 (modal interaction): the one seam through which the program asks
// the user something in a modal window: message boxes, the open and save
// file dialogs, the print dialog, the folder chooser and the read-only text
// window. The real implementation shows Qt dialogs; tests install a
// scripted one that answers from a queue and records every request.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace yunjian {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// A message box answers Cancel when the user leaves it with Escape or the
// title bar's close button, whatever its buttons: a Yes/No question then
// gets neither answer, and the asker does what leaves everything as it is.
// A box with only an OK button answers OK.
struct MessageRequest {
    QWidget* owner = nullptr;  // null: a box without owner window
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses while no other button has the focus; it must
    // be one of the box's buttons. None: the first of them (OK or Yes).
    std::optional<MessageAnswer> defaultAnswer;
};

// What Escape and the close button answer for a box with these buttons.
MessageAnswer escapeAnswer(MessageButtons buttons);

struct FileDialogRequest {
    QWidget* owner = nullptr;
    QString title;
    // Pairs of description and pattern list separated by "|", as in
    // "txt文件|*.txt|全部文件|*.*".
    QString filter;
    QString defaultSuffix;  // appended when the chosen name has none
    QString initialPath;
    bool multiple = false;  // open dialog only
};

struct TextWindowRequest {
    QWidget* owner = nullptr;
    QString title;
    QString prompt;  // the line above the text
    QString text;
};

class ModalUi {
public:
    virtual ~ModalUi() = default;
    virtual MessageAnswer message(const MessageRequest& request) = 0;
    // The chosen files; empty when cancelled.
    virtual QStringList openFiles(const FileDialogRequest& request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString saveFile(const FileDialogRequest& request) = 0;
    // Shows the print dialog for the printer; true when the user confirmed.
    virtual bool print(QWidget* owner, QPrinter& printer) = 0;
    // The chosen folder; empty when cancelled.
    virtual QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) = 0;
    // A read-only text window with one "关闭" button; returns when it closes.
    virtual void showText(const TextWindowRequest& request) = 0;
};

// A message with the caption "信息:" and one OK button.
void showInformation(QWidget* owner, const QString& text, MessageIcon icon = MessageIcon::Information);

// The process's modal interaction, as installed by the application at
// start-up (the Qt dialogs) or by a test.
ModalUi& modalUi();
// Installs it; returns the previous one.
std::unique_ptr<ModalUi> setModalUi(std::unique_ptr<ModalUi> ui);

// "desc|pattern;pattern|desc|pattern" as a Qt name filter list
// ("desc (pattern pattern);;desc (pattern)"); "*.*" becomes "*".
QString qtNameFilter(const QString& pairs);

}  // namespace yunjian
