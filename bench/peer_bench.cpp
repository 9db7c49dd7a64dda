// Opening a large file side by side with SciTE: each run is a new process of
// either program, started with the file on its command line on an X display
// of its own (Xvfb), and timed to the moment its window shows and the process
// goes idle (its CPU time, summed over its threads, stops growing). Peak
// memory is the process's resident high-water mark at that moment. The two
// programs run interleaved, in alternating order, on the same files in the
// same run, and the report gives the ratios of the medians. --program runs
// another build of the editor than the one built with the benchmark;
// --baseline adds a second build of the editor (an older one, say) to the
// same interleaved runs, reported on a line of its own, so that a change is
// judged by ratios measured side by side under the same load.
//
//   peer_bench [--repetitions N] [--cases utf8,ascii,gbk,...] [--big] [--keep]
//              [--program PATH] [--baseline PATH]
//
// Cases: utf8 (100 MB mixed Chinese), ascii (100 MB), gbk (the utf8 text in
// GBK, about 82 MB), sjis, big5, euckr, cp1251 (about 100 MB of text in
// those code pages; the editor is told the code page as a Windows system
// would), and with --big a 1 GB UTF-8 file. SciTE runs at its defaults, with
// a settings folder of its own. Flags of Google Benchmark, which the common
// bench script may pass, are ignored.
#include "BenchInputs.h"
#include "BenchProcess.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace yunjian::bench;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ---- Inputs ------------------------------------------------------------------

struct Script {
    const char* name;
    const char* charset;  // ICU name of the file's code page
    int codePage;         // the Windows system code page the editor is given
    std::u16string letters;
};

// Lines of about 80 columns: ASCII words and runs of the script's letters,
// the same bytes on every run.
std::u16string lineOf(const Script& script, uint64_t& state) {
    auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    };
    std::u16string line;
    int column = 0;
    while (column < 80) {
        const uint32_t r = next();
        if ((r & 1) == 0) {
            for (int k = 0; k < 4; ++k, column += 2) line += script.letters[next() % script.letters.size()];
        } else {
            const int word = 2 + static_cast<int>(r % 8);
            for (int k = 0; k < word; ++k) line += static_cast<char16_t>(u'a' + next() % 26);
            column += word;
        }
        line += u' ';
        ++column;
    }
    line += u'\n';
    return line;
}

size_t utf8Size(const std::u16string& bmpText) {
    size_t n = 0;
    for (char16_t c : bmpText) n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    return n;
}

// Writes about `textBytes` of text in the script's code page; returns the
// size of the same text in UTF-8, 0 when it could not be written.
size_t writeCodePageFile(const fs::path& path, const Script& script, size_t textBytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(script.charset, &status), ucnv_close);
    if (U_FAILURE(status)) return 0;
    std::ofstream out(path, std::ios::binary);
    uint64_t state = 0x2545F4914F6CDD1DULL;
    size_t written = 0, utf8 = 0;
    std::string bytes;
    while (utf8 < textBytes) {
        const std::u16string line = lineOf(script, state);
        utf8 += utf8Size(line);
        bytes.resize(line.size() * 4 + 16);
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
                                          line.data(), static_cast<int32_t>(line.size()), &status);
        if (U_FAILURE(status)) return 0;
        out.write(bytes.data(), n);
        written += static_cast<size_t>(n);
    }
    return out ? utf8 : 0;
}

bool writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The bytes of a UTF-8 text in GBK.
bool writeGbkOf(const fs::path& path, const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, void (*)(UConverter*)> gbk(ucnv_open("GBK", &status), ucnv_close);
    if (U_FAILURE(status)) return false;
    std::ofstream out(path, std::ios::binary);
    std::u16string units;
    std::string bytes;
    size_t at = 0;
    while (at < utf8.size()) {
        size_t end = utf8.find('\n', at);
        end = end == std::string::npos ? utf8.size() : end + 1;
        units.resize(end - at);
        int32_t length = 0;
        status = U_ZERO_ERROR;
        u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &length, utf8.data() + at,
                      static_cast<int32_t>(end - at), &status);
        bytes.resize(static_cast<size_t>(length) * 2 + 16);
        const int32_t n = ucnv_fromUChars(gbk.get(), bytes.data(), static_cast<int32_t>(bytes.size()), units.data(),
                                          length, &status);
        if (U_FAILURE(status)) return false;
        out.write(bytes.data(), n);
        at = end;
    }
    return static_cast<bool>(out);
}

