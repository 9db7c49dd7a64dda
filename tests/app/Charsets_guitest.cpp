// The window's side of charsets beyond the seven encoding choices: the
// legacy code page of the application menu, new pages on a UTF-8 system,
// re-reading and saving in another charset, and what the status bar says
// about undecodable bytes and mixed line breaks.
#include "app/CharsetMenus.h"
#include "app/CommandIds.h"
#include "app/MainWindowTestSupport.h"
#include "app/gui/StatusColumnsBar.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "platform/ActiveCodePage.h"
#include "support/PopupMenus.h"
#include "textio/CharsetCatalogue.h"
#include "textio/EditorTextLoading.h"

#include <QMenu>

#include <functional>
#include <optional>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::flush;
using test::ScopedEnv;
using test::u16;

// Column indexes for columnText, columnMarked and columnTip on the main status bar.
constexpr int kLineBreakColumn = static_cast<int>(MainStatusColumn::LineBreak);
constexpr int kEncodingColumn = static_cast<int>(MainStatusColumn::Encoding);

// The decided code page and UTF-8 choice go back to what the environment
// says once the test is over.
class ScopedDecisions {
public:
    ScopedDecisions() { reset(); }
    ~ScopedDecisions() { reset(); }
    // Zero for the setting and the page and -1 for the UTF-8 choice hand each decision back to the
    // environment at the next start.
    static void reset() {
        setCodePageSetting(0);
        setActiveCodePage(0);
        setNewTextIsUtf8(-1);
    }
};

// Adds helpers for the charset pop-ups, whose items exist only once the menu has been opened.
class CharsetsTest : public test::MainWindowFixture {
protected:
    // The document menu as a right-click on the current tab opens it (the
    // run-time items are built then), closed again.
    static void openAndCloseDocumentMenu(ZhuChuangKouLei& w) {
        // An empty handler: the pop-up is opened only so that its run-time items get built.
        test::whenPopupOpens([](QMenu*) {});
        w.showMenu(0, QPoint(10, 10));
        QApplication::processEvents();
    }

    // The item reached from pop-up `popupId` through the captions given.
    static int itemId(ZhuChuangKouLei& w, int popupId, std::initializer_list<std::u16string_view> captions) {
        // Goes down one level per caption; when several children share a caption the last one
        // wins. Any miss gives 0, which callers assert against.
        const MenuItem* item = w.menu().tree()->find(popupId);
        for (std::u16string_view caption : captions) {
            if (!item) return 0;
            const MenuItem* next = nullptr;
            for (const MenuItem& child : item->children)
                if (child.caption == caption) next = &child;
            item = next;
        }
        return item ? item->id : 0;
    }

    // Ids are CodePageFirst plus the index in the choice table; 0 means the page is not among the
    // choices.
    static int codePageItem(int codePage) {
        const std::vector<CodePageChoice>& choices = legacyCodePageChoices();
        for (size_t i = 0; i < choices.size(); ++i)
            if (choices[i].codePage == codePage) return cmd::CodePageFirst + static_cast<int>(i);
        return 0;
    }

    // Collects every ticked page, so a test can tell one tick from none or from several.
    static std::vector<int> tickedCodePages(ZhuChuangKouLei& w) {
        std::vector<int> ticked;
        for (const MenuItem& item : w.menu().tree()->find(cmd::CodePageMenu)->children)
            if (item.ticked()) ticked.push_back(codePageOfCommand(item.id));
        return ticked;
    }

    // A member, so each test starts and ends with undecided choices.
    ScopedDecisions decisions_;
};

