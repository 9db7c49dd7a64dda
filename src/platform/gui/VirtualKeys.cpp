/*
 * Maps Qt key codes to virtual-key codes, using ranges for letters, digits and function keys and
 * two lookup tables for the rest, and tracks held keys so that a command's release carries the
 * modifiers held at its press. virtualKeyFromEvent joins the key and modifier mappings;
 * ShortcutRelease stores each press and merges it into the matching release, so pressed and
 * released must be fed the events of the same widget.
 */
#include "platform/gui/VirtualKeys.h"

#include <QKeyEvent>

namespace yunjian {
namespace {

// One row of a lookup table; several Qt keys may share one virtual key, as Tab and Backtab share
// 0x09.
struct KeyCode {
    int qtKey;
    int virtualKey;
};

// Keys whose code is not their own character.
constexpr KeyCode kSpecialKeys[] = {
    {Qt::Key_Cancel, 0x03},
    {Qt::Key_Backspace, 0x08},
    {Qt::Key_Tab, 0x09},
    {Qt::Key_Backtab, 0x09},  // Qt's name for Shift+Tab
    {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},
    {Qt::Key_AltGr, 0x12},
    {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Kana_Lock, 0x15},
    {Qt::Key_Hangul, 0x15},
    {Qt::Key_Hangul_Hanja, 0x19},
    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Henkan, 0x1C},
    {Qt::Key_Muhenkan, 0x1D},
    {Qt::Key_Mode_switch, 0x1F},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},
    {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},
    {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},
    {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},
    {Qt::Key_Printer, 0x2A},
    {Qt::Key_Execute, 0x2B},
    {Qt::Key_Print, 0x2C},  // the Print Screen key
    {Qt::Key_SysReq, 0x2C},
    {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},
    {Qt::Key_Meta, 0x5B},
    {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C},
    {Qt::Key_Menu, 0x5D},
    {Qt::Key_Sleep, 0x5F},
    {Qt::Key_NumLock, 0x90},
    {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Back, 0xA6},
    {Qt::Key_Forward, 0xA7},
    {Qt::Key_Refresh, 0xA8},
    {Qt::Key_Stop, 0xA9},
    {Qt::Key_Search, 0xAA},
    {Qt::Key_Favorites, 0xAB},
    {Qt::Key_HomePage, 0xAC},
    {Qt::Key_VolumeMute, 0xAD},
    {Qt::Key_VolumeDown, 0xAE},
    {Qt::Key_VolumeUp, 0xAF},
    {Qt::Key_MediaNext, 0xB0},
    {Qt::Key_MediaPrevious, 0xB1},
    {Qt::Key_MediaStop, 0xB2},
    {Qt::Key_MediaTogglePlayPause, 0xB3},
    {Qt::Key_MediaPlay, 0xB3},
    {Qt::Key_MediaPause, 0xB3},
    {Qt::Key_LaunchMail, 0xB4},
    {Qt::Key_LaunchMedia, 0xB5},
    {Qt::Key_Launch0, 0xB6},
    {Qt::Key_Launch1, 0xB7},
    {Qt::Key_Play, 0xFA},
    {Qt::Key_Zoom, 0xFB},
    // Punctuation, unshifted and shifted, on the keys of the US layout.
    {Qt::Key_Semicolon, 0xBA},
    {Qt::Key_Colon, 0xBA},
    {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},
    {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},
    {Qt::Key_Underscore, 0xBD},
    {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},
    {Qt::Key_Slash, 0xBF},
    {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},
    {Qt::Key_AsciiTilde, 0xC0},
    {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC},
    {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD},
    {Qt::Key_BraceRight, 0xDD},
    {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},
    // Shifted digits of the main row report their digit key.
    {Qt::Key_Exclam, 0x31},
    {Qt::Key_At, 0x32},
    {Qt::Key_NumberSign, 0x33},
    {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},
    {Qt::Key_AsciiCircum, 0x36},
    {Qt::Key_Ampersand, 0x37},
    {Qt::Key_Asterisk, 0x38},
    {Qt::Key_ParenLeft, 0x39},
    {Qt::Key_ParenRight, 0x30},
};

// The keypad's operator keys have codes of their own.
constexpr KeyCode kKeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},
    {Qt::Key_Comma, 0x6E},  // the decimal key of layouts with a decimal comma
    {Qt::Key_Slash, 0x6F},
};

}  // namespace

int virtualKeyFromQt(int qtKey, bool keypad) {
    // Digits match here before the keypad check, so keypad 5 gives 0x35, the same as the main
    // row's 5.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;  // Qt uses the ASCII codes of the upper-case letters and digits
    // F1 gives 0x70, F12 gives 0x7B and F24 gives 0x87, since Qt's function-key codes are
    // consecutive.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    // The keypad table is searched first because its keys also appear in the main table:
    // Key_Asterisk gives 0x6A from the keypad but 0x38 from the main row.
    if (keypad) {
        for (const KeyCode& k : kKeypadKeys)
            if (k.qtKey == qtKey) return k.virtualKey;
    }
    for (const KeyCode& k : kSpecialKeys)
        if (k.qtKey == qtKey) return k.virtualKey;
    // 0 marks a key with no code; ShortcutRelease ignores such keys.
    return 0;
}

int modifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    // Only Ctrl, Alt and Shift are carried; Meta and the keypad flag are dropped.
    if (modifiers & Qt::ControlModifier) flags |= kModifierCtrl;
    if (modifiers & Qt::AltModifier) flags |= kModifierAlt;
    if (modifiers & Qt::ShiftModifier) flags |= kModifierShift;
    return flags;
}

VirtualKeyEvent virtualKeyFromEvent(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // The keypad modifier only chooses the table; it does not reach the flags.
    return {virtualKeyFromQt(event.key(), modifiers.testFlag(Qt::KeypadModifier)),
            modifierFlagsFromQt(modifiers)};
}

void ShortcutRelease::pressed(const QKeyEvent& event) {
    // Skipping repeats keeps the modifiers of the key's first press.
    if (event.isAutoRepeat()) return;
    const VirtualKeyEvent key = virtualKeyFromEvent(event);
    // Keys with no code are skipped as well, because their releases could not be matched.
    if (key.virtualKey == 0 || (key.virtualKey >= 0x10 && key.virtualKey <= 0x12)) return;  // Shift, Ctrl, Alt alone
    for (Held& h : held_) {
        // A second press without a release in between updates the entry instead of adding one, so
        // held_ has at most one entry per key.
        if (h.key == key.virtualKey) {
            h.modifiers = key.modifiers;
            return;
        }
    }
    held_.push_back({key.virtualKey, key.modifiers});
}

VirtualKeyEvent ShortcutRelease::released(const QKeyEvent& event, bool* pressedHere) {
    VirtualKeyEvent key = virtualKeyFromEvent(event);
    bool seen = false;
    // Unmapped keys and auto-repeat releases leave held_ as it is and report pressedHere as false.
    if (key.virtualKey != 0 && !event.isAutoRepeat()) {
        for (auto it = held_.begin(); it != held_.end(); ++it) {
            if (it->key != key.virtualKey) continue;
            // The flags are ORed: if Ctrl (0x2000) was down at the press but released first, the
            // release's 0 becomes 0x2000, so Ctrl+S still reads as Ctrl+S.
            key.modifiers |= it->modifiers;
            // Breaking right after the erase avoids using the now invalid iterator, and no second
            // entry for the key can exist.
            held_.erase(it);
            seen = true;
            break;
        }
    }
    // pressedHere is optional; null skips the report.
    if (pressedHere) *pressedHere = seen;
    return key;
}

}  // namespace yunjian
