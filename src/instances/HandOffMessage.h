// 交接消息 (hand-off message): what a second start of the program sends the
// running one over the meeting socket, and the answer it waits for. One
// message carries the whole list of paths, so concurrent second starts never
// share anything: each list travels on its own connection.
//
// Layout, all numbers little-endian:
//   u32  length of the rest of the message
//   "YJHO", u8 version (1)
//   u32 n, n bytes  the second start's X11 startup id (DESKTOP_STARTUP_ID)
//   u32 n, n bytes  its Wayland activation token (XDG_ACTIVATION_TOKEN)
//   u32 n, n UTF-16LE code units: the passing text of the paths
// The passing text (instances/HandOffText.h) keeps every path whole, line
// breaks, outer blanks and raw-byte units of names that are not UTF-8
// included, since it travels here by its length and not by a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

struct HandOffRequest {
    // Absolute paths, in command-line order; empty to only bring the window
    // to the front.
    std::vector<std::u16string> paths;
    // What the desktop gave the second start so that the window it brings to
    // the front may take the focus; empty when it gave nothing.
    std::string startupId;
    std::string activationToken;

    bool operator==(const HandOffRequest&) const = default;
};

// The running window's answer once it has taken the list.
inline constexpr unsigned char kHandOffTaken = 'K';

// A message larger than this is not one of ours and is refused unread. A
// command line holds at most a few MiB of arguments (the system's limit on
// arguments and environment together, 2 MiB by default); their paths in
// UTF-16 fit. A start with a longer list opens it in a window of its own.
inline constexpr std::size_t kMaxHandOffMessage = 8u << 20;

std::string encodeHandOffRequest(const HandOffRequest& request);

enum class HandOffFrame {
    Incomplete,  // more bytes are needed
    Complete,    // the bytes hold exactly one whole message (`size` bytes)
    Invalid,     // not a message of ours (wrong tag, too large)
};

// How far `received` is from one whole message; `size` receives the whole
// message's length once the length field has arrived.
HandOffFrame handOffFrameState(std::string_view received, std::size_t& size);

// Reads one whole message; false for anything that is not exactly one
// well-formed message.
bool decodeHandOffRequest(std::string_view message, HandOffRequest& request);

}  // namespace yunjian
