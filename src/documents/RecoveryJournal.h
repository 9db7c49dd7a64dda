// 恢复日志 (recovery journal): what a document holds that is not saved, kept
// on disk as it is typed, so that a crash, a kill or a power cut loses at most
// the last moments of typing.
//
// A journal names what the document was read from (a file with its identity,
// size, digest and the format it was read in; or a page never saved, with its
// caption), optionally that text itself, and then the edits as the edit box
// reports them: text inserted at a position, a range deleted, the whole text
// replaced, the encoding or line-break style chosen, where the caret stood.
// Positions and lengths count bytes of the edit box's UTF-8 text.
//
// On disk: the 8 bytes "YJJOURN1", then records, each a type byte, the
// payload's length (4 bytes, little-endian), the payload, and a CRC-32 of
// type, length and payload. Numbers are little-endian; a text is its byte
// count (4 bytes) and its bytes. The first record is the header. A record
// that is cut off or does not check out ends what can be read: what came
// before it is still replayed.
#pragma once

#include "platform/FileSystem.h"
#include "platform/NativeFile.h"
#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// The file name ending of a journal in use.
inline constexpr std::string_view kJournalSuffix = ".yjj";

// What a document's text was read from.
struct JournalOrigin {
    bool fromFile = false;
    // The file's path, or the caption of a page never saved.
    std::u16string path;
    FileIdentity identity;  // of the file as read
    EncodingChoice encoding;
    LineBreakStyle lineBreakStyle = LineBreakStyle::Win;
    bool operator==(const JournalOrigin& o) const {
        return fromFile == o.fromFile && path == o.path && identity == o.identity && encoding.name == o.encoding.name &&
               encoding.hasBom == o.encoding.hasBom && lineBreakStyle == o.lineBreakStyle;
    }
};

// The bytes of a file, told by their count and SHA-1 digest.
struct FileFingerprint {
    std::uint64_t size = 0;
    std::array<std::uint8_t, 20> sha1{};
    bool operator==(const FileFingerprint&) const = default;
};

// The fingerprint of the file at `path` as it is now; nothing when it cannot
// be read whole.
std::optional<FileFingerprint> fingerprintFile(const std::string& nativePath);

struct JournalStep {
    enum Kind { Insert, Delete, Replace };
    Kind kind = Insert;
    std::uint64_t position = 0;
    std::uint64_t length = 0;  // Delete: bytes taken away
    std::string text;          // Insert: bytes put in; Replace: the whole new text
    bool operator==(const JournalStep&) const = default;
};

// Everything a journal file says, as far as it can be read.
struct JournalContents {
    bool hasHeader = false;
    JournalOrigin origin;
    std::optional<FileFingerprint> fingerprint;
    // The text as read, when the journal keeps it.
    std::optional<std::string> baseText;
    // The edits to replay on the base text, in order. A Replace step makes
    // the steps before it irrelevant, so none come before it.
    std::vector<JournalStep> steps;
    // The encoding and line-break style the user chose since; the origin's
    // when none was chosen.
    EncodingChoice encoding;
    LineBreakStyle lineBreakStyle = LineBreakStyle::Win;
    std::optional<std::uint64_t> caret;
    // Bytes that make whole, checked records (the whole file when intact).
    std::size_t readableBytes = 0;
    // Empty when the whole file was read; else why reading stopped.
    std::string damage;
};

// Reads journal bytes. Never fails: damage is reported in `damage`, and
// what came before it is returned.
JournalContents readJournal(std::string_view bytes);

// The number of steps, from the first, that stay inside a text of
// `baseLength` bytes as it is changed by them; steps.size() when all do.
std::size_t replayableSteps(std::uint64_t baseLength, const std::vector<JournalStep>& steps);

// Applies the steps to `text`; false, with the text as the last step that
// fitted left it, when a step reaches outside the text.
bool replaySteps(std::string& text, const std::vector<JournalStep>& steps);

