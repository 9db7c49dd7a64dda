// 可用内存 (available memory): how much more memory this process can still
// have, the least of what the machine has free (memory and swap), what the
// process's address-space and data limits leave, and what its control
// group's limit leaves. Asked before something of a file's size is
// allocated, so a file that cannot fit is refused instead of ending the
// program when memory runs out halfway.
#pragma once

#include <cstdint>
#include <string_view>

namespace yunjian {

// The bytes this process can still allocate and use; UINT64_MAX when no
// bound is known.
std::uint64_t availableMemory();

// The parts of availableMemory, from the texts the system gives, so the
// rule can be tried on any machine's figures.
struct MemoryFigures {
    std::string_view meminfo;        // /proc/meminfo
    std::string_view statm;          // /proc/self/statm
    std::uint64_t pageSize = 4096;
    std::uint64_t addressLimit = UINT64_MAX;  // RLIMIT_AS
    std::uint64_t dataLimit = UINT64_MAX;     // RLIMIT_DATA
    std::string_view status;         // /proc/self/status (VmData)
    std::string_view cgroupMax;      // the memory limit of the process's control group ("max": none)
    std::string_view cgroupCurrent;  // the memory it uses
};
std::uint64_t availableMemory(const MemoryFigures& figures);

}  // namespace yunjian
