// The configuration file as the program uses it: the main window's
// placement stored and brought back, failed saves told to the user once,
// the notice about a damaged file, and the pump that runs while it is saved.
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"
#include "platform/FileSystem.h"
#include "platform/gui/QtText.h"
#include "settings/AppConfig.h"
#include "settings/SettingsTestUtil.h"
#include "settings/WindowPosition.h"
#include "settings/gui/ConfigFileNotices.h"
#include "support/ScriptedModalUi.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::readAll;
using test::u16;
using test::utf16le;

class ConfigFileTest : public test::MainWindowFixture {
protected:
    std::u16string storedPlacement() {
        QiYunPeiZhiLei file;
        file.Open(configFile_);
        return file.GetValue(u"主界面", u"窗口位置<DPI1>主窗口");
    }
    std::vector<MessageRequest>& messages() { return modal_.ui().messages; }
};

TEST_F(ConfigFileTest, WindowComesBackWhereAndAsLargeAsItWas) {
    QRect client;
    QRect frame;
    {
        auto w = start({});
        w->setGeometry(140, 90, 911, 633);
        test::flush(*w);
        client = w->geometry();
        frame = w->frameGeometry();
        ASSERT_EQ(client, QRect(140, 90, 911, 633));
        w->close();
    }
    // Origin and size are both the client area's.
    EXPECT_EQ(storedPlacement(), u"140,90,911,633,0");

    appConfig().Open(configFile_);
    auto w = start({});
    EXPECT_EQ(w->geometry(), client);
    EXPECT_EQ(w->frameGeometry(), frame);

    // Saved again unchanged, it stays the same.
    w->close();
    EXPECT_EQ(storedPlacement(), u"140,90,911,633,0");
}

// A placement stored on a larger monitor, or at a larger scale, comes back
// inside the screen, title bar included; one that fits stays as it was.
TEST_F(ConfigFileTest, WindowStoredOffOrLargerThanTheScreenComesBackInsideIt) {
    struct Case {
        const char* name;
        const char16_t* stored;
        bool moved;
    };
    const Case cases[] = {
        {"larger than the screen, centred", u"-1000,-600,4000,3000,0", true},
        {"title bar above the screen", u"300,-200,800,600,0", true},
        {"on a monitor to the right that is gone", u"2500,100,800,600,0", true},
        {"inside", u"300,200,800,600,0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appConfig().Open(configFile_);
        appConfig().SetValue(u"主界面", u"窗口位置<DPI1>主窗口", c.stored);
        auto w = start({});
        const QRect area = w->screen()->availableGeometry();
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        const std::optional<WindowPosition> stored = parseWindowPosition(c.stored);
        const QRect was(stored->left, stored->top, stored->width, stored->height);
        EXPECT_EQ(w->geometry() != was, c.moved);
        if (!c.moved) continue;
        // Nothing larger than it was, and typing still works in it.
        EXPECT_LE(w->width(), was.width());
        EXPECT_LE(w->height(), was.height());
        test::typeText(w->currentDocument()->editor(), QStringLiteral("ok"));
        EXPECT_EQ(w->currentDocument()->editor()->getText(), u"ok");
    }
}

TEST_F(ConfigFileTest, FailedSaveIsToldOnceUntilASaveWorksAgain) {
    // The settings file's folder is a plain file, so no save can work.
    const fs::path blocker = dir_.write("blocker", "x");
    configFile_ = u16(blocker / "软件配置.ini");
    appConfig().Open(configFile_);
    auto w = start({});
    ASSERT_TRUE(messages().empty());

    for (int i = 0; i < 3; ++i) w->dispatchCommand(cmd::EvaluateOnEquals);
    ASSERT_EQ(messages().size(), 1u);
    const MessageRequest told = messages()[0];
    EXPECT_EQ(told.caption, QStringLiteral("信息:"));
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("设置未能保存：") + qStringFromU16(configFile_))) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QString::fromStdString(fileErrorText(ENOTDIR)))) << told.text.toStdString();

    // Once the folder can be made, the settings are saved, silently.
    fs::remove(blocker);
    w->dispatchCommand(cmd::EvaluateOnEquals);
    EXPECT_TRUE(fs::exists(blocker / "软件配置.ini"));
    EXPECT_EQ(messages().size(), 1u);

    // A new failure after that success is told again, once.
    fs::remove_all(blocker);
    dir_.write("blocker", "x");
    w->dispatchCommand(cmd::EvaluateOnEquals);
    w->dispatchCommand(cmd::EvaluateOnEquals);
    w->close();
    EXPECT_EQ(messages().size(), 2u);
}

