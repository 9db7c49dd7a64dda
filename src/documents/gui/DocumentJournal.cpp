/*
 * Keeps a recovery journal of a document's unsaved edits through a JournalWriter, which is created
 * lazily when the first edit signal arrives from the edit box. Each edit is appended to the
 * writer, and recorded() then arms three single-shot timers. The zero-interval hand-over passes
 * pending records to the system once the current event burst ends, and both flush timers call
 * sync. A fingerprint of the origin file is taken on another thread and written into the journal
 * once it is ready. restart() captures what the text is based on, and fail() drops the journal
 * until the next restart().
 */
#include "documents/gui/DocumentJournal.h"

#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"

#include <chrono>
#include <cstdio>

namespace yunjian {
namespace {

// The file's fingerprint, only when the file is still the one the document
// read (its identity unchanged before and after reading it).
std::optional<FileFingerprint> fingerprintUnchanged(const std::string& path, const FileIdentity& identity) {
    // Checking the identity both before and after reading means a file replaced during the read
    // yields no fingerprint at all, rather than one of the wrong file.
    FileIdentity now;
    if (queryIdentity(path, now) != 0 || now != identity) return std::nullopt;
    std::optional<FileFingerprint> print = fingerprintFile(path);
    if (queryIdentity(path, now) != 0 || now != identity) return std::nullopt;
    return print;
}

}  // namespace

DocumentJournal::DocumentJournal(JiShiBenWenDang& document, std::u16string folder)
    : document_(document), folder_(std::move(folder)) {
    QiYunHuoHuaBianJiKuang1* box = document.editor();
    connect(box, &QiYunHuoHuaBianJiKuang1::aboutToEdit, this, &DocumentJournal::onAboutToEdit);
    connect(box, &QiYunHuoHuaBianJiKuang1::textInserted, this, &DocumentJournal::onInserted);
    connect(box, &QiYunHuoHuaBianJiKuang1::textDeleted, this, &DocumentJournal::onDeleted);
    connect(box, &QiYunHuoHuaBianJiKuang1::wholeTextReplaced, this, &DocumentJournal::onWholeTextReplaced);
    handOver_.setSingleShot(true);
    handOver_.setInterval(0);
    idleFlush_.setSingleShot(true);
    idleFlush_.setInterval(kIdleFlushMillis);
    busyFlush_.setSingleShot(true);
    busyFlush_.setInterval(kBusyFlushMillis);
    connect(&handOver_, &QTimer::timeout, this, &DocumentJournal::handOver);
    connect(&idleFlush_, &QTimer::timeout, this, &DocumentJournal::flush);
    connect(&busyFlush_, &QTimer::timeout, this, &DocumentJournal::flush);
}

DocumentJournal::~DocumentJournal() {
    if (writer_) writer_->remove();
    // A fingerprint still being taken is waited for: it reads the file.
    if (fingerprint_.valid()) fingerprint_.wait();
}

std::string DocumentJournal::path() const { return writer_ ? writer_->path() : std::string(); }

void DocumentJournal::restart() {
    if (writer_) writer_->remove();
    writer_.reset();
    failed_ = false;
    lastCaret_ = -1;
    selfContained_ = false;
    handOver_.stop();
    idleFlush_.stop();
    busyFlush_.stop();
    // The future is waited for before it is discarded, so that the old origin's file read has
    // finished when the new origin is captured.
    if (fingerprint_.valid()) fingerprint_.wait();
    fingerprint_ = {};
    origin_ = {};
    origin_.identity = document_.fileIdentity();
    // Only a known identity counts as "from file", so a page that was never saved gets no
    // fingerprint task.
    origin_.fromFile = origin_.identity.known;
    origin_.path = document_.path();
    origin_.encoding = document_.encoding();
    origin_.lineBreakStyle = document_.lineBreakStyle();
}

bool DocumentJournal::ensureStarted(bool withBase, bool anySize) {
    if (writer_) return true;
    if (failed_ || document_.state() == JiShiBenWenDang::NotLoaded) return false;
    // An origin that was never captured has an empty path and is captured here. This happens, for
    // example, on the first edit when restart() has not run yet.
    if (origin_.path.empty()) restart();
    QiYunHuoHuaBianJiKuang1& box = *document_.editor();
    std::vector<std::string_view> base;
    // The base is kept only when the text is at most kBaseTextLimit (1048576 bytes), unless
    // anySize is set. A 2 MiB text starts without a base, and its edits are then replayed on its
    // file.
    const bool keepBase =
        withBase && (anySize || static_cast<std::uint64_t>(box.getTextLength()) <= kBaseTextLimit);
    if (keepBase)
        for (std::string_view part : box.utf8Parts())
            if (!part.empty()) base.push_back(part);
    int error = 0;
    writer_ = JournalWriter::create(folder_, origin_, keepBase ? &base : nullptr, &error);
    if (!writer_) {
        fail(error);
        return false;
    }
    selfContained_ = keepBase;
    if (origin_.fromFile) {
        const std::string path = nativePath(origin_.path);
        const FileIdentity identity = origin_.identity;
        // The path and identity are captured by value, so the worker thread never reads members
        // that restart() may change.
        fingerprint_ = std::async(std::launch::async, [path, identity] { return fingerprintUnchanged(path, identity); });
    }
    // An encoding or line-break style that changed after restart() but before the journal began is
    // recorded straight after creation.
    if (document_.encoding().name != origin_.encoding.name || document_.encoding().hasBom != origin_.encoding.hasBom)
        writer_->recordEncoding(document_.encoding());
    if (document_.lineBreakStyle() != origin_.lineBreakStyle) writer_->recordLineBreak(document_.lineBreakStyle());
    return true;
}

// This runs before the edit lands, so the base is the text without the edit. The edit handlers
// pass false because by then the text already includes their edit.
void DocumentJournal::onAboutToEdit() { ensureStarted(true); }

void DocumentJournal::onInserted(long position, std::string_view utf8) {
    if (!ensureStarted(false)) return;
    writer_->recordInsert(static_cast<std::uint64_t>(position), utf8);
    recorded();
}

void DocumentJournal::onDeleted(long position, long length) {
    if (!ensureStarted(false)) return;
    writer_->recordDelete(static_cast<std::uint64_t>(position), static_cast<std::uint64_t>(length));
    recorded();
}

void DocumentJournal::onWholeTextReplaced() {
    if (!ensureStarted(false)) return;
    std::vector<std::string_view> text;
    for (std::string_view part : document_.editor()->utf8Parts())
        if (!part.empty()) text.push_back(part);
    if (const int error = writer_->recordWholeText(text)) {
        fail(error);
        return;
    }
    // From here on, the journal can be replayed without the origin file.
    selfContained_ = true;
    // The new file starts without a caret.
    lastCaret_ = -1;
    recorded();
}

// With no journal yet, this starts one holding the whole text regardless of size. A journal that
// is already self-contained needs nothing more. Any other journal records the current whole text
// now.
void DocumentJournal::keepWholeText() {
    if (!writer_) {
        if (ensureStarted(true, true)) flush();
        return;
    }
    if (selfContained_) return;
    onWholeTextReplaced();
    flush();
}

void DocumentJournal::encodingChosen(const EncodingChoice& choice) {
    if (!ensureStarted(true)) return;
    writer_->recordEncoding(choice);
    recorded();
}

void DocumentJournal::lineBreakChosen(LineBreakStyle style) {
    if (!ensureStarted(true)) return;
    writer_->recordLineBreak(style);
    recorded();
}

void DocumentJournal::recorded() {
    // The hand-over timer is not restarted while it is pending. idleFlush_ restarts on every edit,
    // so it fires 1000 ms after the last one. busyFlush_ does not restart, so during continuous
    // typing it fires 2000 ms after the first unflushed edit.
    if (!handOver_.isActive()) handOver_.start();
    idleFlush_.start();
    if (!busyFlush_.isActive()) busyFlush_.start();
}

void DocumentJournal::handOver() {
    if (!writer_) return;
    takeFingerprint();
    recordCaret();
    // This writes the pending records to the system without syncing them to the disk.
    if (const int error = writer_->writePending()) fail(error);
}

void DocumentJournal::recordCaret() {
    const long caret = document_.editor()->currentPos();
    if (caret == lastCaret_) return;
    writer_->recordCaret(static_cast<std::uint64_t>(caret));
    lastCaret_ = caret;
}

void DocumentJournal::takeFingerprint() {
    // The check never blocks. get() leaves the future invalid, so the fingerprint is recorded at
    // most once.
    if (!fingerprint_.valid() || fingerprint_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    if (const std::optional<FileFingerprint> print = fingerprint_.get()) writer_->recordFingerprint(*print);
}

void DocumentJournal::flush() {
    // Both flush timers stop here, so the next edit arms them afresh.
    idleFlush_.stop();
    busyFlush_.stop();
    if (!writer_) return;
    takeFingerprint();
    recordCaret();
    if (const int error = writer_->sync()) fail(error);
}

void DocumentJournal::fail(int error) {
    // The document goes on without a journal until its next save or read;
    // whoever started the program from a terminal learns why.
    std::fprintf(stderr, "栖云·云笺：无法写恢复记录 (recovery journal not written): %s\n", fileErrorText(error).c_str());
    if (writer_) writer_->remove();
    writer_.reset();
    // failed_ makes ensureStarted() refuse until restart() clears it.
    failed_ = true;
}

}  // namespace yunjian
