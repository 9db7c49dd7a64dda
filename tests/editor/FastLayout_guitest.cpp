// The edit box's quick layout of large wrapped texts and long lines: a
// document that keeps styles, run styles per character (editor/RunStyles.h),
// and everything drawn exactly as without them.
#include "editor/RunStyles.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace yunjian {
namespace {

using Sci = QsciScintillaBase;

// Lines that test the drawing: kerning pairs, ligature candidates, CJK
// with its punctuation, combining marks, scripts that need shaping, emoji,
// a tab, and one line longer than the box is wide.
const char* const kSampleLines[] = {
    "AVATAR To Wa Yo Te. LT 0.7 r, y. f) fi fl ffi \"quoted\" \xE2\x80\x94 \xC2\xAB" "Jean-Luc\xC2\xBB \xC5\x92uvre",
    "\xE4\xB8\xAD\xE6\x96\x87\xEF\xBC\x8C\xE6\xA0\x87\xE7\x82\xB9\xE3\x80\x82\xE2\x80\x9C\xE5\xBC\x95\xE5\x8F\xB7\xE2\x80\x9D"
    "\xE6\xB7\xB7\xE6\x8E\x92" "English\xE6\x96\x87\xE5\xAD\x97 123 \xEF\xBC\x81\xEF\xBC\x9F "
    "\xE3\x81\x8B\xE3\x81\xAA \xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
    "e\xCC\x81 a\xCC\x88V combining, \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A, \xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD, "
    "tab\there, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xD0\x9A\xD0\xB8\xD1\x80\xD0\xB8\xD0\xBB\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0",
    "The quick brown fox jumps over the lazy dog, again and again, far past the edge of the box so that "
    "this line wraps at least twice: WAVE VAT Tyr Fy. P, \xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89 Kerning keeps going.",
};

// The sample lines, repeated to at least `bytes`.
std::string sampleText(size_t bytes, const char* lineBreak = "\r\n") {
    std::string text;
    while (text.size() < bytes)
        for (const char* line : kSampleLines) (text += line) += lineBreak;
    return text;
}

// Runs events until the box has wrapped all its lines.
void wrapAll(QiYunHuoHuaBianJiKuang1& box) {
    // Wrapping proceeds across event processing. The loop ends only once the display line of the
    // last document line stays the same for 20 rounds in a row, and it has no bound on the total
    // rounds.
    const long last = box.getLineCount() - 1;
    long seen = -1;
    for (int quiet = 0; quiet < 20;) {
        QApplication::processEvents();
        // The display line where the last document line starts grows as earlier lines wrap.
        const long now = box.SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(last));
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
}

// A shown box loaded with text; with fast set, it is asked to move to the styled document and must
// agree.
struct Shown {
    std::unique_ptr<QiYunHuoHuaBianJiKuang1> box = std::make_unique<QiYunHuoHuaBianJiKuang1>();

    Shown(const std::string& text, bool wrap, bool fast) {
        box->resize(420, 300);
        box->setWrapMode(wrap ? QiYunHuoHuaBianJiKuang1::WrapMode::Character : QiYunHuoHuaBianJiKuang1::WrapMode::None);
        // The caret blinks on its own clock; it is not what is compared.
        box->SendScintilla(Sci::SCI_SETCARETSTYLE, Sci::CARETSTYLE_INVISIBLE);
        box->show();
        // The text is loaded first, because keepStylesForFastLayout acts on the loaded text.
        box->setTextForLoad(text);
        if (fast) {
            EXPECT_TRUE(box->keepStylesForFastLayout());
        }
        // keepsStyles must report the move exactly when fast layout was asked for.
        EXPECT_EQ(fast, box->keepsStyles());
        QApplication::processEvents();
        // Repaints now so that layout and drawing have happened before the test measures.
        box->viewport()->repaint();
    }

    long sci(unsigned int message, unsigned long w = 0, long l = 0) const { return box->SendScintilla(message, w, l); }
};

class FastLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { setAppScaleFactor(1.0); }
};

