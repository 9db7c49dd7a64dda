// Saving benchmark: the main window's save of a large opened file (mixed
// Chinese UTF-8, the same text in GBK read as the system's code page, and
// optionally a 1 GB UTF-8 file), against `dd conv=fsync` and a plain
// write()+fsync() of the same bytes, measured in the same run with the
// three interleaved (their order turning from one repetition to the next). Each measurement runs in a child process of its own;
// the save's extra memory is the resident peak of the save step beyond what
// the process held before it, as a share of the file.
//
//   save_bench [--repetitions N] [--sizes 100,1024] [--keep]
//   save_bench --case save FILE SCRATCH-FOLDER [SAVES]   (one save case, e.g. under perf)
//
// Before each save one character is typed in the middle of the text and
// taken back, so the document is modified (the text unchanged) and the edit
// box's gap stands in the middle. The saved file must come out byte for
// byte as it was. Flags of Google Benchmark, which the common bench script
// may pass, are ignored.
#include "BenchInputs.h"

#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "platform/WriteFileBytes.h"
#include "platform/gui/ModalUi.h"
#include "settings/AppConfig.h"
#include "textio/EncodingConversion.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace yunjian;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- Inside a child -------------------------------------------------------

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when missing.
long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
    return -1;
}

// The resident peak of one step beyond what the process held before it,
// in kB; -1 where the kernel cannot reset the peak.
class StepPeak {
public:
    StepPeak() : before_(statusKb("VmRSS:")) {
        std::ofstream out("/proc/self/clear_refs");
        out << "5";
        out.flush();
        valid_ = static_cast<bool>(out) && before_ >= 0;
    }
    long extraKb() const { return valid_ ? std::max(0L, statusKb("VmHWM:") - before_) : -1; }

private:
    long before_;
    bool valid_ = false;
};

void printResult(double ms, long extraKb) {
    std::printf("RESULT %.3f %ld\n", ms, extraKb);
    std::fflush(stdout);
}

int fail(const std::string& why) {
    std::fprintf(stderr, "save_bench case failed: %s\n", why.c_str());
    return 1;
}

bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    out.resize(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), static_cast<std::streamsize>(out.size())));
}

bool writeWhole(const std::string& path, std::string_view bytes, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, std::min<size_t>(bytes.size() - done, 1 << 20));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<size_t>(put);
    }
    const bool synced = !sync || ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced && done == bytes.size();
}

// The inputs: for each size in MB the mixed text as UTF-8, and for sizes up
// to 100 MB the same text as GBK.
int caseGenerate(const std::string& dir, const std::vector<int>& sizesMb) {
    for (int mb : sizesMb) {
        const size_t bytes = static_cast<size_t>(mb) << 20;
        const std::string& mixed = bench::mixedChineseUtf8(bytes);
        const std::string tag = std::to_string(mb);
        if (!writeWhole(dir + "/utf8-" + tag + ".txt", mixed, false)) return fail("cannot write the inputs");
        if (mb > 100) continue;
        std::string gbk = mixed;
        std::u16string source = u"UTF-8", target = u"GBK";
        ConversionReport report;
        if (!convertEncoding(gbk, source, target, 0, {}, &report) || report.substituted != 0)
            return fail("cannot make the GBK text");
        if (!writeWhole(dir + "/gbk-" + tag + ".txt", gbk, false)) return fail("cannot write the inputs");
    }
    printResult(0, 0);
    return 0;
}

// The plain write: the file's bytes written to a new file and flushed, the
// way dd conv=fsync writes them, without reading them first.
int caseWrite(const std::string& path) {
    std::string bytes;
    if (!readWhole(path, bytes)) return fail("cannot read " + path);
    const std::string out = path + ".plain-write";
    const Clock::time_point t0 = Clock::now();
    if (!writeWhole(out, bytes, true)) return fail("cannot write " + out);
    printResult(millisSince(t0), 0);
    ::unlink(out.c_str());
    return 0;
}

// Answers every modal request negatively and remembers that one was made:
// a benchmark save that asks anything has gone wrong.
class RefusingModalUi : public ModalUi {
public:
    MessageAnswer message(const MessageRequest& r) override {
        note("message: " + r.text);
        return r.buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
    QStringList openFiles(const FileDialogRequest& r) override {
        note("open dialog: " + r.title);
        return {};
    }
    QString saveFile(const FileDialogRequest& r) override {
        note("save dialog: " + r.title);
        return {};
    }
    bool print(QWidget*, QPrinter&) override {
        note(QStringLiteral("print dialog"));
        return false;
    }
    QString chooseFolder(QWidget*, const QString& title, const QString&) override {
        note("folder chooser: " + title);
        return {};
    }
    void showText(const TextWindowRequest& r) override { note("text window: " + r.title); }

    static inline bool asked = false;

private:
    static void note(const QString& what) {
        asked = true;
        std::fprintf(stderr, "unexpected %s\n", what.toUtf8().constData());
    }
};

std::u16string u16(const std::string& s) { return utf16FromUtf8(s); }

// The file opened in the main window, one character typed in the middle
// and taken back, then the window's own save over the same file.
int caseSave(const std::string& path, const std::string& scratch, int repeat) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setAppScaleFactor(scaleFactorFromDpi(screen->logicalDotsPerInchY()));
    setModalUi(std::make_unique<RefusingModalUi>());
    fs::create_directories(scratch);
    ZhuChuangKouLei::Folders folders;
    folders.programFolder = u16(QCoreApplication::applicationDirPath().toStdString()) + u"/";
    folders.configFile = u16(scratch) + u"/软件配置.ini";
    setSafeWriteBackupFolder(u16(scratch) + u"/backup");
    appConfig().Open(folders.configFile);
    appConfig().displayScale = appScaleFactor();
    auto window = std::make_unique<ZhuChuangKouLei>(std::vector<std::u16string>{}, folders);
    window->windowCreated();
    window->show();
    QCoreApplication::processEvents();

