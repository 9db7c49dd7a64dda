#include "platform/WriteFileBytes.h"

#include "platform/NativeFile.h"
#include "util/Sha1.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

namespace yunjian {

namespace {

std::mutex backupFolderMutex;
std::u16string backupFolderSetting;

// The native folder where copies are kept, with a trailing slash.
std::string nativeBackupFolder() {
    std::u16string folder;
    {
        std::lock_guard lock(backupFolderMutex);
        folder = backupFolderSetting;
    }
    std::string native = folder.empty() ? systemTempFolder() : nativePath(folder);
    if (native.empty() || native.back() != '/') native.push_back('/');
    return native;
}

constexpr std::string_view kTempMarker = ".yunjian-save-";
constexpr std::string_view kBackupMarker = "yunjian-backup-";
constexpr std::string_view kRecordSuffix = ".target";
// A record is written under this name and renamed into place, so a record
// is either whole or absent.
constexpr std::string_view kRecordPartSuffix = ".target-part";
constexpr size_t kRandomLength = 6;
// How much of a new content is written before the disk is asked to start
// on it.
constexpr std::uint64_t kWritebackBytes = 8u << 20;
// From this size on, the replaced file is let go off the save's path.
constexpr std::uint64_t kReleaseAsideBytes = 16u << 20;
// From this expected size on, a new content is written past the system's
// cache, in blocks of kDirectBlock bytes.
constexpr std::uint64_t kDirectBytes = 256u << 20;
constexpr std::size_t kDirectBlock = 8u << 20;
constexpr size_t kNameMax = 255;

// Cuts a UTF-8 name to at most `room` bytes without splitting a character.
std::string fitName(std::string name, size_t room) {
    if (name.size() <= room) return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
    return name;
}

// Temporary files of a save are named ".<name>.yunjian-save-XXXXXX", so a
// leftover is recognisable as belonging to that target. A long name is cut
// so the whole fits the file system's name limit.
std::string tempPrefix(const std::string& name) {
    return "." + fitName(name, kNameMax - 1 - kTempMarker.size() - kRandomLength) + std::string(kTempMarker);
}

// Copies are named "yunjian-backup-<name>-XXXXXX" and their records the same
// followed by ".target"; the name is cut so that the record's names fit too.
std::string backupPrefix(const std::string& name) {
    return std::string(kBackupMarker) +
           fitName(name, kNameMax - kBackupMarker.size() - 1 - kRandomLength - kRecordPartSuffix.size()) + "-";
}

bool isRandomChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isBackupName(std::string_view entry) {
    if (entry.size() <= kBackupMarker.size() + 1 + kRandomLength || !entry.starts_with(kBackupMarker)) return false;
    if (entry[entry.size() - kRandomLength - 1] != '-') return false;
    const std::string_view suffix = entry.substr(entry.size() - kRandomLength);
    return std::all_of(suffix.begin(), suffix.end(), isRandomChar);
}

std::string randomSuffix() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
    std::string out;
    for (size_t i = 0; i < kRandomLength; ++i) out.push_back(kAlphabet[pick(engine)]);
    return out;
}

// Creates a file that did not exist, named prefix + six random characters.
int createUniqueFile(const std::string& folderWithSlash, const std::string& prefix, std::uint32_t mode,
                     NativeFile& file, std::string& createdPath) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        createdPath = folderWithSlash + prefix + randomSuffix();
        error = file.createNew(createdPath, mode);
    }
    return error;
}

// True when another open description holds the lock of the file at path: a
// save in progress.
bool lockedByAnother(const std::string& path) {
    NativeFile file;
    if (file.openForReading(path) != 0) return false;
    const int locked = file.tryLock();
    return locked == EWOULDBLOCK || locked == EAGAIN || locked == EINTR;
}

WriteFailure failureOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return WriteFailure::NoSpace;
    case EFBIG: return WriteFailure::TooLarge;
    case EACCES: return WriteFailure::NotPermitted;
    case EPERM: return WriteFailure::Locked;
    case EROFS: return WriteFailure::ReadOnlyFileSystem;
    case EISDIR: return WriteFailure::IsFolder;
    default: return WriteFailure::Io;
    }
}

