/*
 * Tests the recovery journal end to end: byte records built by the `journal_records` helpers are
 * parsed by `readJournal`, and the resulting steps are applied with `replaySteps` onto a starting
 * text. The journal always opens with a magic record and a header. Edits, caret, encoding and
 * line-break records follow, and a whole-text record discards everything before it. The tests
 * cover damaged and cut-short input, the on-disk `JournalWriter` with its pending-then-sync order,
 * how leftover journals are found and set aside, and file fingerprints.
 */
#include "documents/RecoveryJournal.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace yunjian {
namespace {

namespace rec = journal_records;
using test::TempDir;

// Origin of a document that was never saved: only the caption is set, and it is stored in `path`.
JournalOrigin newPage(std::u16string caption = u"新页1") {
    JournalOrigin o;
    o.path = std::move(caption);
    return o;
}

// Origin of a document read from a file, with every field set so that a header round trip is
// compared on all of them.
JournalOrigin fileOrigin() {
    JournalOrigin o;
    o.fromFile = true;
    o.path = u"/home/用户/笔记.txt";
    o.identity = {true, false, 2049, 1234567, 42, 1700000000, 123456789};
    o.encoding = {u"GB18030", false};
    o.lineBreakStyle = LineBreakStyle::Unix;
    return o;
}

// Every kind of edit, replayed from what a writer put on disk onto the text
// the document was read with.
TEST(RecoveryJournal, EveryKindOfEditReplays) {
    struct Row {
        const char* name;
        std::string base;
        std::vector<std::string> records;
        std::string expected;
    };
    // Traces: "abcdef" less 1 byte at 0 gives "bcdef", less 2 at 2 gives "bcf", and a zero-length
    // erase leaves it. "中\0文" is 7 bytes, and erasing the first 3 removes 中. After the replace,
    // the text is 5 bytes long, so the insertion at 5 appends.
    const std::vector<Row> rows = {
        {"insert at start, middle and end", "bc", {rec::insert(0, "a"), rec::insert(2, "-"), rec::insert(4, "d")}, "ab-cd"},
        {"delete ranges", "abcdef", {rec::erase(0, 1), rec::erase(2, 2), rec::erase(1, 0)}, "bcf"},
        {"multi-byte text and NUL", "", {rec::insert(0, std::string("中\0文", 7)), rec::erase(0, 3)}, std::string("\0文", 4)},
        {"whole text replaces earlier edits", "old", {rec::insert(0, "x"), rec::replace("new\r\n"), rec::insert(5, "!")}, "new\r\n!"},
        {"empty whole text", "abc", {rec::replace("")}, ""},
        {"caret, encoding and line-break records change no text", "ab",
         {rec::caret(1), rec::encoding({u"UTF-16LE", true}), rec::lineBreak(LineBreakStyle::Mac), rec::insert(2, "c")}, "abc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row uses the same magic and header, so the comparison of the read origin also
        // checks that the header survives whatever records follow it.
        std::string bytes = rec::magic() + rec::header(fileOrigin());
        for (const std::string& r : row.records) bytes += r;
        const JournalContents c = readJournal(bytes);
        EXPECT_EQ(c.damage, "");
        // Equal to the whole size means every record was read and no trailing bytes were judged
        // unreadable.
        EXPECT_EQ(c.readableBytes, bytes.size());
        ASSERT_TRUE(c.hasHeader);
        EXPECT_EQ(c.origin, fileOrigin());
        // No base-text record is written here, so replay starts from the row's own text.
        std::string text = row.base;
        EXPECT_TRUE(replaySteps(text, c.steps));
        EXPECT_BYTES_EQ(text, row.expected);
    }
}

TEST(RecoveryJournal, LaterChoicesAndCaretWin) {
    // Each choice is written twice, and the later caret and encoding must be the ones reported,
    // even with other records in between.
    const std::string bytes = rec::magic() + rec::header(newPage()) + rec::caret(3) +
                              rec::encoding({u"UTF-16BE", true}) + rec::lineBreak(LineBreakStyle::Mac) + rec::caret(1) +
                              rec::encoding({u"GBK", false});
    const JournalContents c = readJournal(bytes);
    EXPECT_EQ(c.origin, newPage());
    EXPECT_EQ(c.encoding.name, u"GBK");
    EXPECT_FALSE(c.encoding.hasBom);
    EXPECT_EQ(c.lineBreakStyle, LineBreakStyle::Mac);
    EXPECT_EQ(c.caret, 1u);
}

TEST(RecoveryJournal, StepsOutsideTheTextStopTheReplay) {
    // Trace: inserting "abc" into an empty text gives 3 bytes, and deleting 2 at 1 leaves "a". An
    // insert at 5 is then out of range, so only the first two steps can be applied, and the last
    // step is never reached.
    const std::vector<JournalStep> steps = {
        {JournalStep::Insert, 0, 0, "abc"},
        {JournalStep::Delete, 1, 2, ""},
        {JournalStep::Insert, 5, 0, "x"},  // the text is 1 byte long here
        {JournalStep::Insert, 0, 0, "y"},
    };
    // Counts the leading steps that fit a text of the given starting length, without touching any
    // text.
    EXPECT_EQ(replayableSteps(0, steps), 2u);
    std::string text;
    // The steps that fit are still applied before the false return, which is why the text ends as
    // "a" and not empty.
    EXPECT_FALSE(replaySteps(text, steps));
    EXPECT_EQ(text, "a");
    // A deletion whose end wraps around the 64-bit range.
    const std::vector<JournalStep> wrap = {{JournalStep::Delete, 1, ~std::uint64_t{0}, ""}};
    // Position 1 plus a length of all ones wraps to 0, so a naive end check would pass, yet even a
    // 10-byte text rejects the step.
    EXPECT_EQ(replayableSteps(10, wrap), 0u);
}

// A journal cut at any byte (a power cut in the middle of a write) gives
// exactly the records that were whole before the cut, and says it is cut.
TEST(RecoveryJournal, CutAtEveryByteKeepsTheWholeRecordsBefore) {
    // Order matters: magic, header, fingerprint, base text, then edits, so the count of whole
    // records tells what the reader must have.
    const std::vector<std::string> records = {rec::magic(),
                                              rec::header(fileOrigin()),
                                              rec::fingerprint({42, {1, 2, 3}}),
                                              rec::baseText("base\n"),
                                              rec::insert(5, "中文"),
                                              rec::erase(0, 2),
                                              rec::caret(3),
                                              rec::replace("all new"),
                                              rec::insert(7, "!")};
    // `ends[i]` is the byte offset just after record i, used to count how many records lie wholly
    // before a cut.
    std::string whole;
    std::vector<std::size_t> ends;
    for (const std::string& r : records) {
        whole += r;
        ends.push_back(whole.size());
    }
    // Indexed by whole records minus one. Base text "base\n" plus 中文 at 5, minus 2 bytes at 0,
    // gives "se\n中文", then the replace and "!" at 7. Entries before the fourth record are never
    // compared.
    const std::vector<std::string> textAfter = {"", "base\n", "base\n", "base\n", "base\n中文", "se\n中文", "se\n中文",
                                                "all new", "all new!"};
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        // Includes cut 0, the empty file, and cut equal to the size, the complete journal.
        const JournalContents c = readJournal(std::string_view(whole).substr(0, cut));
        std::size_t whole_records = 0;
        while (whole_records < ends.size() && ends[whole_records] <= cut) ++whole_records;
        // The reader reports exactly the bytes up to the last whole record, whatever part of the
        // next record is present.
        EXPECT_EQ(c.readableBytes, whole_records == 0 ? 0 : ends[whole_records - 1]);
        // A cut between records cannot be told from a journal that ends there.
        const bool atBoundary = whole_records > 0 && ends[whole_records - 1] == cut;
        // A bare magic record, even if whole, is still reported as damage because no header
        // follows.
        EXPECT_EQ(c.damage.empty(), atBoundary && whole_records >= 2);
        EXPECT_EQ(c.hasHeader, whole_records >= 2);
        // Below four whole records there is no base text to replay from.
        if (whole_records < 4) continue;
        std::string text = *c.baseText;
        EXPECT_TRUE(replaySteps(text, c.steps));
        EXPECT_EQ(text, textAfter[whole_records - 1]);
    }
}

// Journals nobody's writer made: rejected or cut short, never trusted.
TEST(RecoveryJournal, HostileJournalsAreRejectedCleanly) {
    // Each hostile journal below starts from a valid magic and header unless its row says
    // otherwise.
    const std::string head = rec::magic() + rec::header(newPage());
    std::string flipped = head + rec::insert(0, "abc");
    // Flips one bit inside the insert record, so its content no longer matches its check sum.
    flipped[flipped.size() - 6] ^= 0x20;
    std::string hugeLength = head + rec::insert(0, "abc");
    // Overwrites two bytes inside the insert record that follows the header, so that the record
    // claims a length far beyond the file's end.
    hugeLength[head.size() + 1] = '\xff';
    hugeLength[head.size() + 4] = '\x7f';
    // `header` is whether a header was accepted before the damage, and `steps` is how many edits
    // were kept before reading stopped.
    const struct Row {
        const char* name;
        std::string bytes;
        bool header;
        std::size_t steps;
    } rows[] = {
        {"empty file", "", false, 0},
        {"another format", "<html>not a journal</html>", false, 0},
        {"edits before any header", rec::magic() + rec::insert(0, "x"), false, 0},
        {"two headers", head + rec::header(fileOrigin()) + rec::insert(0, "x"), true, 0},
        {"check sum does not match", flipped, true, 0},
        {"length beyond the file", hugeLength, true, 0},
        {"unknown record type", head + rec::raw('Z', ""), true, 0},
        {"base text after an edit", head + rec::insert(0, "x") + rec::baseText("b"), true, 1},
        {"deletion without its length", head + rec::insert(0, "x") + rec::raw('D', std::string(8, '\0')), true, 1},
        {"insertion without its position", head + rec::raw('I', "abc"), true, 0},
        {"text length beyond the record", head + rec::raw('E', std::string("\xff\xff\xff\x0f", 4) + "UTF-8\x00"), true, 0},
        {"line-break style out of range", head + rec::raw('L', "\x03"), true, 0},
        {"header of unknown kind", rec::magic() + rec::raw('H', "\x07"), false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row must report damage, with only the records before the bad one kept.
        const JournalContents c = readJournal(row.bytes);
        EXPECT_FALSE(c.damage.empty());
        EXPECT_EQ(c.hasHeader, row.header);
        EXPECT_EQ(c.steps.size(), row.steps);
    }
}

// Exercises a writer in a folder created for the test: the file's permissions, the split between
// gathered and written records, a restart on a whole-text change, and removal.
TEST(RecoveryJournal, WriterKeepsAPrivateReplayableFile) {
    TempDir dir;
    const std::u16string folder = test::u16(dir.file("journal"));
    const std::string base = "line one\n";
    // The base text is handed over in two pieces, and the journal must join them back into "line
    // one\n".
    const std::vector<std::string_view> pieces = {std::string_view(base).substr(0, 4), std::string_view(base).substr(4)};
    int error = -1;
    std::unique_ptr<JournalWriter> writer = JournalWriter::create(folder, fileOrigin(), &pieces, &error);
    ASSERT_TRUE(writer) << error;
    EXPECT_EQ(error, 0);
    struct stat st {};
    ASSERT_EQ(::stat(writer->path().c_str(), &st), 0);
    // Only the owner may read or write the journal.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(writer->path().ends_with(kJournalSuffix));

    writer->recordInsert(9, "two\n");
    EXPECT_TRUE(writer->needsSync());
    // `writePending` puts the gathered insert into the file, while the delete and caret recorded
    // afterwards wait for the next sync.
    EXPECT_EQ(writer->writePending(), 0);
    writer->recordDelete(0, 5);
    writer->recordCaret(3);
    // What is not yet handed over is not in the file.
    {
        const JournalContents c = readJournal(test::readAll(writer->path()));
        // Only the insert is on disk so far.
        EXPECT_EQ(c.steps.size(), 1u);
    }
    EXPECT_EQ(writer->sync(), 0);
    EXPECT_FALSE(writer->needsSync());
    JournalContents c = readJournal(test::readAll(writer->path()));
    EXPECT_EQ(c.damage, "");
    ASSERT_TRUE(c.baseText);
    std::string text = *c.baseText;
    EXPECT_TRUE(replaySteps(text, c.steps));
    // Replay: "line one\n" with "two\n" inserted at 9, then 5 bytes erased from the start, gives
    // "one\ntwo\n".
    EXPECT_EQ(text, "one\ntwo\n");
    EXPECT_EQ(c.caret, 3u);

    // A whole-text change starts the file over: header, choices, the text.
    writer->recordEncoding({u"UTF-16LE", true});
    writer->recordInsert(0, "lost");  // gathered, then made irrelevant
    const std::string replaced = "完全不同";
    // The restarted file keeps the encoding chosen earlier but drops the gathered insert of "lost"
    // and carries no base-text record; the new text arrives as a replace step.
    ASSERT_EQ(writer->recordWholeText({replaced}), 0);
    writer->recordInsert(0, ">");
    EXPECT_EQ(writer->sync(), 0);
    c = readJournal(test::readAll(writer->path()));
    EXPECT_EQ(c.damage, "");
    EXPECT_FALSE(c.baseText);
    EXPECT_EQ(c.encoding.name, u"UTF-16LE");
    text.clear();
    EXPECT_TRUE(replaySteps(text, c.steps));
    EXPECT_EQ(text, ">完全不同");
    ASSERT_EQ(::stat(writer->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::size_t files = 0;
    // The restart must leave a single file in the folder, with no second journal beside it.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.file("journal"))) ++files;
    EXPECT_EQ(files, 1u);

    // A journal this process writes is not a leftover.
    EXPECT_TRUE(findLeftoverJournals(folder).empty());
    writer->remove();
    EXPECT_FALSE(std::filesystem::exists(writer->path()));
}

// Only finished `.yjj` journals are picked up, and damaged ones are renamed so they are not
// offered again.
TEST(RecoveryJournal, LeftoversAreFoundAndDamagedOnesKeptAside) {
    TempDir dir;
    const std::u16string folder = test::u16(dir.path());
    const std::string good = rec::magic() + rec::header(newPage(u"新页2")) + rec::insert(0, "typed");
    dir.write("a.yjj", good);
    // Three bytes short of the last record, so this copy must be reported as damaged.
    dir.write("b.yjj", good.substr(0, good.size() - 3));
    dir.write("c.yjj-new", good);        // never finished: not a journal yet
    dir.write("d.20260101-0000.damaged", good);  // already kept aside
    std::vector<LeftoverJournal> found = findLeftoverJournals(folder);
    ASSERT_EQ(found.size(), 2u);
    // The listing order is not relied on, so results are sorted by path.
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.path < y.path; });
    EXPECT_EQ(found[0].contents.damage, "");
    EXPECT_EQ(found[0].contents.origin.path, u"新页2");
    EXPECT_FALSE(found[1].contents.damage.empty());

    // The kept-aside name is the journal's stem, the given stamp and ".damaged", in the same
    // folder and with the same bytes.
    const std::u16string aside = keepJournalAside(found[1], "20261214-090000");
    EXPECT_EQ(aside, test::u16(dir.file("b.20261214-090000.damaged")));
    EXPECT_EQ(test::readAll(dir.file("b.20261214-090000.damaged")), good.substr(0, good.size() - 3));
    removeLeftoverJournal(found[0]);
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.yjj")));
    // Empty now: a.yjj was removed, and b was renamed to a name the search ignores.
    EXPECT_TRUE(findLeftoverJournals(folder).empty());
}

// Equal bytes in different files give equal fingerprints, a one-letter change gives a different
// one, and a missing file gives none.
TEST(RecoveryJournal, FingerprintTellsBytesApart) {
    TempDir dir;
    const auto a = fingerprintFile(dir.write("a", "same").string());
    const auto b = fingerprintFile(dir.write("b", "same").string());
    const auto c = fingerprintFile(dir.write("c", "Same").string());
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*a, *c);
    EXPECT_EQ(a->size, 4u);
    EXPECT_FALSE(fingerprintFile(dir.file("missing").string()));
}

}  // namespace
}  // namespace yunjian
