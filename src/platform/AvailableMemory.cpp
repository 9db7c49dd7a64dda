/*
 * Estimates how many bytes the process can still allocate, as the smallest headroom among several
 * limits. One overload takes the text of /proc/meminfo, /proc/self/statm and /proc/self/status,
 * the control group's limit and usage, the page size and the rlimits. The other overload gathers
 * these from the running system. Each limit that is present lowers the result, and with none the
 * result is UINT64_MAX.
 */
#include "platform/AvailableMemory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace yunjian {
namespace {

// Leading spaces and tabs are skipped and anything after the digits is ignored, so "123 kB" gives
// 123, while "max" or an empty text gives nothing.
std::optional<std::uint64_t> number(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// The value of a "Key:   123 kB" line, in bytes.
std::optional<std::uint64_t> kilobytesOf(std::string_view text, std::string_view key) {
    std::size_t at = 0;
    for (;;) {
        at = text.find(key, at);
        if (at == std::string_view::npos) return std::nullopt;
        // A match counts only at the start of a line and directly before a colon, so a key that
        // merely begins with the wanted one, such as "SwapFreeX", is passed over.
        if ((at == 0 || text[at - 1] == '\n') && text.substr(at + key.size()).starts_with(":")) break;
        at += key.size();
    }
    // Skips the key and the colon; for example, "MemAvailable:  2048 kB" gives 2048 * 1024 =
    // 2097152.
    const std::optional<std::uint64_t> kb = number(text.substr(at + key.size() + 1));
    if (!kb) return std::nullopt;
    return *kb * 1024;
}

// Zero rather than a wrapped value when use already exceeds the limit.
std::uint64_t leftUnder(std::uint64_t limit, std::uint64_t used) { return limit > used ? limit - used : 0; }

std::string readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    // Read until the end of the stream, not by file size, so files whose reported size is 0 are
    // read in full; a file that cannot be opened gives empty.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return text;
}

struct GroupFiles {
    std::string limit;
    std::string usage;
};

// The memory limit and use of the process's control group: under the
// unified hierarchy ("0::/path" in /proc/self/cgroup) memory.max and
// memory.current, under the older one ("N:memory:/path")
// memory.limit_in_bytes and memory.usage_in_bytes. A group folder that is
// not to be seen (a namespace shows its own root) falls back to the root.
GroupFiles groupFiles() {
    const std::string groups = readSmallFile("/proc/self/cgroup");
    GroupFiles found;
    std::size_t at = 0;
    while (at < groups.size()) {
        std::size_t end = groups.find('\n', at);
        if (end == std::string::npos) end = groups.size();
        const std::string_view line(groups.data() + at, end - at);
        at = end + 1;
        // Lines look like "id:controllers:path"; a line without two colons is skipped.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        std::string path(line.substr(second + 1));
        // A path with ".." would lead out of the hierarchy: not followed.
        if (path.find("..") != std::string::npos) continue;
        // The root path is emptied so that the file names, which begin with "/", join without a
        // double slash.
        if (path == "/") path.clear();
        std::string base;
        const char* limitName;
        const char* usageName;
        if (line.starts_with("0::")) {
            base = "/sys/fs/cgroup";
            limitName = "/memory.max";
            usageName = "/memory.current";
        } else if (controllers == "memory") {
            base = "/sys/fs/cgroup/memory";
            limitName = "/memory.limit_in_bytes";
            usageName = "/memory.usage_in_bytes";
        } else {
            continue;
        }
        // When the group's own folder gives no limit, the files at the hierarchy's root are read
        // instead.
        std::string limit = readSmallFile(base + path + limitName);
        std::string usage;
        if (!limit.empty()) {
            usage = readSmallFile(base + path + usageName);
        } else {
            limit = readSmallFile(base + limitName);
            usage = readSmallFile(base + usageName);
        }
        // The older hierarchy names the memory controller's limit where both are.
        if (!limit.empty() && (found.limit.empty() || controllers == "memory")) found = {limit, usage};
    }
    return found;
}

}  // namespace

std::uint64_t availableMemory(const MemoryFigures& f) {
    std::uint64_t available = UINT64_MAX;
    const std::optional<std::uint64_t> memory = kilobytesOf(f.meminfo, "MemAvailable");
    // MemAvailable plus free swap; without a MemAvailable line, free swap alone does not count.
    if (memory) available = *memory + kilobytesOf(f.meminfo, "SwapFree").value_or(0);
    if (f.addressLimit != UINT64_MAX) {
        // statm's first figure is the address space in use, in pages.
        const std::uint64_t pages = number(f.statm).value_or(0);
        // For example, a 1 GiB address limit with 200000 pages of 4096 bytes in use leaves
        // 1073741824 - 819200000 = 254541824 bytes.
        available = std::min(available, leftUnder(f.addressLimit, pages * f.pageSize));
    }
    if (f.dataLimit != UINT64_MAX)
        available = std::min(available, leftUnder(f.dataLimit, kilobytesOf(f.status, "VmData").value_or(0)));
    const std::optional<std::uint64_t> groupMax = number(f.cgroupMax);  // "max" is no limit
    // Without a usage figure, the whole group limit counts as free.
    if (groupMax) available = std::min(available, leftUnder(*groupMax, number(f.cgroupCurrent).value_or(0)));
    return available;
}

std::uint64_t availableMemory() {
    const std::string meminfo = readSmallFile("/proc/meminfo");
    const std::string statm = readSmallFile("/proc/self/statm");
    const std::string status = readSmallFile("/proc/self/status");
    MemoryFigures f;
    f.meminfo = meminfo;
    f.statm = statm;
    f.status = status;
    const long page = ::sysconf(_SC_PAGESIZE);
    // When sysconf fails, the page size in f is left as it was.
    if (page > 0) f.pageSize = static_cast<std::uint64_t>(page);
    rlimit limit{};
    // An unlimited rlimit or a failed getrlimit leaves the limit in f unset, and availableMemory
    // then applies none.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) f.addressLimit = limit.rlim_cur;
    if (::getrlimit(RLIMIT_DATA, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) f.dataLimit = limit.rlim_cur;
    const GroupFiles group = groupFiles();
    f.cgroupMax = group.limit;
    f.cgroupCurrent = group.usage;
    return availableMemory(f);
}

}  // namespace yunjian