TEST_F(CharsetsTest, EnvironmentFixesTheCodePageAndTheMenuShowsIt) {
    // YUNJIAN_ACP fixes the page, so every item is greyed and choosing 950 changes neither the
    // active page nor the stored setting.
    ScopedEnv acp("YUNJIAN_ACP", "936");
    // Reset after the variable is set, so the decision is made again from it.
    ScopedDecisions::reset();
    auto w = start({});
    EXPECT_EQ(tickedCodePages(*w), std::vector<int>{936});
    for (const MenuItem& item : w->menu().tree()->find(cmd::CodePageMenu)->children)
        EXPECT_TRUE(w->menu().isDisabled(item.id)) << item.id;
    ASSERT_NE(codePageItem(950), 0);
    // Dispatched directly, past the greyed item, to show that the command itself is refused.
    w->dispatchCommand(codePageItem(950));
    EXPECT_EQ(activeCodePage(), 936);
    EXPECT_EQ(codePageSetting(), 0);
    EXPECT_EQ(tickedCodePages(*w), std::vector<int>{936});
    // The ANSI caption names the active page's charset in lower case.
    EXPECT_EQ(w->menu().caption(cmd::EncodingAnsi), u"ANSI (gbk)");
}

TEST_F(CharsetsTest, ChosenCodePageIsStoredAndReadBeforeTheFirstFile) {
    // No fixed page and a UTF-8 C locale: the locale's page 1252 is active at first and can be
    // changed.
    ScopedEnv acp("YUNJIAN_ACP", nullptr);
    ScopedEnv lang("LC_ALL", "C.UTF-8");
    ScopedDecisions::reset();
    // "中文" in Big5: the legacy code page 950 reads it as "ANSI".
    const fs::path big5 = dir_.write("big5.txt", "\xA4\xA4\xA4\xE5");
    {
        auto w = start({});
        EXPECT_EQ(tickedCodePages(*w), std::vector<int>{1252}) << "the locale's page";
        EXPECT_FALSE(w->menu().isDisabled(codePageItem(950)));
        // The choice makes 950 active with the setting as its source, and renames the ANSI items
        // to match.
        w->dispatchCommand(codePageItem(950));
        EXPECT_EQ(activeCodePage(), 950);
        EXPECT_EQ(activeCodePageSource(), CodePageSource::Setting);
        EXPECT_EQ(tickedCodePages(*w), std::vector<int>{950});
        EXPECT_EQ(w->menu().caption(cmd::EncodingAnsi), u"ANSI (big5)");
        EXPECT_EQ(w->menu().caption(cmd::RereadAnsi), u"重新读入按 ANSI (big5)");
    }
    // A later start reads the setting before it opens the file.
    ScopedDecisions::reset();
    EXPECT_EQ(activeCodePage(), 1252);
    // Reopening the configuration before the start checks that the stored page is in force by the
    // time the file is read.
    appConfig().Open(configFile_);
    auto w = start({u16(big5)});
    EXPECT_EQ(activeCodePage(), 950);
    EXPECT_EQ(tickedCodePages(*w), std::vector<int>{950});
    // Re-reading as ANSI uses page 950 now, which gives the expected text.
    w->dispatchCommand(cmd::RereadAnsi);
    EXPECT_EQ(w->currentDocument()->editor()->getText(), u"中文");
}

