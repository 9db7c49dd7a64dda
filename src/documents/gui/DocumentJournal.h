// 文档日志 (document journal): keeps a document's recovery journal (see
// documents/RecoveryJournal.h) while the document has edits that are not
// saved. It listens to the edit box's edit signals; each edit costs as much
// as its own bytes. The records reach the system after each burst of events,
// so a killed process loses none, and the disk (fdatasync) at most a second
// after typing stops and at least every two seconds while it goes on, so a
// power cut loses at most that much.
#pragma once

#include "documents/RecoveryJournal.h"

#include <QObject>
#include <QTimer>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

class JiShiBenWenDang;

class DocumentJournal : public QObject {
    Q_OBJECT
public:
    // Texts up to this size are kept whole in the journal when it starts,
    // so that their edits can be replayed even when the file changes later.
    // A larger text would hold up the first key while it is written; its
    // edits are replayed on its file, which must then still hold the same
    // bytes (a change seen while the document is open makes the journal
    // keep the whole text at that moment).
    static constexpr std::uint64_t kBaseTextLimit = 1u << 20;
    // Longest wait after the last edit, and between two flushes while
    // edits go on.
    static constexpr int kIdleFlushMillis = 1000;
    static constexpr int kBusyFlushMillis = 2000;

    DocumentJournal(JiShiBenWenDang& document, std::u16string folder);
    // Removes the journal: the document is closed.
    ~DocumentJournal() override;

    // The document's text is now what its file holds (read, saved) or it
    // has nothing to keep; the journal is removed, and the next edit starts
    // a new one based on the text as it is now.
    void restart();
    // The user chose an encoding or a line-break style.
    void encodingChosen(const EncodingChoice& choice);
    void lineBreakChosen(LineBreakStyle style);
    // The file the text was read from changed or went away: the journal
    // keeps the whole text from now on, whatever its size, so that it can
    // be recovered without that file.
    void keepWholeText();
    // Hands everything to the system and to the disk now.
    void flush();

    // The journal's path while there is one (for tests).
    std::string path() const;
    bool active() const { return writer_ != nullptr; }
    // Records not yet on the disk.
    bool needsSync() const { return writer_ && writer_->needsSync(); }

private:
    void onAboutToEdit();
    void onInserted(long position, std::string_view utf8);
    void onDeleted(long position, long length);
    void onWholeTextReplaced();
    // Starts a journal on the current text; false when none can be kept.
    bool ensureStarted(bool withBase, bool anySize = false);
    // An edit was recorded: schedules the hand-over and the flushes.
    void recorded();
    void handOver();
    void takeFingerprint();
    // Where the caret stands after the edits, when it moved.
    void recordCaret();
    void fail(int error);

    JiShiBenWenDang& document_;
    std::u16string folder_;
    std::unique_ptr<JournalWriter> writer_;
    // Set at restart(): what the text is based on.
    JournalOrigin origin_;
    std::future<std::optional<FileFingerprint>> fingerprint_;
    bool failed_ = false;
    // The journal holds a whole text (the base or a later one) and needs
    // no file to be replayed.
    bool selfContained_ = false;
    long lastCaret_ = -1;
    QTimer handOver_;
    QTimer idleFlush_;
    QTimer busyFlush_;
};

}  // namespace yunjian
