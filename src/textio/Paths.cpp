/*
 * Path helpers under a PathStyle, which gives the separator and whether drive letters and server
 * shares apply. Most work on strings only, splitting at the last separator or normalising joined
 * paths. pathStatus, pathExists, currentFolderPath and createFolderTree query or change the file
 * system through the platform layer.
 */
#include "textio/Paths.h"

#include "platform/FileSystem.h"
#include "util/Utf.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace yunjian {

namespace {

// Only the style's own separator counts, so with a backslash style a "/" is an ordinary character.
size_t lastSeparator(std::u16string_view path, PathStyle style) {
    return path.rfind(style.separator);
}

bool isDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

std::u16string folderOf(std::u16string_view path, PathStyle style) {
    const size_t pos = lastSeparator(path, style);
    // "C:\a\b.txt" gives "C:\a"; "b.txt" and "\b" both give an empty folder, which isFolderRoot
    // treats as a root.
    return pos == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, pos));
}

std::u16string fileNameOf(std::u16string_view path, PathStyle style) {
    const size_t pos = lastSeparator(path, style);
    return std::u16string(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

std::u16string baseNameOf(std::u16string_view path, PathStyle style) {
    std::u16string name = fileNameOf(path, style);
    // The dot is searched only in the file name: "x.tar.gz" gives "x.tar", and ".profile" gives an
    // empty name.
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    return name;
}

std::u16string extensionOf(std::u16string_view path, PathStyle style) {
    const std::u16string name = fileNameOf(path, style);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

std::u16string withoutTrailingSeparator(std::u16string_view path, PathStyle style) {
    // Example: "C:\a\" becomes "C:\a", while "\" and "C:\" are kept, since dropping their
    // separator would name a different folder.
    if (path.empty() || path.back() != style.separator) return std::u16string(path);
    if (path.size() == 1) return std::u16string(path);
    if (style.driveRules && path[path.size() - 2] == u':') return std::u16string(path);
    return std::u16string(path.substr(0, path.size() - 1));
}

bool isFolderRoot(std::u16string_view folder, PathStyle style) {
    // An empty folder counts as a root, so walking up from a bare name stops there.
    if (folder.empty()) return true;
    if (folder.size() == 1 && folder[0] == style.separator) return true;
    if (style.driveRules && (folder.size() == 2 || folder.size() == 3) && isDriveLetter(folder[0]) &&
        folder[1] == u':' && (folder.size() == 2 || folder[2] == style.separator))
        return true;
    return false;
}

bool isAbsolutePath(std::u16string_view path, PathStyle style) {
    if (!path.empty() && path[0] == style.separator) return true;
    return style.driveRules && path.size() >= 3 && isDriveLetter(path[0]) && path[1] == u':' &&
           path[2] == style.separator;
}

// Joins the path to the current folder when the path is relative, splits off the root, then
// resolves "." and ".." over the remaining names. Example: "..\b" in "C:\a\c" joins to
// "C:\a\c\..\b"; the root is "C:\", the names a and c are pushed, ".." pops c, and b is added,
// giving "C:\a\b".
std::u16string absolutePath(std::u16string_view path, std::u16string_view currentFolder, PathStyle style) {
    if (path.empty()) return {};
    std::u16string joined;
    if (isAbsolutePath(path, style) || currentFolder.empty()) {
        joined = path;
    } else {
        joined = currentFolder;
        joined += style.separator;
        joined += path;
    }

    // The root stays as it is: "/", "C:\", "\\server\share\" (whose two
    // names ".." does not remove) or "\".
    std::u16string root;
    size_t pos = 0;
    const char16_t sep = style.separator;
    if (style.driveRules && joined.size() >= 2 && isDriveLetter(joined[0]) && joined[1] == u':') {
        root = joined.substr(0, 2);
        pos = 2;
        // "C:a" keeps the root "C:" without a separator.
        if (pos < joined.size() && joined[pos] == sep) {
            root += sep;
            ++pos;
        }
    } else if (style.driveRules && joined.size() >= 2 && joined[0] == sep && joined[1] == sep) {
        root = {sep, sep};
        pos = 2;
        // For "\\srv\share\x" the root becomes "\\srv\share\", so ".." never climbs above the
        // share.
        for (int name = 0; name < 2 && pos < joined.size(); ++name) {
            const size_t end = std::min(joined.find(sep, pos), joined.size());
            root.append(joined, pos, end - pos);
            root += sep;
            pos = end < joined.size() ? end + 1 : end;
        }
    } else if (!joined.empty() && joined[0] == sep) {
        root = {sep};
        pos = 1;
    }

    std::vector<std::u16string_view> parts;
    const std::u16string_view rest = std::u16string_view(joined).substr(pos);
    // A relative path (no current folder) keeps the ".." it cannot resolve.
    const bool rooted = !root.empty();
    size_t start = 0;
    // The condition `<=` also visits the empty piece after a trailing separator. That piece is
    // skipped, and `start` then passes the end.
    while (start <= rest.size()) {
        const size_t end = std::min(rest.find(sep, start), rest.size());
        const std::u16string_view part = rest.substr(start, end - start);
        if (part == u"..") {
            // Under a root, a ".." with nothing left to remove is dropped: "/.." gives "/".
            if (!parts.empty() && parts.back() != u"..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        start = end + 1;
    }

    std::u16string result = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) result += sep;
        result += parts[i];
    }
    // A relative path that resolves to nothing, such as "a/..", gives ".".
    if (result.empty()) result = u".";
    return result;
}

std::u16string currentFolderPath() {
    std::string folder;
    // Any failure to read the current folder gives an empty path.
    if (currentFolder(folder) != 0) return {};
    return utf16FromUtf8(folder);
}

PathStatus pathStatus(std::u16string_view path) {
    PathStatus status;
    // An empty path is not queried and returns the default status.
    if (path.empty()) return status;
    FileInfo info;
    // The trailing separator is removed so that "dir/" is queried as "dir".
    const int error = queryPath(nativePath(withoutTrailingSeparator(path)), info);
    if (error != 0) {
        status.kind = PathKind::Unreadable;
        status.error = error;
    } else if (!info.exists) {
        status.kind = PathKind::Missing;
    } else if (info.isFolder) {
        status.kind = PathKind::Folder;
    } else {
        status.kind = info.isRegular ? PathKind::File : PathKind::Other;
    }
    return status;
}

bool pathExists(std::u16string_view path) {
    const PathKind kind = pathStatus(path).kind;
    // Unreadable and Missing both count as not existing.
    return kind == PathKind::File || kind == PathKind::Folder || kind == PathKind::Other;
}

bool createFolderTree(std::u16string_view folder, std::string* reason, PathStyle style) {
    const auto fail = [reason](int error) {
        if (reason) *reason = fileErrorText(error);
        return false;
    };
    if (isFolderRoot(folder, style)) return true;
    const std::u16string target = withoutTrailingSeparator(folder, style);
    if (isFolderRoot(target, style)) return true;

    // Walk up to the nearest folder that exists, then create downwards. A
    // loop, not recursion, so a very deep path cannot exhaust the stack.
    std::vector<std::u16string> missing{target};
    // This walks upward: each folder that fails with ENOENT has its parent pushed. The walk ends
    // when a folder is created or one already exists. Example: for "/a/b/c" with only "/a"
    // present, the stack becomes c, /a/b, /a, and /a reports EEXIST.
    for (;;) {
        const int error = makeFolder(nativePath(missing.back()));
        if (error == 0) {
            missing.pop_back();
            break;
        }
        if (error == EEXIST) {
            // Another entry of that name may be a file; that is no folder.
            FileInfo info;
            const int queried = queryPath(nativePath(missing.back()), info);
            if (queried != 0) return fail(queried);
            if (!info.isFolder) return fail(EEXIST);
            missing.pop_back();
            break;
        }
        if (error != ENOENT) return fail(error);
        const std::u16string parent = folderOf(missing.back(), style);
        // The parent is a root, so nothing above can be created, and the ENOENT is reported.
        if (isFolderRoot(parent, style)) return fail(error);
        missing.push_back(parent);
    }
    // This creates the folders downward from the deepest existing one. EEXIST is accepted if the
    // entry is a folder, for instance one created by another program in the meantime.
    while (!missing.empty()) {
        const int error = makeFolder(nativePath(missing.back()));
        if (error != 0 && error != EEXIST) return fail(error);
        if (error == EEXIST) {
            FileInfo info;
            if (queryPath(nativePath(missing.back()), info) != 0 || !info.isFolder) return fail(EEXIST);
        }
        missing.pop_back();
    }
    return true;
}

}  // namespace yunjian
