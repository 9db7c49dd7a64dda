#include "platform/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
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

#if defined(__linux__)
// Linux 5.14 and later; elsewhere madvise refuses it and the pages come when
// they are touched.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void makePresent(char* begin, char* end) noexcept {
    if (begin < end) ::madvise(begin, static_cast<std::size_t>(end - begin), MADV_POPULATE_WRITE);
}
#endif

}  // namespace

void* allocateLargeBlock(std::size_t bytes) noexcept {
    // The allocator maps a block this large on its own, fresh and untouched.
    void* block = std::malloc(bytes);
#if defined(__linux__)
    if (block == nullptr) return nullptr;
    const std::uintptr_t pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* const begin = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(block) & ~(pageSize - 1));
    char* const end = static_cast<char*>(block) + bytes;
    char* const middle = begin + ((end - begin) / 2 & ~static_cast<std::ptrdiff_t>(pageSize - 1));
    // The second half on a thread of its own; without one, all of it here.
    try {
        std::thread other([middle, end] { makePresent(middle, end); });
        makePresent(begin, middle);
        other.join();
    } catch (const std::system_error&) {
        makePresent(begin, end);
    }
#endif
    return block;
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
        void* block = bytes >= yunjian::kLargeBlockMinimum ? yunjian::allocateLargeBlock(bytes) : std::malloc(bytes);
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