// The records, as the writer puts them on disk (exposed for tests).
namespace journal_records {
std::string magic();
std::string header(const JournalOrigin& origin);
std::string fingerprint(const FileFingerprint& print);
std::string baseText(std::string_view text);
std::string insert(std::uint64_t position, std::string_view text);
std::string erase(std::uint64_t position, std::uint64_t length);
std::string replace(std::string_view text);
std::string encoding(const EncodingChoice& choice);
std::string lineBreak(LineBreakStyle style);
std::string caret(std::uint64_t position);
// Any record, whole and checked, of any type and payload.
std::string raw(char type, std::string_view payload);
}  // namespace journal_records

// Keeps one document's journal on disk. Records are gathered in memory as
// the edits come (each costs as much as its own bytes), handed to the
// system by writePending() and made durable by sync(); the caller decides
// when (after each burst of events, and on a timer). The file is created
// under a temporary name, made durable and renamed, so a journal in the
// folder always starts with a whole header; it is private to the user
// (0600) and locked while this process writes it, so that another start of
// the program does not take it for one left behind.
class JournalWriter {
public:
    // Creates a journal in `folder` (made when missing, and then flushed to
    // the disk). `base` is the text as read, kept when given. Nothing on a
    // failure, with the error number in *error.
    static std::unique_ptr<JournalWriter> create(const std::u16string& folder, const JournalOrigin& origin,
                                                 const std::vector<std::string_view>* base, int* error = nullptr);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    const std::string& path() const { return path_; }
    const JournalOrigin& origin() const { return origin_; }

    void recordFingerprint(const FileFingerprint& print);
    void recordInsert(std::uint64_t position, std::string_view text);
    void recordDelete(std::uint64_t position, std::uint64_t length);
    void recordEncoding(const EncodingChoice& choice);
    void recordLineBreak(LineBreakStyle style);
    void recordCaret(std::uint64_t position);
    // The whole text changed: the journal starts over with the header and
    // this text, written to a new file that replaces the old one in one step.
    // `text` is the new text in pieces. 0 or the error number.
    int recordWholeText(const std::vector<std::string_view>& text);

    // Records gathered and not yet handed to the system.
    bool hasPending() const { return !pending_.empty(); }
    // Records handed over and not yet made durable.
    bool needsSync() const { return unsynced_ || !pending_.empty(); }
    // Hands the gathered records to the system (they survive the process
    // being killed). 0 or the error number.
    int writePending();
    // writePending, then makes the records durable (survive a power cut).
    int sync();
    // Removes the journal: what it kept is no longer needed.
    void remove();
    // The last failure, 0 when none.
    int lastError() const { return error_; }

private:
    JournalWriter() = default;
    void add(std::string record);
    // Writes magic, header, fingerprint, caret and the given records to a
    // new temporary file, makes it durable, locks it and gives it the
    // journal's name. 0 or the error number.
    int writeFresh(const std::vector<std::string_view>& content, bool asBase);

    std::string folder_;
    std::string path_;
    JournalOrigin origin_;
    std::optional<FileFingerprint> fingerprint_;
    std::optional<EncodingChoice> encoding_;
    std::optional<LineBreakStyle> lineBreak_;
    NativeFile file_;
    std::uint64_t size_ = 0;
    std::string pending_;
    bool unsynced_ = false;
    int error_ = 0;
};

// A journal that a process left behind and no running process holds.
struct LeftoverJournal {
    std::string path;  // native
    std::u16string displayPath;
    JournalContents contents;
    NativeFile file;  // open and locked while it is being recovered
};

// The journals in `folder` that no running process holds, oldest first,
// each read and kept locked. Journals being created (temporary names) and
// journals kept aside are not listed.
std::vector<LeftoverJournal> findLeftoverJournals(const std::u16string& folder);

// Puts a journal that could not be replayed (or only in part) aside under a
// name with `stamp` (a date and time) in it, where no later start takes it
// up again; the new path, or empty when it could not be renamed.
std::u16string keepJournalAside(LeftoverJournal& journal, const std::string& stamp);

// Removes a journal whose text is in a tab again (and journaled anew).
void removeLeftoverJournal(LeftoverJournal& journal);

}  // namespace yunjian
