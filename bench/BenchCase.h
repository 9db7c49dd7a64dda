// Benchmarks whose measurements each run in a child process of their own
// (so that a child's peak resident memory is its own): what the child uses
// to measure a step and report it, and what the parent uses to run a child
// and read the report. A child prints one line "RESULT ms extraKb a b".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian::bench {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start);

// ---- In the child ---------------------------------------------------------

// What one step needed beyond what the process held when it began, in kB;
// -1 where the kernel cannot reset the process's resident peak.
class StepPeak {
public:
    StepPeak();
    long extraKb() const;

private:
    long before_;
    bool valid_;
};

// The report line: milliseconds, the extra memory of the measured step, and
// up to two further numbers for a breakdown (-1: none).
void printResult(double ms, long extraKb, double a = -1, double b = -1);

// Says on stderr why a case failed, under the benchmark's name; returns 1.
int fail(const char* benchmark, const std::string& why);

// The whole file into a buffer of its size (not zero-filled first).
bool readWhole(const std::string& path, std::unique_ptr<char[]>& buffer, std::size_t& size);
// Writes the bytes to a new file, `piece` bytes per write() at the most,
// with fsync when `sync`.
bool writeWhole(const std::string& path, std::string_view bytes, bool sync, std::size_t piece = SIZE_MAX);

// ---- In the parent --------------------------------------------------------

struct ChildResult {
    bool ok = false;
    double ms = 0;  // the report's, or the wall time from start to exit
    long extraKb = -1;
    double a = -1, b = -1;
    long peakKb = 0;  // the child's whole-life peak resident size
};

// Runs a program to its end (looked up on PATH when the name has no slash),
// its standard error into `log`. With `report`, its "RESULT" line gives the
// numbers; without, the wall time is the result and a zero exit is success.
// A failure is told on stderr with what the program wrote there.
ChildResult runChild(const std::vector<std::string>& arguments, const std::string& log, bool report);

// FNV-1a over the file, read in pieces so the parent stays small: its own
// peak would otherwise count in every child's.
std::optional<std::uint64_t> fileDigest(const std::string& path);

}  // namespace yunjian::bench
