// 打开地址 (open address): hands a web address, a file, a folder or a program
// to the desktop. Web addresses go to the desktop's URL opener; files and
// folders to xdg-open, which picks the user's application for them. When a
// path cannot be opened the user is told so, and the address is left on the
// clipboard to be pasted elsewhere. Nothing here runs through a shell.
#pragma once

#include <QUrl>

#include <functional>
#include <string>

namespace yunjian {

// address with "://" is a web address: it is handed to the URL opener and
// the result is always true (a browser reports its own problems). Otherwise,
// with empty parameters, the file or folder at address is opened with its
// application; with parameters, address names a program that is run with
// the parameters split into arguments as a command line would be (quotes
// group, no shell). False, after the message and the clipboard copy, when
// the path does not exist, no opener is installed, or the opener reports
// that it failed.
bool openAddress(const std::u16string& address, const std::u16string& parameters = {});

// The URL opener for web addresses; QDesktopServices::openUrl unless
// replaced (tests). Returns the previous one.
using WebOpener = std::function<bool(const QUrl&)>;
WebOpener setWebOpener(WebOpener opener);

// How long an opener is given to report failure before it counts as
// started. Returns the previous value (tests shorten it).
int setOpenerWaitMillis(int millis);

}  // namespace yunjian
