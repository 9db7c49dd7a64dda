// 记事本文档 (notepad document): one open text, a file read from disk or a
// page never saved, with its own edit box. It keeps what loading decided,
// what the user chose and what the status bar shows, and changes them only
// through the operations below; the window hears of a change through the
// signals.
#pragma once

#include "platform/FileSystem.h"
#include "textio/EncodingGuess.h"
#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"

#include <QObject>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace yunjian {

class DocumentJournal;
class LineCalculatorKeys;
class QiYunHuoHuaBianJiKuang1;
class QiYunShuZhiBiaoDaShiYunSuanLei;
struct EditorText;
struct LineCalculatorOptions;

class JiShiBenWenDang : public QObject {
    Q_OBJECT
public:
    enum State { NotLoaded = 0, Clean = 1, Modified = 2 };

    // A document for `path`, not yet read. Its edit box is a hidden child
    // of `editorParent` at `geometry`, wrapping at any character and
    // converting the line ends of pasted text; the document is its owner.
    JiShiBenWenDang(std::u16string path, QWidget& editorParent, const QRect& geometry);
    ~JiShiBenWenDang() override;

    const std::u16string& path() const { return path_; }
    State state() const { return state_; }
    const EncodingChoice& encoding() const { return encoding_; }
    const std::u16string& encodingName() const { return encoding_.name; }
    bool hasBom() const { return encoding_.hasBom; }
    // The encoding the text was read in, whose encoder writes back the bytes
    // that could not be read as characters; empty for a page never read.
    const std::u16string& rawBytesEncoding() const { return rawBytesEncoding_; }
    LineBreakStyle lineBreakStyle() const { return lineBreakStyle_; }
    // What the last read found: the bytes that did not decode in the
    // encoding it read them in (`readEncoding`), the line (from 1) of the
    // first of them, and the charsets the bytes may be in, best first.
    std::uint64_t undecodableBytes() const { return undecodableBytes_; }
    std::uint64_t firstUndecodableLine() const { return firstUndecodableLine_; }
    const std::u16string& readEncoding() const { return readEncoding_; }
    const std::vector<CharsetGuess>& guesses() const { return guesses_; }
    // Milliseconds spent reading and handing the text to the edit box; -1
    // until measured.
    std::int64_t readMillis() const { return readMillis_; }
    std::int64_t displayMillis() const { return displayMillis_; }
    // What the status bar shows of the edit box, as of its last update.
    long caretPosition() const { return caretPosition_; }
    long caretColumn() const { return caretColumn_; }
    long textLength() const { return textLength_; }
    long lineCount() const { return lineCount_; }
    // The file at `path` as this document last read or wrote it, so a save
    // can tell whether another program has changed it since. Unknown for a
    // page never saved and after the path changed.
    const FileIdentity& fileIdentity() const { return fileIdentity_; }
    // The file on disk is as this document last read or wrote it.
    void rememberFileIdentity(const FileIdentity& identity) { fileIdentity_ = identity; }

    QiYunHuoHuaBianJiKuang1* editor() const { return editor_.get(); }
    bool editorVisible() const;

    // The file was read and its text is in the edit box: Clean, with what
    // loading decided. `text` is the loader's result without its text.
    void markRead(const EditorText& text);
    void recordReadTime(std::int64_t readMillis) { readMillis_ = readMillis; }
    void recordDisplayTime(std::int64_t displayMillis) { displayMillis_ = displayMillis; }
    // A page without a file was shown: Clean and empty, new text breaking
    // lines in `style`.
    void markEmptyPageShown(LineBreakStyle style = LineBreakStyle::Win);
    // The file could not be read: NotLoaded behind an empty read-only edit
    // box, so nothing can be saved over it.
    void markUnread();
    // The file is read again at the next display (it was opened again).
    void markForReread();
    // The user chose an encoding: Modified until the next save writes it.
    // Reports stateChanged.
    void chooseEncoding(const EncodingChoice& choice);
    // The user chose a line-break style: the edit box converts every line
    // break, which leaves its save point and so modifies the document.
    void chooseLineBreakStyle(LineBreakStyle style);
    // The text was written to the file in `written`; `identity` is the file
    // as written. The document is Clean once the edit box is at its save
    // point. `textAsWritten` false: the file does not hold the edit box's
    // text (characters were written as stand-ins), and the document stays
    // Modified until a save writes it whole.
    void markSaved(const EncodingChoice& written, const FileIdentity& identity, bool textAsWritten = true);
    // The document now stands for another file (save as, an untouched page
    // that takes a file); what was known of the old file no longer holds.
    void moveTo(std::u16string path);
    // A page for a file that does not exist yet, named when it was opened:
    // its first save creates that file without asking for a name. Any save
    // and any change of path end it.
    void markAsNewFile() { newFile_ = true; }
    bool isNewFile() const { return newFile_; }
    // Takes the caret and the counts from the edit box now, before its next
    // update reports them.
    void refreshStatus();

