// "启动时恢复上次打开的文件": the files open at exit come back at the next
// start without files, each read when first shown, with its caret.

#include "app/MainWindowTestSupport.h"
#include "app/CommandIds.h"
#include "documents/gui/QiYunXuanZeGa2.h"

namespace yunjian::test {
namespace {

class SessionTest : public MainWindowFixture {};

TEST_F(SessionTest, FilesComeBackWithTheirCaretsWhenTicked) {
    const auto a = dir_.write("a.txt", "first file\n");
    const auto b = dir_.write("b.txt", "second file, longer\n");
    {
        auto w = start({u16(a), u16(b)});
        EXPECT_FALSE(w->optionTicked(cmd::RestoreSession));
        w->dispatchCommand(cmd::RestoreSession);
        ASSERT_TRUE(w->optionTicked(cmd::RestoreSession));
        w->showDocument(1, true);
        w->currentDocument()->editor()->setSelectionStart(7);
        w->currentDocument()->editor()->setSelectionEnd(7);
        w->showDocument(0, true);
        w->currentDocument()->editor()->setSelectionStart(5);
        w->currentDocument()->editor()->setSelectionEnd(5);
        w->showDocument(1, true);
        EXPECT_TRUE(w->close());
    }
    appConfig().Open(configFile_);
    auto w = start({});
    ASSERT_EQ(w->documents().size(), 2u);
    EXPECT_EQ(w->documents()[0]->path(), u16(a));
    EXPECT_EQ(w->documents()[1]->path(), u16(b));
    EXPECT_EQ(w->currentIndex(), 1);
    EXPECT_EQ(w->currentDocument()->editor()->currentPos(), 7);
    // The other one is read only when it is shown.
    EXPECT_EQ(w->documents()[0]->state(), JiShiBenWenDang::NotLoaded);
    w->showDocument(0, true);
    EXPECT_EQ(w->currentDocument()->editor()->currentPos(), 5);
    EXPECT_TRUE(w->optionTicked(cmd::RestoreSession));
}

TEST_F(SessionTest, OffByDefaultAndIgnoredWhenFilesAreNamed) {
    const auto a = dir_.write("a.txt", "a\n");
    const auto c = dir_.write("c.txt", "c\n");
    {
        auto w = start({u16(a)});
        EXPECT_TRUE(w->close());
    }
    appConfig().Open(configFile_);
    {
        // Not ticked: a start without files shows a new page.
        auto w = start({});
        ASSERT_EQ(w->documents().size(), 1u);
        EXPECT_EQ(w->documents()[0]->path(), u"新页1");
        w->dispatchCommand(cmd::RestoreSession);
        w->openPathList({u16(a)});
        EXPECT_TRUE(w->close());
    }
    appConfig().Open(configFile_);
    // Files on the command line win over the session.
    auto w = start({u16(c)});
    ASSERT_EQ(w->documents().size(), 1u);
    EXPECT_EQ(w->documents()[0]->path(), u16(c));
}

}  // namespace
}  // namespace yunjian::test
