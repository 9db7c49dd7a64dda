// 机器指令版本 (machine clones): a hot loop compiled for newer x86-64
// processors as well as the baseline, the version taken once at start-up by
// what the processor offers. Off under the address and memory sanitizers,
// whose run-time cannot follow the dispatch, and off on other processors.
//
//   YUNJIAN_MACHINE_CLONES("arch=x86-64-v4", "arch=x86-64-v3") void loop(...);
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define YUNJIAN_NO_CLONES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define YUNJIAN_NO_CLONES 1
#endif
#endif

#if defined(__x86_64__) && !defined(YUNJIAN_NO_CLONES)
#define YUNJIAN_MACHINE_CLONES(...) __attribute__((target_clones(__VA_ARGS__, "default")))
#else
#define YUNJIAN_MACHINE_CLONES(...)
#endif
