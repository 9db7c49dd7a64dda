// 文件系统 (file system): the few file-system calls that paths and saving
// need, over native path texts (UTF-8 here). Every call returns 0 on success
// or the system's error number, which fileErrorText turns into words for the
// user; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

struct FileInfo {
    bool exists = false;
    bool isFolder = false;
    bool isRegular = false;
    bool isSymlink = false;
    bool isCharDevice = false;
    std::uint64_t linkCount = 0;
    std::uint32_t mode = 0;  // permission bits, setuid/setgid/sticky included
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t size = 0;
};

// What tells one state of a file from another: which file it is (device and
// inode), its size, its modification time to the nanosecond, and whether the
// path reached it through a symbolic link. Two looks at an unchanged file
// give equal identities; a save, an append by another program, or another
// file or a link put in its place give a different one.
struct FileIdentity {
    bool known = false;
    bool throughLink = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The native form of a program path text.
std::string nativePath(std::u16string_view path);

// Fills info for path. A missing path is not an error: it gives 0 with
// info.exists false. followLinks false describes a symbolic link itself.
int queryPath(const std::string& path, FileInfo& info, bool followLinks = true);

// The identity of the file open as descriptor fd (throughLink stays false:
// a descriptor does not know the path it was opened by).
int describeOpenFile(int fd, FileIdentity& identity);

// The identity of what path names now. Nothing there gives 0 with
// identity.known false.
int queryIdentity(const std::string& path, FileIdentity& identity);

// True when the file at path is no longer the one `known` describes:
// another program changed it, or put another file or a symbolic link in its
// place. An unknown identity and a path where nothing is any more count as
// unchanged: nothing of another program's would be lost by writing there.
bool fileChangedSince(const std::string& path, const FileIdentity& known);

// 0 when this process may write to the existing file at path, else the
// reason (EACCES for a read-only file, EPERM for an immutable one, EROFS).
int checkWritable(const std::string& path);

// Creates one folder (mode 0777 less the umask). An existing entry gives EEXIST.
int makeFolder(const std::string& path);

// Creates the folder and every missing parent; 0 when the folder exists
// afterwards. An entry of that name that is not a folder gives ENOTDIR.
int makeFolderTree(const std::string& folder);

// Follows a chain of symbolic links at the end of path to the entry that is
// finally named, which need not exist (a dangling link gives its target).
// Folders on the way are left as they are; they resolve when used.
int resolveFinalLink(const std::string& path, std::string& finalPath);

// Replaces `to` by `from` in one step (both in the same folder).
int renameReplacing(const std::string& from, const std::string& to);
// Gives `from` the name `to` only when nothing is called `to` yet: an
// existing entry there (a file, a folder, even an empty one, or a link)
// gives EEXIST and both stay as they were. Where the file system cannot
// rename without replacing in one step, an existing `to` is refused first.
int renameNoReplace(const std::string& from, const std::string& to);
int removeFile(const std::string& path);
// Flushes a folder's entries (a rename in it) to the disk.
int syncFolder(const std::string& folder);
// Names of the entries of a folder, without "." and "..".
int listFolder(const std::string& folder, std::vector<std::string>& names);

// The system's folder for temporary files.
std::string systemTempFolder();

// The process's current folder, as the system names it.
int currentFolder(std::string& folder);

// A short human-readable cause for an error number, in Chinese.
std::string fileErrorText(int error);

}  // namespace yunjian