WriteResult failed(WriteFailure failure, int error) {
    WriteResult result;
    result.failure = failure;
    result.error = error;
    return result;
}

WriteResult failed(int error) {
    return failed(failureOf(error), error);
}

// Removes temporary files that an interrupted save of this name left behind.
// A temporary file is locked while its save runs, so a save in progress in
// another window or process keeps its file.
void removeLeftovers(const std::string& folderWithSlash, const std::string& name) {
    const std::string prefix = tempPrefix(name);
    std::vector<std::string> entries;
    if (listFolder(folderWithSlash, entries) != 0) return;
    for (const std::string& entry : entries) {
        if (entry.size() != prefix.size() + kRandomLength || entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = folderWithSlash + entry;
        FileInfo info;
        if (queryPath(path, info, false) != 0 || !info.isRegular) continue;
        if (lockedByAnother(path)) continue;
        removeFile(path);
    }
}

int readWhole(const std::string& path, std::string& out) {
    NativeFile file;
    int error = file.openForReading(path);
    if (error == 0) error = file.readAll(out);
    return error;
}

// A record names the file its copy belongs to and, after a first line that
// says so, the size and SHA-1 digest of the file's old bytes and of the new
// bytes its save writes:
//   yunjian-backup-record 2
//   old <size> <digest>
//   new <size> <digest>
//   <the file's path>
// A record of the older form holds only the path.
constexpr std::string_view kRecordHeader = "yunjian-backup-record 2\n";

struct ContentDigest {
    std::uint64_t size = 0;
    std::string sha1;  // 40 hexadecimal digits

    bool matches(std::string_view bytes) const { return bytes.size() == size && Sha1::hexDigest(bytes) == sha1; }
};

struct BackupRecord {
    std::string target;
    bool hasDigests = false;
    ContentDigest oldBytes;
    ContentDigest newBytes;
};

std::string digestLine(std::string_view label, std::string_view bytes) {
    return std::string(label) + " " + std::to_string(bytes.size()) + " " + Sha1::hexDigest(bytes) + "\n";
}

std::string recordText(const std::string& target, std::string_view oldBytes, std::string_view newBytes) {
    return std::string(kRecordHeader) + digestLine("old", oldBytes) + digestLine("new", newBytes) + target;
}

bool takeDigestLine(std::string_view& rest, std::string_view label, ContentDigest& digest) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.size() <= label.size() + 1 || !line.starts_with(label) || line[label.size()] != ' ') return false;
    line.remove_prefix(label.size() + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    const auto [end2, ec] = std::from_chars(line.data(), line.data() + space, digest.size);
    if (ec != std::errc() || end2 != line.data() + space) return false;
    digest.sha1 = std::string(line.substr(space + 1));
    return digest.sha1.size() == 40;
}

// An empty target when the record cannot be read.
BackupRecord parseRecord(std::string_view text) {
    BackupRecord record;
    if (!text.starts_with(kRecordHeader)) {
        record.target = std::string(text);
        return record;
    }
    text.remove_prefix(kRecordHeader.size());
    if (!takeDigestLine(text, "old", record.oldBytes) || !takeDigestLine(text, "new", record.newBytes)) return {};
    record.hasDigests = true;
    record.target = std::string(text);
    return record;
}

// True when the file a copy was made for does not need the copy: it holds
// its old bytes (the save was stopped before it wrote, or put them back) or
// its new ones (the save was done), or the same bytes as the copy.
bool copyIsUnneeded(const BackupRecord& record, const std::string& copy) {
    if (record.target.empty()) return false;
    FileInfo target;
    if (queryPath(record.target, target) != 0 || !target.exists || !target.isRegular) return false;
    FileInfo copyInfo;
    if (queryPath(copy, copyInfo, false) != 0) return false;
    const bool sizeFits = target.size == copyInfo.size ||
                          (record.hasDigests && (target.size == record.oldBytes.size || target.size == record.newBytes.size));
    if (!sizeFits) return false;
    std::string now;
    if (readWhole(record.target, now) != 0) return false;
    if (record.hasDigests && (record.oldBytes.matches(now) || record.newBytes.matches(now))) return true;
    std::string kept;
    return now.size() == copyInfo.size && readWhole(copy, kept) == 0 && kept == now;
}

