// Files whose lines are laid out from the measuring cache once they are
// read (editor/RunStyles.h): a large wrapped text and a very long line. The
// window shows them as any other file: clean, every byte in place, wrapped
// as before, and saved back unchanged.
#include "app/MainWindowTestSupport.h"
#include "editor/RunStyles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace yunjian::test {
namespace {

using Sci = QsciScintillaBase;

class LongTextsTest : public MainWindowFixture {};

TEST_F(LongTextsTest, LargeWrappedFilesAndLongLinesOpenIntoStyledDocuments) {
    std::string lines;
    while (lines.size() < kRunStylesBytes + 100) lines += "\xE4\xB8\xAD\xE6\x96\x87 mixed with Latin words, AVATAR To Te.\r\n";
    std::string longLine = "short\n" + std::string(kRunStylesBytes + 100, 'x') + " end\nlast\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool styled;
    };
    const Case cases[] = {
        {"a small file", "alpha\r\nbeta\r\n", false},
        {"a large file, wrapped", lines, true},
        {"a file with a long line", longLine, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir_.write("text.txt", c.bytes);
        auto w = start({u16(path)});
        JiShiBenWenDang& doc = *w->currentDocument();
        QiYunHuoHuaBianJiKuang1& box = *doc.editor();
        EXPECT_EQ(c.styled, box.keepsStyles());
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Clean);
        EXPECT_EQ(c.bytes, std::string(box.utf8View()));
        EXPECT_EQ(0, box.currentPos());
        EXPECT_EQ(QiYunHuoHuaBianJiKuang1::WrapMode::Character, box.wrapMode());
        // A line wider than the box wraps.
        if (c.styled && c.bytes == longLine) {
            flush(*w);
            EXPECT_GT(box.SendScintilla(Sci::SCI_WRAPCOUNT, 1), 10);
        }
        // Typing marks the document modified; saving writes the text back
        // with the typed letter.
        typeText(&box, "Q");
        flush(*w);
        EXPECT_EQ(doc.state(), JiShiBenWenDang::Modified);
        keyModifiersUpFirst(&box, Qt::Key_S, Qt::ControlModifier);
        flush(*w);
        EXPECT_EQ("Q" + c.bytes, readAll(path));
    }
}

// The address space this process uses now.
std::uint64_t addressSpaceInUse() {
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    in >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Limits this process's address space while it lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::uint64_t bytes) {
        ok_ = ::getrlimit(RLIMIT_AS, &saved_) == 0;
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() {
        if (ok_) ::setrlimit(RLIMIT_AS, &saved_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

// A file whose one line fits in memory as text but not as the layout that
// drawing it needs (several bytes per byte of the line): its tab stays
// unread, empty and read-only, shown in place of the previous tab's text,
// with the reason once; the other tab keeps its unsaved edit.
TEST_F(LongTextsTest, AFileWhoseLineCannotBeLaidOutInTheMemoryLeftStaysUnread) {
    const auto small = dir_.write("small.txt", "keep me\r\n");
    const auto line = dir_.write("line.txt", "one line");
    std::filesystem::resize_file(line, std::uintmax_t(64) << 20);
    auto w = start({u16(small), u16(line)});
    JiShiBenWenDang& first = *w->documents()[0];
    JiShiBenWenDang& big = *w->documents()[1];
    typeText(first.editor(), "Q");
    flush(*w);
    ASSERT_EQ(first.state(), JiShiBenWenDang::Modified);
    {
        // Room for the text (64 MiB) and a reading thread, not for the
        // line's layout (about 384 MiB).
        AddressSpaceLimit limit(addressSpaceInUse() + (std::uint64_t(320) << 20));
        ASSERT_TRUE(limit.ok());
        w->showDocument(1, true);
        flush(*w);
    }
    ASSERT_EQ(modal_.ui().messages.size(), 1u);
    EXPECT_EQ(modal_.ui().messages[0].text.toStdString(),
              "读取失败：" + line.string() + "\n文件太大，内存不足（文件 67108864 字节，约 64.0 MB）");
    EXPECT_EQ(w->currentDocument(), &big);
    EXPECT_EQ(big.state(), JiShiBenWenDang::NotLoaded);
    EXPECT_TRUE(big.editor()->readOnly());
    EXPECT_EQ(big.editor()->getTextLength(), 0);
    EXPECT_TRUE(big.editor()->isVisible());
    EXPECT_FALSE(first.editor()->isVisible());

    w->showDocument(0, true);
    flush(*w);
    EXPECT_EQ(first.state(), JiShiBenWenDang::Modified);
    EXPECT_EQ(std::string(first.editor()->utf8View()), "Qkeep me\r\n");
    EXPECT_EQ(readAll(line).size(), std::size_t(64) << 20);
}

}  // namespace
}  // namespace yunjian::test
