/*
 * Converts steady_clock's time since its epoch to whole milliseconds, dropping fractions.
 */
#include "platform/TickCount.h"

#include <chrono>

namespace yunjian {

std::int64_t tickCountMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace yunjian