// Removes what no write in progress holds and the user does not need:
//  - a copy without a record: the record is written before the copy, so
//    such a copy was cut off before its save touched the file (or is one
//    whose record its finished save has already removed);
//  - a record without its copy, whose save removed the copy when done;
//  - a record cut off while it was written;
//  - a copy whose file already holds its old or its new bytes.
// A copy in use is locked by its save and left alone.
void removeUnneededBackups(const std::string& folder) {
    std::vector<std::string> entries;
    if (listFolder(folder, entries) != 0) return;
    std::sort(entries.begin(), entries.end());
    const auto listed = [&](const std::string& entry) {
        return std::binary_search(entries.begin(), entries.end(), entry);
    };
    for (const std::string& entry : entries) {
        if (entry.ends_with(kRecordPartSuffix)) {
            const std::string copyName = entry.substr(0, entry.size() - kRecordPartSuffix.size());
            if (isBackupName(copyName) && !lockedByAnother(folder + copyName)) removeFile(folder + entry);
            continue;
        }
        if (entry.ends_with(kRecordSuffix)) {
            const std::string copyName = entry.substr(0, entry.size() - kRecordSuffix.size());
            if (!isBackupName(copyName)) continue;
            const std::string copy = folder + copyName;
            if (!listed(copyName)) {
                FileInfo info;
                if (queryPath(copy, info, false) == 0 && !info.exists) removeFile(folder + entry);
                continue;
            }
            NativeFile file;
            if (file.openForReading(copy) != 0 || file.tryLock() != 0) continue;
            std::string text;
            if (readWhole(folder + entry, text) != 0) continue;
            if (copyIsUnneeded(parseRecord(text), copy)) {
                removeFile(copy);
                removeFile(folder + entry);
            }
            continue;
        }
        if (!isBackupName(entry) || listed(entry + std::string(kRecordSuffix))) continue;
        const std::string path = folder + entry;
        FileInfo info;
        if (queryPath(path, info, false) != 0 || !info.isRegular) continue;
        NativeFile file;
        if (file.openForReading(path) != 0 || file.tryLock() != 0) continue;
        // Looked at again under the lock: a record made meanwhile keeps it.
        FileInfo recordInfo;
        if (queryPath(path + std::string(kRecordSuffix), recordInfo, false) == 0 && !recordInfo.exists)
            removeFile(path);
    }
}

// A verified copy of a file's old bytes in the backup folder, with a record
// beside it that names the file. The record is written first, naming the
// copy to come and the digests of the old and new bytes, so that at no
// moment a copy with content lies there unaccounted for; both are on disk
// before the file is touched. The copy stays locked while it is in use, so
// neither another save's clean-up nor the listing of leftovers takes it.
class Backup {
public:
    Backup() = default;
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;
    ~Backup() { discard(); }

    int create(const std::string& name, const std::string& target, std::string_view oldBytes,
               std::string_view newBytes) {
        const std::string folder = nativeBackupFolder();
        int error = makeFolderTree(folder);
        if (error != 0) return error;
        removeUnneededBackups(folder);

        // Only the owner may read the copy: it holds the user's text.
        for (int attempt = 0;; ++attempt) {
            error = createUniqueFile(folder, backupPrefix(name), 0600, file_, path_);
            if (error != 0) {
                path_.clear();  // names no file of ours
                return error;
            }
            error = file_.lock();
            if (error != 0) return fail(error);
            // Another save's clean-up may have taken the copy in the instant
            // before the lock; then the path names another file or none.
            FileIdentity mine;
            FileIdentity named;
            if (file_.describe(mine) == 0 && queryIdentity(path_, named) == 0 && named.known &&
                named.device == mine.device && named.inode == mine.inode)
                break;
            file_.close();
            path_.clear();
            if (attempt == 3) return EAGAIN;
        }

        const std::string partPath = path_ + std::string(kRecordPartSuffix);
        NativeFile record;
        error = record.createNew(partPath, 0600);
        if (error != 0) return fail(error);
        error = record.writeAllAt(recordText(target, oldBytes, newBytes), 0);
        if (error == 0) error = record.sync();
        const int closed = record.close();
        if (error == 0) error = closed;
        if (error == 0) error = renameReplacing(partPath, path_ + std::string(kRecordSuffix));
        if (error != 0) {
            removeFile(partPath);
            return fail(error);
        }
        recordPath_ = path_ + std::string(kRecordSuffix);
        // The entries of both must survive a power loss as well.
        error = syncFolder(folder);
        if (error != 0) return fail(error);

        error = file_.writeAllAt(oldBytes, 0);
        if (error == 0) error = file_.sync();
        std::string readBack;
        if (error == 0) error = readWhole(path_, readBack);
        if (error == 0 && readBack != oldBytes) error = EIO;
        return error == 0 ? 0 : fail(error);
    }

