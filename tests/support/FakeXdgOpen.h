// A stand-in for xdg-open for the tests of address opening: a script in a
// temporary folder that records its arguments and exits with a chosen
// status, found through a PATH that holds only that folder, so no real
// application is ever started. Without the script, the PATH finds no opener.
#pragma once

#include "support/TestSupport.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace yunjian::test {

class FakeXdgOpen {
public:
    // exitCode: what the script answers; nullopt: no xdg-open at all.
    explicit FakeXdgOpen(std::optional<int> exitCode = 0) {
        const char* path = std::getenv("PATH");
        if (path) oldPath_ = path;
        const std::filesystem::path bin = dir_.path() / "bin";
        std::filesystem::create_directories(bin);
        log_ = dir_.path() / "log";
        if (exitCode) {
            const std::filesystem::path script = dir_.write(
                "bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log_.string() +
                                    "'\nexit " + std::to_string(*exitCode) + "\n");
            ::chmod(script.c_str(), 0755);
        }
        ::setenv("PATH", bin.c_str(), 1);
    }
    ~FakeXdgOpen() {
        if (oldPath_) ::setenv("PATH", oldPath_->c_str(), 1);
        else ::unsetenv("PATH");
    }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    // Every argument of every call, in order; empty when never called.
    std::vector<std::string> arguments() const {
        std::vector<std::string> lines;
        if (!std::filesystem::exists(log_)) return lines;
        std::istringstream in(readAll(log_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TempDir dir_;
    std::filesystem::path log_;
    std::optional<std::string> oldPath_;
};

}  // namespace yunjian::test
