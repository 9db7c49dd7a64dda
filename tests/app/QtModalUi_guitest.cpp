// The real message boxes and Qt's Chinese translation: each box is opened,
// looked at from a zero-timer while it runs, and closed with one of its
// buttons.
#include "app/gui/QtModalUi.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <filesystem>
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
        for (QAbstractButton* b : box->buttons()) seen.captions << b->text();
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