TEST_F(FastLayoutTest, TextIsDrawnAndWrappedExactlyAsWithoutStyles) {
    // The text is larger than kRunStylesBytes, so the wrapped fast box qualifies for the styled
    // document.
    const std::string text = sampleText(kRunStylesBytes + 1000);
    Shown plain(text, true, false);
    Shown fast(text, true, true);
    wrapAll(*plain.box);
    wrapAll(*fast.box);
    const long lines = plain.sci(Sci::SCI_GETLINECOUNT);
    ASSERT_GT(plain.sci(Sci::SCI_WRAPCOUNT, 3), 2) << "the long sample line wraps";
    EXPECT_EQ(plain.sci(Sci::SCI_VISIBLEFROMDOCLINE, lines - 1), fast.sci(Sci::SCI_VISIBLEFROMDOCLINE, lines - 1))
        << "every line wraps into as many display lines";

    // Every character of the first lines stands where it stood.
    const long end = plain.sci(Sci::SCI_POSITIONFROMLINE, 2 * std::size(kSampleLines));
    for (long at = 0; at < end; ++at) {
        ASSERT_EQ(plain.sci(Sci::SCI_POINTXFROMPOSITION, 0, at), fast.sci(Sci::SCI_POINTXFROMPOSITION, 0, at))
            << "at " << at << ": " << text.substr(static_cast<size_t>(std::max(0L, at - 6)), 12);
        ASSERT_EQ(plain.sci(Sci::SCI_POINTYFROMPOSITION, 0, at), fast.sci(Sci::SCI_POINTYFROMPOSITION, 0, at)) << at;
    }

    // And the pixels are the same, a selection across runs included.
    for (const Shown* shown : {&plain, &fast}) {
        // The same selection from 5 to 60, which crosses runs, in both boxes before grabbing.
        shown->sci(Sci::SCI_SETSEL, 5, 60);
        shown->box->viewport()->repaint();
    }
    const QImage before = plain.box->viewport()->grab().toImage();
    const QImage after = fast.box->viewport()->grab().toImage();
    ASSERT_FALSE(before.isNull());
    // When FAST_LAYOUT_IMAGES is set, its value is used as a path prefix for saving both images
    // for inspection.
    if (std::getenv("FAST_LAYOUT_IMAGES")) {
        before.save(QString::fromUtf8(std::getenv("FAST_LAYOUT_IMAGES")) + "-plain.png");
        after.save(QString::fromUtf8(std::getenv("FAST_LAYOUT_IMAGES")) + "-fast.png");
    }
    // The two images must be identical.
    EXPECT_TRUE(before == after);
}

