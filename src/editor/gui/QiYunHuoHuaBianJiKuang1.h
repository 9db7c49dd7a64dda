// 栖云火花编辑框 (Scintilla edit box): the editing surface every document
// owns. It talks to Scintilla only through raw SCI_* messages, holds UTF-8
// internally and hands texts in and out as UTF-16 with their full length, so
// a U+0000 inside a text survives both ways. Scintilla's notifications leave
// it as Qt signals, emitted synchronously in the order Scintilla issues them.
#pragma once

#include "editor/RunStyles.h"
#include "platform/gui/VirtualKeys.h"
#include "textio/EditorTextLoading.h"
#include "textio/LineBreakCounts.h"
#include "textio/LineBreakStyle.h"

#include <Qsci/qsciscintillabase.h>

#include <chrono>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

class GlyphPairs;
class HuoHuaBianJiKuangYouJianCaiChanLei;

class QiYunHuoHuaBianJiKuang1 : public QsciScintillaBase {
    Q_OBJECT

public:
    explicit QiYunHuoHuaBianJiKuang1(QWidget* parent = nullptr);
    ~QiYunHuoHuaBianJiKuang1() override;

    // Whole text. setText replaces it as one undoable step with the caret at 0.
    void setText(std::u16string_view text);
    void setTextUtf8(std::string_view utf8);
    std::u16string getText() const;
    // The editor's own buffer, valid until the next change of the text.
    std::string_view utf8View() const;
    // The same text as the buffer holds it, the part before its gap and the
    // part after, without moving the gap (which for a large text costs a
    // copy of all of it); a character may be cut between the two. Valid
    // until the next change of the text.
    std::array<std::string_view, 2> utf8Parts() const;
    // Hands a freshly read file over: no undo history is collected, no
    // modification events are raised (so no insert check can alter the file's
    // text), and afterwards the undo buffer is empty and the save point set.
    // False, with nothing changed, when the editor is read-only; false with
    // the editor emptied when there is not enough memory for the text.
    bool setTextForLoad(std::string_view utf8);

    // Takes a freshly read file's text in pieces while it is made (see
    // EditorTextSink) into a document of its own, so the whole text is never
    // held anywhere else; show() then puts that document in the box in one
    // step, with the effects of setTextForLoad. Until show() the box keeps
    // its text, which stays when the load is given up (the TextLoad is
    // destroyed without show()).
    class TextLoad final : public EditorTextSink {
    public:
        explicit TextLoad(QiYunHuoHuaBianJiKuang1& box);
        ~TextLoad() override;
        TextLoad(const TextLoad&) = delete;
        TextLoad& operator=(const TextLoad&) = delete;

        bool start(std::size_t bytes) override;
        bool append(std::string_view bytes) override;
        // Shows the loaded text. False, with nothing changed, when the box is
        // read-only or no text was started.
        bool show();
        // The time spent putting bytes into the document, in milliseconds.
        double appendMillis() const { return std::chrono::duration<double, std::milli>(appending_).count(); }

    private:
        struct Loader;
        void release();

        QiYunHuoHuaBianJiKuang1& box_;
        Loader* loader_ = nullptr;
        bool failed_ = false;
        // Where the box stood before the first start(): making a document
        // upsets the box's view of its own, which is put back as it was.
        long caret_ = 0;
        long anchor_ = 0;
        long firstLine_ = 0;
        long xOffset_ = 0;
        std::chrono::steady_clock::duration appending_{};
    };

    // The longest line, with its line break, the box can show. Scintilla
    // lays a line out whole, in buffers indexed by int and sized two
    // positions beyond the line: a longer line makes it abort the program.
    static constexpr std::uint64_t kMaxLineBytes = static_cast<std::uint64_t>(INT_MAX) - 2;
    // The memory the box needs to lay a line of `lineBytes` bytes (its line
    // break included) out: each byte with its style and its position. It
    // is taken whole when any part of the line is drawn, beyond the text.
    static std::uint64_t layoutMemory(std::uint64_t lineBytes);

    long getTextLength() const;
    long getLineCount() const;
    // The line's text including its line break.
    std::u16string getLine(long line) const;

