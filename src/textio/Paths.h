// 路径与文件夹 (paths and folders): splitting a path text into folder, file
// name, base name and extension; making a path absolute; testing whether a
// path exists and what it names; creating a folder with every missing
// parent. The text rules take the path style as a parameter so the same
// rules serve backslash paths with drive letters and slash paths where "/"
// is the root.
//
// A path is a UTF-16 text in the program's convention: the bytes of a file
// name that do not decode as UTF-8 are raw-byte units (util/Utf.h), so
// utf8FromUtf16 gives the file system back the name's exact bytes.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

struct PathStyle {
    char16_t separator;
    // "C:" and "C:\" are drives: a drive root keeps its separator, and a drive
    // or drive root is never created.
    bool driveRules;
};

inline constexpr PathStyle kWindowsPathStyle{u'\\', true};
inline constexpr PathStyle kPosixPathStyle{u'/', false};
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = kWindowsPathStyle;
#else
inline constexpr PathStyle kNativePathStyle = kPosixPathStyle;
#endif

// The text before the last separator; empty when there is none. Never ends
// with the separator: C:\b.txt gives C:, and /b.txt gives the empty text.
std::u16string folderOf(std::u16string_view path, PathStyle style = kNativePathStyle);
// The text after the last separator; the whole path when there is none.
std::u16string fileNameOf(std::u16string_view path, PathStyle style = kNativePathStyle);
// fileNameOf up to its last "."; the whole file name when it has no ".".
std::u16string baseNameOf(std::u16string_view path, PathStyle style = kNativePathStyle);
// The text after the last "." of fileNameOf; empty when it has no ".".
std::u16string extensionOf(std::u16string_view path, PathStyle style = kNativePathStyle);

// The path with one trailing separator removed, except where that separator
// is itself the root: a lone separator, or a drive root such as C:\.
std::u16string withoutTrailingSeparator(std::u16string_view path, PathStyle style = kNativePathStyle);

// True when the path begins at a root: "/" for slash paths; with drive rules
// "C:\" or a leading backslash (a server share or the current drive's root).
bool isAbsolutePath(std::u16string_view path, PathStyle style = kNativePathStyle);

// The path made absolute the way the user means it when typing it: a
// relative path is taken from currentFolder, then "." and empty parts are
// dropped and ".." removes the part before it, by the text alone (a
// symbolic link in the path is not looked up). ".." never climbs above the
// root. The result has no trailing separator unless it is the root. The
// empty path stays empty; with an empty currentFolder a relative path only
// has its parts tidied.
std::u16string absolutePath(std::u16string_view path, std::u16string_view currentFolder,
                            PathStyle style = kNativePathStyle);

// The process's current folder; empty when the system cannot name it (it
// was removed).
std::u16string currentFolderPath();

// What a path names, as far as opening it as a document goes.
enum class PathKind {
    Missing,     // no entry of that name, or a folder on the way is missing
    File,        // a regular file, or a symbolic link to one
    Folder,
    Other,       // a pipe, socket or device: reading it may wait or never end
    Unreadable,  // its attributes cannot be read: `error` says why
};

struct PathStatus {
    PathKind kind = PathKind::Missing;
    int error = 0;  // the system's error number for Unreadable
};

// The one look at a path that every existence question goes through. A
// trailing separator is ignored as in pathExists.
PathStatus pathStatus(std::u16string_view path);

// True when the path names an existing file or folder (a symbolic link counts
// when its target exists). The empty path does not exist.
bool pathExists(std::u16string_view path);

// Creates the folder and every missing parent. True when the folder exists
// afterwards; the empty path, the root, a drive and a drive root count as
// success without any action. A file of that name is a failure. On failure
// `reason` (when given) receives a human-readable cause.
bool createFolderTree(std::u16string_view folder, std::string* reason = nullptr,
                      PathStyle style = kNativePathStyle);

// True for a root that needs no creating: the empty text, a lone separator,
// and with drive rules "C:" and "C:\".
bool isFolderRoot(std::u16string_view folder, PathStyle style = kNativePathStyle);

}  // namespace yunjian
