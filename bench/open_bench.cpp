// End-to-end opening and saving benchmark: opens generated 10 MB and 100 MB
// files (mixed Chinese UTF-8, GBK, pure ASCII) in the real main window on the
// offscreen platform, and saves them again through the main window's own
// save. Each case runs in a child process of its own, so its peak resident
// memory is its own; time and memory are reported as multiples of a plain
// read (for opening) or a plain write (for saving) of the same file, measured
// in the same run.
//
//   open_bench [--quick] [--repetitions N] [--sizes 10,100] [--keep]
//
// --quick runs the 10 MB files once. Flags of Google Benchmark, which the
// common bench script may pass, are ignored.
#include "BenchCase.h"
#include "BenchInputs.h"
#include "RefusingModalUi.h"

#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"
#include "platform/WriteFileBytes.h"
#include "settings/AppConfig.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingConversion.h"
#include "util/TextUtil.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QScreen>

#include <fcntl.h>
#include <sys/resource.h>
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

int fail(const std::string& why) { return bench::fail("open_bench", why); }

// Baseline of opening: the file read into one buffer.
int caseRead(const std::string& path) {
    const Clock::time_point t0 = Clock::now();
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    if (!readWhole(path, buffer, size)) return fail("cannot read " + path);
    printResult(millisSince(t0), 0);
    return 0;
}

// Baseline of saving: the same bytes written to a new file and flushed to
// disk, as the safe writer flushes what it saves.
int caseWrite(const std::string& path) {
    std::unique_ptr<char[]> buffer;
    size_t size = 0;
    if (!readWhole(path, buffer, size)) return fail("cannot read " + path);
    const std::string out = path + ".plain-write";
    const StepPeak peak;
    const Clock::time_point t0 = Clock::now();
    if (!writeWhole(out, std::string_view(buffer.get(), size), true)) return fail("cannot write " + out);
    const double ms = millisSince(t0);
    printResult(ms, peak.extraKb());
    ::unlink(out.c_str());
    return 0;
}

// Generates the input files into `dir`: for each size in MB, the mixed text
// as UTF-8 and as GBK, and the pure ASCII text.
int caseGenerate(const std::string& dir, const std::vector<int>& sizesMb) {
    for (int mb : sizesMb) {
        const size_t bytes = static_cast<size_t>(mb) << 20;
        const std::string& mixed = bench::mixedChineseUtf8(bytes);
        std::string gbk = mixed;
        std::u16string source = u"UTF-8", target = u"GBK";
        ConversionReport report;
        if (!convertEncoding(gbk, source, target, 0, {}, &report) || report.substituted != 0)
            return fail("cannot make the GBK text");
        const std::string tag = std::to_string(mb);
        if (!writeWhole(dir + "/utf8-" + tag + ".txt", mixed, true) ||
            !writeWhole(dir + "/gbk-" + tag + ".txt", gbk, true) ||
            !writeWhole(dir + "/ascii-" + tag + ".txt", bench::pureAscii(bytes), true))
            return fail("cannot write the inputs into " + dir);
    }
    printResult(0, 0);
    return 0;
}

// ---- The real main window, offscreen ---------------------------------------

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

std::u16string u16(const std::string& s) { return utf16FromUtf8(s); }

// The process set-up of the editor's start-up, with a configuration folder
// of its own, and the main window shown with its first empty page.
class OffscreenEditor {
public:
    explicit OffscreenEditor(const std::string& scratch) : configDir_(scratch) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            setAppScaleFactor(scaleFactorFromDpi(screen->logicalDotsPerInchY()));
        QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                                   {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
        setModalUi(std::make_unique<RefusingModalUi>());
        fs::create_directories(configDir_);
        ZhuChuangKouLei::Folders folders;
        folders.programFolder = u16(QCoreApplication::applicationDirPath().toStdString()) + u"/";
        folders.configFile = u16(configDir_) + u"/软件配置.ini";
        setSafeWriteBackupFolder(u16(configDir_) + u"/backup");
        appConfig().Open(folders.configFile);
        appConfig().displayScale = appScaleFactor();
        window_ = std::make_unique<ZhuChuangKouLei>(std::vector<std::u16string>{}, folders);
        window_->windowCreated();
        window_->show();
        QCoreApplication::processEvents();
        window_->repaint();
    }
    ~OffscreenEditor() {
        window_.reset();
        std::error_code ignored;
        fs::remove_all(configDir_, ignored);
    }

    ZhuChuangKouLei& window() { return *window_; }

