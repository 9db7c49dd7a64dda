/*
 * Keeps an append-only recovery journal of one document's edits and reads it back after a crash. A
 * journal is the magic bytes followed by records: a type letter, a 4-byte little-endian payload
 * length, the payload, and a CRC-32 over everything before the check. JournalWriter writes a whole
 * fresh file through a temporary name, then gathers edit records and appends them on writePending
 * or sync. readJournal keeps every record up to the first damaged one, and replaySteps applies the
 * readable edits to a text. The recovery functions list, set aside or delete journals that no
 * running start holds locked.
 */
#include "documents/RecoveryJournal.h"

#include "platform/WholeFileReader.h"
#include "util/Sha1.h"
#include "util/Utf.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <random>

namespace yunjian {
namespace {

constexpr std::string_view kMagic = "YJJOURN1";
// A journal being made; it never ends like one in use.
constexpr std::string_view kTemporarySuffix = "-new";
// Type, length, payload, check.
constexpr std::size_t kRecordOverhead = 1 + 4 + 4;

// The type is the record's first byte; readJournal treats any letter not listed here as damage.
enum RecordType : unsigned char {
    kHeader = 'H',
    kFingerprint = 'F',
    kBase = 'B',
    kInsert = 'I',
    kDelete = 'D',
    kReplace = 'S',
    kEncoding = 'E',
    kLineBreak = 'L',
    kCaret = 'C',
};

// CRC-32 (the polynomial of zip and PNG), fed piece by piece: start with
// kCrcStart, finish with crcEnd.
constexpr std::uint32_t kCrcStart = 0xFFFFFFFFu;
// The table is built once, on first use. Feeding pieces one after another gives the same value as
// feeding their concatenation, which lets writeFresh check a record it writes in pieces.
std::uint32_t crcFeed(std::uint32_t c, std::string_view bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c;
}
std::uint32_t crcEnd(std::uint32_t c) { return c ^ 0xFFFFFFFFu; }
std::uint32_t crc32(std::string_view bytes) { return crcEnd(crcFeed(kCrcStart, bytes)); }

// Little-endian: 0x01020304 is written as the bytes 04 03 02 01, and Fields::u reads it back the
// same way.
void putU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// A 4-byte length goes ahead of the text, so a reader can find where the text ends.
void putText(std::string& out, std::string_view text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

// A whole record around the payload made of `parts`.
std::string record(unsigned char type, const std::vector<std::string_view>& parts) {
    std::size_t size = 0;
    for (std::string_view p : parts) size += p.size();
    std::string out;
    out.reserve(size + kRecordOverhead);
    out.push_back(static_cast<char>(type));
    putU32(out, static_cast<std::uint32_t>(size));
    for (std::string_view p : parts) out.append(p);
    // The check covers the type byte and the length as well as the payload, since it is computed
    // over everything appended so far.
    putU32(out, crc32(out));
    return out;
}
std::string record(unsigned char type, std::string_view payload) { return record(type, std::vector{payload}); }

// Reads the fields of one payload; any read past its end makes it bad.
class Fields {
public:
    // Once any read fails, ok stays false and later reads give 0 or empty. A parser can therefore
    // read all its fields first and test ok() once.
    explicit Fields(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::uint64_t u(int bytes) {
        if (!ok_ || bytes_.size() - at_ < static_cast<std::size_t>(bytes)) return fail();
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
        at_ += static_cast<std::size_t>(bytes);
        return v;
    }
    std::string_view text() {
        const std::uint64_t n = u(4);
        if (!ok_ || bytes_.size() - at_ < n) {
            fail();
            return {};
        }
        const std::string_view t = bytes_.substr(at_, static_cast<std::size_t>(n));
        at_ += static_cast<std::size_t>(n);
        return t;
    }
    // Takes everything left and never fails. Records whose last field is free text use it instead
    // of a length prefix.
    std::string_view rest() {
        const std::string_view t = bytes_.substr(at_);
        at_ = bytes_.size();
        return t;
    }

private:
    std::uint64_t fail() {
        ok_ = false;
        return 0;
    }
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Line-break styles are stored as one byte from 0 to 2.
bool validStyle(std::uint64_t v) { return v <= 2; }

// Sixteen hex digits from one 64-bit draw, lowest four bits first, seeded from two random_device
// values.
std::string hexName() {
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    static constexpr char digits[] = "0123456789abcdef";
    std::string name;
    std::uint64_t v = random();
    for (int i = 0; i < 16; ++i, v >>= 4) name.push_back(digits[v & 0xF]);
    return name;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// ---- Records --------------------------------------------------------------

namespace journal_records {

std::string magic() { return std::string(kMagic); }

// The field order here is the order readJournal reads them in; both sides must change together.
std::string header(const JournalOrigin& origin) {
    std::string p;
    p.push_back(origin.fromFile ? 1 : 0);
    putText(p, utf8FromUtf16(origin.path, Utf8Form::Bytes));
    p.push_back(origin.identity.known ? 1 : 0);
    p.push_back(origin.identity.throughLink ? 1 : 0);
    putU64(p, origin.identity.device);
    putU64(p, origin.identity.inode);
    putU64(p, origin.identity.size);
    putU64(p, static_cast<std::uint64_t>(origin.identity.modifiedSeconds));
    putU64(p, static_cast<std::uint64_t>(origin.identity.modifiedNanoseconds));
    putText(p, utf8FromUtf16(origin.encoding.name, Utf8Form::Bytes));
    p.push_back(origin.encoding.hasBom ? 1 : 0);
    p.push_back(static_cast<char>(origin.lineBreakStyle));
    return record(kHeader, p);
}

std::string fingerprint(const FileFingerprint& print) {
    std::string p;
    putU64(p, print.size);
    p.append(reinterpret_cast<const char*>(print.sha1.data()), print.sha1.size());
    return record(kFingerprint, p);
}

std::string baseText(std::string_view text) { return record(kBase, text); }

// Position first, then the inserted text with no length: the reader takes the rest of the payload.
std::string insert(std::uint64_t position, std::string_view text) {
    std::string p;
    putU64(p, position);
    return record(kInsert, {p, text});
}

std::string erase(std::uint64_t position, std::uint64_t length) {
    std::string p;
    putU64(p, position);
    putU64(p, length);
    return record(kDelete, p);
}

// Carries the whole text, so on reading it makes all earlier steps irrelevant.
std::string replace(std::string_view text) { return record(kReplace, text); }

std::string encoding(const EncodingChoice& choice) {
    std::string p;
    putText(p, utf8FromUtf16(choice.name, Utf8Form::Bytes));
    p.push_back(choice.hasBom ? 1 : 0);
    return record(kEncoding, p);
}

std::string lineBreak(LineBreakStyle style) { return record(kLineBreak, std::string(1, static_cast<char>(style))); }

std::string caret(std::uint64_t position) {
    std::string p;
    putU64(p, position);
    return record(kCaret, p);
}

std::string raw(char type, std::string_view payload) { return record(static_cast<unsigned char>(type), payload); }

}  // namespace journal_records

// ---- Reading ----------------------------------------------------------------

JournalContents readJournal(std::string_view bytes) {
    JournalContents c;
    // Input shorter than the magic but matching its start reads as an incomplete file. Anything
    // else without the magic is not a journal.
    if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) {
        c.damage = bytes.size() < kMagic.size() && kMagic.substr(0, bytes.size()) == bytes ? "文件不完整"
                                                                                             : "不是恢复记录";
        return c;
    }
    std::size_t at = kMagic.size();
    // readableBytes moves only past accepted records, so after damage it marks the end of the last
    // good one.
    c.readableBytes = at;
    while (at < bytes.size()) {
        const std::string_view rest = bytes.substr(at);
        if (rest.size() < kRecordOverhead) {
            c.damage = "记录不完整";
            break;
        }
        Fields frame(rest);
        const auto type = static_cast<unsigned char>(frame.u(1));
        const std::uint64_t length = frame.u(4);
        // rest holds at least kRecordOverhead bytes here, so the subtraction cannot wrap. With 20
        // bytes left and a length of 12, the record needs 21 bytes and counts as incomplete.
        if (length > rest.size() - kRecordOverhead) {
            c.damage = "记录不完整";
            break;
        }
        const std::size_t total = static_cast<std::size_t>(length) + kRecordOverhead;
        Fields check(rest.substr(total - 4, 4));
        // The last four bytes of the record are the check over the type, length and payload before
        // them.
        if (crc32(rest.substr(0, total - 4)) != check.u(4)) {
            c.damage = "记录校验不符";
            break;
        }
        // The payload starts after the type byte and the length, 5 bytes in.
        Fields f(rest.substr(5, static_cast<std::size_t>(length)));
        bool good = true;
        // The first record must be a header, and a second header counts as damage.
        if (!c.hasHeader && type != kHeader) {
            good = false;
        } else if (type == kHeader) {
            if (c.hasHeader) {
                good = false;
            } else {
                JournalOrigin& o = c.origin;
                const std::uint64_t fromFile = f.u(1);
                o.path = utf16FromUtf8(f.text(), Utf8Form::Bytes);
                o.identity.known = f.u(1) != 0;
                o.identity.throughLink = f.u(1) != 0;
                o.identity.device = f.u(8);
                o.identity.inode = f.u(8);
                o.identity.size = f.u(8);
                o.identity.modifiedSeconds = static_cast<std::int64_t>(f.u(8));
                o.identity.modifiedNanoseconds = static_cast<std::int64_t>(f.u(8));
                o.encoding.name = utf16FromUtf8(f.text(), Utf8Form::Bytes);
                o.encoding.hasBom = f.u(1) != 0;
                const std::uint64_t style = f.u(1);
                o.fromFile = fromFile == 1;
                // The header must be used up exactly, with a flag of 0 or 1, a known style and a
                // non-empty path. A bad header leaves hasHeader false.
                good = f.ok() && f.atEnd() && fromFile <= 1 && validStyle(style) && !o.path.empty();
                o.lineBreakStyle = static_cast<LineBreakStyle>(good ? style : 0);
                c.hasHeader = good;
                // The header's encoding and style are starting values that later E and L records
                // overwrite.
                c.encoding = o.encoding;
                c.lineBreakStyle = o.lineBreakStyle;
            }
        } else if (type == kFingerprint) {
            FileFingerprint print;
            print.size = f.u(8);
            for (std::uint8_t& b : print.sha1) b = static_cast<std::uint8_t>(f.u(1));
            good = f.ok() && f.atEnd();
            if (good) c.fingerprint = print;
        } else if (type == kBase) {
            // The base comes before any edit.
            good = !c.baseText && c.steps.empty();
            if (good) c.baseText = std::string(f.rest());
        } else if (type == kInsert) {
            JournalStep s;
            s.kind = JournalStep::Insert;
            s.position = f.u(8);
            s.text = std::string(f.rest());
            good = f.ok();
            // Positions are not checked against the text here; replayableSteps does that.
            if (good) c.steps.push_back(std::move(s));
        } else if (type == kDelete) {
            JournalStep s;
            s.kind = JournalStep::Delete;
            s.position = f.u(8);
            s.length = f.u(8);
            good = f.ok() && f.atEnd();
            if (good) c.steps.push_back(std::move(s));
        } else if (type == kReplace) {
            // A replace carries the whole text, so earlier steps are dropped. It never counts as
            // bad, since rest() cannot fail.
            c.steps.clear();
            JournalStep s;
            s.kind = JournalStep::Replace;
            s.text = std::string(f.rest());
            c.steps.push_back(std::move(s));
        } else if (type == kEncoding) {
            EncodingChoice e;
            e.name = utf16FromUtf8(f.text(), Utf8Form::Bytes);
            const std::uint64_t bom = f.u(1);
            good = f.ok() && f.atEnd() && bom <= 1;
            e.hasBom = bom == 1;
            if (good) c.encoding = e;
        } else if (type == kLineBreak) {
            const std::uint64_t style = f.u(1);
            good = f.ok() && f.atEnd() && validStyle(style);
            if (good) c.lineBreakStyle = static_cast<LineBreakStyle>(style);
        } else if (type == kCaret) {
            const std::uint64_t caret = f.u(8);
            good = f.ok() && f.atEnd();
            if (good) c.caret = caret;
        } else {
            good = false;
        }
        // Reading stops at the first bad record and keeps everything before it. The message
        // separates a bad record after a header from a journal with no usable header.
        if (!good) {
            c.damage = c.hasHeader ? "记录内容不符" : "缺少文件头";
            break;
        }
        at += total;
        c.readableBytes = at;
    }
    // Magic with no records after it also reports a missing header.
    if (!c.hasHeader && c.damage.empty()) c.damage = "缺少文件头";
    return c;
}

// Tracks only the text's length to find how many leading steps fit. With a base of 10, an insert
// at 12 fails and 0 is returned. An insert of 3 at 10 followed by a delete of 5 at 9 fails at
// index 1, since only 4 characters follow position 9.
std::size_t replayableSteps(std::uint64_t baseLength, const std::vector<JournalStep>& steps) {
    std::uint64_t length = baseLength;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const JournalStep& s = steps[i];
        switch (s.kind) {
        case JournalStep::Insert:
            if (s.position > length) return i;
            length += s.text.size();
            break;
        case JournalStep::Delete:
            // Written as length minus position, which is safe once position is within length,
            // rather than position plus length, which could wrap.
            if (s.position > length || s.length > length - s.position) return i;
            length -= s.length;
            break;
        case JournalStep::Replace:
            length = s.text.size();
            break;
        }
    }
    return steps.size();
}

// Applies the steps that fit and stops before the first one that does not. false means some steps
// were left out, with text holding the partial result.
bool replaySteps(std::string& text, const std::vector<JournalStep>& steps) {
    const std::size_t fits = replayableSteps(text.size(), steps);
    for (std::size_t i = 0; i < fits; ++i) {
        const JournalStep& s = steps[i];
        switch (s.kind) {
        case JournalStep::Insert:
            text.insert(static_cast<std::size_t>(s.position), s.text);
            break;
        case JournalStep::Delete:
            text.erase(static_cast<std::size_t>(s.position), static_cast<std::size_t>(s.length));
            break;
        case JournalStep::Replace:
            text = s.text;
            break;
        }
    }
    return fits == steps.size();
}

// Any failure to open or read gives no fingerprint rather than a fingerprint of part of the file.
std::optional<FileFingerprint> fingerprintFile(const std::string& path) {
    // Read in pieces: a file of gigabytes is hashed in constant memory.
    FileReader file;
    int error = 0;
    if (file.open(path, error) != ReadFailure::None) return std::nullopt;
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    FileFingerprint print;
    Sha1 sha;
    for (;;) {
        std::size_t got = 0;
        // print.size, the number of bytes hashed so far, is also the offset of the next read.
        if (file.read(print.size, buffer.get(), kPiece, got, error) != ReadFailure::None) return std::nullopt;
        if (got == 0) break;
        sha.update(std::string_view(buffer.get(), got));
        print.size += got;
    }
    print.sha1 = sha.finish();
    return print;
}

// ---- Writing ----------------------------------------------------------------

std::unique_ptr<JournalWriter> JournalWriter::create(const std::u16string& folder, const JournalOrigin& origin,
                                                     const std::vector<std::string_view>* base, int* error) {
    // Makes the folder when it is missing, then writes the first file. With a null base the
    // journal holds no text record at all.
    std::unique_ptr<JournalWriter> writer(new JournalWriter());
    writer->folder_ = nativePath(folder);
    writer->origin_ = origin;
    FileInfo info;
    int result = queryPath(writer->folder_, info);
    if (result == 0 && !info.exists) {
        result = makeFolderTree(writer->folder_);
        // The new folder's entry reaches the disk with its parent.
        const std::size_t slash = writer->folder_.find_last_of('/');
        if (result == 0 && slash != std::string::npos && slash > 0) syncFolder(writer->folder_.substr(0, slash));
    }
    if (result == 0) {
        writer->path_ = writer->folder_ + "/" + hexName() + std::string(kJournalSuffix);
        result = writer->writeFresh(base ? *base : std::vector<std::string_view>{}, base != nullptr);
    }
    // error gets the result in every case, 0 on success; a failure returns nullptr.
    if (error) *error = result;
    if (result != 0) return nullptr;
    return writer;
}

JournalWriter::~JournalWriter() = default;

// Rebuilds the journal from the current state: magic, header, any known fingerprint, the text as a
// base or replace record, then the latest encoding and line break. It is written under a "-new"
// name and renamed over path_, so a crash leaves either the old journal or the complete new one.
int JournalWriter::writeFresh(const std::vector<std::string_view>& content, bool asBase) {
    const std::string temporary = path_ + std::string(kTemporarySuffix);
    NativeFile file;
    int result = file.createNew(temporary, 0600);
    if (result != 0) return error_ = result;
    std::string head = journal_records::magic() + journal_records::header(origin_);
    if (fingerprint_) head += journal_records::fingerprint(*fingerprint_);
    std::uint64_t at = 0;
    // After the first failing write the rest are skipped, but at still advances.
    auto put = [&](std::string_view bytes) {
        if (result == 0) result = file.writeAllAt(bytes, at);
        at += bytes.size();
    };
    put(head);
    // A base record is written whenever asked, even for empty content. Without asBase, only
    // non-empty content becomes a replace record.
    if (asBase || !content.empty()) {
        std::size_t size = 0;
        for (std::string_view p : content) size += p.size();
        std::string frame;
        frame.push_back(static_cast<char>(asBase ? kBase : kReplace));
        putU32(frame, static_cast<std::uint32_t>(size));
        // The check runs over the pieces as they are written, without
        // gathering them.
        std::uint32_t c = crcFeed(kCrcStart, frame);
        put(frame);
        for (std::string_view p : content) {
            c = crcFeed(c, p);
            put(p);
        }
        std::string check;
        putU32(check, crcEnd(c));
        put(check);
    }
    if (encoding_) put(journal_records::encoding(*encoding_));
    if (lineBreak_) put(journal_records::lineBreak(*lineBreak_));
    if (result == 0) result = file.sync();
    // The lock is taken before the rename, so the journal is locked from the moment it has its
    // name, and findLeftoverJournals in another start passes it over.
    if (result == 0) result = file.tryLock();
    if (result == 0) result = renameReplacing(temporary, path_);
    // On failure the temporary is removed while file_ and size_ stay as they were, so the previous
    // journal stays in use.
    if (result != 0) {
        file.close();
        removeFile(temporary);
        return error_ = result;
    }
    syncFolder(folder_);
    file_ = std::move(file);  // the old file, replaced, closes and lets go of its lock
    size_ = at;
    pending_.clear();
    unsynced_ = false;
    return 0;
}

// Records are only gathered here; nothing reaches the file until writePending or sync.
void JournalWriter::add(std::string record) {
    if (pending_.empty()) pending_ = std::move(record);
    else pending_ += record;
}

void JournalWriter::recordFingerprint(const FileFingerprint& print) {
    // The fingerprint, encoding and line break are also kept, so a later writeFresh repeats them
    // in the new file.
    fingerprint_ = print;
    add(journal_records::fingerprint(print));
}
void JournalWriter::recordInsert(std::uint64_t position, std::string_view text) {
    add(journal_records::insert(position, text));
}
void JournalWriter::recordDelete(std::uint64_t position, std::uint64_t length) {
    add(journal_records::erase(position, length));
}
void JournalWriter::recordEncoding(const EncodingChoice& choice) {
    encoding_ = choice;
    add(journal_records::encoding(choice));
}
void JournalWriter::recordLineBreak(LineBreakStyle style) {
    lineBreak_ = style;
    add(journal_records::lineBreak(style));
}
void JournalWriter::recordCaret(std::uint64_t position) { add(journal_records::caret(position)); }

int JournalWriter::recordWholeText(const std::vector<std::string_view>& text) {
    // Edits gathered before the new text no longer matter.
    pending_.clear();
    return writeFresh(text, false);
}

// On a failed write pending_ stays and size_ does not move, so the next call tries the same bytes
// at the same offset.
int JournalWriter::writePending() {
    if (pending_.empty()) return 0;
    if (!file_.isOpen()) return error_ = EBADF;
    const int result = file_.writeAllAt(pending_, size_);
    if (result != 0) return error_ = result;
    size_ += pending_.size();
    pending_.clear();
    unsynced_ = true;
    return 0;
}

// Writes pending records, then syncs data only when something was written since the last sync, so
// repeated calls cost nothing.
int JournalWriter::sync() {
    int result = writePending();
    if (result != 0) return result;
    if (!unsynced_) return 0;
    result = file_.dataSync();
    if (result != 0) return error_ = result;
    unsynced_ = false;
    return 0;
}

void JournalWriter::remove() {
    if (!file_.isOpen()) return;
    // The name goes before the handle closes, so the lock holds until no other start can find the
    // file.
    removeFile(path_);
    file_.close();
    pending_.clear();
}

// ---- Recovery -----------------------------------------------------------------

std::vector<LeftoverJournal> findLeftoverJournals(const std::u16string& folder) {
    std::vector<LeftoverJournal> found;
    const std::string native = nativePath(folder);
    std::vector<std::string> names;
    if (listFolder(native, names) != 0) return found;
    // Names are sorted first so that journals with equal times keep name order through the stable
    // sort.
    std::sort(names.begin(), names.end());
    struct Dated {
        std::int64_t seconds;
        std::int64_t nanoseconds;
        LeftoverJournal journal;
    };
    std::vector<Dated> dated;
    for (const std::string& name : names) {
        if (!endsWith(name, kJournalSuffix)) continue;
        LeftoverJournal j;
        j.path = native + "/" + name;
        FileInfo info;
        if (queryPath(j.path, info, false) != 0 || !info.isRegular) continue;
        if (j.file.openForReading(j.path) != 0) continue;
        // A journal another running start still writes is not a leftover.
        if (j.file.tryLock() != 0) continue;
        // The lock stays with j.file in the result, so this start keeps the journal to itself
        // while it decides what to do with it.
        FileIdentity identity;
        j.file.describe(identity);
        std::string bytes;
        if (j.file.readAll(bytes) != 0) continue;
        j.displayPath = utf16FromUtf8(j.path, Utf8Form::Bytes);
        j.contents = readJournal(bytes);
        dated.push_back({identity.modifiedSeconds, identity.modifiedNanoseconds, std::move(j)});
    }
    // Oldest modification time first.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.nanoseconds < b.nanoseconds;
    });
    for (Dated& d : dated) found.push_back(std::move(d.journal));
    return found;
}

std::u16string keepJournalAside(LeftoverJournal& journal, const std::string& stamp) {
    std::string base = journal.path.substr(0, journal.path.size() - kJournalSuffix.size());
    // Tries name.stamp.damaged, then name.stamp-2.damaged and upward while the name is taken, up
    // to -99.
    std::string aside = base + "." + stamp + ".damaged";
    for (int n = 2; renameNoReplace(journal.path, aside) == EEXIST && n < 100; ++n)
        aside = base + "." + stamp + "-" + std::to_string(n) + ".damaged";
    FileInfo info;
    // The folder is synced and the handle closed only when a file exists under the new name.
    // Otherwise empty is returned and the journal stays open.
    if (queryPath(aside, info, false) != 0 || !info.exists) return {};
    syncFolder(journal.path.substr(0, journal.path.find_last_of('/')));
    journal.file.close();
    return utf16FromUtf8(aside, Utf8Form::Bytes);
}

void removeLeftoverJournal(LeftoverJournal& journal) {
    // Removed before closing, so the lock holds until the name is gone.
    removeFile(journal.path);
    journal.file.close();
}

}  // namespace yunjian
