// 单实例 (single instance): one main window per program file, settings folder
// and user. A second start hands its file paths to the running window over
// a local socket (the meeting point) and ends; only when nobody takes them
// does it open a window of its own, and then it becomes the meeting point
// itself, so a hand-off never loses a file.
//
// The meeting point lives in a folder only this user may enter: the user's
// runtime folder ($XDG_RUNTIME_DIR/yunjian) or, failing that, a folder of our
// own under the temporary folder. Its name is derived from the program
// file's real path and the settings folder in use, so a copy of the program
// in another folder, or a start with other settings, is an instance of its
// own. Processes that take the meeting point over do so under a lock file
// beside it, one at a time. A folder whose socket or lock place holds
// something else (a folder at the socket's place, a symbolic link at the
// lock's) is passed over for the next one; every start passes it over
// alike, so they still meet.
//
// The handle file "ini/已活动的主窗口句柄.txt" in the data folder (beside the
// settings) holds, for scripts that look at it, the process id of the
// window that is the meeting point, or "0" after that window has gone: raw
// UTF-16LE, no byte-order mark, the number as "%d".
#pragma once

#include "instances/HandOffMessage.h"
#include "platform/LocalSocket.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

// How long a second start waits for the running window's answer before it
// opens a window of its own.
inline constexpr std::chrono::milliseconds kHandOffAnswerTimeout{5000};

struct MeetingEnvironment {
    std::optional<std::string> runtimeFolder;  // $XDG_RUNTIME_DIR
    std::string tempFolder;                    // $TMPDIR when absolute, else /tmp
    unsigned uid = 0;
};

MeetingEnvironment systemMeetingEnvironment();

struct MeetingPoint {
    std::string folder;
    std::string socketPath;  // empty: this start has no meeting point
    std::string lockPath;
    std::string problem;     // why there is none, for the terminal
    // Why a folder before the one taken could not be used, for the
    // terminal; empty when the first one served.
    std::string fallback;

    bool exists() const { return !socketPath.empty(); }
};

// The meeting point of one program file with one settings folder. Both
// paths should be canonical (platform/ProgramFile.h), so every way of naming
// the same program and folder meets at the same point. The private folder
// is created when missing; a folder that another user owns or that others
// may enter gives no meeting point.
MeetingPoint findMeetingPoint(std::u16string_view programPath, std::u16string_view settingsFolder,
                              const MeetingEnvironment& env);

struct HandOffOutcome {
    bool handedOff = false;
    // Why this start, not handed off, could not take the meeting point
    // either (later starts will not find its window), for the terminal.
    std::string problem;
    // When not handed off: the meeting point this start has taken (it listens
    // from now on, and later starts wait for its window), or nothing when
    // there is no meeting point.
    ListeningSocket listening;
};

// Offers the request to the running window and waits up to `timeout` for
// its answer. Handed off: the process ends without a window. Otherwise the
// start goes on: nobody listened (a socket left by a process that was
// killed is taken over), or the listener never answered (it hangs or is
// closing; this start takes the meeting point from it). A list too long
// for one message is not offered: it opens in a window of its own, which
// does not take the meeting point.
HandOffOutcome handOffToRunningInstance(const MeetingPoint& point, const HandOffRequest& request,
                                        std::chrono::milliseconds timeout = kHandOffAnswerTimeout);

// Takes the meeting point for a window that does not listen when nobody
// listens there any more; true when `socket` listens afterwards.
bool claimMeetingPoint(const MeetingPoint& point, ListeningSocket& socket);

// Stops listening; the socket file is removed only while it is still this
// process's, so a newer window's meeting point stays.
void releaseMeetingPoint(const MeetingPoint& point, ListeningSocket& socket);

// The handle file in a data folder.
std::u16string activeWindowHandlePath(std::u16string_view dataFolder);
// Writes the identifier; failures are ignored (the file only informs).
void writeActiveWindowHandle(std::u16string_view dataFolder, std::int32_t id);
// 0 when the file is missing, empty or not a number.
std::int32_t readActiveWindowHandle(std::u16string_view dataFolder);
// Writes "0" when the file still names `id`: a window that has gone leaves
// another window's identifier in place.
void clearActiveWindowHandle(std::u16string_view dataFolder, std::int32_t id);

}  // namespace yunjian
