#include "platform/HugePageAllocation.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define YUNJIAN_KEEP_OPERATOR_NEW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define YUNJIAN_KEEP_OPERATOR_NEW 1
#endif
#endif

namespace yunjian {
namespace {

#if defined(__linux__) && defined(MADV_HUGEPAGE)
constexpr std::size_t kHugePage = std::size_t(2) << 20;
#endif

}  // namespace

bool largeBlocksUseHugePages() noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    return true;
#else
    return false;
#endif
}

void* allocateLargeBlock(std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Whole huge pages, aligned to them: the block is freshly mapped (the
    // allocator maps blocks this large on their own), so nothing has
    // touched it yet and every page of it can be a huge one.
    if (bytes > static_cast<std::size_t>(-1) - kHugePage) return nullptr;
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block != nullptr) ::madvise(block, rounded, MADV_HUGEPAGE);
    return block;
#else
    return std::malloc(bytes);
#endif
}

}  // namespace yunjian

#if !defined(YUNJIAN_KEEP_OPERATOR_NEW)

// The program's operator new and delete: large blocks through
// allocateLargeBlock, the rest as the standard library does it. Every block
// is released with free().
namespace {

void* allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    for (;;) {
        void* block = bytes >= yunjian::kHugePageBlockMinimum ? yunjian::allocateLargeBlock(bytes) : std::malloc(bytes);
        if (block != nullptr) return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

void* allocateOrNull(std::size_t bytes) noexcept {
    try {
        return allocate(bytes);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return allocateOrNull(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

#endif