    const std::string& path() const { return path_; }

    // Removes the copy first: a record without its copy is known to be
    // unneeded.
    void discard() {
        if (!path_.empty()) removeFile(path_);
        if (!recordPath_.empty()) removeFile(recordPath_);
        recordPath_.clear();
        path_.clear();
        file_.close();
    }

    // Leaves copy and record where they are, for the user.
    void keep() {
        recordPath_.clear();
        path_.clear();
        file_.close();
    }

private:
    int fail(int error) {
        discard();
        return error;
    }

    NativeFile file_;
    std::string path_;
    std::string recordPath_;
};

// Writes bytes as the whole content of the existing file at path, in place.
int overwrite(NativeFile& file, std::string_view bytes, std::uint64_t oldSize) {
    int error = 0;
    // Room beyond the old size is claimed first, so a full disk shows up
    // before the first old byte is overwritten.
    if (bytes.size() > oldSize) error = file.reserve(bytes.size());
    if (error == 0) error = file.writeAllAt(bytes, 0);
    if (error == 0) error = file.truncate(bytes.size());
    if (error == 0) error = file.sync();
    return error;
}

// Puts the old bytes back; true when the file holds them again, on disk.
// A restore that stops part of the way may still have done its work: what
// it did not reach may be what the failed write never touched either, so
// the file's content decides, read back after the flush.
bool restore(const std::string& path, std::string_view oldBytes) {
    NativeFile file;
    if (file.openForWriting(path) != 0) return false;
    file.writeAllAt(oldBytes, 0);
    file.truncate(oldBytes.size());
    if (file.sync() != 0 || file.close() != 0) return false;
    std::string readBack;
    return readWhole(path, readBack) == 0 && readBack == oldBytes;
}

// For a file that must keep its identity (several hard links), or whose
// folder takes no new file: overwrite it in place, guarded by a verified
// copy of the old bytes that is put back if the write fails.
WriteResult writeInPlace(const std::string& target, const std::string& name, std::string_view bytes) {
    NativeFile file;
    int error = file.openForWriting(target);
    if (error != 0) return failed(error);

    std::string oldBytes;
    error = readWhole(target, oldBytes);
    if (error != 0) return failed(WriteFailure::OriginalUnreadable, error);
    Backup backup;
    error = backup.create(name, target, oldBytes, bytes);
    if (error != 0) return failed(WriteFailure::BackupFailed, error);

    WriteResult result;
    error = overwrite(file, bytes, oldBytes.size());
    if (error == 0) file.describe(result.identity);
    const int closed = file.close();
    if (error == 0) error = closed;
    if (error == 0) return result;  // the copy goes with `backup`

    result = failed(error);
    if (!restore(target, oldBytes)) {
        // The file holds part of the new bytes; the old ones are only in the
        // copy, which stays with its record.
        result.backupPath = utf16FromUtf8(backup.path());
        backup.keep();
    }
    return result;
}