    // Replaces the selection; the caret ends after the inserted text.
    void replaceSelection(std::u16string_view text);
    void replaceSelectionUtf8(std::string_view utf8);
    // Replaces the whole text by the pieces, one after the other, as one
    // undoable step, quickly however large it is: no modification events,
    // the buffer allocated once, each piece emptied as soon as the box holds
    // it. The caret goes to 0. False, with the text as it was, when the
    // editor is read-only or there is not enough memory for the new text.
    bool replaceWholeText(std::vector<std::string>& pieces);
    // The same in three calls, for a new text that is still being made:
    // begin empties the box (kept for undo) and allocates about `sizeHint`
    // bytes; append adds a piece at the end and empties it (false once
    // memory ran out or the box is read-only); finish ends the step, and
    // when `keep` is false or a piece was refused, undoes it without leaving
    // it to redo. True when the new text was kept.
    void beginWholeText(size_t sizeHint);
    bool appendToWholeText(std::string& piece);
    bool finishWholeText(bool keep);
    bool hasSelection() const;
    std::u16string selectedText() const;
    std::u16string selectedTextOrEmpty() const;
    // Replaces a selection, or inserts at the caret without moving it.
    void insertText(std::u16string_view text);
    // An end of 0 selects to the end of the text and does not scroll.
    void selectRange(long start, long end);
    // Scrolls so that the range is visible, the primary end first.
    void scrollRange(long secondary, long primary);

    long currentPos() const;
    // The document line shown at the top of the view.
    long firstVisibleLine() const;
    void setFirstVisibleLine(long line);
    void setCurrentPos(long position);
    long selectionStart() const;
    long selectionEnd() const;
    void setSelectionStart(long position);
    void setSelectionEnd(long position);
    long currentLine() const;
    long positionFromLine(long line) const;
    long lineEndPosition(long line) const;
    long getColumn(long position) const;

    // The line break Enter inserts (Scintilla's end-of-line mode).
    LineBreakStyle lineBreakStyle() const;
    void setLineBreakStyle(LineBreakStyle style);
    // Converts every line break of the text to the current style.
    void convertLineBreaks();
    // How many line breaks of each kind the text holds (reads it in place).
    LineBreakCounts lineBreakCounts() const;
    enum class WrapMode { None = 0, Word = 1, Character = 2 };
    WrapMode wrapMode() const;
    void setWrapMode(WrapMode mode);
    void setPasteConvertEndings(bool convert);

    void setSavePoint();
    void emptyUndoBuffer();

    // For a text just shown, with no undo history: when it is wrapped and
    // large, or has a very long line (editor/RunStyles.h), moves it into a
    // document that keeps styles, so that its lines are laid out from
    // Scintilla's cache of measured characters: wrapping all of it, or
    // typing in a long line, then measures little. The text, the caret and
    // view, the code page, the line-break mode, the read-only state and the
    // save point stay as they were. False when nothing changed: the text is
    // small or not wrapped without a long line, the document keeps styles
    // already, there is an undo history, or there is no memory for the copy
    // with `reserve` bytes left beside it (the text then stays in its
    // document).
    bool keepStylesForFastLayout(std::uint64_t reserve = 0);
    // Whether the document keeps a style per character.
    bool keepsStyles() const;

    // Searches [rangeStart, rangeEnd) (backwards when rangeStart > rangeEnd)
    // with Scintilla's search flags. Returns the match position or -1;
    // *matchEnd receives the end of the match.
    long findText(int searchFlags, long rangeStart, long rangeEnd, std::u16string_view text,
                  long* matchEnd = nullptr) const;

    bool selectionEmpty() const;
    bool readOnly() const;
    void setReadOnly(bool readOnly);
    void deleteBack();
    // Replaces the text being inserted; only valid inside an insertCheck handler.
    void changeInsertion(std::u16string_view text);
    void changeInsertionUtf8(std::string_view utf8);

    // Edits at byte positions of the UTF-8 buffer, for replaying a record
    // of earlier edits: they reach Scintilla as they are, raise the usual
    // modification events and, between beginEditGroup and endEditGroup,
    // undo as one step.
    void insertAtUtf8(long position, std::string_view utf8);
    void deleteRangeUtf8(long position, long length);
    void beginEditGroup();
    void endEditGroup();

