/*
 * Checks the conversion of Qt key codes and modifier sets into integer virtual-key codes and
 * modifier flags, both one at a time and from a whole QKeyEvent. The keypad flag selects another
 * code for some keys, and keys that have no mapping give 0.
 */
#include "platform/gui/VirtualKeys.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace yunjian {
namespace {

TEST(VirtualKeys, KeyTable) {
    struct Row {
        int qtKey;
        bool keypad;
        int virtualKey;
    };
    // Shifted symbols share the code of their unshifted key: Colon and Semicolon both give 0xBA,
    // Exclam gives digit 1's 0x31, and Asterisk off the keypad gives digit 8's 0x38. On the
    // keypad, Asterisk, Plus, Minus, Period and Slash get their own codes (0x6A to 0x6F), while
    // keypad digits keep the digit codes. Backtab gives Tab's code, and keypad Enter gives
    // Return's. F25, Key_unknown and a CJK character give 0.
    const Row rows[] = {
        {Qt::Key_A, false, 0x41},         {Qt::Key_Z, false, 0x5A},
        {Qt::Key_0, false, 0x30},         {Qt::Key_9, false, 0x39},
        {Qt::Key_7, true, 0x37},          // keypad digits report the digits
        {Qt::Key_F1, false, 0x70},        {Qt::Key_F4, false, 0x73},
        {Qt::Key_F24, false, 0x87},       {Qt::Key_Return, false, 0x0D},
        {Qt::Key_Enter, true, 0x0D},      {Qt::Key_Escape, false, 0x1B},
        {Qt::Key_Tab, false, 0x09},       {Qt::Key_Backtab, false, 0x09},
        {Qt::Key_Backspace, false, 0x08}, {Qt::Key_Space, false, 0x20},
        {Qt::Key_PageUp, false, 0x21},    {Qt::Key_PageDown, false, 0x22},
        {Qt::Key_End, false, 0x23},       {Qt::Key_Home, false, 0x24},
        {Qt::Key_Left, false, 0x25},      {Qt::Key_Up, false, 0x26},
        {Qt::Key_Right, false, 0x27},     {Qt::Key_Down, false, 0x28},
        {Qt::Key_Insert, false, 0x2D},    {Qt::Key_Delete, false, 0x2E},
        {Qt::Key_Control, false, 0x11},   {Qt::Key_Shift, false, 0x10},
        {Qt::Key_Alt, false, 0x12},       {Qt::Key_Clear, true, 0x0C},
        {Qt::Key_Semicolon, false, 0xBA}, {Qt::Key_Colon, false, 0xBA},
        {Qt::Key_Equal, false, 0xBB},     {Qt::Key_Plus, false, 0xBB},
        {Qt::Key_Comma, false, 0xBC},     {Qt::Key_Minus, false, 0xBD},
        {Qt::Key_Period, false, 0xBE},    {Qt::Key_Slash, false, 0xBF},
        {Qt::Key_Question, false, 0xBF},  {Qt::Key_QuoteLeft, false, 0xC0},
        {Qt::Key_BracketLeft, false, 0xDB}, {Qt::Key_Backslash, false, 0xDC},
        {Qt::Key_BracketRight, false, 0xDD}, {Qt::Key_Apostrophe, false, 0xDE},
        {Qt::Key_Exclam, false, 0x31},    {Qt::Key_ParenRight, false, 0x30},
        {Qt::Key_Asterisk, false, 0x38},  {Qt::Key_Asterisk, true, 0x6A},
        {Qt::Key_Plus, true, 0x6B},       {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Period, true, 0x6E},     {Qt::Key_Slash, true, 0x6F},
        {Qt::Key_Menu, false, 0x5D},      {Qt::Key_NumLock, false, 0x90},
        {Qt::Key_unknown, false, 0},      {Qt::Key_F25, false, 0},
        {0x4E2D /* a CJK character key */, false, 0},
    };
    for (const Row& r : rows) {
        // The key is printed in hex, so a failing row can be found in the table.
        SCOPED_TRACE(testing::Message() << std::hex << "qt key 0x" << r.qtKey << (r.keypad ? " keypad" : ""));
        EXPECT_EQ(r.virtualKey, virtualKeyFromQt(r.qtKey, r.keypad));
    }
}

// Control, Alt and Shift each set one flag and combine by OR: 0x2000 | 0x8000 = 0xA000, and all
// three give 0xE000. The keypad and Meta modifiers add nothing.
TEST(VirtualKeys, ModifierFlags) {
    struct Row {
        Qt::KeyboardModifiers modifiers;
        int flags;
    };
    const Row rows[] = {
        {Qt::NoModifier, 0},
        {Qt::ControlModifier, 0x2000},
        {Qt::AltModifier, 0x4000},
        {Qt::ShiftModifier, 0x8000},
        {Qt::ControlModifier | Qt::ShiftModifier, 0xA000},
        {Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, 0xE000},
        {Qt::KeypadModifier | Qt::MetaModifier, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        EXPECT_EQ(r.flags, modifierFlagsFromQt(r.modifiers));
    }
}

// The event's KeypadModifier selects the keypad code, 0x6A instead of 0x38, but it does not appear
// in the returned modifiers, which hold only Control's 0x2000. Release events are converted the
// same way as presses.
TEST(VirtualKeys, FromEventUsesTheKeypadFlag) {
    const QKeyEvent keypadStar(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier | Qt::ControlModifier, "*");
    const VirtualKeyEvent k = virtualKeyFromEvent(keypadStar);
    EXPECT_EQ(0x6A, k.virtualKey);
    EXPECT_EQ(0x2000, k.modifiers);
    const QKeyEvent ctrlF4(QEvent::KeyRelease, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(0x73, virtualKeyFromEvent(ctrlF4).virtualKey);
    EXPECT_EQ(0x2000, virtualKeyFromEvent(ctrlF4).modifiers);
}

}  // namespace
}  // namespace yunjian