// Whatever keeps a save from working, the message names the file and gives
// the reason in Chinese.
TEST_F(ConfigFileTest, FailedSaveReasonsAreChinese) {
    struct Case {
        const char* name;
        fs::path file;
        ConfigSaveFailure::Kind kind;
    };
    fs::create_directory(dir_.file("folder.ini"));
    dir_.write("blocker", "x");
    const Case cases[] = {
        {"a folder where the file should be", dir_.file("folder.ini"), ConfigSaveFailure::Kind::FileUnreadable},
        {"a file where a folder should be", dir_.file("blocker") / "c.ini", ConfigSaveFailure::Kind::WriteFailed},
        // The dated name of the copy is too long for the file system.
        {"a damaged file no copy can be made of", dir_.write(std::string(240, 'c'), "\xFF\xFE" + utf16le(u"[s]\r\nk")),
         ConfigSaveFailure::Kind::DamagedFileNotKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        QiYunNeiCunPeiZhiJiLei config;
        openConfigFile(config, u16(c.file));
        config.SetValue(u"s", u"k", u"v");
        EXPECT_FALSE(saveConfigTellingFailure(config, nullptr));
        EXPECT_EQ(config.LastSaveFailure().kind, c.kind);
        ASSERT_EQ(messages().size(), 1u);
        const QString prefix = QStringLiteral("设置未能保存：") + qStringFromU16(u16(c.file));
        const QString text = messages()[0].text;
        ASSERT_TRUE(text.startsWith(prefix)) << text.toStdString();
        const QString reason = text.mid(prefix.size());
        EXPECT_GT(reason.size(), 30);
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << reason.toStdString();
    }
}

TEST_F(ConfigFileTest, DamagedFileIsToldWithWhereItsBytesAreKept) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;
        bool told;
    };
    const Case cases[] = {
        {"damaged", "\xFF\xFE" + utf16le(u"[主界面]\r\n菜单总在最前=真\r\n最近打开"), true},
        {"whole", "\xFF\xFE" + utf16le(u"[主界面]\r\n菜单总在最前=真\r\n"), false},
        {"UTF-8 with mark", "\xEF\xBB\xBF[主界面]\r\n", false},
        {"empty", "", false},
        {"missing", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        test::TempDir dir;
        const fs::path file = dir.file("软件配置.ini");
        if (c.bytes) dir.write("软件配置.ini", *c.bytes);
        QiYunNeiCunPeiZhiJiLei config;
        openConfigFile(config, u16(file));
        EXPECT_EQ(tellAboutDamagedConfigFile(config, nullptr), c.told);
        ASSERT_EQ(messages().size(), c.told ? 1u : 0u);
        if (!c.told) continue;
        const MessageRequest& told = messages()[0];
        EXPECT_EQ(told.caption, QStringLiteral("信息:"));
        const std::u16string copy = config.OpenReport().copyPath;
        EXPECT_TRUE(told.text.contains(qStringFromU16(u16(file)))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(qStringFromU16(copy))) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(QStringLiteral("最后一行没有换行结尾"))) << told.text.toStdString();
        EXPECT_EQ(readAll(utf8FromUtf16(copy)), *c.bytes);
    }
}

// The pump lets the windows handle their pending events while the file is
// being serialised; what a handler changes is in the file.
TEST_F(ConfigFileTest, SavePumpRunsPendingEventsDuringTheSave) {
    QiYunNeiCunPeiZhiJiLei config;
    openConfigFile(config, configFile_);
    config.SetValue(u"a", u"k", u"1");
    config.SetValue(u"b", u"k", u"2");
    QObject receiver;
    int handled = 0;
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
            ++handled;
            config.SetValue(u"a", u"k", u"from the handler");
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(handled, 1);
    EXPECT_BYTES_EQ(readAll(dir_.file("软件配置.ini")), "\xFF\xFE" + utf16le(u"[a]\r\nk=from the handler\r\n[b]\r\nk=2\r\n"));

    // Without the pump nothing runs until the event loop does.
    QMetaObject::invokeMethod(&receiver, [&] { ++handled; }, Qt::QueuedConnection);
    config.SetSectionPump({});
    config.SetValue(u"a", u"k", u"3");
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(handled, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 2);
}

}  // namespace
}  // namespace yunjian
