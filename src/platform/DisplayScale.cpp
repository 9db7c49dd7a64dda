/*
 * Keeps one process-wide factor, never below 1, and scales design pixels by it: 144 DPI gives 1.5,
 * so 11 pixels round to 17 and truncate to 16.
 */
#include "platform/DisplayScale.h"

#include <algorithm>

namespace yunjian {
namespace {
double g_factor = 1.0;
}

double scaleFactorFromDpi(double logicalDpi) {
    return std::max(1.0, logicalDpi / 96.0);
}

double appScaleFactor() { return g_factor; }

void setAppScaleFactor(double factor) { g_factor = std::max(1.0, factor); }

int scaledRound(double designPixels) { return static_cast<int>(designPixels * g_factor + 0.5); }

int scaledTrunc(double designPixels) { return static_cast<int>(designPixels * g_factor); }

}  // namespace yunjian
