// 显示缩放 (display scale): the factor by which every design pixel size of
// the layout is multiplied. Fixed once at start-up from the screen's logical
// DPI; Qt's own device-pixel scaling stays on underneath and is not applied
// a second time here.
#pragma once

namespace yunjian {

// Logical DPI / 96, never below 1.
double scaleFactorFromDpi(double logicalDpi);

// The process-wide factor; 1 until start-up sets it.
double appScaleFactor();
void setAppScaleFactor(double factor);

// A design size times the factor, rounded by adding 0.5 and truncating.
int scaledRound(double designPixels);
// A design size times the factor, truncated.
int scaledTrunc(double designPixels);

}  // namespace yunjian
