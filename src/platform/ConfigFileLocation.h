// 配置文件位置 (configuration file location): decides once, at start-up,
// where "软件配置.ini" lives. It stays next to the program when the program's
// folder can take it (a portable copy keeps its settings with it); otherwise
// it goes to the user's configuration folder, $XDG_CONFIG_HOME/yunjian/, or
// ~/.config/yunjian/ when that variable is unset, empty or not absolute.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

inline constexpr std::u16string_view kConfigFileName = u"软件配置.ini";

// What the decision asks of the system, so it can be scripted in tests.
struct ConfigEnvironment {
    // The value of an environment variable, or nothing when it is unset.
    std::function<std::optional<std::u16string>(std::string_view name)> variable;
    // The user's home folder when $HOME does not name one; may be empty.
    std::function<std::u16string()> accountHome;
    // Whether the configuration file at path can be written: its folder takes
    // new files, or the file exists and opens for writing.
    std::function<bool(const std::u16string& path)> canWriteFile;
};

// The full path of the configuration file. programFolder may end with "/".
std::u16string chooseConfigFilePath(std::u16string_view programFolder, const ConfigEnvironment& env);

// The process environment, the account database and real write probes.
ConfigEnvironment systemConfigEnvironment();

}  // namespace yunjian
