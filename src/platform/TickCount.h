// 毫秒计时 (tick count): a monotonic millisecond clock for measuring how long
// reading and display take; unaffected by changes of the wall clock.
#pragma once

#include <cstdint>

namespace yunjian {

// Milliseconds since an arbitrary fixed point; never decreases.
std::int64_t tickCountMillis();

}  // namespace yunjian
