// 回收站 (trash): moves a file or folder into the desktop's trash as the
// freedesktop.org trash specification lays it out, so the file manager can
// show and restore it. An entry on the volume of the user's data folder
// goes to $XDG_DATA_HOME/Trash (~/.local/share/Trash); one on another
// volume to that volume's .Trash-<uid> folder. Nothing is ever deleted:
// when no trash can take the entry it stays where it is and the error says
// why.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace yunjian {

struct TrashResult {
    int error = 0;                 // 0 when moved; else the system's error number
    std::u16string trashedPath;    // where the entry went
    explicit operator bool() const { return error == 0; }
};

// `environment` looks up HOME and XDG_DATA_HOME (getenv by default); `now`
// gives the deletion time, seconds since 1970 (local time is written).
TrashResult moveToTrash(std::u16string_view path, const std::function<const char*(const char*)>& environment = {},
                        std::int64_t now = -1);

// The path as a trash information file writes it: every byte outside
// A-Z a-z 0-9 - . _ ~ / as %XX.
std::string trashInfoPath(std::string_view nativePath);

}  // namespace yunjian
