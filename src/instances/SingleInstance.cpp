/*
 * Finds and manages the meeting point where a second start hands its request to the running
 * instance, and stores the main window's handle in a file. findMeetingPoint turns the program and
 * settings paths into a short name. It then takes the first usable private folder, preferring the
 * runtime folder over the temp one. handOffToRunningInstance tries to deliver the request; failing
 * that, it takes the lock and becomes the listener itself. claimMeetingPoint and
 * releaseMeetingPoint take and give up the socket under that same lock.
 */
#include "instances/SingleInstance.h"

#include "instances/HandOffText.h"
#include "platform/FileSystem.h"
#include "platform/WholeFileReader.h"
#include "platform/WriteFileBytes.h"
#include "util/Sha1.h"
#include "util/Utf.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace yunjian {
namespace {

constexpr std::u16string_view kHandleFile = u"ini/已活动的主窗口句柄.txt";

std::string utf16LeBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(2 * text.size());
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Two bytes make one unit, low byte first. An odd last byte is ignored.
std::u16string textOfUtf16Le(std::string_view bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return text;
}

}  // namespace

MeetingEnvironment systemMeetingEnvironment() {
    MeetingEnvironment env;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR is treated as unset.
    if (runtime && runtime[0] != '\0') env.runtimeFolder = runtime;
    env.tempFolder = systemTempFolder();
    env.uid = currentUserId();
    return env;
}

MeetingPoint findMeetingPoint(std::u16string_view programPath, std::u16string_view settingsFolder,
                              const MeetingEnvironment& env) {
    MeetingPoint point;
    // The digest only makes a short name out of two long paths; nothing is
    // protected by it (the folder is what keeps other users out).
    std::string key = utf8FromUtf16(programPath, Utf8Form::Bytes);
    // The NUL keeps ("ab", "c") and ("a", "bc") from giving the same key.
    key.push_back('\0');
    key += utf8FromUtf16(settingsFolder, Utf8Form::Bytes);
    // 24 hex digits keep the first 96 bits of the digest.
    const std::string name = Sha1::hexDigest(key).substr(0, 24);

    std::vector<std::string> folders;
    std::string reasons;
    // The runtime folder is used only when it is absolute and private. Otherwise its reason is
    // kept for the report.
    if (env.runtimeFolder && !env.runtimeFolder->empty() && env.runtimeFolder->front() == '/') {
        std::string reason;
        if (isPrivateFolder(*env.runtimeFolder, env.uid, &reason)) folders.push_back(*env.runtimeFolder + "/yunjian");
        else reasons += reason + "; ";
    }
    if (!env.tempFolder.empty()) folders.push_back(env.tempFolder + "/yunjian-" + std::to_string(env.uid));

    for (const std::string& folder : folders) {
        const std::string socketPath = folder + "/" + name + ".sock";
        // The socket path's length is checked before the folder is created or checked.
        if (socketPath.size() > maxLocalSocketPath()) {
            reasons += folder + ": path too long for a local socket; ";
            continue;
        }
        std::string reason;
        if (!ensurePrivateFolder(folder, env.uid, &reason)) {
            reasons += reason + "; ";
            continue;
        }
        const std::string lockPath = folder + "/" + name + ".lock";
        reason = socketPlaceProblem(socketPath, lockPath);
        if (!reason.empty()) {
            reasons += reason + "; ";
            continue;
        }
        point.folder = folder;
        point.socketPath = socketPath;
        point.lockPath = lockPath;
        // Reasons from places passed over are kept, without the final "; ", so the caller can tell
        // why an earlier place was not used.
        if (reasons.size() >= 2) point.fallback = reasons.substr(0, reasons.size() - 2);
        return point;
    }
    if (reasons.size() >= 2) reasons.resize(reasons.size() - 2);
    point.problem = reasons.empty() ? std::string("no folder for the meeting point") : reasons;
    return point;
}

HandOffOutcome handOffToRunningInstance(const MeetingPoint& point, const HandOffRequest& request,
                                        std::chrono::milliseconds timeout) {
    HandOffOutcome outcome;
    if (!point.exists()) return outcome;
    const std::string message = encodeHandOffRequest(request);
    // The running window would refuse it unread, and not answering would
    // make it look hung: such a list opens in a window of its own, and the
    // running window stays the meeting point.
    if (message.size() > kMaxHandOffMessage) return outcome;
    // The second round is reached only through the continue below, so delivery is tried at most
    // twice.
    for (int round = 0; round < 2; ++round) {
        const Delivery delivery = deliverToLocalSocket(point.socketPath, message, timeout);
        // Only the 'K' answer counts as a hand-off. Any other result goes on to take the lock.
        if (delivery.result == DeliveryResult::Answered && delivery.answer == kHandOffTaken) {
            outcome.handedOff = true;
            return outcome;
        }
        FileLock lock(point.lockPath);
        if (!lock.locked()) {
            outcome.problem = point.lockPath + ": cannot lock (" + std::strerror(lock.error()) + ")";
            return outcome;
        }
        // Whoever held the lock before us may have just started listening:
        // that window takes the list. A listener that had its chance and
        // did not answer is replaced.
        if (delivery.result == DeliveryResult::NoListener && round == 0 && localSocketListening(point.socketPath))
            continue;
        // Otherwise this start becomes the listener. The socket is returned to the caller in
        // outcome.listening.
        const int error = outcome.listening.listenAt(point.socketPath);
        if (error != 0) outcome.problem = point.socketPath + ": cannot listen (" + std::strerror(error) + ")";
        return outcome;
    }
    return outcome;
}

bool claimMeetingPoint(const MeetingPoint& point, ListeningSocket& socket) {
    if (!point.exists()) return false;
    FileLock lock(point.lockPath);
    // A claim is refused when another listener already answers at the path.
    if (!lock.locked() || localSocketListening(point.socketPath)) return false;
    return socket.listenAt(point.socketPath) == 0;
}

void releaseMeetingPoint(const MeetingPoint& point, ListeningSocket& socket) {
    if (!socket.listening()) return;
    if (!point.exists()) {
        socket.close(false);
        return;
    }
    FileLock lock(point.lockPath);
    // The argument passed to close is whether the lock could be taken.
    socket.close(lock.locked());
}

std::u16string activeWindowHandlePath(std::u16string_view dataFolder) {
    std::u16string path(dataFolder);
    // A slash is added only when missing. An empty folder gives a relative path.
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    return path + std::u16string(kHandleFile);
}

void writeActiveWindowHandle(std::u16string_view dataFolder, std::int32_t id) {
    writeFileBytes(activeWindowHandlePath(dataFolder), utf16LeBytes(formatHandleText(id)));
}

std::int32_t readActiveWindowHandle(std::u16string_view dataFolder) {
    std::string bytes;
    readWholeFile(nativePath(activeWindowHandlePath(dataFolder)), bytes);
    return parseHandleText(textOfUtf16Le(bytes));
}

void clearActiveWindowHandle(std::u16string_view dataFolder, std::int32_t id) {
    // The file is reset only while it still holds this window's id, so a newer instance's handle
    // is left alone.
    if (readActiveWindowHandle(dataFolder) == id) writeActiveWindowHandle(dataFolder, 0);
}

}  // namespace yunjian
