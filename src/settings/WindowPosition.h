// 窗口位置 (window position): the stored placement of a window, five decimal
// integers joined by ",": left, top, width, height, show state. Positions are
// kept per display scale: the key carries the scale, so a window placed at
// 125 % does not come back at that size on a 100 % screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

struct WindowPosition {
    // Show state codes.
    static constexpr int kNormal = 0;
    static constexpr int kPending = 1;  // the window's own pending state, before it exists
    static constexpr int kMinimized = 2;
    static constexpr int kMaximized = 3;

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int showState = kNormal;

    bool operator==(const WindowPosition&) const = default;
};

// What a stored position asks of the window when it is loaded.
enum class WindowRestore {
    Nothing,   // no value, or the window was minimized: keep the default placement
    Maximize,  // show maximized
    Place,     // move and size to left, top, width, height
};

std::u16string formatWindowPosition(const WindowPosition& position);

// Splits at ",", trims the items and drops empty ones; no item left gives
// nothing. Missing items and the unparsable parts of items count as 0.
std::optional<WindowPosition> parseWindowPosition(std::u16string_view value);

// Nothing for no value or a minimized window, Maximize for a maximized one,
// Place for every other state.
WindowRestore windowRestoreFor(const std::optional<WindowPosition>& position);

// A rectangle on the desktop: a screen's free area, or a window's client area.
struct DesktopRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const DesktopRect&) const = default;
};

// The frame a window manager draws around a window's client area; `top`
// holds the title bar.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The client area made to fit, frame and all, inside `area` (the free part
// of a screen): first made no larger than the area leaves room for, then
// moved the least that brings it wholly inside, so the title bar, by which
// the user moves the window, is always on the screen. A window already
// inside keeps its place and size; an area too small to hold even the
// frame gives the least client size of 1 x 1 at its top-left corner.
DesktopRect fitIntoArea(const DesktopRect& client, const DesktopRect& area, const FrameMargins& frame);

// The display scale as it appears in keys: "%.15G" (1, 1.25, 1.5), or "0"
// when its absolute value is at most 0.000001.
std::u16string displayScaleText(double scale);

// "窗口位置<DPI" + display scale + ">" + name.
std::u16string windowPositionKey(double scale, std::u16string_view name);

}  // namespace yunjian
