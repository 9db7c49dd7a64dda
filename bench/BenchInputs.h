// Deterministic generated inputs for the benchmarks: lines of about 80
// characters, the same bytes on every run.
#pragma once

#include <cstddef>
#include <string>

namespace yunjian::bench {

// Mixed ASCII and Chinese UTF-8 text of at least `bytes` bytes, LF lines.
const std::string& mixedChineseUtf8(size_t bytes);
// Pure ASCII text of at least `bytes` bytes, LF lines.
const std::string& pureAscii(size_t bytes);

constexpr size_t k10MB = 10u << 20;
constexpr size_t k100MB = 100u << 20;

}  // namespace yunjian::bench
