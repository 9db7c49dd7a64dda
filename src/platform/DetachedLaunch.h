// 分离启动 (detached launch): starts a program with an argument list, never
// through a shell, so no character of an argument can change what runs. The
// program is detached from this process (it outlives it and is never
// killed with it), yet a program that ends quickly, as a desktop opener that
// hands the work on does, still reports how it ended.
#pragma once

#include <string>
#include <vector>

namespace yunjian {

struct LaunchOutcome {
    enum Kind {
        NotStarted,   // the program could not be run (missing, not executable, no resources)
        Exited,       // ended within the wait; exitCode holds its status
        Signalled,    // ended within the wait by a signal
        StillRunning  // still running when the wait was over; it goes on alone
    };
    Kind kind = NotStarted;
    int exitCode = -1;

    bool succeeded() const { return kind == StillRunning || (kind == Exited && exitCode == 0); }
};

// Runs program (a path with a "/"; PATH is not searched) with args as
// argv[1..], standard input from /dev/null, and waits at most waitMillis for
// it to end. The wait blocks the calling thread.
LaunchOutcome launchDetached(const std::string& program, const std::vector<std::string>& args, int waitMillis);

}  // namespace yunjian
