// Address opening against a recording stand-in for xdg-open and a stubbed
// URL opener: what is handed over, and the failure message with the
// clipboard copy.
#include "platform/gui/QtText.h"
#include "instances/gui/OpenAddress.h"

#include "support/FakeXdgOpen.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"
#include "util/TextUtil.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::FakeXdgOpen;
using test::ScriptedModalUiGuard;
using test::TempDir;

using test::u16;

// Builds the exact failure text that expectFailureShown compares whole: a fixed prefix, the
// address as displayed, two line breaks, then a fixed note saying the address was copied.
QString failureText(const QString& address) {
    return QStringLiteral("打开失败：") + address + QStringLiteral("\r\n\r\n已将该地址复制，请手动到我的电脑粘贴打开！");
}

class OpenAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Swaps in a URL opener that records each address in webCalls_ and answers with
        // webAnswer_. The previous opener is kept for TearDown.
        previousWeb_ = setWebOpener([this](const QUrl& url) {
            webCalls_.push_back(url.toString());
            return webAnswer_;
        });
        // Seeds the clipboard with a known value, so a test can tell whether the failure path
        // copied the address over it.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    // Restores the saved opener, so the recording lambda, which captures this fixture, is not left
    // installed once the fixture is gone.
    void TearDown() override { setWebOpener(previousWeb_); }

    // Checks the failure message for address and the clipboard copy.
    void expectFailureShown(const QString& address) {
        // ASSERT stops here unless exactly one message was shown, so messages[0] below is never
        // read out of range.
        ASSERT_EQ(modal_.ui().messages.size(), 1u);
        const MessageRequest& m = modal_.ui().messages[0];
        EXPECT_EQ(m.text, failureText(address));
        EXPECT_EQ(m.caption, QStringLiteral("信息:"));
        EXPECT_EQ(m.icon, MessageIcon::Information);
        EXPECT_EQ(m.buttons, MessageButtons::Ok);
        EXPECT_EQ(m.owner, nullptr);
        // On failure the address replaces the "before" text seeded in SetUp.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    }

    TempDir dir_;
    ScriptedModalUiGuard modal_;
    WebOpener previousWeb_;
    std::vector<QString> webCalls_;
    // Tests that exercise the xdg-open fallback set this to false.
    bool webAnswer_ = true;
};