    // Opens the file as a command-line file or a drop would, shows its tab
    // and paints the window once. Null when the file did not reach the
    // editor or nothing was painted.
    JiShiBenWenDang* openAndPaint(const std::string& path) {
        const int index = window_->openDocument(u16(path), false, true);
        if (index < 0 || index >= static_cast<int>(window_->documents().size())) return nullptr;
        JiShiBenWenDang* doc = window_->documents()[static_cast<size_t>(index)];
        PaintCounter counter;
        doc->editor()->viewport()->installEventFilter(&counter);
        window_->showDocument(index, true);
        window_->repaint();
        doc->editor()->viewport()->removeEventFilter(&counter);
        if (counter.paints == 0 || doc->state() != JiShiBenWenDang::Clean || doc->editor()->getTextLength() <= 0)
            return nullptr;
        return doc;
    }

private:
    std::string configDir_;
    std::unique_ptr<ZhuChuangKouLei> window_;
};

// The window shown with its empty first page: the fixed cost every GUI case
// carries, subtracted to give the memory a file itself costs.
int caseIdle(const std::string& scratch) {
    OffscreenEditor editor(scratch);
    printResult(0, 0);
    return 0;
}

// Opening: from the open request to the window painted with the text.
// Also reports the document's own read-and-decode and hand-over timings.
int caseOpen(const std::string& path, const std::string& scratch) {
    OffscreenEditor editor(scratch);
    const StepPeak peak;
    const Clock::time_point t0 = Clock::now();
    JiShiBenWenDang* doc = editor.openAndPaint(path);
    const double ms = millisSince(t0);
    if (!doc) return fail("the file was not shown: " + path);
    if (RefusingModalUi::asked) return fail("a dialog was raised while opening " + path);
    printResult(ms, peak.extraKb(), static_cast<double>(doc->readMillis()), static_cast<double>(doc->displayMillis()));
    return 0;
}

// The edit box alone: the file's bytes, already in memory, handed to the
// first page's edit box in the pieces a load uses, on this thread, then shown
// and painted. What no reading or decoding pipeline can go below: for a large
// UTF-8 file it is most of the open (the edit box makes its whole buffer
// present, then finds every line start as the text goes in).
int caseIntake(const std::string& path, const std::string& scratch) {
    OffscreenEditor editor(scratch);
    std::unique_ptr<char[]> bytes;
    size_t size = 0;
    if (!readWhole(path, bytes, size)) return fail("cannot read " + path);
    if (editor.window().documents().empty()) return fail("no first page");
    QiYunHuoHuaBianJiKuang1& box = *editor.window().documents().front()->editor();
    const StepPeak peak;
    const Clock::time_point t0 = Clock::now();
    std::optional<QiYunHuoHuaBianJiKuang1::TextLoad> load(std::in_place, box);
    if (!load->start(size)) return fail("no memory for the text");
    const double allocated = millisSince(t0);
    for (size_t at = 0; at < size; at += kEditorTextPieceSize)
        if (!load->append(std::string_view(bytes.get() + at, std::min(kEditorTextPieceSize, size - at))))
            return fail("no memory for the text");
    box.setReadOnly(false);
    if (!load->show()) return fail("the edit box did not take the text");
    load.reset();
    editor.window().repaint();
    const double ms = millisSince(t0);
    if (static_cast<size_t>(box.getTextLength()) != size) return fail("the edit box holds another length");
    printResult(ms, peak.extraKb(), allocated, ms - allocated);
    return 0;
}

// Saving: the file opened, one character typed and taken back (the text is
// unchanged but the document is modified and the editor's gap has moved),
// then the main window's save over the same file.
int caseSave(const std::string& path, const std::string& scratch) {
    OffscreenEditor editor(scratch);
    JiShiBenWenDang* doc = editor.openAndPaint(path);
    if (!doc) return fail("the file was not shown: " + path);
    QiYunHuoHuaBianJiKuang1* box = doc->editor();
    box->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "x");
    box->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, 0UL, 1L);
    QCoreApplication::processEvents();
    if (doc->state() != JiShiBenWenDang::Modified) return fail("the edit did not modify the document");

    const StepPeak peak;
    const Clock::time_point t0 = Clock::now();
    const int saved = editor.window().saveDocument(*doc, false, false, {});
    const double ms = millisSince(t0);
    if (saved != 1) return fail("the save reported " + std::to_string(saved));
    if (RefusingModalUi::asked) return fail("a dialog was raised while saving " + path);
    printResult(ms, peak.extraKb());
    return 0;
}

