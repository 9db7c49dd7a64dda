// Wrapping and long lines side by side with SciTE, on an X display of the
// benchmark's own (Xvfb), new processes each time, the two programs
// interleaved in alternating order on the same files in the same run:
//
//   wrap   10 MB of mixed Chinese UTF-8 text in short lines, wrapped (the
//          editor wraps texts below its character limit when it opens them;
//          SciTE is told -wrap=1): the time from the start of the program to
//          its window showing and the process going idle.
//   key    one line of about 10.6 million ASCII characters, not wrapped (the
//          editor turns wrapping off for a text above its limit; SciTE does
//          not wrap by default): with the caret in the middle of the line,
//          the time from pressing a key to the process going idle again,
//          which is when the key's repaint is done. The editor's caret gets
//          there through its find panel, SciTE's through -goto.
//
// A process is busy while it used more than a quarter of a core over the
// last 20 ms (its CPU time, summed over its threads, sampled every 5 ms);
// idle after 400 ms without a busy sample. The time reported is that of the
// last busy sample, so a caret that blinks, which costs a trifle, does not
// count, and a process that gets only part of a core on a loaded machine
// still counts as busy. SciTE runs with a
// settings folder of its own and -code.page=65001, so that it shows the
// UTF-8 text as the text it is (at its defaults it would show the bytes of
// every Chinese character as three Latin-1 characters).
//
//   wrap_bench [--repetitions N] [--keys N] [--cases wrap,key] [--keep]
//              [--program PATH]
//
// Flags of Google Benchmark, which the common bench script may pass, are
// ignored.
#include "BenchInputs.h"
#include "BenchProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace yunjian::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// ---- Running programs -----------------------------------------------------

// Runs a short helper program to its end; returns what it printed.
std::string run(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
                const fs::path& scratch) {
    const pid_t pid = spawn(arguments, env, scratch.string());
    if (pid < 0) return {};
    ::waitpid(pid, nullptr, 0);
    std::ifstream in(scratch);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How each process that ended did, once alive() saw it end.
std::map<pid_t, int> endings;

bool alive(pid_t pid) {
    if (endings.count(pid)) return false;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == 0) return true;
    endings[pid] = status;
    return false;
}

// Waits until the process has been idle (see the top of the file) for
// 400 ms; returns the time of its last busy sample, or nothing when it
// ended or stayed busy past the deadline.
std::optional<Clock::time_point> lastBusyMoment(pid_t pid, Clock::time_point since, int timeoutSeconds) {
    constexpr auto kSample = std::chrono::milliseconds(5);
    constexpr auto kWindow = std::chrono::milliseconds(20);
    constexpr double kBusyShare = 0.25;
    constexpr double kQuietMs = 400;
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    std::deque<std::pair<Clock::time_point, uint64_t>> recent = {{Clock::now(), cpuNanoseconds(pid)}};
    auto lastBusy = since;
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(kSample);
        if (!alive(pid)) return std::nullopt;
        const uint64_t cpu = cpuNanoseconds(pid);
        const auto now = Clock::now();
        recent.emplace_back(now, cpu);
        while (recent.size() > 2 && now - recent[1].first >= kWindow) recent.pop_front();
        const double wallNs = std::chrono::duration<double, std::nano>(now - recent.front().first).count();
        if (static_cast<double>(cpu - recent.front().second) > kBusyShare * wallNs) lastBusy = now;
        if (millisBetween(lastBusy, now) >= kQuietMs) return lastBusy;
    }
    return std::nullopt;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "wrap_bench: %s\n", why.c_str());
    return 1;
}

// ---- The display -----------------------------------------------------------

