/*
 * Helpers for benchmark cases that run each measurement in a process of its own. The child times a
 * step with millisSince, measures its memory with StepPeak and prints one report line through
 * printResult, or reports failure through fail. In the parent, runChild drains the child's stdout
 * through a pipe, waits for it, parses that line and takes the child's lifetime peak from wait4.
 * fileDigest hashes outputs in 1 MiB pieces.
 */
#include "BenchCase.h"

#include "BenchProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace yunjian::bench {

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

namespace {

// Sets the process's resident high-water mark back to its current size, so
// that the mark read after a step is the peak of that step alone.
bool resetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace

// before_ is declared ahead of valid_, so it is read before the reset runs and valid_ can test it;
// a missing VmRSS line (-1) or a failed reset leaves valid_ false.
StepPeak::StepPeak() : before_(statusKb(::getpid(), "VmRSS:")), valid_(resetPeakResident() && before_ >= 0) {}

long StepPeak::extraKb() const {
    // Peak since the reset minus the size at construction, floored at 0: VmRSS 400000 kB at the
    // start and VmHWM 700000 kB now give 300000.
    return valid_ ? std::max(0L, statusKb(::getpid(), "VmHWM:") - before_) : -1;
}

void printResult(double ms, long extraKb, double a, double b) {
    std::printf("RESULT %.3f %ld %.3f %.3f\n", ms, extraKb, a, b);
    std::fflush(stdout);
}

int fail(const char* benchmark, const std::string& why) {
    std::fprintf(stderr, "%s case failed: %s\n", benchmark, why.c_str());
    return 1;
}

bool readWhole(const std::string& path, std::unique_ptr<char[]>& buffer, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    size = static_cast<std::size_t>(st.st_size);
    buffer.reset(new char[size + 1]);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer.get() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes (end of file before st_size was reached) or an error other than EINTR stops
        // the loop, and the size check below then returns false.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done == size;
}

bool writeWhole(const std::string& path, std::string_view bytes, bool sync, std::size_t piece) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, std::min(bytes.size() - done, piece));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
    }
    const bool synced = !sync || ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced && done == bytes.size();
}

ChildResult runChild(const std::vector<std::string>& arguments, const std::string& log, bool report) {
    ChildResult out;
    std::vector<std::string> all = arguments;
    std::vector<char*> argv;
    for (std::string& s : all) argv.push_back(s.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const Clock::time_point t0 = Clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string text;
    if (spawned == 0) {
        char chunk[4096];
        ssize_t got;
        // The pipe is drained before wait4: a child whose output filled the pipe would block on
        // write while the parent waits, and neither would finish.
        while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0) text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (spawned != 0) return out;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double wall = millisSince(t0);
    // A signal or a nonzero exit status fails the run even when a report line was printed.
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!report) {
        out.ok = exited;
        out.ms = wall;
    } else if (const std::size_t at = text.find("RESULT "); exited && at != std::string::npos) {
        // Parsing starts after the 7 characters of "RESULT "; ok needs all four numbers to read,
        // and fields read before a failure stay set.
        std::istringstream in(text.substr(at + 7));
        in >> out.ms >> out.extraKb >> out.a >> out.b;
        out.ok = static_cast<bool>(in);
    }
    // wait4 fills ru_maxrss for the reaped child, in kilobytes on Linux.
    out.peakKb = usage.ru_maxrss;
    if (!out.ok) {
        std::string command;
        for (const std::string& a : arguments) command += (command.empty() ? "" : " ") + a;
        std::ifstream errors(log);
        std::fprintf(stderr, "'%s' failed (status %d):\n%s\n", command.c_str(), status,
                     std::string(std::istreambuf_iterator<char>(errors), {}).c_str());
    }
    return out;
}

std::optional<std::uint64_t> fileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::uint64_t h = 1469598103934665603ULL;
    std::vector<char> chunk(1 << 20);
    // The loop also runs for a last short read, where read fails but gcount is positive; an empty
    // file returns the starting value unchanged.
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            h = (h ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ULL;
    }
    return h;
}

}  // namespace yunjian::bench
