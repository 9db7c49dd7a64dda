/*
 * Chooses the configuration file's path by trying, in order, the program's folder when it can be
 * written, $XDG_CONFIG_HOME/yunjian, then $HOME or the account's home folder under
 * .config/yunjian, falling back to the program's folder. The choice asks the system only through
 * ConfigEnvironment's functions, any of which may be empty and is then treated as giving nothing;
 * systemConfigEnvironment fills them from the environment, the password database and real write
 * probes.
 */
#include "platform/ConfigFileLocation.h"

#include "util/TextUtil.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace yunjian {

namespace {

std::u16string joinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    path += name;
    return path;
}

// Unset, empty and relative values are all rejected.
bool isAbsolute(const std::optional<std::u16string>& path) { return path && !path->empty() && path->front() == u'/'; }

std::string folderOfNative(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Creating (and removing) a file of our own is the only reliable test: the
// permission bits say nothing about a read-only mount, and root passes them
// all.
bool folderTakesNewFiles(const std::string& folder) {
    std::string probe = folder + "/.yunjian-probe-XXXXXX";
    // mkstemp creates a new file with a unique name, never an existing one, and the probe removes
    // it at once.
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool fileOpensForWriting(const std::string& path) {
    // No O_CREAT, so a missing file fails; O_NONBLOCK keeps a FIFO at that path from blocking the
    // open.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace

std::u16string chooseConfigFilePath(std::u16string_view programFolder, const ConfigEnvironment& env) {
    const std::u16string besideProgram = joinPath(programFolder, kConfigFileName);
    if (env.canWriteFile && env.canWriteFile(besideProgram)) return besideProgram;

    const auto xdg = env.variable ? env.variable("XDG_CONFIG_HOME") : std::nullopt;
    if (isAbsolute(xdg)) return joinPath(joinPath(*xdg, u"yunjian"), kConfigFileName);

    std::optional<std::u16string> home = env.variable ? env.variable("HOME") : std::nullopt;
    // The account home is asked only when $HOME is unset or not absolute.
    if (!isAbsolute(home) && env.accountHome) home = env.accountHome();
    if (isAbsolute(home)) return joinPath(joinPath(*home, u".config/yunjian"), kConfigFileName);

    // No user folder to be found: keep the program's folder, where saving
    // will then report its failure.
    return besideProgram;
}

ConfigEnvironment systemConfigEnvironment() {
    ConfigEnvironment env;
    env.variable = [](std::string_view name) -> std::optional<std::u16string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return utf16FromUtf8(value);
    };
    env.accountHome = []() -> std::u16string {
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf returns -1 when it has no limit to give, so a fixed size is used.
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
            found->pw_dir == nullptr) {
            return {};
        }
        return utf16FromUtf8(found->pw_dir);
    };
    env.canWriteFile = [](const std::u16string& path) {
        const std::string native = utf8FromUtf16(path);
        // An existing file that opens for writing still counts when its folder refuses new files.
        return folderTakesNewFiles(folderOfNative(native)) || fileOpensForWriting(native);
    };
    return env;
}

}  // namespace yunjian
