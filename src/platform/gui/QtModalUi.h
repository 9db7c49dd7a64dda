// Qt 模态交互 (Qt modal interaction): the real dialogs behind ModalUi.
#pragma once

#include "platform/gui/ModalUi.h"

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

}  // namespace yunjian
