/*
 * Maps a key and its modifiers to a command number for the caller to dispatch. Exact Ctrl and
 * exact Ctrl+Shift are decided first, and in them an unlisted key is still taken with command 0.
 * Any other modifier mix, including none, Alt or Shift alone, falls to the function keys and Esc,
 * and an unlisted key there is not handled.
 */
#include "app/CommandKeys.h"

#include "app/CommandIds.h"
#include "widgets/KeyNames.h"

namespace yunjian {

namespace {

// Key codes as keyCode carries them; letters are matched as their upper-case character codes.
constexpr int kEsc = 0x1B;
constexpr int kF2 = 0x71;
constexpr int kF3 = 0x72;
constexpr int kF4 = 0x73;
constexpr int kF5 = 0x74;
constexpr int kF6 = 0x75;

// Taken, with the command and no change of focus.
KeyCommand run(int command) { return {true, command, false}; }

}  // namespace

KeyCommand commandForKey(int keyCode, int modifiers, bool findPanelVisible) {
    if (modifiers == kModCtrl) {
        switch (keyCode) {
        case 'F': return run(cmd::Find);
        case 'H': return run(cmd::Replace);
        case 'G': return run(cmd::ToggleFindPanel);
        case 'S': return run(cmd::Save);
        case 'N': return run(cmd::NewPage);
        case kF4: return run(cmd::Close);
        default: return run(0);
        }
    }
    if (modifiers == (kModCtrl | kModShift)) {
        switch (keyCode) {
        case 'S': return run(cmd::SaveAs);
        case 'N': return run(cmd::TenNewPages);
        default: return run(0);
        }
    }
    switch (keyCode) {
    case kF2: return run(cmd::EvaluateSelection);
    case kF3: return run(cmd::FindNext);
    case kF4: return run(cmd::FindPrevious);
    case kF5: return run(cmd::Reread);
    case kF6: return run(cmd::ViewInBrowser);
    case kEsc:
        // Esc closes a visible find panel and returns focus to the editor; with the panel hidden
        // it is still taken, doing nothing.
        if (findPanelVisible) return {true, cmd::ToggleFindPanel, true};
        return run(0);
    default: return {};
    }
}

}  // namespace yunjian
