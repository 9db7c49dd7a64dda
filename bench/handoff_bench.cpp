// Hand-off benchmark: a second start of the program with 100 files hands
// them to the running window and exits. Its time, from the start of the
// process to its end, is reported as a multiple of `yunjian --version`
// (the same program loaded, exiting at once), the two measured side by
// side, in alternation, in the same run. The target is at most 2.
//
//   handoff_bench [--rounds N]
//
// The running window is the real program on the offscreen platform, with
// its settings and meeting point in a temporary folder. Flags of Google
// Benchmark, which the common bench script may pass, are ignored.
#include "BenchProcess.h"
#include "instances/SingleInstance.h"
#include "util/Utf.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace yunjian::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;

// Milliseconds from the spawn to the end of the process; -1 when it failed
// or ended with another status than 0.
double timedRun(const std::vector<std::string>& arguments, const std::vector<std::string>& env) {
    const auto started = Clock::now();
    const pid_t pid = spawn(arguments, env);
    if (pid < 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

int fail(const char* why) {
    std::fprintf(stderr, "handoff_bench: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (a.rfind("--benchmark_", 0) != 0) {
            std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
            return 2;
        }
    }

    char folderTemplate[] = "/tmp/yunjian-handoff-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) return fail("no temporary folder");
    const fs::path root = folderTemplate;
    const fs::path runtime = root / "runtime";
    const fs::path config = root / "config";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i) {
        const fs::path file = root / ("file " + std::to_string(i) + ".txt");
        std::ofstream(file) << "text " << i << "\n";
        files.push_back(file.string());
    }

    const std::string program = YUNJIAN_BINARY;
    const std::vector<std::string> env = environmentWith(
        {"QT_QPA_PLATFORM=offscreen", "YUNJIAN_ACP=936", "XDG_RUNTIME_DIR=" + runtime.string()});
    const pid_t window = spawn({program, "--config-dir", config.string()}, env);
    if (window < 0) return fail("cannot start the program");
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (yunjian::readActiveWindowHandle(yunjian::utf16FromUtf8(config.string())) != window) {
        if (Clock::now() > until) {
            ::kill(window, SIGKILL);
            return fail("the window did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::vector<std::string> handOff{program, "--config-dir", config.string()};
    handOff.insert(handOff.end(), files.begin(), files.end());
    const std::vector<std::string> version{program, "--version"};

    std::vector<double> handOffMs, versionMs;
    for (int round = -2; round < rounds; ++round) {  // two rounds to warm up
        // The window opens each list after answering; let it settle so both
        // runs find the machine equally quiet.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const double v = timedRun(version, env);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const double h = timedRun(handOff, env);
        if (v < 0 || h < 0) {
            ::kill(window, SIGKILL);
            return fail("a run failed");
        }
        if (round >= 0) {
            versionMs.push_back(v);
            handOffMs.push_back(h);
        }
    }
    const bool stillOne = ::waitpid(window, nullptr, WNOHANG) == 0 &&
                          yunjian::readActiveWindowHandle(yunjian::utf16FromUtf8(config.string())) == window;
    ::kill(window, SIGKILL);
    ::waitpid(window, nullptr, 0);
    std::error_code ec;
    fs::remove_all(root, ec);
    if (!stillOne) return fail("a second start opened a window of its own");

    const double h = median(handOffMs);
    const double v = median(versionMs);
    std::printf("second start with %d files, handed off: median %.2f ms over %d rounds\n", kFiles, h, rounds);
    std::printf("yunjian --version:                      median %.2f ms\n", v);
    std::printf("ratio hand-off / --version: %.2f (target <= 2.00)%s\n", h / v, h / v <= 2.0 ? "" : "  ABOVE TARGET");
    return 0;
}
