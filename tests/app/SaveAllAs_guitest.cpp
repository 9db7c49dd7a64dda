// "另存为全部" on the real window: the folder is asked for with its title,
// starting at the current document's folder; every document, the never
// shown ones too, is written there under its own name; a later document of
// the same name does not write over what an earlier one saved, and another
// file of that name is replaced only after asking.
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

// A file in the folder that is not the document's own is replaced only on
// Yes; No, Escape and the close button (Cancel) skip that document and the
// others are still saved. The document's own file is not asked about.
TEST_F(SaveAllAsTest, AnotherFileOfTheSameNameIsReplacedOnlyAfterAsking) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        std::string readmeAfter;
        bool readmeMoved;
    } cases[] = {
        {"No skips it", MessageAnswer::No, "UNRELATED FILE IN OUT", false},
        {"Escape or the close button skips it", MessageAnswer::Cancel, "UNRELATED FILE IN OUT", false},
        {"Yes replaces it", MessageAnswer::Yes, "aA", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.write("out/readme.txt", "UNRELATED FILE IN OUT");
        fs::remove(dir_.file("out/notes.txt"));
        auto w = start({u16(dir_.file("a/readme.txt")), u16(dir_.file("c/notes"))});
        std::vector<JiShiBenWenDang*> docs = w->documents();
        typeText(docs[0]->editor(), QStringLiteral("a"));
        flush(*w);

        auto& ui = modal_.ui();
        ui.messages.clear();
        const std::u16string out = u16(dir_.file("out"));
        ui.folderAnswers = {qStringFromU16(out)};
        ui.messageAnswers = {c.answer};
        w->dispatchCommand(cmd::SaveAllAs);
        flush(*w);

        ASSERT_EQ(ui.messages.size(), 1u);
        const MessageRequest& m = ui.messages[0];
        EXPECT_EQ(m.text, QStringLiteral("目标文件夹中已有同名文件：") + qStringFromU16(out + u"/readme.txt") +
                              QStringLiteral("\r\n\r\n是否替换？"));
        EXPECT_EQ(m.buttons, MessageButtons::YesNo);
        EXPECT_EQ(m.defaultAnswer, MessageAnswer::No) << "Enter replaces nothing";
        EXPECT_EQ(readAll(dir_.file("out/readme.txt")), c.readmeAfter);
        EXPECT_EQ(docs[0]->path(), c.readmeMoved ? out + u"/readme.txt" : u16(dir_.file("a/readme.txt")));
        EXPECT_EQ(docs[0]->state(), c.readmeMoved ? JiShiBenWenDang::Clean : JiShiBenWenDang::Modified);
        EXPECT_EQ(readAll(dir_.file("a/readme.txt")), "A");
        // The next document is saved whatever the answer.
        EXPECT_EQ(readAll(dir_.file("out/notes.txt")), "C");
        EXPECT_EQ(docs[1]->path(), out + u"/notes.txt");

        // Into the same folder again: each document there writes its own
        // file without a question.
        w->showDocument(1, true);
        flush(*w);
        typeText(docs[1]->editor(), QStringLiteral("c"));
        flush(*w);
        ui.messages.clear();
        ui.folderAnswers = {qStringFromU16(out)};
        ui.messageAnswers = {MessageAnswer::No};
        w->dispatchCommand(cmd::SaveAllAs);
        flush(*w);
        EXPECT_EQ(ui.messages.size(), c.readmeMoved ? 0u : 1u);
        EXPECT_EQ(readAll(dir_.file("out/notes.txt")), "cC");
    }
}

}  // namespace
}  // namespace yunjian