// A character device (a terminal, /dev/null) has no content to keep: it is
// written straight through.
WriteResult writeToDevice(const std::string& target, std::string_view bytes) {
    NativeFile file;
    int error = file.openForWriting(target);
    if (error == 0) error = file.writeAll(bytes);
    if (error == 0) error = file.sync();
    const int closed = file.close();
    if (error == 0) error = closed;
    return error == 0 ? WriteResult{} : failed(error);
}

}  // namespace

void setSafeWriteBackupFolder(const std::u16string& folder) {
    std::lock_guard lock(backupFolderMutex);
    backupFolderSetting = folder;
}

// The usual way: the new bytes go to a temporary file beside the target,
// which then replaces the target in one rename. Until that rename the old
// file is untouched; after it the new file is complete and on disk. A file
// that must keep its identity (several hard links), whose owner cannot be
// given to a new file, or whose folder takes no new file is written in
// place instead, guarded by a verified copy of its old bytes.
void SafeFileWriter::AlignedFree::operator()(char* p) const { std::free(p); }

SafeFileWriter::SafeFileWriter(const std::u16string& path, std::uint64_t expectedSize)
    : path_(path), expectedSize_(expectedSize) {
    const WriteResult prepared = prepare(false);
    if (!prepared) fail(prepared);
}

WriteResult SafeFileWriter::prepare(bool makeFolders) {
    if (path_.empty()) return failed(WriteFailure::NoPath, 0);
    native_ = nativePath(path_);
    if (native_.back() == '/') return failed(WriteFailure::IsFolder, EISDIR);

    const size_t folderEnd = native_.rfind('/');
    if (folderEnd != std::string::npos && folderEnd > 0) {
        const std::string folder = native_.substr(0, folderEnd);
        FileInfo folderInfo;
        if (queryPath(folder, folderInfo) != 0 || !folderInfo.isFolder) {
            if (!makeFolders) {
                // Made at commit(), so that a write given up leaves no
                // folder behind.
                mode_ = Mode::Deferred;
                return {};
            }
            const int error = makeFolderTree(folder);
            if (error != 0) return failed(WriteFailure::FolderNotCreated, error);
        }
    }

    int error = resolveFinalLink(native_, target_);
    if (error != 0) return failed(error);
    error = queryPath(target_, info_);
    if (error != 0) return failed(error);
    if (info_.exists && info_.isFolder) return failed(WriteFailure::IsFolder, EISDIR);
    if (info_.exists && !info_.isRegular) {
        if (!info_.isCharDevice) return failed(WriteFailure::NotRegularFile, 0);
        mode_ = Mode::Device;
        return {};
    }

    if (info_.exists) {
        // Replacing the file through a rename needs only the folder's
        // permission; a file the user may not write stays unwritten.
        error = checkWritable(target_);
        if (error != 0) return failed(error);
    }

    const size_t slash = target_.rfind('/');
    folderWithSlash_ = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    name_ = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    if (name_.empty()) return failed(WriteFailure::IsFolder, EISDIR);

    removeLeftovers(folderWithSlash_, name_);
    if (info_.exists && info_.linkCount > 1) {
        mode_ = Mode::InPlace;
        return {};
    }
    return prepareTemporary();
}

SafeFileWriter::~SafeFileWriter() { abandon(); }

void SafeFileWriter::fail(const WriteResult& result) {
    failure_ = result;
    mode_ = Mode::Failed;
}

WriteResult SafeFileWriter::prepareTemporary() {
    // A new file gets the usual permissions (the umask applies); a
    // replacement starts private and receives the old file's below.
    int error = createUniqueFile(folderWithSlash_, tempPrefix(name_), info_.exists ? 0600 : 0666, temporary_,
                                 temporaryPath_);
    if (error != 0) {
        temporaryPath_.clear();
        if (!info_.exists) return failed(error);
        mode_ = Mode::InPlace;
        return {};
    }
    mode_ = Mode::Temporary;
    // Held until the rename, so another save's clean-up leaves this file be.
    temporary_.tryLock();
    if (info_.exists) {
        // The owner first: changing it clears the setuid and setgid bits,
        // which the mode then puts back. Who may not give the file its old
        // owner and group writes in place, so they stay.
        if (temporary_.setOwner(info_.owner, info_.group) != 0) {
            discardTemporary();
            mode_ = Mode::InPlace;
            return {};
        }
        error = temporary_.setMode(info_.mode);
        if (error != 0) {
            discardTemporary();
            return failed(error);
        }
    }
    // A large content costs less written past the cache: filling the cache
    // with it means fresh memory for every page. Where the file system
    // cannot, it goes through the cache.
    if (expectedSize_ >= kDirectBytes && temporary_.setDirect(true) == 0) {
        gathered_.reset(static_cast<char*>(std::aligned_alloc(NativeFile::kDirectAlignment, kDirectBlock)));
        if (!gathered_) temporary_.setDirect(false);
    }
    return {};
}

