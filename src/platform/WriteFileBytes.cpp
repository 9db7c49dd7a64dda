#include "platform/WriteFileBytes.h"

#include "platform/FileSystem.h"
#include "platform/NativeFile.h"
#include "textio/Paths.h"

#include <cerrno>
#include <mutex>
#include <random>

namespace yunjian {

namespace {

std::mutex backupFolderMutex;
std::u16string backupFolderSetting;

std::u16string backupFolder() {
    std::lock_guard lock(backupFolderMutex);
    return backupFolderSetting;
}

constexpr std::string_view kTempMarker = ".yunjian-save-";
constexpr std::string_view kBackupMarker = "yunjian-backup-";
constexpr size_t kRandomLength = 6;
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

struct Failure {
    int error = 0;
    std::string text;  // a cause of our own when there is no error number
};

bool report(std::string* reason, const std::string& context, const Failure& failure) {
    if (reason) *reason = context + (failure.text.empty() ? fileErrorText(failure.error) : failure.text);
    return false;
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
        NativeFile file;
        if (file.openForReading(path) != 0) continue;
        const int locked = file.tryLock();
        if (locked == EWOULDBLOCK || locked == EAGAIN || locked == EINTR) continue;
        removeFile(path);
    }
}

// Keeps a copy of the old bytes in the backup folder and reads it back to
// make sure the copy is whole before the original is touched.
Failure writeBackup(const std::string& name, std::string_view oldBytes, std::string& backupPath) {
    std::u16string folder = backupFolder();
    std::string nativeFolder;
    if (folder.empty()) {
        nativeFolder = systemTempFolder();
    } else {
        std::string why;
        if (!createFolderTree(folder, &why)) return {0, why};
        nativeFolder = nativePath(folder);
    }
    if (nativeFolder.empty() || nativeFolder.back() != '/') nativeFolder.push_back('/');

    NativeFile file;
    const std::string prefix =
        std::string(kBackupMarker) + fitName(name, kNameMax - kBackupMarker.size() - 1 - kRandomLength) + "-";
    // Only the owner may read the copy: it holds the user's text.
    int error = createUniqueFile(nativeFolder, prefix, 0600, file, backupPath);
    if (error != 0) return {error, {}};
    error = file.writeAllAt(oldBytes, 0);
    if (error == 0) error = file.sync();
    if (error == 0) error = file.close();
    std::string readBack;
    if (error == 0) {
        NativeFile check;
        error = check.openForReading(backupPath);
        if (error == 0) error = check.readAll(readBack);
        if (error == 0 && readBack != oldBytes) error = EIO;
    }
    if (error != 0) {
        file.close();
        removeFile(backupPath);
        return {error, {}};
    }
    return {};
}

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

int restore(const std::string& path, std::string_view oldBytes) {
    NativeFile file;
    int error = file.openForWriting(path);
    if (error == 0) error = file.writeAllAt(oldBytes, 0);
    if (error == 0) error = file.truncate(oldBytes.size());
    if (error == 0) error = file.sync();
    const int closed = file.close();
    return error != 0 ? error : closed;
}

// For a file that must keep its identity (several hard links), or whose
// folder takes no new file: overwrite it in place, guarded by a verified
// copy of the old bytes that is put back if the write fails.
bool writeInPlace(const std::string& target, const std::string& name, std::string_view bytes,
                  std::string* reason) {
    NativeFile file;
    int error = file.openForWriting(target);
    if (error != 0) return report(reason, {}, {error, {}});

    std::string oldBytes;
    {
        NativeFile reader;
        error = reader.openForReading(target);
        if (error == 0) error = reader.readAll(oldBytes);
        if (error != 0)
            return report(reason, "无法读取原文件以备份：", {error, error == EACCES ? "没有读取权限" : ""});
    }
    std::string backupPath;
    const Failure backup = writeBackup(name, oldBytes, backupPath);
    if (backup.error != 0 || !backup.text.empty()) return report(reason, "无法备份原文件：", backup);

    error = overwrite(file, bytes, oldBytes.size());
    const int closed = file.close();
    if (error == 0) error = closed;
    if (error == 0) {
        removeFile(backupPath);
        return true;
    }
    if (restore(target, oldBytes) == 0) {
        removeFile(backupPath);
        return report(reason, {}, {error, {}});
    }
    // The old bytes could not be put back; the copy stays where it is.
    return report(reason, {}, {0, fileErrorText(error) + "；原内容的备份在 " + backupPath});
}

enum class Outcome { Done, Failed, NeedsInPlace };

// The usual way: the new bytes go to a temporary file beside the target,
// which then replaces the target in one rename. Until that rename the old
// file is untouched; after it the new file is complete and on disk.
Outcome writeReplacing(const std::string& folderWithSlash, const std::string& name, const std::string& target,
                       const FileInfo& info, std::string_view bytes, Failure& failure) {
    NativeFile file;
    std::string tempPath;
    // A new file gets the usual permissions (the umask applies); a
    // replacement starts private and receives the old file's below.
    int error = createUniqueFile(folderWithSlash, tempPrefix(name), info.exists ? 0600 : 0666, file, tempPath);
    if (error != 0) {
        failure = {error, {}};
        return info.exists ? Outcome::NeedsInPlace : Outcome::Failed;
    }
    // Held until the rename, so another save's clean-up leaves this file be.
    file.tryLock();

    const auto discard = [&](int why, Outcome outcome) {
        file.close();
        removeFile(tempPath);
        failure = {why, {}};
        return outcome;
    };
    if (info.exists) {
        // The owner first: changing it clears the setuid and setgid bits,
        // which the mode then puts back. Who may not give the file its old
        // owner and group writes in place, so they stay.
        if (file.setOwner(info.owner, info.group) != 0) return discard(EPERM, Outcome::NeedsInPlace);
        error = file.setMode(info.mode);
        if (error != 0) return discard(error, Outcome::Failed);
    }
    error = file.writeAllAt(bytes, 0);
    if (error == 0) error = file.sync();
    if (error != 0) return discard(error, Outcome::Failed);

    error = renameReplacing(tempPath, target);
    if (error != 0) {
        const bool refused = error == EPERM || error == EACCES || error == EBUSY;
        return discard(error, info.exists && refused ? Outcome::NeedsInPlace : Outcome::Failed);
    }
    // The content was flushed before the rename, so a failing close can no
    // longer lose it.
    file.close();
    syncFolder(folderWithSlash);
    return Outcome::Done;
}

// A character device (a terminal, /dev/null) has no content to keep: it is
// written straight through.
bool writeToDevice(const std::string& target, std::string_view bytes, std::string* reason) {
    NativeFile file;
    int error = file.openForWriting(target);
    if (error == 0) error = file.writeAll(bytes);
    if (error == 0) error = file.sync();
    const int closed = file.close();
    if (error == 0) error = closed;
    return error == 0 || report(reason, {}, {error, {}});
}

}  // namespace

