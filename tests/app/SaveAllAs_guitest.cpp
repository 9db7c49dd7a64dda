// "另存为全部" on the real window: the folder is asked for with its title,
// starting at the current document's folder; every document, the never
// shown ones too, is written there under its own name; and a later
// document of the same name does not write over what an earlier one saved.
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"
#include "documents/gui/QiYunXuanZeGa2.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::flush;
using test::readAll;
using test::typeText;
using test::u16;

class SaveAllAsTest : public test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        for (const char* folder : {"a", "b", "c", "out"}) fs::create_directories(dir_.file(folder));
        dir_.write("a/readme.txt", "A");
        dir_.write("b/readme.txt", "B");
        dir_.write("c/notes", "C");
    }
};

TEST_F(SaveAllAsTest, EveryDocumentGoesIntoTheFolderWithoutWritingOverAnEarlierOne) {
    auto w = start({u16(dir_.file("a/readme.txt")), u16(dir_.file("b/readme.txt")), u16(dir_.file("c/notes"))});
    std::vector<JiShiBenWenDang*> docs = w->documents();
    ASSERT_EQ(docs.size(), 3u);
    // a and b edited; c never shown.
    w->showDocument(1, true);
    flush(*w);
    typeText(docs[1]->editor(), QStringLiteral("b"));
    w->showDocument(0, true);
    flush(*w);
    typeText(docs[0]->editor(), QStringLiteral("a"));
    flush(*w);
    ASSERT_EQ(docs[2]->state(), JiShiBenWenDang::NotLoaded);

    auto& ui = modal_.ui();
    const std::u16string out = u16(dir_.file("out"));
    ui.folderAnswers = {QString(), qStringFromU16(out)};

    // An empty answer ends the command.
    w->dispatchCommand(cmd::SaveAllAs);
    ASSERT_EQ(ui.folderTitles.size(), 1u);
    EXPECT_EQ(ui.folderTitles[0], QStringLiteral("另存为全部文件到共同文件夹："));
    EXPECT_EQ(ui.folderStarts[0], qStringFromU16(u16(dir_.file("a"))));
    EXPECT_TRUE(fs::is_empty(dir_.file("out")));
    EXPECT_EQ(docs[0]->path(), u16(dir_.file("a/readme.txt")));

    w->dispatchCommand(cmd::SaveAllAs);
    flush(*w);
    EXPECT_EQ(readAll(dir_.file("out/readme.txt")), "aA");
    EXPECT_EQ(docs[0]->path(), out + u"/readme.txt");
    EXPECT_EQ(docs[0]->state(), JiShiBenWenDang::Clean);

    // b stays as it was, with its edit, and the user is told.
    EXPECT_EQ(docs[1]->path(), u16(dir_.file("b/readme.txt")));
    EXPECT_EQ(docs[1]->state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(readAll(dir_.file("b/readme.txt")), "B");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QStringLiteral("保存失败：") + qStringFromU16(out + u"/readme.txt") +
                                       QStringLiteral("\n本次已有同名的文档保存到这里，没有覆盖它"));
    EXPECT_EQ(ui.messages[0].caption, QStringLiteral("信息:"));

    // The never shown document is read and written, ".txt" added to its name.
    EXPECT_EQ(readAll(dir_.file("out/notes.txt")), "C");
    EXPECT_EQ(docs[2]->path(), out + u"/notes.txt");
    EXPECT_EQ(w->tabStrip().tabCaption(2), QStringLiteral("notes.txt"));
    EXPECT_EQ(readAll(dir_.file("a/readme.txt")), "A");

    // A second run into the same folder writes over the files there, as a
    // save as does: a new run, a new record of what it saved.
    typeText(docs[0]->editor(), QStringLiteral("2"));
    flush(*w);
    ui.folderAnswers = {qStringFromU16(out)};
    w->dispatchCommand(cmd::SaveAllAs);
    flush(*w);
    EXPECT_EQ(readAll(dir_.file("out/readme.txt")), "a2A");
    EXPECT_EQ(ui.messages.size(), 2u);
}

}  // namespace
}  // namespace yunjian
