// 窗口置前 (bringing a window to the front): what the running window does
// when a later start hands it files or asks only to be shown. A minimised
// window comes back in the state it had (normal or maximised), is raised
// and asks for the focus. Window managers refuse the focus to a request
// that looks older than the user's last action elsewhere, so the request
// carries the time of the start that asked: on X11 the time in the
// launcher's startup id, or else the display server's time now; on Wayland
// the launcher's activation token.
#pragma once

#include <string>

class QWidget;

namespace yunjian {

void bringToFront(QWidget* window, const std::string& startupId, const std::string& activationToken);

// The X11 time stamp a launcher puts into a startup id ("..._TIME1234");
// 0 when it holds none.
unsigned long timestampOfStartupId(const std::string& startupId);

}  // namespace yunjian