TEST_F(FastLayoutTest, OnlyLargeWrappedTextsAndLongLinesMoveToAStyledDocument) {
    // One line of kRunStylesBytes + 10 'a' characters, followed by two short lines.
    std::string longLine(kRunStylesBytes + 10, 'a');
    longLine += "\nb\n";
    struct Case {
        const char* name;
        std::string text;
        bool wrap;
        bool moves;
    };
    // Per the table, a wrapped text moves once it holds at least kRunStylesBytes, while an
    // unwrapped one moves only with a long line.
    const Case cases[] = {
        {"a small wrapped text", sampleText(kRunStylesBytes / 2), true, false},
        {"a large wrapped text", sampleText(kRunStylesBytes), true, true},
        {"a large text in short lines, not wrapped", sampleText(kRunStylesBytes), false, false},
        {"a long line, not wrapped", longLine, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QiYunHuoHuaBianJiKuang1 box;
        box.setWrapMode(c.wrap ? QiYunHuoHuaBianJiKuang1::WrapMode::Character : QiYunHuoHuaBianJiKuang1::WrapMode::None);
        box.setLineBreakStyle(LineBreakStyle::Unix);
        ASSERT_TRUE(box.setTextForLoad(c.text));
        // Read-only state, anchor 7 and caret 3 are set before the move so the checks below show
        // the move keeps them.
        box.setReadOnly(true);
        box.SendScintilla(Sci::SCI_SETANCHOR, 7);
        box.SendScintilla(Sci::SCI_SETCURRENTPOS, 3);
        EXPECT_EQ(c.moves, box.keepStylesForFastLayout());
        EXPECT_EQ(c.moves, box.keepsStyles());
        // The text and everything about it stay.
        EXPECT_EQ(c.text, std::string(box.utf8View()));
        // 65001 is the UTF-8 code page.
        EXPECT_EQ(65001, box.SendScintilla(Sci::SCI_GETCODEPAGE));
        EXPECT_EQ(LineBreakStyle::Unix, box.lineBreakStyle());
        EXPECT_TRUE(box.readOnly());
        EXPECT_EQ(0, box.SendScintilla(Sci::SCI_GETMODIFY));
        EXPECT_EQ(0, box.SendScintilla(Sci::SCI_CANUNDO));
        EXPECT_EQ(3, box.currentPos());
        EXPECT_EQ(7, box.SendScintilla(Sci::SCI_GETANCHOR));
        // A second call returns false.
        EXPECT_FALSE(box.keepStylesForFastLayout()) << "once is enough";
    }

    // A text with an undo history stays in its document: moving it would
    // lose the history.
    QiYunHuoHuaBianJiKuang1 edited;
    // The bytes are all ASCII, so each one becomes one char16_t; setText gives the text an undo
    // history.
    edited.setText(std::u16string(longLine.begin(), longLine.end()));
    EXPECT_FALSE(edited.keepStylesForFastLayout());
    EXPECT_FALSE(edited.keepsStyles());
}

// Each styled character as the box holds it.
std::string stylesOf(const Shown& shown) {
    const long length = shown.box->getTextLength();
    // SCI_GETSTYLEDTEXT writes a character byte and a style byte per position, plus two
    // terminating zero bytes, hence length * 2 + 2.
    std::string pairs(static_cast<size_t>(length) * 2 + 2, '\0');
    // Laid out as Scintilla's text range: start, end and the buffer to fill.
    struct {
        long cpMin;
        long cpMax;
        char* text;
    } range{0, length, pairs.data()};
    shown.box->SendScintilla(Sci::SCI_GETSTYLEDTEXT, 0, static_cast<void*>(&range));
    std::string styles;
    // The odd byte of each pair is the style.
    for (long i = 0; i < length; ++i) styles += pairs[static_cast<size_t>(i) * 2 + 1];
    return styles;
}

TEST_F(FastLayoutTest, EditsLeaveTheStylesAFreshLoadGivesAndLongLinesStyled) {
    // A long line between short ones, not wrapped.
    std::string text = "first line\n";
    while (text.size() < 2 * kRunStylesBytes) text += kSampleLines[0] + std::string(" ") + kSampleLines[1] + " ";
    // One unwrapped line of at least 2 * kRunStylesBytes between two short lines, so it counts as
    // a long line.
    text += "\nlast line\n";
    Shown edited(text, false, true);
    // Everything is styled before the edits begin.
    edited.sci(Sci::SCI_COLOURISE, 0, -1);
    const long lineEnd = edited.sci(Sci::SCI_GETLINEENDPOSITION, 1);
    // About 30000 bytes into the long line; SCI_POSITIONBEFORE steps back to the start of a
    // character.
    const long middle = edited.sci(Sci::SCI_POSITIONBEFORE, edited.sci(Sci::SCI_POSITIONFROMLINE, 1) + 30001);

    struct Edit {
        const char* name;
        std::function<void(QiYunHuoHuaBianJiKuang1&)> apply;
        bool withinTheLine;
    };
    // Sends a key press and release with the typed text, as the keyboard gives them.
    auto type = [](QiYunHuoHuaBianJiKuang1& box, int key, const QString& typed) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
        QApplication::sendEvent(&box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
        QApplication::sendEvent(&box, &release);
    };
    // The edits run in order on the same box, each starting from where the last left off; the
    // first places the caret at middle, and the last undoes everything.
    const Edit edits[] = {
        {"a letter typed in the middle", [&](auto& box) { box.setCurrentPos(middle); box.setSelectionStart(middle); type(box, Qt::Key_T, "T"); }, true},
        {"another that kerns with it", [&](auto& box) { type(box, Qt::Key_E, "e"); }, true},
        {"a CJK character typed", [&](auto& box) { box.insertText(u"国"); }, true},
        {"a character deleted", [&](auto& box) { type(box, Qt::Key_Backspace, {}); }, true},
        {"a combining mark pasted", [&](auto& box) { box.replaceSelection(u"\u0301"); }, true},
        {"undone", [&](auto& box) { box.undo(); }, true},
        {"a selection replaced across runs", [&](auto& box) { box.selectRange(middle - 7, middle + 9); box.replaceSelection(u"AV"); }, true},
        {"the line broken", [&](auto& box) { type(box, Qt::Key_Return, "\r"); }, false},
        {"lines pasted", [&](auto& box) { box.replaceSelection(u"ab\ncd\nTe"); }, false},
        {"all undone", [&](auto& box) { while (box.SendScintilla(Sci::SCI_CANUNDO)) box.undo(); }, false},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        e.apply(*edited.box);
        if (e.withinTheLine) {
            // The styles after the edit were made again where they had to
            // be: the line needs no new styling pass.
            EXPECT_GE(edited.sci(Sci::SCI_GETENDSTYLED), lineEnd - 100);
        }
        // What Scintilla asks for next, from where styling stopped.
        edited.sci(Sci::SCI_COLOURISE, edited.sci(Sci::SCI_GETENDSTYLED), -1);
        // A fresh load of the edited text, fully styled, gives the styles to compare against.
        Shown fresh(std::string(edited.box->utf8View()), false, true);
        fresh.sci(Sci::SCI_COLOURISE, 0, -1);
        const std::string want = stylesOf(fresh);
        const std::string have = stylesOf(edited);
        ASSERT_EQ(want.size(), have.size());
        // Finds the first position whose style differs, for the failure message.
        const auto differ = std::mismatch(want.begin(), want.end(), have.begin());
        ASSERT_TRUE(differ.first == want.end()) << "styles differ from position " << differ.first - want.begin()
                                                << " on, text there: "
                                                << std::string(edited.box->utf8View().substr(differ.first - want.begin(), 12));
    }
    // Once everything has been undone, the text is the original again.
    EXPECT_EQ(text, std::string(edited.box->utf8View()));
}

TEST_F(FastLayoutTest, EveryBoxKeepsThePageLayoutsAndAnswersForStyles) {
    QiYunHuoHuaBianJiKuang1 box;
    box.resize(300, 200);
    box.show();
    box.setTextForLoad("one\ntwo\nthree\n");
    QApplication::processEvents();
    box.viewport()->repaint();
    // Even a small text that does not move keeps the page layout cache.
    EXPECT_EQ(Sci::SC_CACHE_PAGE, box.SendScintilla(Sci::SCI_GETLAYOUTCACHE));
    EXPECT_FALSE(box.keepsStyles());
    // The shown text counts as styled, so Scintilla does not ask again on
    // every paint.
    EXPECT_EQ(box.getTextLength(), box.SendScintilla(Sci::SCI_GETENDSTYLED));
}

}  // namespace
}  // namespace yunjian
