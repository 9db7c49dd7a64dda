/*
 * Implements the ModalUi dialogs with Qt: message boxes, open and save file dialogs, the print
 * dialog, the folder chooser and a read-only text window. It also installs Qt's Chinese
 * translation. Each method turns a request into a Qt dialog, runs it modally with exec, and maps
 * Qt's result back to the program's own answer types. Message boxes get their Chinese button
 * captions, their default button and a Cancel escape answer set here, so every box behaves the
 * same whatever the locale.
 */
#include "app/gui/QtModalUi.h"

#include "folderchooser/gui/QiYunLiuLanWenJianGaLei.h"
#include "widgets/gui/QiYunShuRuKuangLei.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTranslator>

#include <utility>

namespace yunjian {
namespace {

// MessageIcon::None, and any value not listed, falls through to NoIcon.
QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// An answer outside the listed values maps to NoButton. box.button finds no such button, so the
// default-button step ignores it.
QMessageBox::StandardButton standardButton(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok: return QMessageBox::Ok;
    case MessageAnswer::Cancel: return QMessageBox::Cancel;
    case MessageAnswer::Yes: return QMessageBox::Yes;
    case MessageAnswer::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

// This is the setup shared by the open and save dialogs. The caller owns the returned dialog and
// sets its accept and file modes. The filter text is split on ";;", Qt's separator between filter
// entries, into one entry per filter. An empty suffix or path leaves Qt's default in place.
QFileDialog* makeFileDialog(const FileDialogRequest& r) {
    auto* dialog = new QFileDialog(r.owner, r.title);
    dialog->setNameFilters(qtNameFilter(r.filter).split(QStringLiteral(";;")));
    if (!r.defaultSuffix.isEmpty()) dialog->setDefaultSuffix(r.defaultSuffix);
    if (!r.initialPath.isEmpty()) dialog->selectFile(r.initialPath);
    return dialog;
}

}  // namespace

MessageAnswer QtModalUi::message(const MessageRequest& r) {
    // The box starts from Ok, so a button set that no case matches still shows one button.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    switch (r.buttons) {
    case MessageButtons::Ok: buttons = QMessageBox::Ok; break;
    case MessageButtons::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MessageButtons::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MessageButtons::YesNoCancel: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(qtIcon(r.icon), r.caption, r.text, buttons, r.owner);
    // The prompts name their buttons in Chinese ("单击 [取消] 按钮"), whatever
    // the user's locale and whether Qt's own translation is installed.
    const std::pair<QMessageBox::StandardButton, const char16_t*> captions[] = {
        {QMessageBox::Yes, u"是(&Y)"},
        {QMessageBox::No, u"否(&N)"},
        {QMessageBox::Cancel, u"取消"},
        {QMessageBox::Ok, u"确定"},
    };
    // box.button is null for any button the box does not have, so only the buttons present are
    // renamed.
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* b = box.button(button)) b->setText(QString::fromUtf16(caption));
    // Escape and the title bar's close button answer Cancel. Qt would take
    // No for them in a Yes/No box, which can be the answer that drops the
    // user's work; such a box gets a Cancel button that is never shown and
    // that only those two press.
    if (r.buttons == MessageButtons::YesNo) {
        QPushButton* leave = box.addButton(QMessageBox::Cancel);
        leave->hide();
        box.setEscapeButton(leave);
    } else if (QAbstractButton* cancel = box.button(QMessageBox::Cancel)) {
        box.setEscapeButton(cancel);
    }
    // A default answer whose button is not in the box is ignored; no button is added for it.
    if (r.defaultAnswer && box.button(standardButton(*r.defaultAnswer)))
        box.setDefaultButton(standardButton(*r.defaultAnswer));
    // Any other result reads as Cancel. That includes the hidden Cancel of a Yes/No box and any
    // escape.
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    default: return MessageAnswer::Cancel;
    }
}

QStringList QtModalUi::openFiles(const FileDialogRequest& r) {
    // The unique_ptr deletes the dialog on every return path, including after a cancel.
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(r));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // A cancelled dialog returns the same empty list as choosing nothing.
    if (dialog->exec() != QDialog::Accepted) return {};
    return dialog->selectedFiles();
}

QString QtModalUi::saveFile(const FileDialogRequest& r) {
    std::unique_ptr<QFileDialog> dialog(makeFileDialog(r));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The selection is checked for emptiness before first() is called, because first() must not be
    // called on an empty list.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().first();
}

bool QtModalUi::print(QWidget* owner, QPrinter& printer) {
    // The dialog writes the chosen settings into printer. The result is false when the user
    // cancels.
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

QString QtModalUi::chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
    // A new window for every use: the tree, favourites included, is read afresh.
    QiYunLiuLanWenJianGaLei window(owner);
    return window.chooseFolder(title, startFolder);
}

void QtModalUi::showText(const TextWindowRequest& r) {
    QiYunShuRuKuangLei::showText(r.owner, r.title, r.prompt, r.text);
}

QTranslator* installChineseQtTranslation(const QString& folder) {
    // The translator is parented to the application instance so that it lives as long as the
    // application. If loading or installing fails, it is deleted here, so a caller never holds a
    // translator that is not installed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

QTranslator* installChineseQtTranslation() {
    // This overload uses the translations folder of the Qt library the program runs with.
    return installChineseQtTranslation(QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

}  // namespace yunjian