class Display {
public:
    Display(std::string name, fs::path scratch) : name_(std::move(name)), scratch_(std::move(scratch)) {}

    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> all = {"DISPLAY=" + name_};
        all.insert(all.end(), extra.begin(), extra.end());
        return environmentWith(all);
    }

    std::string xdotool(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = {"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return run(command, env(), scratch_);
    }

    // The process's top-level window once it shows: a mapped window with a
    // title (an empty pattern would also match the root window).
    std::optional<std::string> windowOf(pid_t pid, int timeoutSeconds) const {
        const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
        while (Clock::now() < deadline && alive(pid)) {
            std::istringstream ids(xdotool({"search", "--onlyvisible", "--pid", std::to_string(pid), "--name", "."}));
            std::string id;
            if (ids >> id) return id;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // A key with Ctrl held, the way a hand presses it.
    void ctrlKey(const std::string& key) const {
        xdotool({"keydown", "ctrl"});
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xdotool({"key", key});
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        xdotool({"keyup", "ctrl"});
    }

private:
    std::string name_;
    fs::path scratch_;
};

// ---- The cases -------------------------------------------------------------

constexpr const char* kMarker = "QQMIDQQ";
constexpr int kTimeoutSeconds = 240;

struct Program {
    std::string name;
    // The command line that opens `file`; `middle` is the byte offset of the
    // middle of the long line (for SciTE's -goto).
    std::vector<std::string> (*command)(const std::string& binary, const fs::path& file, const fs::path& settings,
                                        bool wrapCase, size_t middle);
    std::vector<std::string> (*env)(const fs::path& settings);
    // Puts the caret in the middle of the long line, where the command line
    // did not.
    void (*toMiddle)(const Display& display);
};

std::vector<std::string> yunjianCommand(const std::string& binary, const fs::path& file, const fs::path& settings,
                                        bool, size_t) {
    return {binary, "--config-dir", settings.string(), file.string()};
}
std::vector<std::string> yunjianEnv(const fs::path&) { return {}; }
void yunjianToMiddle(const Display& display) {
    // The find panel: the marker, F3 to find it, Ctrl+G to hide the panel
    // (the edit box gets the keys again), Right to stand after the marker.
    display.ctrlKey("f");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.xdotool({"type", "--delay", "30", kMarker});
    display.xdotool({"key", "F3"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    display.ctrlKey("g");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    display.xdotool({"key", "Right"});
}

std::vector<std::string> sciteCommand(const std::string&, const fs::path& file, const fs::path&, bool wrapCase,
                                      size_t middle) {
    if (wrapCase) return {"scite", "-code.page=65001", "-wrap=1", file.string()};
    return {"scite", "-code.page=65001", file.string(), "-goto:1," + std::to_string(middle)};
}
// SciTE leaves a named pipe, SciTE.<pid>.in, in the temporary folder when it
// is killed, and a later SciTE that gets the same process id gives up: each
// run has a temporary folder of its own.
std::vector<std::string> sciteEnv(const fs::path& settings) {
    return {"SciTE_HOME=" + settings.string(), "TMPDIR=" + settings.string()};
}
void sciteToMiddle(const Display&) {}

struct Timing {
    double openMs = -1;
    std::vector<double> keyMs;
};

Timing measure(const Program& program, const std::string& binary, const Display& display, const fs::path& file,
               const fs::path& settings, bool wrapCase, size_t middle, int keys) {
    Timing timing;
    fs::create_directories(settings);
    const auto started = Clock::now();
    const fs::path errors = settings.parent_path() / (settings.filename().string() + ".stderr");
    const pid_t pid = spawn(program.command(binary, file, settings, wrapCase, middle), display.env(program.env(settings)),
                            "/dev/null", errors.string());
    if (pid < 0) return timing;
    const std::optional<std::string> window = display.windowOf(pid, kTimeoutSeconds);
    const std::optional<Clock::time_point> idle =
        window ? lastBusyMoment(pid, started, kTimeoutSeconds) : std::nullopt;
    if (!idle) {
        std::string why = window ? "stayed busy after it opened the file" : "showed no window";
        if (!alive(pid)) {
            const int status = endings[pid];
            why = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                      : "ended with status " + std::to_string(WEXITSTATUS(status));
        }
        std::ifstream in(errors);
        std::stringstream said;
        said << in.rdbuf();
        std::fprintf(stderr, "wrap_bench: %s %s%s%s\n", program.name.c_str(), why.c_str(),
                     said.str().empty() ? "" : "; it said: ", said.str().substr(0, 400).c_str());
    }
    if (idle) timing.openMs = millisBetween(started, *idle);
    if (idle && !wrapCase) {
        display.xdotool({"windowfocus", "--sync", *window});
        program.toMiddle(display);
        if (!lastBusyMoment(pid, Clock::now(), kTimeoutSeconds)) {
            std::fprintf(stderr, "wrap_bench: %s %s before the keys\n", program.name.c_str(),
                         alive(pid) ? "stayed busy" : "ended");
        } else {
            const char* const letters[] = {"x", "y", "z"};
            for (int k = 0; k < keys; ++k) {
                const auto pressed = Clock::now();
                display.xdotool({"key", letters[k % 3]});
                const std::optional<Clock::time_point> done = lastBusyMoment(pid, pressed, kTimeoutSeconds);
                if (!done) {
                    std::fprintf(stderr, "wrap_bench: %s %s after key %d\n", program.name.c_str(),
                                 alive(pid) ? "stayed busy" : "ended", k + 1);
                    break;
                }
                timing.keyMs.push_back(millisBetween(pressed, *done));
            }
        }
    }
    if (alive(pid)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    fs::remove_all(settings, ec);
    fs::remove(errors, ec);
    return timing;
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = 3;
    int keys = 2;
    std::string caseList = "wrap,key";
    bool keep = false;
    std::string binary = YUNJIAN_BINARY;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repetitions" && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--keys" && i + 1 < argc) {
            keys = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--cases" && i + 1 < argc) {
            caseList = argv[++i];
        } else if (a == "--program" && i + 1 < argc) {
            binary = argv[++i];
        } else if (a == "--keep") {
            keep = true;
        } else if (a.rfind("--benchmark_", 0) != 0) {
            std::fprintf(stderr,
                         "usage: %s [--repetitions N] [--keys N] [--cases wrap,key] [--keep] [--program PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    for (const char* tool : {"scite", "Xvfb", "xdotool"})
        if (!onPath(tool)) return fail(std::string(tool) + " is missing (scripts/bench.sh installs it)");
    const bool wrapCase = caseList.find("wrap") != std::string::npos;
    const bool keyCase = caseList.find("key") != std::string::npos;

    char folderTemplate[] = "/tmp/yunjian-wrap-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) return fail("no temporary folder");
    const fs::path root = folderTemplate;

    // An X display of our own, so that nothing else draws meanwhile. Xvfb
    // picks a free display number itself and says which, once it accepts
    // connections: a number chosen here could belong to another server.
    std::string displayName;
    const pid_t xvfb = startXvfb(displayName);
    if (xvfb < 0) return fail("cannot start Xvfb");
    const Display display(displayName, root / "xdotool.out");

    // The inputs.
    const fs::path wrapFile = root / "wrap-10mb.txt";
    const fs::path lineFile = root / "line-10mb.txt";
    size_t middle = 0;
    {
        const std::string& text = yunjian::bench::mixedChineseUtf8(yunjian::bench::k10MB);
        std::ofstream(wrapFile, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        // Above the editor's limit of 10485760 characters, so it opens the
        // line unwrapped.
        std::string line = yunjian::bench::pureAscii(10'600'000);
        std::replace(line.begin(), line.end(), '\n', ' ');
        middle = line.find(' ', line.size() / 2) + 1;
        line.insert(middle, kMarker);
        middle += std::strlen(kMarker);
        std::ofstream(lineFile, std::ios::binary).write(line.data(), static_cast<std::streamsize>(line.size()));
    }

    const Program yunjian{"yunjian", yunjianCommand, yunjianEnv, yunjianToMiddle};
    const Program scite{"SciTE", sciteCommand, sciteEnv, sciteToMiddle};

    std::vector<double> wrapOurs, wrapTheirs, keyOurs, keyTheirs;
    int runNumber = 0;
    for (int r = 0; r < repetitions; ++r) {
        const bool oursFirst = r % 2 == 0;
        const Program* order[2] = {oursFirst ? &yunjian : &scite, oursFirst ? &scite : &yunjian};
        for (const Program* program : order) {
            const bool ours = program == &yunjian;
            if (wrapCase) {
                const Timing t = measure(*program, binary, display, wrapFile, root / ("settings-" + std::to_string(++runNumber)),
                                         true, middle, keys);
                if (t.openMs < 0) std::fprintf(stderr, "wrap_bench: %s did not come to rest on the wrapped text\n", program->name.c_str());
                else (ours ? wrapOurs : wrapTheirs).push_back(t.openMs);

            }
            if (keyCase) {
                const Timing t = measure(*program, binary, display, lineFile, root / ("settings-" + std::to_string(++runNumber)),
                                         false, middle, keys);
                if (t.keyMs.empty()) std::fprintf(stderr, "wrap_bench: %s did not come to rest after a key in the long line\n", program->name.c_str());
                for (double ms : t.keyMs) (ours ? keyOurs : keyTheirs).push_back(ms);
            }
        }
        std::fprintf(stderr, "wrap_bench: repetition %d of %d done\n", r + 1, repetitions);
    }

    std::printf("%-46s %11s %11s %7s\n", "case", "yunjian ms", "SciTE ms", "ratio");
    auto report = [](const char* name, const std::vector<double>& ours, const std::vector<double>& theirs) {
        const double a = median(ours);
        const double b = median(theirs);
        std::printf("%-46s %11.0f %11.0f %7.2f\n", name, a, b, a > 0 && b > 0 ? a / b : -1.0);
    };
    if (wrapCase) report("10 MB UTF-8 wrapped: start to idle", wrapOurs, wrapTheirs);
    if (keyCase) report("key in the middle of a 10.6 MB line: to idle", keyOurs, keyTheirs);
    std::printf("  target: ratio <= 1.0 for both; medians of %d runs (wrap) and %d keys (key)\n", repetitions,
                repetitions * keys);

    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    if (!keep) {
        std::error_code ec;
        fs::remove_all(root, ec);
    } else {
        std::printf("  inputs kept in %s\n", root.c_str());
    }
    return 0;
}
