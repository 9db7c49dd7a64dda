// 写入文件字节 (write file bytes): replaces a file's content safely. The old
// bytes stay on disk until the new bytes are complete and flushed; a failure
// says why as a value and leaves the old file as it was.
//
// A file that must be overwritten in place (several hard links, or a folder
// where no temporary file can be made) is guarded by a verified copy of its
// old bytes in the backup folder, with a small record beside the copy that
// names the file it belongs to and tells its old and new bytes by their
// digests. The record is written before the copy. A failed write puts the
// old bytes back; a copy that is still there after a crash or a failed
// restore, while its file holds neither its old nor its new bytes, is listed
// by findLeftoverBackups, so the user can be told where the old bytes are.
#pragma once

#include "platform/FileSystem.h"
#include "platform/NativeFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

enum class WriteFailure {
    None,
    NoPath,              // no file path was given
    FolderNotCreated,    // a missing folder of the path could not be made
    IsFolder,            // the path names a folder, or ends in a separator
    NotRegularFile,      // a pipe, a socket or another entry without content to replace
    NoSpace,             // the disk or the user's quota is full
    TooLarge,            // beyond the largest file the system or a limit allows
    NotPermitted,        // no permission to write the file or into its folder
    Locked,              // the file is immutable or otherwise locked against changes
    ReadOnlyFileSystem,  // the disk or folder is mounted read-only
    OriginalUnreadable,  // the old bytes could not be read to keep a copy of them
    BackupFailed,        // no verified copy of the old bytes could be kept
    Io,                  // any other failure; `error` tells which
};

enum class WriteWarning {
    None,
    // The new content is complete and flushed, but the folder entry that
    // names it was not flushed: a power loss may bring back the old file.
    FolderNotSynced,
};

struct WriteResult {
    WriteFailure failure = WriteFailure::None;
    int error = 0;  // the system's error number behind the failure, when there is one
    // Set when an in-place write failed and the old bytes could not be put
    // back: they are in this copy, and the file holds part of the new bytes.
    std::u16string backupPath;
    WriteWarning warning = WriteWarning::None;
    int warningError = 0;
    // The written file as the write left it; not known for devices.
    FileIdentity identity;

    bool ok() const { return failure == WriteFailure::None; }
    explicit operator bool() const { return ok(); }
};

// Writes `bytes` as the whole content of the file at `path`, creating missing
// folders. A symbolic link is followed and kept.
WriteResult writeFileBytes(const std::u16string& path, std::string_view bytes);

// The same write with the new content handed over in pieces, so that it
// never has to be whole in memory. Until commit() the file keeps its old
// bytes; a writer given up (abandon(), or destroyed before commit()) leaves
// the file as it was and removes what it made. The pieces go straight to a
// temporary file beside the target. A file that has to be overwritten in
// place, a device, and a file whose folder does not exist yet are written
// only at commit(): their pieces are held in memory until then, so nothing
// reaches them (and no folder is made) before the caller commits.
class SafeFileWriter {
public:
    // Checks the path and prepares the write; what fails here is reported
    // by commit(). `expectedSize`, about how many bytes will be written,
    // lets a large content go to the disk past the system's cache, which
    // costs less than filling the cache with it.
    explicit SafeFileWriter(const std::u16string& path, std::uint64_t expectedSize = 0);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // False once the write has failed; later pieces are then ignored.
    bool ok() const { return mode_ != Mode::Failed; }
    // Appends the bytes to the new content.
    bool write(std::string_view bytes);
    // Makes the bytes written the file's whole content, or says why not
    // (the old file is then as writeFileBytes leaves it on a failure).
    WriteResult commit();
    // Leaves the file as it was.
    void abandon();

private:
    friend WriteResult writeFileBytes(const std::u16string& path, std::string_view bytes);
    enum class Mode { Failed, Temporary, InPlace, Device, Deferred, Finished };

    // Deferred (the folder is missing) unless `makeFolders`.
    WriteResult prepare(bool makeFolders);
    WriteResult prepareTemporary();
    void fail(const WriteResult& result);
    void discardTemporary();
    WriteResult commitTemporary();
    // Writes the gathered bytes of a direct write, the last block padded
    // with zeros when `last`.
    int writeGathered(bool last);
    // Commits with `whole` as the content when nothing was written yet.
    WriteResult commitWhole(std::string_view whole);
    WriteResult finish(WriteResult result);

    Mode mode_ = Mode::Failed;
    WriteResult failure_;
    std::u16string path_;
    std::string native_;
    std::string target_;
    std::string folderWithSlash_;
    std::string name_;
    FileInfo info_;
    // The temporary file, while the mode is Temporary.
    NativeFile temporary_;
    std::string temporaryPath_;
    std::uint64_t written_ = 0;
    std::uint64_t writebackFrom_ = 0;
    std::uint64_t expectedSize_ = 0;
    // A direct write gathers its bytes in an aligned buffer; `gatheredAt_`
    // is the file offset of its first byte.
    struct AlignedFree {
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], AlignedFree> gathered_;
    std::size_t gatheredSize_ = 0;
    std::uint64_t gatheredAt_ = 0;
    // The pieces for a write at commit().
    std::string held_;
};

// The folder where a verified copy of a file's old bytes is kept while that
// file has to be overwritten in place. Decided once at start-up; empty means
// the system's temporary folder.
void setSafeWriteBackupFolder(const std::u16string& folder);

// A copy of old bytes that an in-place write left behind: the write was
// interrupted, or its restore could not finish, and the file holds neither
// its old nor its new bytes. Nothing is done with it on the user's behalf.
struct LeftoverBackup {
    std::u16string backupPath;
    std::u16string targetPath;  // the file whose old bytes it holds
    bool operator==(const LeftoverBackup&) const = default;
};

// The copies in the backup folder that belong to no write in progress and
// that their files may still need, in the order of their paths. Copies and
// records known to be unneeded (their file already holds its old or its new
// bytes, the record or the copy is gone, the copy was cut off before its
// save touched the file) are removed first.
std::vector<LeftoverBackup> findLeftoverBackups();

}  // namespace yunjian
