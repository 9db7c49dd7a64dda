#include "platform/DetachedLaunch.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yunjian {

namespace {

// What the watching child reports through the pipe.
struct Report {
    int kind;
    int code;
};

constexpr int kExecFailed = 127;

void writeReport(int fd, LaunchOutcome::Kind kind, int code) {
    const Report report{kind, code};
    ssize_t ignored = write(fd, &report, sizeof report);
    (void)ignored;
}

// Runs in the watching child: only async-signal-safe calls from here on.
[[noreturn]] void watch(const char* program, char* const* argv, int devNull, int reportFd, int waitMillis) {
    // The parent's child-exit handler must not reap the program before we do.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGCHLD, &dfl, nullptr);

    // A second pipe tells exec failure apart from a program that exits 127.
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        writeReport(reportFd, LaunchOutcome::NotStarted, errno);
        _exit(0);
    }
    const pid_t pid = fork();
    if (pid < 0) {
        writeReport(reportFd, LaunchOutcome::NotStarted, errno);
        _exit(0);
    }
    if (pid == 0) {
        close(execPipe[0]);
        close(reportFd);
        if (devNull >= 0) dup2(devNull, STDIN_FILENO);
        // A session of its own: closing our terminal or process group does
        // not reach the opened program.
        setsid();
        execv(program, argv);
        const int error = errno;
        ssize_t ignored = write(execPipe[1], &error, sizeof error);
        (void)ignored;
        _exit(kExecFailed);
    }
    close(execPipe[1]);
    int execError = 0;
    if (read(execPipe[0], &execError, sizeof execError) == static_cast<ssize_t>(sizeof execError)) {
        waitpid(pid, nullptr, 0);
        writeReport(reportFd, LaunchOutcome::NotStarted, execError);
        _exit(0);
    }

    const timespec step{0, 5 * 1000 * 1000};
    for (int waited = 0;; waited += 5) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFSIGNALED(status)) writeReport(reportFd, LaunchOutcome::Signalled, WTERMSIG(status));
            else writeReport(reportFd, LaunchOutcome::Exited, WEXITSTATUS(status));
            _exit(0);
        }
        if (done < 0 && errno != EINTR) break;
        if (waited >= waitMillis) break;
        nanosleep(&step, nullptr);
    }
    // Exiting leaves the program to init, which reaps it when it ends.
    writeReport(reportFd, LaunchOutcome::StillRunning, 0);
    _exit(0);
}

}  // namespace

LaunchOutcome launchDetached(const std::string& program, const std::vector<std::string>& args, int waitMillis) {
    LaunchOutcome outcome;
    if (program.find('/') == std::string::npos) return outcome;
    if (waitMillis < 0) waitMillis = 0;

    // Everything the children need is prepared here: after fork they may
    // not allocate.
    std::vector<std::string> strings;
    strings.reserve(args.size() + 1);
    strings.push_back(program);
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(strings.size() + 1);
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int reportPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC) != 0) return outcome;
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t watcher = fork();
    if (watcher < 0) {
        close(reportPipe[0]);
        close(reportPipe[1]);
        if (devNull >= 0) close(devNull);
        return outcome;
    }
    if (watcher == 0) {
        close(reportPipe[0]);
        watch(program.c_str(), argv.data(), devNull, reportPipe[1], waitMillis);
    }
    close(reportPipe[1]);
    if (devNull >= 0) close(devNull);

    Report report{LaunchOutcome::NotStarted, -1};
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&report);
    while (got < sizeof report) {
        const ssize_t n = read(reportPipe[0], bytes + got, sizeof report - got);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    close(reportPipe[0]);
    while (waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (got != sizeof report) return outcome;
    outcome.kind = static_cast<LaunchOutcome::Kind>(report.kind);
    outcome.exitCode = report.kind == LaunchOutcome::Exited ? report.code : -1;
    return outcome;
}

}  // namespace yunjian
