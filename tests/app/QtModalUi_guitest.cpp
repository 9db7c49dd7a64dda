// The real message boxes and Qt's Chinese translation: each box is opened,
// looked at from a zero-timer while it runs, and closed with one of its
// buttons, Escape, Enter or the title bar's close button.
#include "app/gui/QtModalUi.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace yunjian {
namespace {

struct OpenBox {
    QStringList captions;  // in the order the box lays its buttons out
    QString clicked;
};

// Shows the request with the real modal UI; while the box runs, records its
// button captions and clicks the one captioned `click`.
MessageAnswer answerBox(const MessageRequest& request, const QString& click, OpenBox& seen) {
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons())
            if (b->isVisible()) seen.captions << b->text();
        seen.captions.sort();
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() != click) continue;
            seen.clicked = click;
            b->click();
            return;
        }
        box->reject();
    });
    QtModalUi ui;
    return ui.message(request);
}

TEST(QtModalUi, MessageBoxButtonsAreChineseAndGiveTheirAnswers) {
    const QString yes = QStringLiteral("是(&Y)");
    const QString no = QStringLiteral("否(&N)");
    const QString cancel = QStringLiteral("取消");
    const QString ok = QStringLiteral("确定");
    struct Case {
        const char* name;
        MessageButtons buttons;
        QStringList captions;
        QString click;
        MessageAnswer answer;
    } cases[] = {
        {"Ok", MessageButtons::Ok, {ok}, ok, MessageAnswer::Ok},
        {"OkCancel, Ok", MessageButtons::OkCancel, {ok, cancel}, ok, MessageAnswer::Ok},
        {"OkCancel, Cancel", MessageButtons::OkCancel, {ok, cancel}, cancel, MessageAnswer::Cancel},
        {"YesNo, Yes", MessageButtons::YesNo, {yes, no}, yes, MessageAnswer::Yes},
        {"YesNo, No", MessageButtons::YesNo, {yes, no}, no, MessageAnswer::No},
        {"YesNoCancel, Yes", MessageButtons::YesNoCancel, {yes, no, cancel}, yes, MessageAnswer::Yes},
        {"YesNoCancel, No", MessageButtons::YesNoCancel, {yes, no, cancel}, no, MessageAnswer::No},
        {"YesNoCancel, Cancel", MessageButtons::YesNoCancel, {yes, no, cancel}, cancel, MessageAnswer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRequest request;
        request.text = QStringLiteral("即将关闭的文档【a.txt】已修改，是否保存？");
        request.caption = QStringLiteral("关闭文档");
        request.icon = MessageIcon::Question;
        request.buttons = c.buttons;
        OpenBox seen;
        const MessageAnswer answer = answerBox(request, c.click, seen);
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(seen.captions, expected);
        EXPECT_EQ(seen.clicked, c.click);
        EXPECT_EQ(answer, c.answer);
    }
}

// Leaves the real box the way a user can without choosing a button.
enum class Leave { Escape, CloseButton, Enter };

MessageAnswer leaveBox(const MessageRequest& request, Leave how) {
    QTimer::singleShot(0, [how] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Keys go where the user's keys go: the box's focused button first.
        QWidget* target = box->focusWidget() ? box->focusWidget() : box;
        auto press = [target](int key) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(target, &up);
        };
        switch (how) {
        case Leave::Escape: press(Qt::Key_Escape); break;
        case Leave::Enter: press(Qt::Key_Return); break;
        case Leave::CloseButton: box->close(); break;
        }
        // A box that did not close would hang the test: end it visibly.
        if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed open";
            box->done(-1);
        }
    });
    QtModalUi ui;
    return ui.message(request);
}

// Escape and the title bar's close button answer Cancel for every box with
// a choice, also a Yes/No box (No would drop the user's work in a close
// question); Enter presses the default button the asker named.
TEST(QtModalUi, EscapeAndTheCloseButtonAnswerCancelAndEnterTheDefault) {
    using A = MessageAnswer;
    struct Case {
        const char* name;
        MessageButtons buttons;
        std::optional<A> defaultAnswer;
        A escape;  // Escape and the close button
        A enter;
    } cases[] = {
        {"Ok", MessageButtons::Ok, {}, A::Ok, A::Ok},
        {"OkCancel", MessageButtons::OkCancel, {}, A::Cancel, A::Ok},
        {"OkCancel, default Cancel", MessageButtons::OkCancel, A::Cancel, A::Cancel, A::Cancel},
        {"YesNo", MessageButtons::YesNo, {}, A::Cancel, A::Yes},
        {"YesNo, default No", MessageButtons::YesNo, A::No, A::Cancel, A::No},
        {"YesNoCancel", MessageButtons::YesNoCancel, {}, A::Cancel, A::Yes},
        {"YesNoCancel, default No", MessageButtons::YesNoCancel, A::No, A::Cancel, A::No},
        {"YesNoCancel, default Cancel", MessageButtons::YesNoCancel, A::Cancel, A::Cancel, A::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRequest request;
        request.text = QStringLiteral("即将关闭的文档【a.txt】已修改，是否保存？");
        request.caption = QStringLiteral("关闭文档");
        request.icon = MessageIcon::Question;
        request.buttons = c.buttons;
        request.defaultAnswer = c.defaultAnswer;
        EXPECT_EQ(escapeAnswer(c.buttons), c.escape);
        EXPECT_EQ(leaveBox(request, Leave::Escape), c.escape) << "Escape";
        EXPECT_EQ(leaveBox(request, Leave::CloseButton), c.escape) << "close button";
        EXPECT_EQ(leaveBox(request, Leave::Enter), c.enter) << "Enter";
    }
}

TEST(QtModalUi, ChineseQtTranslationIsInstalledWhenItsFileExists) {
    // Without the file nothing is installed and Qt keeps its English texts.
    test::TempDir empty;
    EXPECT_EQ(installChineseQtTranslation(QString::fromStdString(empty.path().string())), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    ASSERT_TRUE(std::filesystem::exists((folder + QStringLiteral("/qtbase_zh_CN.qm")).toStdString()))
        << "the install script brings Qt's Chinese translation into " << folder.toStdString();
    QTranslator* translator = installChineseQtTranslation();
    ASSERT_NE(translator, nullptr);
    // The dialogs' own texts, such as the file dialog's buttons, now come in Chinese.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("文件名称(&N)："));
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

}  // namespace
}  // namespace yunjian