int SafeFileWriter::writeGathered(bool last) {
    std::size_t size = gatheredSize_;
    if (last) {
        // Whole blocks only; the file is cut back to its size afterwards.
        const std::size_t padded = (size + NativeFile::kDirectAlignment - 1) / NativeFile::kDirectAlignment *
                                   NativeFile::kDirectAlignment;
        std::memset(gathered_.get() + size, 0, padded - size);
        size = padded;
    }
    int error = temporary_.writeAllAt(std::string_view(gathered_.get(), size), gatheredAt_);
    if (error == EINVAL) {
        // The disk takes no direct writes of this shape after all: the rest
        // goes through the cache.
        temporary_.setDirect(false);
        error = temporary_.writeAllAt(std::string_view(gathered_.get(), gatheredSize_), gatheredAt_);
        if (error == 0) error = temporary_.truncate(gatheredAt_ + gatheredSize_);
        gatheredAt_ += gatheredSize_;
        gatheredSize_ = 0;
        gathered_.reset();
        return error;
    }
    if (error == 0 && size != gatheredSize_) error = temporary_.truncate(gatheredAt_ + gatheredSize_);
    gatheredAt_ += gatheredSize_;
    gatheredSize_ = 0;
    return error;
}

void SafeFileWriter::discardTemporary() {
    gathered_.reset();
    gatheredSize_ = 0;
    temporary_.close();
    if (!temporaryPath_.empty()) removeFile(temporaryPath_);
    temporaryPath_.clear();
}

bool SafeFileWriter::write(std::string_view bytes) {
    switch (mode_) {
    case Mode::Temporary: {
        while (gathered_ && !bytes.empty()) {
            const std::size_t taken = std::min(bytes.size(), kDirectBlock - gatheredSize_);
            std::memcpy(gathered_.get() + gatheredSize_, bytes.data(), taken);
            gatheredSize_ += taken;
            written_ += taken;
            bytes.remove_prefix(taken);
            if (gatheredSize_ == kDirectBlock) {
                const int error = writeGathered(false);
                if (error != 0) {
                    discardTemporary();
                    fail(failed(error));
                    return false;
                }
            }
        }
        if (bytes.empty()) return true;
        const int error = temporary_.writeAllAt(bytes, written_);
        if (error != 0) {
            discardTemporary();
            fail(failed(error));
            return false;
        }
        written_ += bytes.size();
        // The disk starts on what is written while the rest is still being
        // made, so the flush before the rename has little left to wait for.
        if (written_ - writebackFrom_ >= kWritebackBytes) {
            temporary_.startWriteback(writebackFrom_, written_ - writebackFrom_);
            writebackFrom_ = written_;
        }
        return true;
    }
    case Mode::InPlace:
    case Mode::Device:
    case Mode::Deferred:
        held_.append(bytes);
        return true;
    case Mode::Failed:
    case Mode::Finished:
        break;
    }
    return false;
}

