// Running and watching other programs from a benchmark: the environment for
// a child, starting it, its CPU time and memory as /proc reports them, and
// the median of repeated measurements.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace yunjian::bench {

// This process's environment with the "NAME=value" entries of `extra` set
// (replacing entries of the same name).
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);

// Starts a program, looked up on PATH when the name has no slash; its
// standard output goes to `output` and its standard error to `errors`
// (each created or emptied). -1 when it cannot be started.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
            const std::string& output = "/dev/null", const std::string& errors = "/dev/null");

// Starts Xvfb on a display number it picks itself (a number chosen here
// could belong to another server) and returns once it accepts connections;
// `name` receives the display (":N"). The server is started with -noreset:
// by default it starts afresh whenever its last client leaves, and a
// program that connects meanwhile cannot open the display. -1 on failure.
pid_t startXvfb(std::string& name, const std::string& screen = "1600x1000x24");

// Nanoseconds the process's threads have run, from /proc/PID/task/*/schedstat.
std::uint64_t cpuNanoseconds(pid_t pid);

// A field of /proc/PID/status in kB ("VmRSS:", "VmHWM:"), -1 when missing.
long statusKb(pid_t pid, const char* field);

// The median; -1 for no values.
double median(std::vector<double> values);

// Whether the shell finds the program.
bool onPath(const char* program);

}  // namespace yunjian::bench