struct Case {
    std::string name;
    fs::path file;
    int codePage = 936;
    uint64_t bytes = 0;
    uint64_t utf8Bytes = 0;  // the size of the text in UTF-8
    bool utf8 = true;        // the file is UTF-8 (or ASCII)
};

// ---- Running a program -------------------------------------------------------

// Whether the process has a window mapped on the display.
bool hasVisibleWindow(pid_t pid, const std::string& display) {
    const std::string command =
        "DISPLAY=" + display + " xdotool search --onlyvisible --pid " + std::to_string(pid) + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

struct RunResult {
    double ms = -1;   // start to idle
    long peakKb = -1;
    std::map<std::string, long> residentKb;  // by kind of mapping, at idle
};

// The kind of memory a mapping of /proc/PID/smaps holds, by its name.
std::string kindOfMapping(const std::string& name, const std::string& program) {
    const std::string file = name.substr(name.rfind('/') + 1);
    auto has = [&](const char* part) { return file.find(part) != std::string::npos; };
    if (name.empty() || name == "[heap]" || name == "[stack]" || name.rfind("[anon", 0) == 0) return "heap and anonymous";
    if (name.rfind("/memfd:xorg", 0) == 0 || name.rfind("/SYSV", 0) == 0) return "X shared memory (window image)";
    if (name == program) return "the program's own code and data";
    if (has("libQt6")) return "Qt libraries";
    if (has("qscintilla")) return "QScintilla";
    if (has("libicu")) return "ICU";
    if (name.rfind("/usr/share/fonts", 0) == 0 || has("fontconfig") || has(".cache-") || has("freetype") ||
        has("harfbuzz") || has("graphite"))
        return "fonts (files, caches, FreeType, HarfBuzz)";
    if (has("libc.so") || has("libstdc++") || has("libm.so") || has("ld-linux") || has("libgcc_s")) return "C and C++ runtime";
    if (has("libX") || has("libxcb") || has("libxkb") || has("libICE") || has("libSM")) return "X client libraries";
    if (name[0] == '[') return "kernel pages ([vdso], ...)";
    return "other files and libraries";
}

// The process's resident memory by kind of mapping.
std::map<std::string, long> residentByKind(pid_t pid, const std::string& program) {
    std::map<std::string, long> kinds;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line, kind;
    std::error_code ec;
    const std::string programPath = fs::canonical(program, ec).string();
    while (std::getline(in, line)) {
        if (line.rfind("Rss:", 0) == 0) {
            kinds[kind] += std::atol(line.c_str() + 4);
            continue;
        }
        // A mapping's first line: address range, permissions, offset,
        // device, inode and the name, if any.
        if (line.empty() || !std::isxdigit(static_cast<unsigned char>(line[0])) || line.find('-') > 16) continue;
        std::istringstream fields(line);
        std::string range, perms, offset, device, inode, name;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        kind = kindOfMapping(name, programPath);
    }
    return kinds;
}

// Starts the program and waits until its window shows and it has used no
// CPU time for `quietMs`. The time reported is that of the last CPU time
// growth, so the quiet wait itself is not counted.
RunResult timedOpen(const std::vector<std::string>& arguments, const std::vector<std::string>& env,
                    const std::string& display, int timeoutSeconds, bool byKind = false) {
    constexpr double quietMs = 400;
    RunResult result;
    const auto started = Clock::now();
    const pid_t pid = spawn(arguments, env);
    if (pid < 0) return result;
    uint64_t lastCpu = 0;
    auto lastGrowth = started;
    const auto deadline = started + std::chrono::seconds(timeoutSeconds);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return result;  // ended before it went idle
        const uint64_t cpu = cpuNanoseconds(pid);
        const auto now = Clock::now();
        if (cpu != lastCpu) {
            lastCpu = cpu;
            lastGrowth = now;
            continue;
        }
        if (std::chrono::duration<double, std::milli>(now - lastGrowth).count() < quietMs) continue;
        if (!hasVisibleWindow(pid, display)) {
            lastGrowth = Clock::now();
            continue;
        }
        // The search itself takes a moment; the process must still be quiet.
        if (cpuNanoseconds(pid) != lastCpu) continue;
        result.ms = std::chrono::duration<double, std::milli>(lastGrowth - started).count();
        result.peakKb = statusKb(pid, "VmHWM:");
        if (byKind) result.residentKb = residentByKind(pid, arguments[0]);
        break;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return result;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "peer_bench: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = 5;
    std::string caseList = "utf8,ascii,gbk,sjis,big5,euckr,cp1251";
    bool big = false;
    bool keep = false;
    std::string program = YUNJIAN_BINARY;
    std::string baseline;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repetitions" && i + 1 < argc) {
            repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--cases" && i + 1 < argc) {
            caseList = argv[++i];
        } else if (a == "--program" && i + 1 < argc) {
            program = argv[++i];
        } else if (a == "--baseline" && i + 1 < argc) {
            baseline = argv[++i];
        } else if (a == "--big") {
            big = true;
        } else if (a == "--keep") {
            keep = true;
        } else if (a.rfind("--benchmark_", 0) != 0) {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--cases utf8,ascii,gbk,...] [--big] [--keep] [--program PATH]"
                         " [--baseline PATH]\n",
                         argv[0]);
            return 2;
        }
    }
    if (big) caseList += ",big";
    for (const char* tool : {"scite", "Xvfb", "xdotool"})
        if (!onPath(tool)) return fail(std::string(tool) + " is missing (scripts/bench.sh installs it)");

    char folderTemplate[] = "/tmp/yunjian-peer-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) return fail("no temporary folder");
    const fs::path root = folderTemplate;

    // An X display of our own, so that nothing else draws meanwhile, kept
    // for the whole run.
    std::string display;
    const pid_t xvfb = startXvfb(display);
    if (xvfb < 0) return fail("cannot start Xvfb");

    // The inputs.
    const std::vector<Script> scripts = {
        {"sjis", "Shift_JIS", 932, u"あいうえおかきくけこさしすせそたちつてとなにぬねの日本語文字人年大学生"},
        {"big5", "Big5", 950, u"的一是了我不人在他有這個上們來到時大地為子中你說生國年著就那和要"},
        {"euckr", "EUC-KR", 949, u"가나다라마바사아자차카타파하한국어문자사람학교"},
        {"cp1251", "windows-1251", 1251, u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЭЮЯ"},
    };
    std::vector<Case> cases;
    auto wanted = [&](const std::string& name) { return ("," + caseList + ",").find("," + name + ",") != std::string::npos; };
    const std::string& mixed = yunjian::bench::mixedChineseUtf8(yunjian::bench::k100MB);
    if (wanted("utf8")) {
        cases.push_back({"100 MB UTF-8 (mixed Chinese)", root / "utf8.txt", 936, mixed.size(), mixed.size()});
        if (!writeBytes(cases.back().file, mixed)) return fail("cannot write the inputs");
    }
    if (wanted("ascii")) {
        const std::string& ascii = yunjian::bench::pureAscii(yunjian::bench::k100MB);
        cases.push_back({"100 MB ASCII", root / "ascii.txt", 936, ascii.size(), ascii.size()});
        if (!writeBytes(cases.back().file, ascii)) return fail("cannot write the inputs");
    }
    if (wanted("gbk")) {
        cases.push_back({"GBK (the UTF-8 text)", root / "gbk.txt", 936, 0, mixed.size(), false});
        if (!writeGbkOf(cases.back().file, mixed)) return fail("cannot write the GBK input");
    }
    for (const Script& s : scripts) {
        if (!wanted(s.name)) continue;
        cases.push_back({std::string(s.charset) + " (code page " + std::to_string(s.codePage) + ")",
                         root / (std::string(s.name) + ".txt"), s.codePage, 0, 0, false});
        cases.back().utf8Bytes = writeCodePageFile(cases.back().file, s, yunjian::bench::k100MB);
        if (cases.back().utf8Bytes == 0) return fail("cannot write an input");
    }
    if (wanted("big")) {
        const fs::path file = root / "big.txt";
        std::ofstream out(file, std::ios::binary);
        uint64_t written = 0;
        while (written < (1ull << 30)) {
            out.write(mixed.data(), static_cast<std::streamsize>(mixed.size()));
            written += mixed.size();
        }
        if (!out) return fail("cannot write the 1 GB input");
        cases.push_back({"1 GB UTF-8", file, 936, written, written});
    }
    for (Case& c : cases) {
        c.bytes = fs::file_size(c.file);
        // Into the page cache, so that neither program reads from the disk.
        std::ifstream in(c.file, std::ios::binary);
        std::vector<char> block(1 << 20);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        }
    }

    int runNumber = 0;
    auto runEditor = [&](const std::string& binary, const Case& c, int timeout, bool byKind = false) {
        const fs::path config = root / ("config-" + std::to_string(runNumber));
        const fs::path runtime = root / ("runtime-" + std::to_string(runNumber));
        ++runNumber;
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        const auto env = environmentWith({"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + runtime.string(),
                                          "YUNJIAN_ACP=" + std::to_string(c.codePage), "QT_QPA_PLATFORM=xcb"});
        const RunResult r = timedOpen({binary, "--config-dir", config.string(), c.file.string()}, env,
                                      display, timeout, byKind);
        std::error_code ec;
        fs::remove_all(config, ec);
        fs::remove_all(runtime, ec);
        return r;
    };
    auto runYunjian = [&](const Case& c, int timeout) { return runEditor(program, c, timeout); };
    auto runScite = [&](const Case& c, int timeout) {
        const fs::path home = root / ("scite-" + std::to_string(runNumber));
        ++runNumber;
        fs::create_directories(home);
        // SciTE leaves a named pipe, SciTE.<pid>.in, in the temporary folder
        // when it is killed, and a later SciTE that gets the same process id
        // gives up: each run has a temporary folder of its own.
        const fs::path tmp = home / "tmp";
        fs::create_directories(tmp);
        const auto env = environmentWith({"DISPLAY=" + display, "SciTE_HOME=" + home.string(), "TMPDIR=" + tmp.string()});
        const RunResult r = timedOpen({"scite", c.file.string()}, env, display, timeout);
        std::error_code ec;
        fs::remove_all(home, ec);
        return r;
    };

    // The editor's own start with an empty file: what its peak holds besides
    // the text.
    const fs::path empty = root / "empty.txt";
    std::ofstream(empty).flush();
    std::vector<double> emptyPeaks, emptyTimes;
    std::map<std::string, long> emptyKinds;
    for (int i = 0; i < 3; ++i) {
        const RunResult r = runEditor(program, {"empty", empty, 936, 0, 0, true}, 60, true);
        if (r.ms >= 0 && i == 0) emptyKinds = r.residentKb;
        if (r.ms >= 0) emptyPeaks.push_back(static_cast<double>(r.peakKb));
        if (r.ms >= 0) emptyTimes.push_back(r.ms);
    }
    const double emptyPeakKb = median(emptyPeaks);

    std::printf("%-34s %10s %10s %7s %11s %11s\n", "case", "yunjian ms", "SciTE ms", "ratio", "peak/file",
                "peak-base/file");
    bool allMet = true;
    for (const Case& c : cases) {
        const int timeout = c.bytes > (500ull << 20) ? 600 : 120;
        std::vector<double> ours, theirs, ourPeaks, theirPeaks, base, basePeaks;
        for (int rep = 0; rep < repetitions; ++rep) {
            // Alternate which program goes first; the baseline build, when
            // there is one, runs between the two.
            RunResult a, b, o;
            if (rep % 2 == 0) {
                a = runYunjian(c, timeout);
                if (!baseline.empty()) o = runEditor(baseline, c, timeout);
                b = runScite(c, timeout);
            } else {
                b = runScite(c, timeout);
                if (!baseline.empty()) o = runEditor(baseline, c, timeout);
                a = runYunjian(c, timeout);
            }
            if (a.ms < 0 || b.ms < 0 || (!baseline.empty() && o.ms < 0)) {
                std::fprintf(stderr, "peer_bench: a run of \"%s\" did not come to rest (yunjian %.0f, SciTE %.0f%s)\n",
                             c.name.c_str(), a.ms, b.ms,
                             baseline.empty() ? "" : (", baseline " + std::to_string(std::lround(o.ms))).c_str());
                continue;
            }
            ours.push_back(a.ms);
            theirs.push_back(b.ms);
            ourPeaks.push_back(static_cast<double>(a.peakKb));
            theirPeaks.push_back(static_cast<double>(b.peakKb));
            if (!baseline.empty()) {
                base.push_back(o.ms);
                basePeaks.push_back(static_cast<double>(o.peakKb));
            }
        }
        if (ours.empty()) {
            allMet = false;
            continue;
        }
        const double t = median(ours), s = median(theirs);
        const double peak = median(ourPeaks) * 1024.0;
        const bool utf8 = c.utf8;
        const double memoryBase = utf8 ? static_cast<double>(c.bytes) : static_cast<double>(c.utf8Bytes);
        std::printf("%-34s %10.0f %10.0f %7.2f %11.2f %11.2f\n", c.name.c_str(), t, s, t / s, peak / memoryBase,
                    (peak - emptyPeakKb * 1024.0) / memoryBase);
        const double timeTarget = utf8 ? 0.6 : 1.0;
        const double memoryTarget = utf8 ? 1.3 : 1.6;
        const bool met = t / s <= timeTarget && peak / memoryBase <= memoryTarget;
        allMet = allMet && met;
        if (!base.empty()) {
            const double o = median(base), oPeak = median(basePeaks) * 1024.0;
            std::printf("%-34s %10.0f %10.0f %7.2f %11.2f %11.2f\n", "  baseline build", o, s, o / s, oPeak / memoryBase,
                        (oPeak - emptyPeakKb * 1024.0) / memoryBase);
        }
        std::printf("  time target <= %.1fx SciTE, peak target <= %.1fx the %s%s; SciTE peak %.0f MB\n", timeTarget,
                    memoryTarget, utf8 ? "file" : "text's UTF-8 size", met ? "" : "  ABOVE TARGET",
                    median(theirPeaks) / 1024.0);
    }
    std::printf("the editor with an empty file peaks at %.0f MB and is idle after %.0f ms; resident then:\n",
                emptyPeakKb / 1024.0, median(emptyTimes));
    std::vector<std::pair<long, std::string>> kinds;
    for (const auto& [kind, kb] : emptyKinds) kinds.emplace_back(kb, kind);
    std::sort(kinds.rbegin(), kinds.rend());
    for (const auto& [kb, kind] : kinds) std::printf("  %6.1f MB  %s\n", static_cast<double>(kb) / 1024.0, kind.c_str());

    ::kill(xvfb, SIGTERM);
    ::waitpid(xvfb, nullptr, 0);
    std::error_code ec;
    if (keep)
        std::printf("inputs kept in %s\n", root.c_str());
    else
        fs::remove_all(root, ec);
    if (!allMet) std::printf("some targets are not met\n");
    return 0;
}