void setSafeWriteBackupFolder(const std::u16string& folder) {
    std::lock_guard lock(backupFolderMutex);
    backupFolderSetting = folder;
}

bool writeFileBytes(const std::u16string& path, std::string_view bytes, std::string* reason) {
    if (path.empty()) return report(reason, {}, {0, "没有给出文件路径"});

    const std::u16string folder = folderOf(path);
    if (!folder.empty() && !pathExists(folder)) {
        std::string why;
        if (!createFolderTree(folder, &why)) return report(reason, "无法创建文件夹：", {0, why});
    }

    std::string target;
    int error = resolveFinalLink(nativePath(path), target);
    if (error != 0) return report(reason, {}, {error, {}});
    FileInfo info;
    error = queryPath(target, info);
    if (error != 0) return report(reason, {}, {error, {}});
    if (info.exists && info.isFolder) return report(reason, {}, {EISDIR, {}});
    if (info.exists && !info.isRegular) {
        if (info.isCharDevice) return writeToDevice(target, bytes, reason);
        return report(reason, {}, {0, "这不是普通文件"});
    }

    if (info.exists) {
        // Replacing the file through a rename needs only the folder's
        // permission; a file the user may not write stays unwritten.
        error = checkWritable(target);
        if (error != 0) return report(reason, {}, {error, {}});
    }

    const size_t slash = target.rfind('/');
    const std::string folderWithSlash = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return report(reason, {}, {EISDIR, {}});

    removeLeftovers(folderWithSlash, name);

    if (info.exists && info.linkCount > 1) return writeInPlace(target, name, bytes, reason);

    Failure failure;
    switch (writeReplacing(folderWithSlash, name, target, info, bytes, failure)) {
    case Outcome::Done: return true;
    case Outcome::NeedsInPlace: return writeInPlace(target, name, bytes, reason);
    case Outcome::Failed: break;
    }
    return report(reason, {}, failure);
}

}  // namespace yunjian
