#include "textio/Paths.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <vector>

namespace yunjian {

namespace {

size_t lastSeparator(std::u16string_view path, PathStyle style) {
    return path.rfind(style.separator);
}

bool isDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

}  // namespace

std::u16string folderOf(std::u16string_view path, PathStyle style) {
    const size_t pos = lastSeparator(path, style);
    return pos == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, pos));
}

std::u16string fileNameOf(std::u16string_view path, PathStyle style) {
    const size_t pos = lastSeparator(path, style);
    return std::u16string(pos == std::u16string_view::npos ? path : path.substr(pos + 1));
}

std::u16string baseNameOf(std::u16string_view path, PathStyle style) {
    std::u16string name = fileNameOf(path, style);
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
    if (path.empty() || path.back() != style.separator) return std::u16string(path);
    if (path.size() == 1) return std::u16string(path);
    if (style.driveRules && path[path.size() - 2] == u':') return std::u16string(path);
    return std::u16string(path.substr(0, path.size() - 1));
}

bool isFolderRoot(std::u16string_view folder, PathStyle style) {
    if (folder.empty()) return true;
    if (folder.size() == 1 && folder[0] == style.separator) return true;
    if (style.driveRules && (folder.size() == 2 || folder.size() == 3) && isDriveLetter(folder[0]) &&
        folder[1] == u':' && (folder.size() == 2 || folder[2] == style.separator))
        return true;
    return false;
}

bool pathExists(std::u16string_view path) {
    if (path.empty()) return false;
    FileInfo info;
    return queryPath(nativePath(withoutTrailingSeparator(path)), info) == 0 && info.exists;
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
        if (isFolderRoot(parent, style)) return fail(error);
        missing.push_back(parent);
    }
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
