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
#include "BenchCase.h"
#include "BenchInputs.h"
#include "BenchProcess.h"
#include "RefusingModalUi.h"

#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "platform/WriteFileBytes.h"
#include "settings/AppConfig.h"
#include "textio/EncodingConversion.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

#include <fcntl.h>
#include <sys/stat.h>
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
#include <string>
#include <vector>

namespace {

using namespace yunjian;
namespace fs = std::filesystem;
using namespace yunjian::bench;

int fail(const std::string& why) { return bench::fail("save_bench", why); }

// The inputs: for each size in MB the mixed text as UTF-8, and for sizes up
// to 100 MB the same text as GBK.
int caseGenerate(const std::string& dir, const std::vector<int>& sizesMb) {
    for (int mb : sizesMb) {
        const size_t bytes = static_cast<size_t>(mb) << 20;
        const std::string& mixed = bench::mixedChineseUtf8(bytes);
        const std::string tag = std::to_string(mb);
        if (!writeWhole(dir + "/utf8-" + tag + ".txt", mixed, false, 1 << 20)) return fail("cannot write the inputs");
        if (mb > 100) continue;
        std::string gbk = mixed;
        std::u16string source = u"UTF-8", target = u"GBK";
        ConversionReport report;
        if (!convertEncoding(gbk, source, target, 0, {}, &report) || report.substituted != 0)
            return fail("cannot make the GBK text");
        if (!writeWhole(dir + "/gbk-" + tag + ".txt", gbk, false, 1 << 20)) return fail("cannot write the inputs");
    }
    printResult(0, 0);
    return 0;
}

// The plain write: the file's bytes written to a new file and flushed, the
// way dd conv=fsync writes them, without reading them first.
int caseWrite(const std::string& path) {
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    if (!readWhole(path, bytes, size)) return fail("cannot read " + path);
    const std::string out = path + ".plain-write";
    const Clock::time_point t0 = Clock::now();
    if (!writeWhole(out, std::string_view(bytes.get(), size), true, 1 << 20)) return fail("cannot write " + out);
    printResult(millisSince(t0), 0);
    ::unlink(out.c_str());
    return 0;
}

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
    if (!runChild(generate, log, true).ok) return 1;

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
            ChildResult dd, write, save;
            // The order turns with each repetition: a large write runs
            // slower when it follows the freeing of a large file, as each
            // of the three leaves one behind.
            for (int turn = 0; turn < 3; ++turn) {
                switch ((turn + rep) % 3) {
                case 0:
                    dd = runChild({"dd", "if=" + row.path, "of=" + ddOut, "bs=1M", "conv=fsync", "status=none"},
                                    log, false);
                    ::unlink(ddOut.c_str());
                    break;
                case 1: write = runChild({self, "--case", "write", row.path}, log, true); break;
                default: save = runChild({self, "--case", "save", row.path, dir + "/cfg"}, log, true); break;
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
