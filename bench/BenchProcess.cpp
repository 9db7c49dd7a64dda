/*
 * Process helpers for benchmarks that drive other programs. environmentWith builds an environment
 * list that spawn turns into the envp array for posix_spawnp. spawn and startXvfb return without
 * waiting, so the caller reaps the pid. cpuNanoseconds and statusKb sample a running process
 * through /proc, median summarises repeated timings, and onPath asks the shell whether a program
 * exists.
 */
#include "BenchProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

extern char** environ;

namespace yunjian::bench {

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // A name is matched up to and including '=', so "LANG=C" replaces "LANG=en_US.UTF-8" but
        // keeps "LANGUAGE=..."; the extra entries are appended after the kept ones.
        for (const std::string& x : extra) replaced = replaced || entry.rfind(x.substr(0, x.find('=') + 1), 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
            const std::string& output, const std::string& errors) {
    // Copies give the mutable char* that the argv and envp arrays need, and they must live until
    // posix_spawnp returns.
    std::vector<std::string> args = arguments;
    std::vector<std::string> envText = env;
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t startXvfb(std::string& name, const std::string& screen) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    std::vector<std::string> env = environmentWith({});
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Xvfb writes the display number to descriptor 3 once it accepts connections.
    std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Xvfb's descriptor 3 becomes the pipe's write end; the parent then closes its own copy so
    // that the read below ends at end of file if Xvfb exits without writing a number.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string number;
    char c = 0;
    while (pid > 0 && ::read(pipeEnds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeEnds[0]);
    // No spawn, or no digits before end of file, is a failure; a started server is stopped and
    // reaped so that no process is left behind.
    if (pid < 0 || number.empty()) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    name = ":" + number;
    return pid;
}

std::uint64_t cpuNanoseconds(pid_t pid) {
    // Sums the first schedstat field of each thread; a thread that exits before its file is opened
    // adds nothing, and a missing process gives 0.
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::uint64_t total = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream in(folder + "/" + entry->d_name + "/schedstat");
        std::uint64_t ns = 0;
        if (in >> ns) total += ns;
    }
    ::closedir(dir);
    return total;
}

long statusKb(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    // The prefix includes the colon, and atol skips the padding and stops at " kB": "VmHWM:
    // 123456 kB" gives 123456.
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    // For an even count the upper middle is taken: {1, 2, 3, 4} gives 3.
    return values[values.size() / 2];
}

bool onPath(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    // Any nonzero result from std::system, whether the command failed or the shell could not run,
    // counts as not found.
    return std::system(command.c_str()) == 0;
}

}  // namespace yunjian::bench
