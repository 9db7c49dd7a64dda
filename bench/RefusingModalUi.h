// For benchmarks that drive the real main window: answers every modal
// request negatively and remembers that one was made, since a measured run
// that meets a dialog has gone wrong.
#pragma once

#include "platform/gui/ModalUi.h"

#include <QString>

#include <cstdio>

namespace yunjian::bench {

class RefusingModalUi : public ModalUi {
public:
    MessageAnswer message(const MessageRequest& r) override {
        note("message: " + r.text);
        return r.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    QStringList openFiles(const FileDialogRequest& r) override {
        note("open dialog: " + r.title);
        return {};
    }
    QString saveFile(const FileDialogRequest& r) override {
        note("save dialog: " + r.title);
        return {};
    }
    bool print(QWidget*, QPrinter&) override {
        note(QStringLiteral("print dialog"));
        return false;
    }
    QString chooseFolder(QWidget*, const QString& title, const QString&) override {
        note("folder chooser: " + title);
        return {};
    }
    void showText(const TextWindowRequest& r) override { note("text window: " + r.title); }

    static inline bool asked = false;

private:
    static void note(const QString& what) {
        asked = true;
        std::fprintf(stderr, "unexpected %s\n", what.toUtf8().constData());
    }
};

}  // namespace yunjian::bench
