/*
 * Computes the directory tree's nine system-folder paths from the environment, through a getenv
 * callback and an existence callback that can be swapped out; the overload without arguments binds
 * std::getenv and pathExists. Folder paths are normalised to end in one "/", mounts are filtered
 * by file-system type, and volume captions are formatted.
 */
#include "folderchooser/FolderPlaces.h"

#include "platform/FileSystem.h"
#include "textio/Paths.h"
#include "util/Utf.h"

#include <algorithm>
#include <cstdlib>

namespace yunjian {
namespace {

// An unset variable gives empty text; a set one is converted from UTF-8.
std::u16string fromEnv(const EnvironmentLookup& getenv, const char* name) {
    const char* value = getenv(name);
    return value ? utf16FromUtf8(value) : std::u16string();
}

// An XDG base folder: the variable when it names an absolute path, else
// the home folder + fallback; empty without either.
std::u16string baseFolder(const EnvironmentLookup& getenv, const char* name, std::u16string_view fallback,
                          const std::u16string& home) {
    const std::u16string value = fromEnv(getenv, name);
    // A relative or empty value falls back to home plus the fallback.
    if (!value.empty() && value.front() == u'/') return withFolderSlash(value);
    if (home.empty()) return {};
    return withFolderSlash(home) + std::u16string(fallback);
}

std::u16string under(const std::u16string& base, std::u16string_view name) {
    // An empty base stays empty, so the folders below an unknown home come out empty too; for
    // example, "/h/.config/" with "autostart" gives "/h/.config/autostart/".
    return base.empty() ? std::u16string() : base + std::u16string(name) + u"/";
}

}  // namespace

std::u16string withFolderSlash(std::u16string_view path) {
    std::u16string result(path);
    while (result.size() > 1 && result.back() == u'/' && result[result.size() - 2] == u'/') result.pop_back();
    if (!result.empty() && result.back() != u'/') result.push_back(u'/');
    return result;
}

std::array<std::u16string, 9> systemFolderPaths(const EnvironmentLookup& getenv,
                                                const std::function<bool(std::u16string_view)>& exists) {
    std::u16string home = fromEnv(getenv, "HOME");
    // A relative HOME is treated as unset.
    if (!home.empty() && home.front() != u'/') home.clear();
    const std::u16string data = baseFolder(getenv, "XDG_DATA_HOME", u".local/share/", home);
    const std::u16string config = baseFolder(getenv, "XDG_CONFIG_HOME", u".config/", home);
    std::u16string bookmarks = under(config, u"gtk-3.0");
    // Falls back when the config folder is unknown or its gtk-3.0 folder does not exist.
    if (bookmarks.empty() || !exists(bookmarks))
        bookmarks = home.empty() ? std::u16string() : withFolderSlash(home) + u".local/share/";
    const char* tmp = getenv("TMPDIR");
    // An unset or relative TMPDIR falls back to /tmp.
    const std::u16string temp = withFolderSlash(tmp && tmp[0] == '/' ? utf16FromUtf8(tmp) : std::u16string(u"/tmp"));
    return {bookmarks,
            under(data, u"fonts"),
            under(data, u"applications"),
            u"/usr/share/applications/",
            under(config, u"autostart"),
            data,
            u"/usr/",
            u"/usr/bin/",
            temp};
}

std::array<std::u16string, 9> systemFolderPaths() {
    return systemFolderPaths([](const char* name) { return static_cast<const char*>(std::getenv(name)); },
                             [](std::u16string_view path) { return pathExists(path); });
}

bool isPseudoFileSystem(std::string_view type) {
    static constexpr std::string_view kPseudo[] = {
        "autofs",    "binfmt_misc", "bpf",     "cgroup",  "cgroup2",   "configfs", "debugfs",  "devpts",
        "devtmpfs",  "efivarfs",    "fusectl", "hugetlbfs", "mqueue",  "nsfs",     "proc",     "pstore",
        "ramfs",     "rpc_pipefs",  "securityfs", "sysfs", "tmpfs",    "tracefs",  "overlay",  "squashfs",
        "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd", "selinuxfs",
    };
    // Matching is exact and case-sensitive, so a type such as "fuse.sshfs" is not in the list and
    // counts as a real volume.
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

std::u16string volumeRowText(const VolumePlace& volume) {
    std::u16string mount = volume.mountPoint;
    while (mount.size() > 1 && mount.back() == u'/') mount.pop_back();
    return volume.label + u" (" + mount + u")";
}

}  // namespace yunjian