int runCase(int argc, char** argv) {
    const std::string kind = argc > 2 ? argv[2] : "";
    const std::string arg = argc > 3 ? argv[3] : "";
    const std::string scratch = argc > 4 ? argv[4] : "";
    if (kind == "generate") {
        std::vector<int> sizes;
        for (int i = 4; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
        return caseGenerate(arg, sizes);
    }
    if (kind == "read") return caseRead(arg);
    if (kind == "write") return caseWrite(arg);

    // A Chinese system: "ANSI" is GBK, so the GBK file is read as the
    // system's own text.
    setenv("YUNJIAN_ACP", "936", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (kind == "idle") return caseIdle(arg);
    if (kind == "open") return caseOpen(arg, scratch);
    if (kind == "intake") return caseIntake(arg, scratch);
    if (kind == "save") return caseSave(arg, scratch);
    return fail("unknown case " + kind);
}

// ---- The parent: children, checks and the table ----------------------------

using Outcome = ChildResult;

class Runner {
public:
    explicit Runner(std::string dir) : dir_(std::move(dir)) {}

    Outcome run(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"/proc/self/exe", "--case"};
        all.insert(all.end(), args.begin(), args.end());
        return runChild(all, dir_ + "/child.log", true);
    }

    // The median of each number over `repetitions` runs; failed when any run failed.
    Outcome median(const std::vector<std::string>& args, int repetitions) {
        std::vector<Outcome> runs;
        for (int i = 0; i < repetitions; ++i) {
            runs.push_back(run(args));
            if (!runs.back().ok) return runs.back();
        }
        auto mid = [&](auto field) {
            std::vector<double> v;
            for (const Outcome& o : runs) v.push_back(static_cast<double>(o.*field));
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        Outcome out;
        out.ok = true;
        out.ms = mid(&Outcome::ms);
        out.extraKb = static_cast<long>(mid(&Outcome::extraKb));
        out.a = mid(&Outcome::a);
        out.b = mid(&Outcome::b);
        out.peakKb = static_cast<long>(mid(&Outcome::peakKb));
        return out;
    }

private:
    std::string dir_;
};

std::string ratio(double value, double base) {
    if (base <= 0) return "-";
    char s[32];
    std::snprintf(s, sizeof s, "%.2fx", value / base);
    return s;
}

struct Options {
    std::vector<int> sizesMb = {10, 100};
    int repetitions = 3;
    bool keep = false;
};

struct Kind {
    const char* tag;
    const char* label;
    bool asIs;  // the edit box takes the file's bytes as they are
};
constexpr Kind kKinds[] = {{"utf8", "UTF-8 mixed", true}, {"gbk", "GBK mixed", false}, {"ascii", "ASCII", true}};

int runParent(const Options& options) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/yunjian-openbench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    Runner runner(dir);
    int failures = 0;

    std::vector<std::string> generate = {"generate", dir};
    for (int mb : options.sizesMb) generate.push_back(std::to_string(mb));
    std::printf("open_bench: generating inputs in %s ...\n", dir.c_str());
    std::fflush(stdout);
    if (!runner.run(generate).ok) return 1;

    const Outcome idle = runner.median({"idle", dir + "/cfg-idle"}, options.repetitions);
    if (!idle.ok) return 1;

    struct Row {
        std::string label;
        double fileMb = 0;
        Outcome read, open, intake, write, save;
        bool asIs = false;
        bool identical = false;
    };
    std::vector<Row> rows;
    for (int mb : options.sizesMb) {
        for (const Kind& kind : kKinds) {
            Row row;
            const std::string path = dir + "/" + kind.tag + "-" + std::to_string(mb) + ".txt";
            std::error_code ec;
            row.fileMb = static_cast<double>(fs::file_size(path, ec)) / (1 << 20);
            row.label = std::string(kind.label) + " " + std::to_string(mb) + " MB";
            std::printf("  %s ...\n", row.label.c_str());
            std::fflush(stdout);
            const std::optional<uint64_t> before = fileDigest(path);
            row.read = runner.median({"read", path}, options.repetitions);
            row.open = runner.median({"open", path, dir + "/cfg"}, options.repetitions);
            if (kind.asIs) row.intake = runner.median({"intake", path, dir + "/cfg"}, options.repetitions);
            row.asIs = kind.asIs;
            row.write = runner.median({"write", path}, options.repetitions);
            row.save = runner.median({"save", path, dir + "/cfg"}, options.repetitions);
            row.identical = before && fileDigest(path) == before;
            if (!row.read.ok || !row.open.ok || (row.asIs && !row.intake.ok) || !row.write.ok || !row.save.ok || !row.identical) ++failures;
            rows.push_back(row);
        }
    }

    auto mb = [](long kb) { return static_cast<double>(kb) / 1024.0; };
    std::printf("\nOpening: open request to the window painted with the text, against a plain read() of the file\n");
    std::printf("(median of %d runs; peak = the child process's peak resident size; net = (peak - idle window) / file)\n",
                options.repetitions);
    std::printf("%-22s %8s %8s %9s %8s %9s %9s %8s %7s %11s %9s\n", "file", "size MB", "read ms", "open ms",
                "time", "read MB", "open MB", "memory", "net", "decode ms", "hand ms");
    for (const Row& r : rows) {
        if (!r.read.ok || !r.open.ok) {
            std::printf("%-22s FAILED\n", r.label.c_str());
            continue;
        }
        char net[32];
        std::snprintf(net, sizeof net, "%.2fx", (mb(r.open.peakKb) - mb(idle.peakKb)) / r.fileMb);
        std::printf("%-22s %8.1f %8.1f %9.1f %8s %9.1f %9.1f %8s %7s %11.0f %9.0f\n", r.label.c_str(), r.fileMb,
                    r.read.ms, r.open.ms, ratio(r.open.ms, r.read.ms).c_str(), mb(r.read.peakKb), mb(r.open.peakKb),
                    ratio(static_cast<double>(r.open.peakKb), static_cast<double>(r.read.peakKb)).c_str(), net,
                    r.open.a, r.open.b);
    }
    std::printf("\nThe edit box alone: the bytes already in memory handed to it in pieces on one thread, shown and\n"
                "painted (the floor of any open of a file that goes to it as it is); buffer = making its buffer\n"
                "present, text = taking the pieces and showing them; open/box = the whole open against this)\n");
    std::printf("%-22s %9s %9s %9s %9s %9s\n", "file", "open ms", "box ms", "buffer ms", "text ms", "open/box");
    for (const Row& r : rows) {
        if (!r.asIs) continue;
        if (!r.open.ok || !r.intake.ok) {
            std::printf("%-22s FAILED\n", r.label.c_str());
            continue;
        }
        std::printf("%-22s %9.1f %9.1f %9.1f %9.1f %9s\n", r.label.c_str(), r.open.ms, r.intake.ms, r.intake.a,
                    r.intake.b, ratio(r.open.ms, r.intake.ms).c_str());
    }
    std::printf("\nSaving: the main window's save of the opened file, against a plain write()+fsync() of the same bytes\n");
    std::printf("(peak as above; extra = memory the save step needed beyond what the process held, / file)\n");
    std::printf("%-22s %8s %8s %9s %8s %9s %9s %8s %7s %10s\n", "file", "size MB", "write ms", "save ms", "time",
                "write MB", "save MB", "memory", "extra", "bytes");
    for (const Row& r : rows) {
        if (!r.write.ok || !r.save.ok) {
            std::printf("%-22s FAILED\n", r.label.c_str());
            continue;
        }
        char extra[32] = "-";
        if (r.save.extraKb >= 0) std::snprintf(extra, sizeof extra, "%.2fx", mb(r.save.extraKb) / r.fileMb);
        std::printf("%-22s %8.1f %8.1f %9.1f %8s %9.1f %9.1f %8s %7s %10s\n", r.label.c_str(), r.fileMb, r.write.ms,
                    r.save.ms, ratio(r.save.ms, r.write.ms).c_str(), mb(r.write.peakKb), mb(r.save.peakKb),
                    ratio(static_cast<double>(r.save.peakKb), static_cast<double>(r.write.peakKb)).c_str(), extra,
                    r.identical ? "identical" : "CHANGED");
    }
    struct rusage self {};
    ::getrusage(RUSAGE_SELF, &self);
    std::printf("\nidle window peak %.1f MB; this parent's peak %.1f MB (a lower bound of every child's)\n",
                mb(idle.peakKb), mb(self.ru_maxrss));

    if (!options.keep) {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    if (failures) std::printf("open_bench: %d file(s) FAILED\n", failures);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--case") == 0) return runCase(argc, argv);

    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            options.sizesMb = {10};
            options.repetitions = 1;
        } else if (a == "--repetitions" && i + 1 < argc) {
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
            std::fprintf(stderr, "usage: %s [--quick] [--repetitions N] [--sizes 10,100] [--keep]\n", argv[0]);
            return 2;
        }
    }
    if (options.sizesMb.empty()) return 2;
    return runParent(options);
}
