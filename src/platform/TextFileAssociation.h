// 文本文件关联 (text-file association): makes this program the user's default
// application for plain text, and takes that back. A desktop entry for the
// program goes into the user's applications folder, and the list of default
// applications (mimeapps.list) in the user's configuration folder names it
// first for text/plain. The text rules work on the files' UTF-8 bytes so
// they can be checked without touching a real home folder.
#pragma once

#include "platform/ConfigFileLocation.h"

#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

inline constexpr std::string_view kDesktopEntryId = "yunjian.desktop";
inline constexpr std::string_view kPlainTextMimeType = "text/plain";

// One command-line argument as it is written in a desktop entry's Exec
// value: in double quotes, with ", `, $ and \ escaped for the Exec rules and
// % doubled, then with the string-value escapes applied (so a literal
// backslash becomes four).
std::string desktopExecArgument(std::string_view argument);

// The whole desktop entry of the program at programPath, opening any number
// of files (%F) and declaring text/plain.
std::string desktopEntryText(std::u16string_view programPath);

// The list text with desktopId first among the defaults for mimeType in the
// [Default Applications] group. Applications already listed for it stay
// behind it, so they take over again when it is removed; every other line is
// kept byte for byte. A missing key is added at the end of the group, a
// missing group at the end of the text.
std::string withDefaultApplication(std::string_view listText, std::string_view mimeType, std::string_view desktopId);

// The list text with desktopId removed from the defaults for mimeType; a key
// left without applications is removed. Every other line is kept.
std::string withoutDefaultApplication(std::string_view listText, std::string_view mimeType,
                                      std::string_view desktopId);

struct AssociationFiles {
    std::u16string desktopEntry;  // $XDG_DATA_HOME/applications/yunjian.desktop
    std::u16string mimeAppsList;  // $XDG_CONFIG_HOME/mimeapps.list
};

// The two files, from XDG_DATA_HOME and XDG_CONFIG_HOME when they are
// absolute, else from the home folder (~/.local/share, ~/.config). Nothing
// when no home folder can be found.
std::optional<AssociationFiles> associationFiles(const ConfigEnvironment& env);

// Ticked: writes the desktop entry for programPath and makes it the default
// for text/plain. Not ticked: removes it as the default again; the desktop
// entry stays, so the program is still offered for opening files. False when
// a file could not be read or written (a list that cannot be read is never
// overwritten); the caller stays silent about it.
bool applyTextFileAssociation(bool makeDefault, std::u16string_view programPath,
                              const ConfigEnvironment& env = systemConfigEnvironment());

}  // namespace yunjian