TEST_F(CharsetsTest, NewPagesBreakLinesAsTheSystemDoes) {
    struct Case {
        const char* name;
        const char* acp;  // YUNJIAN_ACP, null for unset
        int utf8;         // setNewTextIsUtf8
        LineBreakStyle style;
        std::string saved;
    };
    // Behaving as Windows and a legacy locale both give CRLF, and a UTF-8 locale gives LF; in
    // every case the page is UTF-8 without a BOM.
    const Case cases[] = {
        {"behaving as Windows", "936", -1, LineBreakStyle::Win, "a\r\nb"},
        {"UTF-8 locale", nullptr, 1, LineBreakStyle::Unix, "a\nb"},
        {"legacy locale", nullptr, 0, LineBreakStyle::Win, "a\r\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv acp("YUNJIAN_ACP", c.acp);
        ScopedDecisions::reset();
        // Only a set choice is applied; -1 keeps the undecided value left by the reset.
        if (c.utf8 >= 0) setNewTextIsUtf8(c.utf8);
        auto w = start({});
        JiShiBenWenDang& doc = *w->currentDocument();
        EXPECT_EQ(doc.lineBreakStyle(), c.style);
        EXPECT_EQ(w->statusBar().columnText(kLineBreakColumn), qStringFromU16(lineBreakStyleText(c.style)));
        EXPECT_EQ(doc.encodingName(), u"UTF-8");
        EXPECT_FALSE(doc.hasBom());
        QWidget* box = doc.editor();
        test::typeText(box, QStringLiteral("a"));
        // Return carries "\r" as its text, yet the saved break follows the page's style.
        test::key(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        test::typeText(box, QStringLiteral("b"));
        // A separate file for each case: win, utf8 or legacy.
        const fs::path target = dir_.file(std::string("new-") + (c.acp ? "win" : c.utf8 ? "utf8" : "legacy") + ".txt");
        // A new page has no file yet, so Save asks for a name, answered from the queued list.
        modal_.ui().saveAnswers = {qStringFromU16(u16(target))};
        w->dispatchCommand(cmd::Save);
        EXPECT_TRUE(test::bytesEqual(test::readAll(target), c.saved));
    }
}

TEST_F(CharsetsTest, AsciiFileTakesTypedChineseInTheSystemsCharset) {
    struct Case {
        const char* name;
        const char* acp;  // YUNJIAN_ACP, null for unset
        int utf8;         // setNewTextIsUtf8
        const char16_t* encoding;
        std::string saved;
    };
    // An ASCII-only file takes the system's charset: UTF-8 under a UTF-8 locale, and the fixed
    // page's gbk when behaving as Windows.
    const Case cases[] = {
        {"UTF-8 locale", nullptr, 1, u"UTF-8", "ascii\n\xE4\xB8\xAD\xE6\x96\x87"},
        {"behaving as Windows with code page 936", "936", -1, u"gbk", "ascii\n\xD6\xD0\xCE\xC4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv acp("YUNJIAN_ACP", c.acp);
        ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
        ScopedDecisions::reset();
        if (c.utf8 >= 0) setNewTextIsUtf8(c.utf8);
        const fs::path file = dir_.write("ascii.txt", "ascii\n");
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        EXPECT_EQ(doc.encodingName(), c.encoding);
        EXPECT_EQ(w->statusBar().columnText(kEncodingColumn), qStringFromU16(c.encoding));
        // Caret moved to the end so the typed text follows the existing line.
        doc.editor()->selectRange(doc.editor()->getTextLength(), doc.editor()->getTextLength());
        test::typeText(doc.editor(), QStringLiteral("中文"));
        w->dispatchCommand(cmd::Save);
        EXPECT_TRUE(test::bytesEqual(test::readAll(file), c.saved));
        // No message shows that every typed character could be written in that charset.
        EXPECT_TRUE(modal_.ui().messages.empty());
    }
}

TEST_F(CharsetsTest, Big5FileInAChineseLocale) {
    const std::u16string text = u"中文不是簡體字，以下是一些文字。這個檔案用繁體中文寫成，請用正確的編碼讀取。";
    const std::string big5 =
        "\xA4\xA4\xA4\xE5\xA4\xA3\xAC\x4F\xC2\xB2\xC5\xE9\xA6\x72\xA1\x41\xA5\x48\xA4\x55\xAC\x4F\xA4\x40\xA8\xC7"
        "\xA4\xE5\xA6\x72\xA1\x43\xB3\x6F\xAD\xD3\xC0\xC9\xAE\xD7\xA5\xCE\xC1\x63\xC5\xE9\xA4\xA4\xA4\xE5\xBC\x67"
        "\xA6\xA8\xA1\x41\xBD\xD0\xA5\xCE\xA5\xBF\xBD\x54\xAA\xBA\xBD\x73\xBD\x58\xC5\xAA\xA8\xFA\xA1\x43";
    struct Case {
        const char* name;
        const char* acp;       // YUNJIAN_ACP, null for unset
        bool guessApplied;     // read as Big5 at once, else in the legacy code page
    };
    const Case cases[] = {
        {"zh_CN.UTF-8, the guess applied", nullptr, true},
        {"behaving as Windows with code page 936, the guess offered", "936", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv acp("YUNJIAN_ACP", c.acp);
        ScopedEnv locale("LC_ALL", "zh_CN.UTF-8");
        ScopedDecisions::reset();
        const fs::path file = dir_.write("big5.txt", big5);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        // The guess is made in both cases; it is applied at once only when no page is fixed.
        ASSERT_FALSE(doc.guesses().empty());
        EXPECT_EQ(doc.guesses().front().charset, u"Big5");
        EXPECT_EQ(doc.encodingName(), c.guessApplied ? u"Big5" : u"gbk");
        EXPECT_EQ(doc.editor()->getText() == text, c.guessApplied);
        EXPECT_TRUE(w->statusBar().columnText(kEncodingColumn).startsWith(c.guessApplied ? "Big5" : "gbk"));
        // The ANSI tick shows that the text was read in the legacy page.
        EXPECT_EQ(w->menu().isTicked(cmd::EncodingAnsi), !c.guessApplied);

        // The re-read pop-up starts with the guess; choosing it reads the text.
        openAndCloseDocumentMenu(*w);
        const MenuItem& first = w->menu().tree()->find(cmd::RereadOtherMenu)->children.at(0);
        EXPECT_EQ(first.caption, guessCaption(doc.guesses().front()));
        // Choosing the first guess re-reads the file in Big5.
        w->dispatchCommand(first.id);
        flush(*w);
        EXPECT_EQ(doc.editor()->getText(), text);
        EXPECT_EQ(doc.encodingName(), u"Big5");
        EXPECT_EQ(w->statusBar().columnText(kEncodingColumn), QStringLiteral("Big5"));
        // A complete decode leaves the column unmarked and without a tip.
        EXPECT_FALSE(w->statusBar().columnMarked(kEncodingColumn));
        EXPECT_EQ(w->statusBar().columnTip(kEncodingColumn), QString());
        ASSERT_FALSE(doc.guesses().empty()) << "a re-read in a named charset keeps the guesses";
        EXPECT_EQ(doc.guesses().front().charset, u"Big5");
    }
}

TEST_F(CharsetsTest, BytesThatDoNotDecodeAreShownAndExplained) {
    // GBK with a lead byte 0x81 that no trail byte follows, on line 2.
    const fs::path file = dir_.write("bad.txt", "abc\r\n\xD6\xD0\x81 \xCE\xC4\r\n");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    ASSERT_EQ(doc.encodingName(), u"gbk");
    // One byte failed, so the column is marked and its tip starts with the count and the first bad
    // line.
    EXPECT_EQ(doc.undecodableBytes(), 1u);
    EXPECT_EQ(w->statusBar().columnText(kEncodingColumn), QStringLiteral("gbk"));
    EXPECT_TRUE(w->statusBar().columnMarked(kEncodingColumn));
    EXPECT_TRUE(w->statusBar().columnTip(kEncodingColumn).startsWith(QStringLiteral("有 1 个字节无法按 gbk 识别，第一个在第 2 行")))
        << w->statusBar().columnTip(kEncodingColumn).toStdString();
    // Saved unchanged, the byte goes back as it was.
    test::typeText(doc.editor(), QStringLiteral("x"));
    w->dispatchCommand(cmd::Save);
    EXPECT_TRUE(test::bytesEqual(test::readAll(file), "xabc\r\n\xD6\xD0\x81 \xCE\xC4\r\n"));
}

TEST_F(CharsetsTest, RereadInAnotherCharsetKeepsTheBytes) {
    struct Case {
        const char16_t* script;
        const char16_t* label;
        std::string bytes;
        std::u16string text;
        const char16_t* name;
    };
    // Each case gives the script sub-menu, the item label, the file bytes, the text they should
    // give and the encoding name; label and name differ for EUC-KR/UHC.
    const Case cases[] = {
        {u"繁体中文", u"Big5", "\xA4\xA4\xA4\xE5", u"中文", u"Big5"},
        {u"日文", u"Shift_JIS", "\x93\xFA\x96\x7B", u"日本", u"Shift_JIS"},
        {u"日文", u"EUC-JP", "\xC6\xFC\xCB\xDC", u"日本", u"EUC-JP"},
        {u"韩文", u"EUC-KR/UHC", "\xC7\xD1\xB1\xB9", u"한국", u"EUC-KR"},
        {u"西里尔", u"KOI8-R", "\xF0\xD2\xC9\xD7\xC5\xD4", u"Привет", u"KOI8-R"},
        {u"西里尔", u"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет", u"windows-1251"},
        {u"希腊", u"ISO-8859-7", "\xE1\xE2\xE3", u"αβγ", u"ISO-8859-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8FromUtf16(c.label));
        const fs::path file = dir_.write("other.txt", c.bytes);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        openAndCloseDocumentMenu(*w);
        // The path is the script's sub-menu, then the charset's label.
        const int id = itemId(*w, cmd::RereadOtherMenu, {c.script, c.label});
        ASSERT_NE(id, 0);
        w->dispatchCommand(id);
        flush(*w);
        EXPECT_EQ(doc.editor()->getText(), c.text);
        EXPECT_EQ(doc.encodingName(), c.name);
        // A re-read replaces the text yet leaves the page clean.
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(w->statusBar().columnText(kEncodingColumn), qStringFromU16(c.name));
        // Another charset is not the legacy page, so ANSI stays unticked.
        EXPECT_FALSE(w->menu().isTicked(cmd::EncodingAnsi));

        // The save menu ticks it; an edit saved writes the same bytes back.
        openAndCloseDocumentMenu(*w);
        EXPECT_TRUE(w->menu().isTicked(itemId(*w, cmd::SaveOtherMenu, {c.script, c.label})));
        doc.editor()->selectRange(doc.editor()->getTextLength(), doc.editor()->getTextLength());
        test::typeText(doc.editor(), QStringLiteral("x"));
        w->dispatchCommand(cmd::Save);
        // Appending x at the end shows that the original bytes are written back as read.
        EXPECT_TRUE(test::bytesEqual(test::readAll(file), c.bytes + "x"));
        EXPECT_TRUE(modal_.ui().messages.empty());
    }
}

TEST_F(CharsetsTest, SaveInAnotherCharset) {
    struct Case {
        const char* name;
        std::string gbk;  // the file, read as GBK (code page 936)
        const char16_t* script;
        const char16_t* label;
        std::optional<MessageAnswer> answer;  // to the question about unwritable characters
        std::string saved;                     // the file afterwards
    };
    const std::string zhongwen = "\xD6\xD0\xCE\xC4";  // "中文"
    const std::string jian = "\xBC\xF2";              // "简", which Big5 does not hold
    // GB18030 writes the same bytes as the GBK file. When a character cannot be written, Cancel
    // keeps the file and Yes writes ? in its place.
    const Case cases[] = {
        {"Big5", zhongwen, u"繁体中文", u"Big5", std::nullopt, "\xA4\xA4\xA4\xE5"},
        {"Shift_JIS", zhongwen, u"日文", u"Shift_JIS", std::nullopt, "\x92\x86\x95\xB6"},
        {"GB18030", zhongwen, u"简体中文", u"GB18030", std::nullopt, zhongwen},
        {"unwritable, cancelled", jian, u"繁体中文", u"Big5", MessageAnswer::Cancel, jian},
        {"unwritable, written as ?", jian, u"繁体中文", u"Big5", MessageAnswer::Yes, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.write("save.txt", c.gbk);
        // The modal UI belongs to the fixture and lasts across iterations, so messages are cleared
        // and an answer is queued for each case.
        modal_.ui().messages.clear();
        if (c.answer) modal_.ui().messageAnswers = {*c.answer};
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        ASSERT_EQ(doc.encodingName(), u"gbk");
        openAndCloseDocumentMenu(*w);
        const int id = itemId(*w, cmd::SaveOtherMenu, {c.script, c.label});
        ASSERT_NE(id, 0);
        // Choosing a save charset changes the encoding and marks the page modified; the file is
        // written only by Save.
        w->dispatchCommand(id);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
        // The expected name is the catalogue charset's name for the label, or empty when the label
        // is not in the catalogue.
        const std::u16string name = findCatalogueCharset(c.label) ? std::u16string(findCatalogueCharset(c.label)->name) : u"";
        EXPECT_EQ(doc.encodingName(), name);
        EXPECT_FALSE(doc.hasBom());
        EXPECT_EQ(w->statusBar().columnText(kEncodingColumn), qStringFromU16(name));
        EXPECT_FALSE(w->menu().isTicked(cmd::EncodingAnsi)) << "GBK is the legacy code page; this is another";
        EXPECT_TRUE(w->menu().isTicked(id));
        EXPECT_TRUE(test::bytesEqual(test::readAll(file), c.gbk)) << "nothing written before the save";

        w->dispatchCommand(cmd::Save);
        EXPECT_TRUE(test::bytesEqual(test::readAll(file), c.saved));
        // Exactly one question appears when characters cannot be written, and none otherwise.
        ASSERT_EQ(modal_.ui().messages.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_TRUE(modal_.ui().messages[0].text.contains(QStringLiteral("无法用 Big5 编码写入")))
                << modal_.ui().messages[0].text.toStdString();
        }
        // Both answered cases stay modified, even the one that wrote ?; a save without a question
        // leaves the page clean.
        EXPECT_EQ(doc.state(), c.answer ? JiShiBenWenDang::Modified : JiShiBenWenDang::Clean);
    }
}

TEST_F(CharsetsTest, UndecodableBytesMarkTheEncodingColumn) {
    struct Case {
        const char* name;
        std::uint64_t bytes;
        std::vector<CharsetGuess> guesses;
        const char16_t* tip;
    };
    // A first guess naming the charset read in adds nothing to the tip, as in the third case.
    const Case cases[] = {
        {"every byte decoded", 0, {}, u""},
        {"a guess", 12, {{u"Big5", 94}}, u"有 12 个字节无法按 gbk 识别，第一个在第 3 行；可能是 Big5（把握 94%）"},
        {"no other guess", 2, {{u"GBK", 50}}, u"有 2 个字节无法按 gbk 识别，第一个在第 3 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.write("marked.txt", "ab");
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        // What a read reports, as the loader hands it over.
        EditorText read;
        read.encodingName = u"gbk";
        read.rawBytesEncoding = u"gbk";
        read.lineBreakStyle = LineBreakStyle::Win;
        read.undecodableBytes = c.bytes;
        // A line is reported only when bytes failed; 3 is the line the tips expect.
        read.firstUndecodableLine = c.bytes ? 3 : 0;
        read.guesses = c.guesses;
        // The report is fed into the document, and updateStatusBar then redraws the columns from
        // it.
        doc.markRead(read);
        w->updateStatusBar(doc, false);
        EXPECT_EQ(w->statusBar().columnText(kEncodingColumn), QStringLiteral("gbk"));
        EXPECT_EQ(w->statusBar().columnMarked(kEncodingColumn), c.bytes > 0);
        EXPECT_EQ(w->statusBar().columnTip(kEncodingColumn), qStringFromU16(c.tip));

        // The re-read pop-up starts with the guesses.
        openAndCloseDocumentMenu(*w);
        const MenuItem* popup = w->menu().tree()->find(cmd::RereadOtherMenu);
        ASSERT_TRUE(popup);
        // Without guesses the pop-up opens with the first script group.
        if (!c.guesses.empty()) EXPECT_EQ(popup->children.at(0).caption, guessCaption(c.guesses[0]));
        else EXPECT_EQ(popup->children.at(0).caption, u"简体中文");
    }
}

TEST_F(CharsetsTest, LineBreakColumnCountsAndChoosingAStyleConvertsEveryBreak) {
    struct Case {
        const char* name;
        std::string bytes;
        int command;
        const char16_t* tipBefore;
        const char16_t* tipAfter;
        bool modified;
        std::string saved;
    };
    const std::string mixed = "a\r\nb\nc\rd";
    // The mixed text has one break of each style. Converting makes all three the chosen style and
    // marks the page modified; choosing the style a file already has changes nothing.
    const Case cases[] = {
        {"mixed to Win, the style it shows", mixed, cmd::LineBreakWin, u"Win 1 · Unix 1 · Mac 1",
         u"Win 3 · Unix 0 · Mac 0", true, "a\r\nb\r\nc\r\nd"},
        {"mixed to Unix", mixed, cmd::LineBreakUnix, u"Win 1 · Unix 1 · Mac 1", u"Win 0 · Unix 3 · Mac 0", true,
         "a\nb\nc\nd"},
        {"mixed to Mac", mixed, cmd::LineBreakMac, u"Win 1 · Unix 1 · Mac 1", u"Win 0 · Unix 0 · Mac 3", true,
         "a\rb\rc\rd"},
        {"all Unix, Unix again", "a\nb\n", cmd::LineBreakUnix, u"Win 0 · Unix 2 · Mac 0", u"Win 0 · Unix 2 · Mac 0",
         false, "a\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_.write("breaks.txt", c.bytes);
        auto w = start({u16(file)});
        JiShiBenWenDang& doc = *w->currentDocument();
        // The tip counts each kind of break, in Win, Unix, Mac order.
        EXPECT_EQ(w->statusBar().columnTip(kLineBreakColumn), qStringFromU16(c.tipBefore));
        w->dispatchCommand(c.command);
        flush(*w);
        EXPECT_EQ(w->statusBar().columnTip(kLineBreakColumn), qStringFromU16(c.tipAfter));
        EXPECT_EQ(doc.state(), c.modified ? JiShiBenWenDang::Modified : JiShiBenWenDang::Clean);
        w->dispatchCommand(cmd::Save);
        EXPECT_TRUE(test::bytesEqual(test::readAll(file), c.saved));
    }
}

TEST_F(CharsetsTest, EscapeAndUnboundKeysInTheNewPopupsChooseNothing) {
    const fs::path file = dir_.write("keys.txt", "\xD6\xD0\xCE\xC4");
    auto w = start({u16(file)});
    JiShiBenWenDang& doc = *w->currentDocument();
    std::vector<int> chosen;
    // Records every command the menu emits; none may be chosen.
    QObject::connect(&w->menu(), &YouJiBiaoQianCaiChanLei::commandChosen, [&](int id) { chosen.push_back(id); });

    // Opens the item's sub-menu with the Right key; the sub-menu is then the
    // active pop-up.
    const auto openSubmenu = [](QMenu* menu, QAction* item) -> QMenu* {
        menu->setActiveAction(item);
        test::key(menu, Qt::Key_Right);
        QApplication::processEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    struct Path {
        const char* name;
        int popup;
        std::vector<int> through;  // the pop-up items opened on the way
    };
    // Pop-up 0 is the tab's document menu and 1 the menu holding the code-page items. "through"
    // lists the items whose sub-menus are opened, in order.
    const Path paths[] = {
        {"re-read in another charset", 0, {cmd::RereadMenu, cmd::RereadOtherMenu}},
        {"save in another charset", 0, {cmd::SaveOtherMenu}},
        {"legacy code page", 1, {cmd::CodePageMenu}},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        bool reached = false;
        bool closedByKeys = false;
        // The walk runs inside the handler, while the top pop-up is open, so the keys act on live
        // menus.
        test::whenPopupOpens([&](QMenu* top) {
            QMenu* menu = top;
            for (int id : p.through) {
                QAction* item = w->menu().action(id);
                // A missing action or sub-menu stops the walk and leaves reached false.
                if (!item || !menu) return;
                menu = openSubmenu(menu, item);
            }
            // reached needs a visible sub-menu other than the top pop-up.
            reached = menu != nullptr && menu != top && menu->isVisible();
            // Unbound keys do nothing; each Escape closes one level.
            for (int k : {Qt::Key_F9, Qt::Key_Q})
                test::key(QApplication::activePopupWidget(), k);
            // One Escape per sub-menu on the path plus one for the top pop-up, so through.size() +
            // 1 presses in all.
            for (size_t level = 0; level <= p.through.size(); ++level) {
                if (QWidget* open = QApplication::activePopupWidget()) test::key(open, Qt::Key_Escape);
                QApplication::processEvents();
            }
            closedByKeys = !top->isVisible();
        });
        w->showMenu(p.popup, QPoint(10, 10));
        QApplication::processEvents();
        EXPECT_TRUE(reached);
        EXPECT_TRUE(closedByKeys);
    }
    // Nothing was chosen, so the document keeps its clean state and its gbk encoding.
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
    EXPECT_EQ(doc.encodingName(), u"gbk");
}

}  // namespace
}  // namespace yunjian
