/*
 * Tests the information window, which shows a prompt, a read-only text and a close button. Its
 * showAndWait runs until the window closes. Because that call blocks, WhileShown polls from a 1 ms
 * timer for the visible window and runs the test's actions from inside that loop; shownWindow
 * finds the window among the top-level widgets. The last test opens the window through
 * QtModalUi::showText rather than building it directly.
 */
#include "app/gui/QtModalUi.h"
#include "widgets/gui/QiYunAnNiu1.h"
#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"
#include "widgets/gui/QiYunShuRuKuangLei.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace yunjian {
namespace {

// The information window on the screen, if one is.
QiYunShuRuKuangLei* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QiYunShuRuKuangLei*>(w); window && window->isVisible()) return window;
    return nullptr;
}

// Runs act on the information window once it is shown. Should act leave it
// open, the window is closed anyway so the test ends, and the result says so.
struct WhileShown {
    bool seen = false;
    bool leftOpen = false;

    // Heap-allocated timer and clock, because they must outlive this call; the timeout lambda
    // frees both once it stops polling.
    void arm(std::function<void(QiYunShuRuKuangLei*)> act) {
        auto* timer = new QTimer;
        auto* clock = new QElapsedTimer;
        clock->start();
        QObject::connect(timer, &QTimer::timeout, [this, timer, clock, act = std::move(act)] {
            QiYunShuRuKuangLei* window = shownWindow();
            // Keeps polling until a window is visible or 5 s have passed.
            if (!window && clock->elapsed() < 5000) return;
            timer->stop();
            timer->deleteLater();
            delete clock;
            // On timeout seen stays false, which the tests assert against.
            if (!window) return;
            seen = true;
            act(window);
            // Lets the close started by act take effect before visibility is checked.
            QApplication::processEvents();
            if (window->isVisible()) {
                leftOpen = true;
                // Rejecting ends showAndWait, so a test whose action failed still returns instead
                // of hanging.
                window->reject();
            }
        });
        timer->start(1);
    }
};

void leftPress(QWidget* w) {
    // Clicks at the widget's centre and follows the press with a release, so the button is not
    // left pressed.
    const QPoint at(w->width() / 2, w->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

TEST(InformationWindow, ShowsItsTextsUntilClosedWithTheButtonLeavingTheOwnerFree) {
    QWidget owner;
    owner.show();
    QiYunShuRuKuangLei window(&owner);
    window.setWindowTitle(QStringLiteral("疑点说明"));
    window.setPrompt(QString());
    window.setText(QStringLiteral("第一行\n第二行"));

    WhileShown shown;
    QString prompt, text, caption;
    // modal starts true, so reading false shows that the check inside the lambda actually ran.
    bool readOnly = false, modal = true, openWhileRunning = false, ownerClosed = false;
    QColor background;
    shown.arm([&](QiYunShuRuKuangLei* w) {
        openWhileRunning = w->isVisible();
        // Counts the window as modal if it says so itself or if the application has any active
        // modal widget.
        modal = w->isModal() || QApplication::activeModalWidget() != nullptr;
        EXPECT_EQ(w->parentWidget(), &owner);
        prompt = w->promptLabel()->text();
        text = w->textBox()->toPlainText();
        readOnly = w->textBox()->isReadOnly();
        background = w->textBox()->palette().color(QPalette::Base);
        caption = w->closeButton()->caption();
        // The owner is not held: it can be closed while the text is shown.
        ownerClosed = owner.close();
        leftPress(w->closeButton());
    });
    window.showAndWait();

    ASSERT_TRUE(shown.seen);
    EXPECT_FALSE(shown.leftOpen) << "the button closes the window";
    EXPECT_TRUE(openWhileRunning);
    EXPECT_FALSE(modal);
    EXPECT_TRUE(ownerClosed);
    EXPECT_EQ(QStringLiteral("疑点说明"), window.windowTitle());
    // The prompt was set empty above, so the label shows its default text.
    EXPECT_EQ(QStringLiteral("信息："), prompt) << "an empty prompt shows the default";
    EXPECT_EQ(QStringLiteral("第一行\n第二行"), text);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(QColor(0xEC, 0xEC, 0xEC), background);
    EXPECT_EQ(QStringLiteral("关闭"), caption);
    EXPECT_FALSE(window.isVisible());
}

TEST(InformationWindow, OtherWaysOfClosingAlsoEndTheLoop) {
    struct Case {
        const char* name;
        std::function<void(QiYunShuRuKuangLei*)> close;
    } cases[] = {
        {"Esc in the text", [](QiYunShuRuKuangLei* w) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(w->textBox(), &esc);
         }},
        {"Esc on the button, which has the focus when the window opens", [](QiYunShuRuKuangLei* w) {
             // A failing ASSERT only leaves this lambda; WhileShown then rejects the window and
             // reports it as left open.
             ASSERT_EQ(w->focusWidget(), w->closeButton());
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
             QApplication::sendEvent(w->focusWidget(), &esc);
         }},
        {"Enter on the button", [](QiYunShuRuKuangLei* w) {
             QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
             QApplication::sendEvent(w->closeButton(), &enter);
         }},
        {"window frame", [](QiYunShuRuKuangLei* w) { w->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case, with no owner.
        QiYunShuRuKuangLei window;
        window.setText(QStringLiteral("x"));
        WhileShown shown;
        shown.arm(c.close);
        window.showAndWait();
        EXPECT_TRUE(shown.seen);
        EXPECT_FALSE(shown.leftOpen);
    }
}

TEST(InformationWindow, ModalUiShowsTheRequestInIt) {
    TextWindowRequest request;
    request.title = QStringLiteral("什么是运算数值表达式？");
    request.prompt = QStringLiteral("说明：");
    request.text = QStringLiteral("1+2= 得 3");
    WhileShown shown;
    QString title, prompt, text;
    shown.arm([&](QiYunShuRuKuangLei* w) {
        title = w->windowTitle();
        prompt = w->prompt();
        text = w->text();
        leftPress(w->closeButton());
    });
    // Builds the window from the request and blocks until it closes.
    QtModalUi().showText(request);
    ASSERT_TRUE(shown.seen);
    EXPECT_FALSE(shown.leftOpen);
    EXPECT_EQ(request.title, title);
    EXPECT_EQ(request.prompt, prompt);
    EXPECT_EQ(request.text, text);
}

}  // namespace
}  // namespace yunjian