    // Keeps a recovery journal of the edits not saved in `folder`, removed
    // when the document is saved, read again or closed.
    void keepJournal(const std::u16string& folder);
    DocumentJournal* journal() const { return journal_.get(); }
    // The line-break style of a text that already has its line breaks (a
    // recovered text): nothing is converted. Modified until saved.
    void takeLineBreakStyle(LineBreakStyle style);

    // What the file on disk did since this document last read or wrote it,
    // as far as the window has seen.
    enum class DiskChange { None, Changed, Deleted };
    DiskChange diskChange() const { return diskChange_; }
    // Another program changed the file while the document holds edits, or
    // deleted it: the document is Modified until a save writes it (undoing
    // every edit does not make it clean). Reading or saving the file ends it.
    void noteDiskChange(DiskChange change);

    // The edit box holds a text recovered from a journal: Modified, whether
    // or not its edit box is shown. `beyondEdits`: undoing every edit does
    // not make it clean (the text it was typed on is not in any file).
    void markRecovered(bool beyondEdits);

    // Typing Enter at the start of a line (for the line calculator).
    bool enterAtLineStart() const { return enterAtLineStart_; }
    // The line calculator evaluates lines typed into this document's edit
    // box with `calculator`, under the options `options` gives at each use.
    void attachLineCalculator(QiYunShuZhiBiaoDaShiYunSuanLei& calculator,
                              std::function<LineCalculatorOptions()> options);

signals:
    // The state changed (through the edit box's save point, an encoding
    // choice or a save that kept it modified): the tab caption
    // and the status bar show it.
    void stateChanged();
    // The caret moved: the status bar shows it.
    void caretMoved();
    // A key was released in the edit box; the window sets *handled when it
    // took the key as a command.
    void commandKeyReleased(int virtualKey, int modifiers, bool* handled);

protected:
    // Files dragged over the editor belong to the main window, which opens
    // them as tabs; the edit box would otherwise take the drag itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSavePointReached();
    void onSavePointLeft();
    void onContentUpdated();
    void onCaretUpdated();
    void onKeyPressed(int virtualKey, int modifiers);
    void onKeyReleased(int virtualKey, int modifiers, bool* handled);
    void onInsertCheck(long position, long length, const std::string& utf8);
    void onCharAdded(int character);

    std::u16string path_;
    State state_ = NotLoaded;
    EncodingChoice encoding_;
    std::u16string rawBytesEncoding_;
    LineBreakStyle lineBreakStyle_ = LineBreakStyle::Win;
    std::uint64_t undecodableBytes_ = 0;
    std::uint64_t firstUndecodableLine_ = 0;
    std::u16string readEncoding_;
    std::vector<CharsetGuess> guesses_;
    std::int64_t readMillis_ = -1;
    std::int64_t displayMillis_ = -1;
    long caretPosition_ = 0;
    long caretColumn_ = 0;
    long textLength_ = 0;
    long lineCount_ = 0;
    FileIdentity fileIdentity_;
    bool cleanBeforeKey_ = false;
    bool controlCharRemoved_ = false;
    bool enterAtLineStart_ = false;
    // The document differs from its file in a way the edit box knows nothing
    // of: an encoding chosen and not yet saved, or characters the last save
    // wrote as stand-ins. Returning to the edit box's save point (an undo)
    // must not make the document clean.
    bool modifiedBeyondEdits_ = false;
    bool newFile_ = false;
    DiskChange diskChange_ = DiskChange::None;
    std::unique_ptr<QiYunHuoHuaBianJiKuang1> editor_;
    LineCalculatorKeys* lineCalculator_ = nullptr;  // a child of the edit box
    // Destroyed before the edit box it listens to.
    std::unique_ptr<DocumentJournal> journal_;
    void restartJournal();
};

}  // namespace yunjian