TEST_F(OpenAddressTest, PathsGoToTheOpenerAndFailuresAreShown) {
    // The name holds blanks, a command substitution and quotes. If anything passed it through a
    // shell, touch would create x, which the check after the loop rules out.
    const fs::path file = dir_.write("a b $(touch x) 'q'.txt", "text");
    const fs::path chinese = dir_.write("中文.txt", "text");
    // The byte is Latin-1 and not valid UTF-8, so the path can only be handed over by its raw
    // bytes.
    const fs::path latin1 = dir_.write("caf\xE9.txt", "text");
    struct Case {
        const char* name;
        fs::path path;
        std::optional<int> openerExit;  // nullopt: no xdg-open on PATH
        bool opened;
        bool openerCalled;
    };
    const Case cases[] = {
        {"file with blanks and shell characters", file, 0, true, true},
        {"Chinese name", chinese, 0, true, true},
        {"a name that is not UTF-8 goes by its bytes", latin1, 0, true, true},
        {"a missing name that is not UTF-8", dir_.file("gone\xE9"), 0, false, false},
        {"folder", dir_.path(), 0, true, true},
        {"opener finds no application", file, 3, false, true},
        {"opener fails otherwise", file, 4, false, true},
        {"missing path never reaches the opener", dir_.file("missing.txt"), 0, false, false},
        {"no opener installed", file, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no messages and the seeded clipboard, since an earlier failing
        // case leaves both changed.
        modal_.ui().messages.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Made per case, so only this case's arguments are recorded; nullopt leaves no xdg-open on
        // PATH.
        FakeXdgOpen opener(c.openerExit);
        const std::u16string address = u16(c.path);

        EXPECT_EQ(openAddress(address), c.opened);
        if (c.openerCalled) {
            // Exactly one argument: the path's native bytes.
            EXPECT_EQ(opener.arguments(), std::vector<std::string>{c.path.string()});
        }
        else EXPECT_TRUE(opener.arguments().empty());
        if (c.opened) {
            EXPECT_TRUE(modal_.ui().messages.empty());
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        } else {
            expectFailureShown(qStringForDisplay(address));
            // Only the missing gone\xE9 path ends in that byte, since the Latin-1 file ends in
            // .txt. Its displayed form shows the byte as U+FFFD.
            if (c.path.string().back() == '\xE9') {
                EXPECT_TRUE(modal_.ui().messages[0].text.contains(QStringLiteral("gone\uFFFD")));
            }
        }
    }
    EXPECT_FALSE(fs::exists(dir_.file("x")));
    // Local paths never reach the URL opener.
    EXPECT_TRUE(webCalls_.empty());
}

TEST_F(OpenAddressTest, RelativePathIsHandedOverAbsoluteSoItNeverReadsAsAnOption) {
    dir_.write("--help", "text");
    const QString previous = QDir::currentPath();
    // Makes "--help" resolve inside the test folder. The previous directory is restored right
    // after the call.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir_.path().string())));
    FakeXdgOpen opener(0);
    const bool opened = openAddress(u"--help");
    QDir::setCurrent(previous);
    EXPECT_TRUE(opened);
    // The argument is absolute, so xdg-open cannot read it as its --help option.
    EXPECT_EQ(opener.arguments(), std::vector<std::string>{(dir_.path() / "--help").string()});
}

TEST_F(OpenAddressTest, WebAddressesNeverShowTheMessage) {
    struct Case {
        const char* name;
        bool webAnswer;
        std::optional<int> openerExit;
        std::vector<std::string> openerArguments;
    };
    const QString url = QStringLiteral("https://example.com/a b?q=中文&x=$(id)");
    const Case cases[] = {
        {"URL opener takes it", true, 0, {}},
        {"URL opener fails: xdg-open is tried", false, 0, {url.toStdString()}},
        {"both fail", false, 4, {url.toStdString()}},
        {"no opener at all", false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        webCalls_.clear();
        webAnswer_ = c.webAnswer;
        FakeXdgOpen opener(c.openerExit);
        // Web addresses report success in every case, even when both openers fail.
        EXPECT_TRUE(openAddress(url.toStdU16String()));
        ASSERT_EQ(webCalls_.size(), 1u);
        // Compared as parsed URLs, so differences in encoding between the recorded string and the
        // literal do not count.
        EXPECT_EQ(QUrl(webCalls_[0]), QUrl(url, QUrl::TolerantMode));
        // The fallback is not waited for; give the stand-in time to record.
        for (int i = 0; i < 200 && opener.arguments().size() < c.openerArguments.size(); ++i) QThread::msleep(10);
        EXPECT_EQ(opener.arguments(), c.openerArguments);
    }
    // Across all cases, a failing web address shows no message and leaves the clipboard alone.
    EXPECT_TRUE(modal_.ui().messages.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(OpenAddressTest, ProgramWithParametersRunsWithoutAShell) {
    // Shared by all cases; its arguments must stay empty, since a program with parameters is
    // started directly.
    FakeXdgOpen opener(0);
    const fs::path out = dir_.file("out");
    struct Case {
        const char* name;
        std::u16string program;
        std::u16string parameters;
        bool opened;
    };
    // Doubled quotes stand for one literal quote, so the script receives "$@". It writes each
    // argument followed by |, so "a b" must arrive as one argument and ;id as plain text.
    const Case cases[] = {
        {"runs with its arguments", u"/bin/sh", u"-c \"printf '%s|' \"\"\"$@\"\"\" > " + u16(out) + u"\" sh \"a b\" ;id", true},
        {"program reports failure", u"/bin/sh", u"-c \"exit 2\"", false},
        {"missing program", u16(dir_.file("nothing")), u"-x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modal_.ui().messages.clear();
        EXPECT_EQ(openAddress(c.program, c.parameters), c.opened);
        // The message names only the program, not its parameters.
        if (!c.opened) expectFailureShown(qStringFromU16(c.program));
    }
    // Only the first case writes out; the failing ones must leave it unchanged.
    EXPECT_EQ(test::readAll(out), "a b|;id|");
    EXPECT_TRUE(opener.arguments().empty());
}

}  // namespace
}  // namespace yunjian
