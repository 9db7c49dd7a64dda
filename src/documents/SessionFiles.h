// 会话文件 (session files): the files open at exit, with their caret
// positions, as the configuration stores them, so that the next start
// without files can open them again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

inline constexpr std::u16string_view kSessionSection = u"主界面";
inline constexpr std::u16string_view kSessionKey = u"上次打开的文件";

struct SessionFile {
    std::u16string path;  // absolute
    std::int64_t caret = 0;
    bool operator==(const SessionFile&) const = default;
};

struct Session {
    std::vector<SessionFile> files;  // in tab order
    int current = -1;                // index into files of the current tab; -1 none
    bool operator==(const Session&) const = default;
};

// "caret:path" items joined with "|", the current one after a "*". A path
// that would not read back as itself (it holds "|", or begins or ends with
// a blank) is left out.
std::u16string sessionStoredText(const Session& session);
// The session of a stored text; items that do not read are dropped.
Session sessionFromStoredText(std::u16string_view text);

}  // namespace yunjian
