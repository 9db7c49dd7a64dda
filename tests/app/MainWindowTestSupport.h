// What the tests of the real main window share: a window started as the
// program starts it, over a configuration file in a temporary folder and
// with scripted dialogs, and key events sent the way the user types.
#pragma once

#include "platform/gui/QtText.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "platform/WriteFileBytes.h"
#include "settings/AppConfig.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace yunjian::test {

inline void flush(ZhuChuangKouLei& w) {
    QApplication::processEvents();
    // Scintilla reports caret and content updates while it paints.
    if (JiShiBenWenDang* doc = w.currentDocument()) doc->editor()->viewport()->repaint();
    QApplication::processEvents();
}

inline void key(QWidget* target, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(target, &release);
}

// A key as the keyboard delivers it: the press to the widget with the focus,
// the release to whichever has the focus once the press has been handled.
inline void keyAtFocus(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    if (QWidget* target = QApplication::focusWidget()) QApplication::sendEvent(target, &press);
    QApplication::processEvents();
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    if (QWidget* target = QApplication::focusWidget()) QApplication::sendEvent(target, &release);
}

// A release alone, as when the key's press closed a dialog over the widget.
inline void releaseOnly(QWidget* target, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier,
                        const QString& text = {}) {
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QApplication::sendEvent(target, &release);
}

// A shortcut whose modifiers are let go before its key, as quick hands do.
inline void keyModifiersUpFirst(QWidget* target, int qtKey, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

inline void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) key(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// Runs its body with the process's effective user made "nobody", so that
// permissions hold even when the tests run as root.
class AsUnprivileged {
public:
    AsUnprivileged() : switched_(::geteuid() == 0 && ::setegid(65534) == 0 && ::seteuid(65534) == 0) {}
    ~AsUnprivileged() {
        if (switched_) {
            [[maybe_unused]] const int a = ::seteuid(0);
            [[maybe_unused]] const int b = ::setegid(0);
        }
    }
    AsUnprivileged(const AsUnprivileged&) = delete;
    AsUnprivileged& operator=(const AsUnprivileged&) = delete;
    bool unprivileged() const { return switched_ || ::geteuid() != 0; }

private:
    bool switched_;
};

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setAppScaleFactor(1.0);
        configFile_ = u16(dir_.file("软件配置.ini"));
        appConfig().Open(configFile_);
        appConfig().displayScale = 1.0;
        // Copies kept by in-place saves, and the leftovers the window looks
        // for at start-up, live in the test's own folder.
        setSafeWriteBackupFolder(backupFolder());
    }
    void TearDown() override { setSafeWriteBackupFolder({}); }
    std::u16string backupFolder() const { return u16(dir_.file("backup")); }

    // Starts the window as the program does: constructor, the window-created
    // sequence, then show.
    std::unique_ptr<ZhuChuangKouLei> start(std::vector<std::u16string> files) {
        ZhuChuangKouLei::Folders folders{u16(dir_.path()) + u"/", configFile_};
        auto w = std::make_unique<ZhuChuangKouLei>(std::move(files), folders);
        w->windowCreated();
        w->show();
        flush(*w);
        return w;
    }

    TempDir dir_;
    std::u16string configFile_;
    ScriptedModalUiGuard modal_;
};

}  // namespace yunjian::test