    const int index = window->openDocument(u16(path), false, true);
    if (index < 0 || index >= static_cast<int>(window->documents().size())) return fail("not opened: " + path);
    JiShiBenWenDang* doc = window->documents()[static_cast<size_t>(index)];
    window->showDocument(index, true);
    window->repaint();
    QiYunHuoHuaBianJiKuang1* box = doc->editor();
    const unsigned long middle = static_cast<unsigned long>(
        box->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, box->getLineCount() / 2));
    box->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, middle, "x");
    box->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, middle, 1L);
    QCoreApplication::processEvents();
    if (doc->state() != JiShiBenWenDang::Modified) return fail("the edit did not modify the document");

    const StepPeak peak;
    const Clock::time_point t0 = Clock::now();
    const int saved = window->saveDocument(*doc, false, false, {});
    const double ms = millisSince(t0);
    const long extraKb = peak.extraKb();
    if (saved != 1) return fail("the save reported " + std::to_string(saved));
    // For profiling: more saves of the same document, each after the same
    // edit, so that saving outweighs opening in a profile of the child.
    for (int again = repeat - 1; again > 0; --again) {
        box->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, middle, "x");
        box->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, middle, 1L);
        QCoreApplication::processEvents();
        if (window->saveDocument(*doc, false, false, {}) != 1) return fail("a repeated save failed");
    }
    if (RefusingModalUi::asked) return fail("a dialog was raised while saving " + path);
    printResult(ms, extraKb);
    window.reset();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}

int runCase(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[2] : "";
    const std::string arg = argc > 3 ? argv[3] : "";
    if (kind == "generate") {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
        return caseGenerate(arg, sizes);
    }
    if (kind == "write") return caseWrite(arg);
    if (kind == "save") {
        // A Chinese system: "ANSI" is GBK, so the GBK file is read, and
        // saved, as the system's own text.
        setenv("YUNJIAN_ACP", "936", 0);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        QFont::insertSubstitutions(QStringLiteral("微软雅黑"), {QStringLiteral("Noto Sans CJK SC"),
                                                              QStringLiteral("WenQuanYi Micro Hei")});
        return caseSave(arg, argc > 4 ? argv[4] : "", argc > 5 ? std::max(1, std::atoi(argv[5])) : 1);
    }
    return fail("unknown case " + kind);
}

// ---- The parent -------------------------------------------------------------

struct Outcome {
    bool ok = false;
    double ms = 0;
    long extraKb = -1;
};

// Runs a program to its end; the wall time from the spawn to the exit.
// With `parse`, the child's "RESULT ms kb" line gives the numbers instead.
Outcome runProcess(const std::vector<std::string>& args, const std::string& log, bool parse) {
    Outcome out;
    std::vector<std::string> all = args;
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
        while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0) text.append(chunk, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    if (spawned != 0) return out;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const double wall = millisSince(t0);
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!parse) {
        out.ok = exited;
        out.ms = wall;
    } else if (const size_t at = text.find("RESULT "); exited && at != std::string::npos) {
        std::istringstream in(text.substr(at + 7));
        in >> out.ms >> out.extraKb;
        out.ok = static_cast<bool>(in);
    }
    if (!out.ok) {
        std::ifstream errors(log);
        std::fprintf(stderr, "'%s' failed (status %d):\n%s\n", args[0].c_str(), status,
                     std::string(std::istreambuf_iterator<char>(errors), {}).c_str());
    }
    return out;
}

// FNV-1a over the file in chunks.
std::optional<uint64_t> fileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    uint64_t h = 1469598103934665603ULL;
    std::vector<char> chunk(1 << 20);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            h = (h ^ static_cast<unsigned char>(chunk[i])) * 1099511628211ULL;
    }
    return h;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct Options {
    std::vector<int> sizesMb = {100};
    int repetitions = 5;
    bool keep = false;
};

