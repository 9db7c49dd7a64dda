// What the hand-off tests share: the program started as a child process
// the way a user starts it from a terminal (its own folder, its own
// environment, offscreen), the handle file it keeps, and the recent-files
// list it writes into the settings file, which is how a test outside the
// window sees what the window opened.
#pragma once

#include "instances/SingleInstance.h"
#include "support/TestSupport.h"
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace yunjian::test {

using Clock = std::chrono::steady_clock;

// A running copy of the program; killed when the object goes.
class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    Program(Program&& other) noexcept { *this = std::move(other); }
    Program& operator=(Program&& other) noexcept {
        std::swap(pid_, other.pid_);
        std::swap(status_, other.status_);
        std::swap(ended_, other.ended_);
        return *this;
    }
    ~Program() { kill(); }

    // Starts `program` with the arguments in `folder`; the environment is
    // this process's with `env` set on top. stdout and stderr go to errFile.
    static Program start(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::pair<std::string, std::string>>& env, const std::string& folder,
                         const std::string& errFile = "/dev/null") {
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& [name, value] : env) replaced = replaced || entry.rfind(name + "=", 0) == 0;
            if (!replaced) envText.push_back(entry);
        }
        for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
        std::vector<std::string> argText{program};
        argText.insert(argText.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& a : argText) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        Program p;
        if (posix_spawn(&p.pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) p.pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        return p;
    }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // True once the process has ended (its status is kept).
    bool ended() {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    // The exit status, or -1 while it runs or when it did not exit normally.
    int exitStatus() { return ended() && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

    // Waits for the end without running any event loop; false when the time ran out.
    bool waitForEnd(std::chrono::milliseconds limit) {
        const auto until = Clock::now() + limit;
        while (!ended() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ended();
    }

    void kill() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            ended_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// Polls until the condition holds or the time is over, without any event
// loop; true when it held.
inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The folder the user's runtime folder is in a test: private, as the
// system makes it.
inline std::string privateRuntimeFolder(const TempDir& dir) {
    const std::filesystem::path folder = dir.file("runtime");
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    return folder.string();
}

// The recent-files list as the settings file in the folder holds it: the
// text after "最近打开文件=" up to the line's end; empty when missing.
inline std::u16string storedRecentFiles(const std::filesystem::path& configFolder) {
    const std::string stored = readAll(configFolder / "软件配置.ini");
    std::u16string text(stored.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(stored[2 * i]) |
                                        (static_cast<unsigned char>(stored[2 * i + 1]) << 8));
    const std::u16string key = u"最近打开文件=";
    const size_t at = text.find(key);
    if (at == std::u16string::npos) return {};
    const size_t end = text.find(u'\r', at);
    return text.substr(at + key.size(), end == std::u16string::npos ? std::u16string::npos : end - at - key.size());
}

inline bool recentFilesHold(const std::filesystem::path& configFolder, const std::filesystem::path& file) {
    return storedRecentFiles(configFolder).find(utf16FromUtf8(file.string())) != std::u16string::npos;
}

}  // namespace yunjian::test
