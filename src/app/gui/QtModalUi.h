// Qt 模态交互 (Qt modal interaction): the real dialogs behind ModalUi.
#pragma once

#include "platform/gui/ModalUi.h"

class QTranslator;

namespace yunjian {

class QtModalUi : public ModalUi {
public:
    MessageAnswer message(const MessageRequest& request) override;
    QStringList openFiles(const FileDialogRequest& request) override;
    QString saveFile(const FileDialogRequest& request) override;
    bool print(QWidget* owner, QPrinter& printer) override;
    QString chooseFolder(QWidget* owner, const QString& title, const QString& startFolder) override;
    void showText(const TextWindowRequest& request) override;
};

// Installs Qt's own Chinese texts (qtbase_zh_CN from `folder`, by default
// Qt's translations folder) on the application, so that the file, print and
// colour dialogs speak the program's language whatever the user's locale.
// The translator, owned by the application; null when the file is missing.
QTranslator* installChineseQtTranslation(const QString& folder);
QTranslator* installChineseQtTranslation();

}  // namespace yunjian