int runParent(const Options& options) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/yunjian-savebench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string self = "/proc/self/exe";
    const std::string log = dir + "/child.log";
    std::vector<std::string> generate = {self, "--case", "generate", dir};
    for (int mb : options.sizesMb) generate.push_back(std::to_string(mb));
    std::printf("save_bench: generating inputs in %s ...\n", dir.c_str());
    std::fflush(stdout);
    if (!runProcess(generate, log, true).ok) return 1;

    struct Row {
        std::string label;
        std::string path;
        double fileMb = 0;
        std::vector<double> dd, write, save, extraKb;
        bool identical = true;
        bool failed = false;
    };
    std::vector<Row> rows;
    for (int mb : options.sizesMb) {
        for (const char* kind : {"utf8", "gbk"}) {
            Row row;
            row.path = dir + "/" + kind + "-" + std::to_string(mb) + ".txt";
            std::error_code ec;
            const auto size = fs::file_size(row.path, ec);
            if (ec) continue;
            row.fileMb = static_cast<double>(size) / (1 << 20);
            row.label = std::string(std::strcmp(kind, "utf8") == 0 ? "UTF-8" : "GBK") + " " + std::to_string(mb) + " MB";
            rows.push_back(row);
        }
    }
    // Interleaved: each repetition measures every file's dd, plain write
    // and save one after the other.
    for (int rep = 0; rep < options.repetitions; ++rep) {
        std::printf("  repetition %d of %d ...\n", rep + 1, options.repetitions);
        std::fflush(stdout);
        for (Row& row : rows) {
            if (row.failed) continue;
            const std::optional<uint64_t> before = fileDigest(row.path);
            const std::string ddOut = dir + "/dd-out";
            Outcome dd, write, save;
            // The order turns with each repetition: a large write runs
            // slower when it follows the freeing of a large file, as each
            // of the three leaves one behind.
            for (int turn = 0; turn < 3; ++turn) {
                switch ((turn + rep) % 3) {
                case 0:
                    dd = runProcess({"dd", "if=" + row.path, "of=" + ddOut, "bs=1M", "conv=fsync", "status=none"},
                                    log, false);
                    ::unlink(ddOut.c_str());
                    break;
                case 1: write = runProcess({self, "--case", "write", row.path}, log, true); break;
                default: save = runProcess({self, "--case", "save", row.path, dir + "/cfg"}, log, true); break;
                }
            }
            if (!dd.ok || !write.ok || !save.ok) {
                row.failed = true;
                continue;
            }
            row.dd.push_back(dd.ms);
            row.write.push_back(write.ms);
            row.save.push_back(save.ms);
            row.extraKb.push_back(static_cast<double>(save.extraKb));
            if (!before || fileDigest(row.path) != before) row.identical = false;
        }
    }

    std::printf("\nSaving an opened, modified file through the main window, against dd bs=1M conv=fsync and a plain\n"
                "write()+fsync() of the same bytes (medians of %d interleaved runs; each ratio is the median of\n"
                "the per-run ratios; extra = the save step's resident peak beyond what the process held, / file)\n",
                options.repetitions);
    std::printf("%-14s %8s %8s %9s %9s %9s %10s %8s %10s\n", "file", "size MB", "dd ms", "write ms", "save ms",
                "save/dd", "save/write", "extra", "bytes");
    int failures = 0;
    for (const Row& r : rows) {
        if (r.failed) {
            std::printf("%-14s FAILED\n", r.label.c_str());
            ++failures;
            continue;
        }
        std::vector<double> toDd, toWrite;
        for (size_t i = 0; i < r.save.size(); ++i) {
            toDd.push_back(r.save[i] / r.dd[i]);
            toWrite.push_back(r.save[i] / r.write[i]);
        }
        const double extra = median(r.extraKb);
        char extraText[32] = "-";
        if (extra >= 0) std::snprintf(extraText, sizeof extraText, "%.3fx", extra / 1024.0 / r.fileMb);
        std::printf("%-14s %8.1f %8.1f %9.1f %9.1f %8.2fx %9.2fx %8s %10s\n", r.label.c_str(), r.fileMb,
                    median(r.dd), median(r.write), median(r.save), median(toDd), median(toWrite), extraText,
                    r.identical ? "identical" : "CHANGED");
        if (!r.identical) ++failures;
    }
    if (!options.keep) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    if (failures) std::printf("save_bench: %d file(s) FAILED\n", failures);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--case") == 0) return runCase(argc, argv);

    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--repetitions" && i + 1 < argc) {
            options.repetitions = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--sizes" && i + 1 < argc) {
            options.sizesMb.clear();
            std::istringstream in(argv[++i]);
            std::string part;
            while (std::getline(in, part, ','))
                if (std::atoi(part.c_str()) > 0) options.sizesMb.push_back(std::atoi(part.c_str()));
        } else if (a == "--keep") {
            options.keep = true;
        } else if (a.rfind("--benchmark_", 0) != 0) {
            std::fprintf(stderr, "usage: %s [--repetitions N] [--sizes 100,1024] [--keep]\n", argv[0]);
            return 2;
        }
    }
    if (options.sizesMb.empty()) return 2;
    return runParent(options);
}
