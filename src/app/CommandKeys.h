// 命令键表 (command-key table): which command a key released in an editor, or
// pressed in the find panel, runs.
#pragma once

namespace yunjian {

struct KeyCommand {
    bool handled = false;  // the key was taken; the caller passes it on no further
    int command = 0;       // command identifier to dispatch, 0 for none
    bool focusEditor = false;  // after the command, focus the current editor
};

// modifiers: kModCtrl, kModAlt, kModShift added together. Only Ctrl alone and
// Ctrl+Shift have letter shortcuts, and both swallow every other key; every
// other combination reaches the function keys and Esc.
KeyCommand commandForKey(int keyCode, int modifiers, bool findPanelVisible);

}  // namespace yunjian
