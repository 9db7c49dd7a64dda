// 大块内存 (large blocks): fresh memory is paid for page by page when it is
// first touched, and on these machines that costs about as much as reading
// the bytes from the disk cache several times over. A block of tens of MiB
// or more (the edit box's buffer for a large file, which is filled to the
// end at once) is therefore made present by the kernel in one go, split
// between two threads, before it is handed out: several times faster than
// touching it page by page. The program's operator new takes such blocks
// from here, so blocks allocated inside libraries get it too. On other
// systems, or in a build with the address sanitizer, large blocks are
// ordinary ones.
#pragma once

#include <cstddef>

namespace yunjian {

// Blocks at least this large are made present at once.
inline constexpr std::size_t kLargeBlockMinimum = std::size_t(32) << 20;

// A block of `bytes` bytes for free(), every page of it present; null when
// there is no memory.
void* allocateLargeBlock(std::size_t bytes) noexcept;

}  // namespace yunjian
