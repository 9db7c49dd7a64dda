// 虚拟键码 (virtual-key codes): translates Qt key events once into the
// Windows virtual-key codes and modifier flags that the command-key table and
// the menu shortcuts are written in. Punctuation keys follow the US layout
// that the OEM codes are named after: a shifted symbol reports the key it is
// on (":" is the ";" key, 0xBA). Keypad digits report the digits 0x30 to 0x39.
#pragma once

#include <Qt>

#include <vector>

class QKeyEvent;

namespace yunjian {

inline constexpr int kModifierCtrl = 0x2000;
inline constexpr int kModifierAlt = 0x4000;
inline constexpr int kModifierShift = 0x8000;

struct VirtualKeyEvent {
    int virtualKey = 0;  // 0 when the key has no virtual-key code
    int modifiers = 0;   // kModifierCtrl | kModifierAlt | kModifierShift
};

// `keypad` tells a key of the numeric keypad (Qt::KeypadModifier).
int virtualKeyFromQt(int qtKey, bool keypad);
int modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
VirtualKeyEvent virtualKeyFromEvent(const QKeyEvent& event);

// Commands act when their key goes up, and people often let go of Ctrl a
// moment before the letter. This remembers, for each key other than Shift,
// Ctrl and Alt that went down here, the modifiers held then, and adds them
// to that key's release. A release whose press went elsewhere (to a dialog
// that closed on it, to a widget that moved the focus here on it) is told
// apart, so that it runs nothing a second time.
class ShortcutRelease {
public:
    void pressed(const QKeyEvent& event);
    // The release as the key's command sees it. *pressedHere tells whether
    // its press came here.
    VirtualKeyEvent released(const QKeyEvent& event, bool* pressedHere = nullptr);
    // The widget lost the focus: the releases of the keys held now go
    // elsewhere.
    void forget() { held_.clear(); }

private:
    struct Held {
        int key;
        int modifiers;
    };
    std::vector<Held> held_;
};

}  // namespace yunjian
