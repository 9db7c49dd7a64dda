/*
 * Writes and reads the five-integer window position value, and decides from a stored position what
 * a window should do when shown. It also clamps a client rectangle so its framed window lies
 * inside a screen area, and builds the per-scale settings key. Parsing goes through
 * splitSettingFields and leadingInt and writing through formatNumberG15, so the text of the value
 * does not depend on the locale.
 */
#include "settings/WindowPosition.h"

#include "settings/SettingFields.h"

#include <algorithm>
#include <cmath>

namespace yunjian {

std::u16string formatWindowPosition(const WindowPosition& p) {
    std::u16string text;
    for (int v : {p.left, p.top, p.width, p.height, p.showState}) {
        if (!text.empty()) text.push_back(u',');
        // An int has at most ten digits, so the 15-digit form writes it as a plain integer: {10,
        // 20, 800, 600, 0} gives "10,20,800,600,0".
        text += formatNumberG15(v);
    }
    return text;
}

DesktopRect fitIntoArea(const DesktopRect& client, const DesktopRect& area, const FrameMargins& frame) {
    const int roomWidth = std::max(1, area.width - frame.left - frame.right);
    const int roomHeight = std::max(1, area.height - frame.top - frame.bottom);
    DesktopRect fitted = client;
    fitted.width = std::clamp(client.width, 1, roomWidth);
    fitted.height = std::clamp(client.height, 1, roomHeight);
    // The client's leftmost and topmost positions keep the frame's left and
    // top edge inside; the last ones keep its right and bottom edge inside.
    const int firstLeft = area.left + frame.left;
    const int firstTop = area.top + frame.top;
    // Worked: area {0, 0, 1920, 1040}, frame {8, 31, 8, 8}, client {1800, 100, 400, 300}. The room
    // is 1904 by 1001, and left is clamped to 8 + 1904 - 400 = 1512, so the frame's right edge
    // lands on 1920. The max keeps clamp's bounds in order.
    fitted.left = std::clamp(client.left, firstLeft, std::max(firstLeft, firstLeft + roomWidth - fitted.width));
    fitted.top = std::clamp(client.top, firstTop, std::max(firstTop, firstTop + roomHeight - fitted.height));
    return fitted;
}

std::optional<WindowPosition> parseWindowPosition(std::u16string_view value) {
    // Empty items are dropped before indexing, so "10,,20" sets left to 10 and top to 20.
    const auto items = splitSettingFields(value, true);
    if (items.empty()) return std::nullopt;
    const auto item = [&](std::size_t i) { return i < items.size() ? leadingInt(items[i]) : 0; };
    WindowPosition p;
    p.left = item(0);
    p.top = item(1);
    p.width = item(2);
    p.height = item(3);
    p.showState = item(4);
    return p;
}

WindowRestore windowRestoreFor(const std::optional<WindowPosition>& position) {
    if (!position) return WindowRestore::Nothing;
    if (position->showState == WindowPosition::kMaximized) return WindowRestore::Maximize;
    if (position->showState == WindowPosition::kMinimized) return WindowRestore::Nothing;
    return WindowRestore::Place;
}

std::u16string displayScaleText(double scale) {
    // A scale that is zero or nearly zero, -0 included, gives "0" rather than a text such as
    // "1E-07" or "-0".
    if (std::fabs(scale) <= 0.000001) return u"0";
    return formatNumberG15(scale);
}

std::u16string windowPositionKey(double scale, std::u16string_view name) {
    return u"窗口位置<DPI" + displayScaleText(scale) + u">" + std::u16string(name);
}

}  // namespace yunjian
