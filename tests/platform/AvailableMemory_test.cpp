/*
 * Checks availableMemory, which returns the least of several bounds, each worked out from text
 * figures the system gives. These are MemAvailable plus SwapFree from meminfo, an address-space
 * limit less the statm pages in use, a data limit less VmData from status, and a control-group
 * maximum less its current use. A bound that is unset or unreadable limits nothing, so with no
 * figures the result is UINT64_MAX. The second test sets a real RLIMIT_AS on this process and
 * calls the overload that takes no figures.
 */
#include "platform/AvailableMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>

namespace yunjian {
namespace {

// Expected values are written in MiB so the worked sums below read plainly.
constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;

// The least of the bounds the system sets, each from its own figures; a
// bound that is not set or cannot be read bounds nothing.
TEST(AvailableMemory, TheLeastOfMemoryAddressSpaceDataAndGroupLimits) {
    const char* meminfo = "MemTotal:       16000000 kB\nMemFree:  100 kB\nMemAvailable:    2097152 kB\nSwapFree:    1048576 kB\n";
    // The defaults, empty text and UINT64_MAX limits, stand for a bound that is not set.
    const auto figures = [](std::string_view meminfo, std::string_view statm = {},
                            std::uint64_t addressLimit = UINT64_MAX, std::uint64_t dataLimit = UINT64_MAX,
                            std::string_view status = {}, std::string_view groupMax = {},
                            std::string_view groupCurrent = {}) {
        MemoryFigures f;
        f.meminfo = meminfo;
        f.statm = statm;
        f.addressLimit = addressLimit;
        f.dataLimit = dataLimit;
        f.status = status;
        f.cgroupMax = groupMax;
        f.cgroupCurrent = groupCurrent;
        return f;
    };
    // "memory and swap" is 2097152 kB + 1048576 kB = 3072 MiB, with MemFree ignored. "address
    // space" is 1536 MiB less 262144 pages of 4096 bytes (1024 MiB) = 512 MiB. In "address space
    // used up", 524288 pages (2048 MiB) exceed the 1024 MiB limit, and the result stops at 0. The
    // data limit gives 600 less 100 MiB of VmData = 500. The group gives 1 GiB less 512 MiB, and
    // "max" leaves meminfo's 3072.
    struct Case {
        const char* name;
        MemoryFigures figures;
        std::uint64_t expected;
    } cases[] = {
        {"nothing known", figures({}), UINT64_MAX},
        {"memory and swap", figures(meminfo), 3072 * kMiB},
        {"no swap line", figures("MemAvailable: 1024 kB\n"), 1024 * 1024},
        {"address space", figures(meminfo, "262144 100 0 0 0 0 0\n", 1536 * kMiB), 512 * kMiB},
        {"address space used up", figures(meminfo, "524288 1 0\n", 1024 * kMiB), 0},
        {"data segment", figures(meminfo, {}, UINT64_MAX, 600 * kMiB, "Name:\tx\nVmData:\t  102400 kB\n"), 500 * kMiB},
        {"control group", figures(meminfo, {}, UINT64_MAX, UINT64_MAX, {}, "1073741824\n", "536870912\n"), 512 * kMiB},
        {"control group without limit", figures(meminfo, {}, UINT64_MAX, UINT64_MAX, {}, "max\n", "536870912\n"),
         3072 * kMiB},
    };
    for (const Case& c : cases) EXPECT_EQ(availableMemory(c.figures), c.expected) << c.name;
}

// The address space this process uses now, from /proc/self/statm.
std::uint64_t addressSpaceInUse() {
    // The first field of statm is the process's whole address space in pages.
    std::ifstream in("/proc/self/statm");
    std::uint64_t pages = 0;
    in >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// This process under an address-space limit: no more than what is left
// under it.
TEST(AvailableMemory, FollowsThisProcesssAddressSpaceLimit) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    // The limit leaves 64 MiB above what is mapped now, so at most that much can be reported. The
    // lower bound of 32 MiB allows for mappings made between this measurement and the call.
    tight.rlim_cur = addressSpaceInUse() + 64 * kMiB;
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    const std::uint64_t under = availableMemory();
    // The old limit is restored before the checks, so a failed expectation does not leave the
    // process limited.
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_LE(under, 64 * kMiB);
    EXPECT_GT(under, 32 * kMiB);
}

}  // namespace
}  // namespace yunjian