    void undo();
    void cut();
    void copy();
    void paste();
    void clear();
    void selectAll();

    // The box's own context menu, shown on a right button press.
    HuoHuaBianJiKuangYouJianCaiChanLei* contextMenu() const { return contextMenu_; }

    // Width of the line-number margin for a line count at a display scale.
    static int lineNumberMarginWidth(long lineCount, double scale);

signals:
    // After an update that changed more than the selection or the scroll position.
    void contentUpdated();
    // After every update that is not a pure scroll.
    void caretUpdated();
    void savePointReached();
    void savePointLeft();
    void charAdded(int character);
    // Text of `length` bytes is about to be inserted at `position`; a handler
    // may replace it with changeInsertion. `utf8` holds the bytes when the
    // edit box knows them (its own operations, typed and pasted or dropped
    // text, the Tab and Enter keys, input-method commits) and is empty
    // otherwise (Scintilla's own editing commands such as line duplication).
    void insertCheck(long position, long length, const std::string& utf8);
    // The text is about to change through an edit that raises the two
    // signals below (not a whole-text replacement or a load).
    void aboutToEdit();
    // Bytes were inserted at a byte position, or a byte range deleted, by
    // typing, undo, redo or any other edit that Scintilla reports.
    void textInserted(long position, std::string_view utf8);
    void textDeleted(long position, long length);
    // replaceWholeText or begin/finishWholeText put a new text in, without
    // the two signals above.
    void wholeTextReplaced();
    // Key events with Windows virtual-key codes and the modifier flags
    // 0x2000 Ctrl, 0x4000 Alt, 0x8000 Shift. keyPressed comes before Scintilla
    // sees the key; keyReleased is raised once per physical release of a key
    // whose press came to this box, and a handler sets *handled when it
    // consumed the key.
    void keyPressed(int virtualKey, int modifiers);
    void keyReleased(int virtualKey, int modifiers, bool* handled);
    // Right button pressed, after the caret moved there and before the
    // context menu opens.
    void rightButtonPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    class PendingInsertion;

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long sendBytes(unsigned int message, unsigned long wParam, const char* bytes) const;
    long sendBuffer(unsigned int message, unsigned long wParam, char* buffer) const;
    void applyInitialSettings();
    void onUpdateUi(int updated);
    void onStyleNeeded(int position);
    void onModified(int position, int modificationType, const char* text, int length);
    // The first line of at least kRunStylesBytes that has text in [start, end), or -1.
    long firstLongLine(long start, long end) const;
    bool isLongLine(long line) const;
    // Which neighbours the plain style's font draws apart.
    RunBreaks& runBreaks();
    // Where the run styles stand before `position` (editor/RunStyles.h).
    RunState runStateAt(long position) const;
    // Gives [start, end) its run styles; Scintilla's styled range then ends
    // at `end`.
    void styleRange(long start, long end);
    // Before an edit: notes how far the text was styled.
    void noteEditAhead();
    // After an edit at `position` (`inserted` bytes put there or `deleted`
    // taken away), styles the inserted text and restyles the characters
    // after it whose style follows from it, so that the edit is laid out
    // once, with its final styles, and Scintilla need not ask for them again.
    void restyleEdit(long position, long inserted, long deleted);

    HuoHuaBianJiKuangYouJianCaiChanLei* contextMenu_;  // a child of the box
    double scale_ = 0;  // read on the first update and kept
    int marginWidth_ = -1;
    // Bytes an operation in progress is inserting, so that insert checks can
    // report them (Scintilla's Qt binding passes no text with an insert check).
    mutable std::string pending_;
    mutable bool pendingKnown_ = false;
    int pendingDepth_ = 0;
    long endStyledBeforeEdit_ = -1;  // what noteEditAhead saw
    std::unique_ptr<GlyphPairs> glyphPairs_;
    ShortcutRelease shortcutRelease_;
    // A whole-text replacement in progress.
    struct WholeText {
        bool active = false;
        bool stored = false;
        long eventMask = 0;
    } wholeText_;
};

}  // namespace yunjian
