/*
 * Maps virtual-key codes 0..255 to names through a 256-entry table filled at compile time from a
 * sparse list of named codes. It also maps names back to codes, using a case-insensitive linear
 * search over the same table that returns the lowest matching code. shortcutText builds on keyName
 * to spell a stored shortcut with its modifier bits. menuItemText appends that text to a caption
 * after a tab.
 */
#include "widgets/KeyNames.h"

#include <array>

namespace yunjian {

namespace {

struct NamedKey {
    int code;
    std::u16string_view name;
};

// Only the named codes; every other code has the empty name.
constexpr NamedKey kNamedKeys[] = {
    {0x01, u"LButton"}, {0x02, u"RButton"}, {0x03, u"Break"}, {0x04, u"MButton"},
    {0x05, u"XButton1"}, {0x06, u"XButton2"}, {0x08, u"Backspace"}, {0x09, u"Tab"},
    {0x0C, u"PadCenter"}, {0x0D, u"Enter"}, {0x10, u"Shift"}, {0x11, u"Ctrl"},
    {0x12, u"Alt"}, {0x13, u"Pause"}, {0x14, u"CapsLock"}, {0x15, u"KANA"},
    {0x17, u"JUNJA"}, {0x18, u"FINAL"}, {0x19, u"HANJA"}, {0x1B, u"ESC"},
    {0x1C, u"Convert"}, {0x1D, u"Nonconvert"}, {0x1E, u"Accept"}, {0x1F, u"ModeChange"},
    {0x20, u"Space"}, {0x21, u"PageUp"}, {0x22, u"PageDown"}, {0x23, u"End"},
    {0x24, u"Home"}, {0x25, u"Left"}, {0x26, u"Up"}, {0x27, u"Right"},
    {0x28, u"Down"}, {0x29, u"Select"}, {0x2A, u"Print"}, {0x2B, u"Execute"},
    {0x2C, u"Snapshot"}, {0x2D, u"Ins"}, {0x2E, u"Del"}, {0x2F, u"Help"},
    {0x30, u"0"}, {0x31, u"1"}, {0x32, u"2"}, {0x33, u"3"}, {0x34, u"4"},
    {0x35, u"5"}, {0x36, u"6"}, {0x37, u"7"}, {0x38, u"8"}, {0x39, u"9"},
    {0x41, u"A"}, {0x42, u"B"}, {0x43, u"C"}, {0x44, u"D"}, {0x45, u"E"},
    {0x46, u"F"}, {0x47, u"G"}, {0x48, u"H"}, {0x49, u"I"}, {0x4A, u"J"},
    {0x4B, u"K"}, {0x4C, u"L"}, {0x4D, u"M"}, {0x4E, u"N"}, {0x4F, u"O"},
    {0x50, u"P"}, {0x51, u"Q"}, {0x52, u"R"}, {0x53, u"S"}, {0x54, u"T"},
    {0x55, u"U"}, {0x56, u"V"}, {0x57, u"W"}, {0x58, u"X"}, {0x59, u"Y"},
    {0x5A, u"Z"}, {0x5B, u"LeftWin"}, {0x5C, u"RightWin"}, {0x5D, u"Apps"},
    {0x5F, u"Sleep"}, {0x6A, u"PadMul"}, {0x6B, u"PadPlus"},
    {0x70, u"F1"}, {0x71, u"F2"}, {0x72, u"F3"}, {0x73, u"F4"}, {0x74, u"F5"},
    {0x75, u"F6"}, {0x76, u"F7"}, {0x77, u"F8"}, {0x78, u"F9"}, {0x79, u"F10"},
    {0x7A, u"F11"}, {0x7B, u"F12"}, {0x7C, u"F13"}, {0x7D, u"F14"}, {0x7E, u"F15"},
    {0x7F, u"F16"}, {0x80, u"F17"}, {0x81, u"F18"}, {0x82, u"F19"}, {0x83, u"F20"},
    {0x84, u"F21"}, {0x85, u"F22"}, {0x86, u"F23"}, {0x87, u"F24"},
    {0x90, u"NumLock"}, {0x91, u"ScrollLock"}, {0x92, u"Dictionary"},
    {0x93, u"UnregisterWord"}, {0x94, u"RegisterWord"}, {0x95, u"LeftOYAYUBI"},
    {0x96, u"RightOYAYUBI"}, {0xA0, u"LeftShift"}, {0xA1, u"RightShift"},
    {0xA2, u"LeftControl"}, {0xA3, u"RightControl"}, {0xA4, u"LeftMenu"},
    {0xA5, u"RightMenu"}, {0xA6, u"BrowserBack"}, {0xA7, u"BrowserForward"},
    {0xA8, u"BrowserRefresh"}, {0xA9, u"BrowserStop"}, {0xAA, u"BrowserSearch"},
    {0xAB, u"BrowserFavorites"}, {0xAC, u"BrowserHome"}, {0xAD, u"VolumeMute"},
    {0xAE, u"VolumeDown"}, {0xAF, u"VolumeUp"}, {0xB0, u"MediaNextTrack"},
    {0xB1, u"MediaPrevTrack"}, {0xB2, u"MediaStop"}, {0xB3, u"MediaPlayPause"},
    {0xB4, u"LaunchMail"}, {0xB5, u"LaunchMediaSelect"}, {0xB6, u"LaunchApp1"},
    {0xB7, u"LaunchApp2"}, {0xBA, u";"}, {0xBB, u"="}, {0xBC, u","}, {0xBD, u"-"},
    {0xBE, u"."}, {0xBF, u"/"}, {0xC0, u"`"}, {0xDB, u"["}, {0xDC, u"\\"},
    {0xDD, u"]"}, {0xDE, u"'"}, {0xE1, u"OEM_AX"}, {0xE2, u"OEM_102"},
    {0xE3, u"ICO_HELP"}, {0xE4, u"ICO_00"}, {0xE5, u"PROCESSKEY"}, {0xE6, u"ICO_CLEAR"},
    {0xE7, u"PACKET"}, {0xE9, u"OEM_RESET"}, {0xEA, u"OEM_JUMP"}, {0xEB, u"OEM_PA1"},
    {0xEC, u"OEM_PA2"}, {0xED, u"OEM_PA3"}, {0xEE, u"OEM_WSCTRL"}, {0xEF, u"OEM_CUSEL"},
    {0xF0, u"OEM_ATTN"}, {0xF1, u"OEM_FINISH"}, {0xF2, u"OEM_COPY"}, {0xF3, u"OEM_AUTO"},
    {0xF4, u"OEM_ENLW"}, {0xF5, u"OEM_BACKTAB"}, {0xF6, u"ATTN"}, {0xF7, u"CRSEL"},
    {0xF8, u"EXSEL"}, {0xF9, u"EREOF"}, {0xFA, u"PLAY"}, {0xFB, u"ZOOM"},
    {0xFC, u"NONAME"}, {0xFD, u"PA1"}, {0xFE, u"OEM_CLEAR"},
};

// Runs at compile time. It starts with every slot empty and writes each listed name at its code,
// so unlisted codes such as 0x07 keep the empty name. A code listed twice would keep the later
// entry.
constexpr std::array<std::u16string_view, 256> makeTable() {
    std::array<std::u16string_view, 256> table{};
    for (const NamedKey& k : kNamedKeys) table[k.code] = k.name;
    return table;
}

constexpr std::array<std::u16string_view, 256> kKeyNames = makeTable();

// Folds only a..z; every other character, including non-ASCII letters, is compared unchanged.
char16_t foldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Views of different lengths never match, so the empty name of an unnamed code can never equal a
// non-empty search.
bool equalsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

// Codes outside 0..255 give the empty view instead of indexing past the table. For example,
// keyName(0x41) is "A", while keyName(0x07) and keyName(300) are both empty.
std::u16string_view keyName(int code) {
    if (code < 0 || code > 255) return {};
    return kKeyNames[static_cast<size_t>(code)];
}

int keyCodeFromName(std::u16string_view name) {
    // The empty check is needed: without it "" would equal the empty name of the first unnamed
    // code and return 7. Code 0 is never searched because 0 is the not-found result.
    if (name.empty()) return 0;
    for (int code = 1; code < 256; ++code) {
        if (equalsIgnoringAsciiCase(kKeyNames[static_cast<size_t>(code)], name)) return code;
    }
    return 0;
}

// Only the low byte picks the key, so modifier bits never disturb the lookup. For example,
// kModCtrl | kModShift | 0x53 = 0xA053 gives "Ctrl+Shift+S", and 0x74 alone gives "F5". An unnamed
// low byte gives empty text even when modifiers are set.
std::u16string shortcutText(int shortcut) {
    const std::u16string_view key = keyName(shortcut & 0xFF);
    if (key.empty()) return {};
    std::u16string text;
    if (shortcut & kModCtrl) text += u"Ctrl";
    // Each modifier after the first brings its own "+", so the parts join as "Ctrl+Shift+Alt" with
    // no leading plus.
    if (shortcut & kModShift) text += text.empty() ? u"Shift" : u"+Shift";
    if (shortcut & kModAlt) text += text.empty() ? u"Alt" : u"+Alt";
    // This plus separates the modifiers from the key, and it is added only when at least one
    // modifier was written.
    if (!text.empty()) text += u'+';
    text += key;
    return text;
}

// With no shortcut text (0 or an unnamed low byte) the caption comes back unchanged. For example,
// ("Save", 0x2053) gives "Save\tCtrl+S".
std::u16string menuItemText(std::u16string_view caption, int shortcut) {
    std::u16string text(caption);
    const std::u16string keys = shortcutText(shortcut);
    if (!keys.empty()) {
        text += u'\t';
        text += keys;
    }
    return text;
}

}  // namespace yunjian