// The system gives a replaced file's cached pages back when its last name
// and descriptor are gone, which for a large file takes a while (about
// 0.15 s a gigabyte). Held open across the rename, the file is let go on a
// thread of its own, so the save does not wait for that.
void releaseAside(NativeFile file) {
    if (!file.isOpen()) return;
    try {
        std::thread([released = std::move(file)]() mutable { released.close(); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: let go here.
    }
}

WriteResult SafeFileWriter::commitTemporary() {
    int error = gathered_ && gatheredSize_ > 0 ? writeGathered(true) : 0;
    if (error == 0) error = temporary_.sync();
    if (error != 0) {
        discardTemporary();
        return failed(error);
    }
    NativeFile replaced;
    if (info_.exists && info_.size >= kReleaseAsideBytes) replaced.openForReading(target_);
    error = renameReplacing(temporaryPath_, target_);
    if (error != 0) {
        const bool refused = error == EPERM || error == EACCES || error == EBUSY;
        if (!info_.exists || !refused) {
            discardTemporary();
            return failed(error);
        }
        // The folder takes new files but will not let one replace the
        // target: the target is written in place, with the bytes the
        // temporary file holds.
        std::string bytes;
        const int readError = readWhole(temporaryPath_, bytes);
        discardTemporary();
        if (readError != 0) return failed(readError);
        return writeInPlace(target_, name_, bytes);
    }
    temporaryPath_.clear();
    WriteResult result;
    temporary_.describe(result.identity);
    // The content was flushed before the rename, so a failing close can no
    // longer lose it.
    temporary_.close();
    error = syncFolder(folderWithSlash_);
    if (error != 0) {
        result.warning = WriteWarning::FolderNotSynced;
        result.warningError = error;
    }
    releaseAside(std::move(replaced));
    return result;
}

WriteResult SafeFileWriter::finish(WriteResult result) {
    mode_ = Mode::Finished;
    held_ = std::string();
    if (result.identity.known) result.identity.throughLink = target_ != native_;
    return result;
}

WriteResult SafeFileWriter::commit() {
    switch (mode_) {
    case Mode::Failed: return failure_;
    case Mode::Temporary: return finish(commitTemporary());
    case Mode::InPlace: return finish(writeInPlace(target_, name_, held_));
    case Mode::Device: return finish(writeToDevice(target_, held_));
    case Mode::Deferred: {
        const std::string held = std::move(held_);
        held_ = std::string();
        return commitWhole(held);
    }
    case Mode::Finished: break;
    }
    return failed(WriteFailure::Io, EINVAL);
}

WriteResult SafeFileWriter::commitWhole(std::string_view whole) {
    switch (mode_) {
    case Mode::InPlace: return finish(writeInPlace(target_, name_, whole));
    case Mode::Device: return finish(writeToDevice(target_, whole));
    case Mode::Deferred: {
        const WriteResult prepared = prepare(true);
        if (!prepared) {
            fail(prepared);
            return failure_;
        }
        return commitWhole(whole);
    }
    default:
        write(whole);
        return commit();
    }
}

void SafeFileWriter::abandon() {
    if (mode_ == Mode::Temporary) discardTemporary();
    if (mode_ != Mode::Failed) mode_ = Mode::Finished;
    held_ = std::string();
}

WriteResult writeFileBytes(const std::u16string& path, std::string_view bytes) {
    SafeFileWriter writer(path);
    return writer.commitWhole(bytes);
}

std::vector<LeftoverBackup> findLeftoverBackups() {
    const std::string folder = nativeBackupFolder();
    removeUnneededBackups(folder);
    std::vector<std::string> entries;
    std::vector<LeftoverBackup> found;
    if (listFolder(folder, entries) != 0) return found;
    for (const std::string& entry : entries) {
        if (!entry.ends_with(kRecordSuffix)) continue;
        const std::string copyName = entry.substr(0, entry.size() - kRecordSuffix.size());
        if (!isBackupName(copyName)) continue;
        const std::string copy = folder + copyName;
        FileInfo info;
        if (queryPath(copy, info, false) != 0 || !info.isRegular) continue;
        if (lockedByAnother(copy)) continue;
        std::string text;
        if (readWhole(folder + entry, text) != 0) continue;
        const BackupRecord record = parseRecord(text);
        if (record.target.empty()) continue;
        found.push_back({utf16FromUtf8(copy), utf16FromUtf8(record.target)});
    }
    std::sort(found.begin(), found.end(),
              [](const LeftoverBackup& a, const LeftoverBackup& b) { return a.backupPath < b.backupPath; });
    return found;
}

}  // namespace yunjian
