// 大页分配 (huge-page allocation): blocks of several MiB, such as the edit
// box's buffer for a large file, are placed on transparent huge pages where
// the system offers them on request. Fresh memory is paid for page by page
// when it is first touched; a huge page costs one fault for 2 MiB instead of
// 512, which makes filling a buffer of a few hundred MiB several times
// faster. The program's operator new takes large blocks from here, so
// blocks allocated inside libraries (the edit box's own buffer) get them
// too. Elsewhere, or in a build with the address sanitizer, large blocks
// are ordinary ones.
#pragma once

#include <cstddef>

namespace yunjian {

// Blocks at least this large get huge pages.
inline constexpr std::size_t kHugePageBlockMinimum = std::size_t(4) << 20;

// A block of at least `bytes` bytes for free(), on huge pages where the
// system offers them; null when there is no memory.
void* allocateLargeBlock(std::size_t bytes) noexcept;

// Whether allocateLargeBlock asks for huge pages on this system.
bool largeBlocksUseHugePages() noexcept;

}  // namespace yunjian
