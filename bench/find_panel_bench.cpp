// The find panel's operations end to end on a 100 MB document in the edit
// box, against library baselines measured in the same run:
//  - replace all (1 million matches), from the button to the repainted
//    editor, against PCRE2-16 JIT substitute of the same text; and the peak
//    memory it takes beyond what the loaded document already takes;
//  - find next of a word that is not there, against glibc memmem over the
//    document's bytes;
//  - regular-expression replace all of (\d+)-(\d+) by $2-$1, end to end and
//    the engine's part alone, against PCRE2-16 JIT substitute.
// The last lines printed are the ratios and the memory.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "BenchCase.h"
#include "BenchInputs.h"
#include "BenchProcess.h"
#include "editor/gui/ChaZhaoTiHuanMianBanLei.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "find/Pcre2Regex.h"
#include "platform/DisplayScale.h"
#include "platform/gui/ModalUi.h"
#include "util/TextUtil.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace yunjian;

namespace {

constexpr size_t kDocumentBytes = yunjian::bench::k100MB;
constexpr size_t kMatches = 1'000'000;

// The mixed Chinese and ASCII text with one marked number pair about every
// 100 bytes: "目标" followed by "<n>-<m>". "目" and "标" occur nowhere else.
const std::string& document() {
    static const std::string text = [] {
        const std::string& base = yunjian::bench::mixedChineseUtf8(kDocumentBytes);
        // The markers come at the next space after this many bytes, about
        // a tenth later on average.
        const size_t every = kDocumentBytes / kMatches * 9 / 10;
        std::string out;
        out.reserve(base.size() + kMatches * 16);
        size_t since = 0;
        unsigned n = 0;
        for (char c : base) {
            out.push_back(c);
            if (++since >= every && c == ' ') {
                out += "\xE7\x9B\xAE\xE6\xA0\x87" + std::to_string(n % 997) + "-" + std::to_string(n % 9973) + " ";
                ++n;
                since = 0;
            }
        }
        return out;
    }();
    return text;
}

const std::u16string& document16() {
    static const std::u16string text = utf16FromUtf8(document());
    return text;
}

const std::u16string kFind = u"目标";
const std::u16string kReplacement = u"目的地";
const std::u16string kPattern = uR"((\d+)-(\d+))";
const std::u16string kSwap = u"$2-$1";

// Message boxes answer at once.
class SilentModalUi : public ModalUi {
public:
    MessageAnswer message(const MessageRequest&) override { return MessageAnswer::Ok; }
    QStringList openFiles(const FileDialogRequest&) override { return {}; }
    QString saveFile(const FileDialogRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void showText(const TextWindowRequest&) override {}
};

// The edit box and the panel working on it, as in the window.
struct Editor {
    QiYunHuoHuaBianJiKuang1 box;
    ChaZhaoTiHuanMianBanLei panel{nullptr, &box};
    Editor() {
        box.resize(1200, 600);
        box.show();
        QApplication::processEvents();
    }
    void load() {
        box.setTextForLoad(document());
        box.setSelectionStart(0);
        box.setSelectionEnd(0);
        repaint();
    }
    void repaint() {
        box.viewport()->repaint();
        QApplication::processEvents();
    }
};

Editor* gEditor = nullptr;  // made and destroyed in main, inside the application's life
Editor& editor() { return *gEditor; }

// Peak memory of the last replace all beyond what the process held before
// it, as a multiple of the document's size.
double gPeakExtraRatio = 0;
double gPeakTotalRatio = 0;
size_t gReplaceCount = 0;

void BM_PanelReplaceAll(benchmark::State& state) {
    Editor& e = editor();
    e.panel.setFindText(kFind);
    e.panel.setReplacementText(kReplacement);
    for (auto _ : state) {
        state.PauseTiming();
        e.box.emptyUndoBuffer();
        e.load();
        const bench::StepPeak step;
        state.ResumeTiming();
        e.panel.ReplaceAll();
        e.repaint();
        state.PauseTiming();
        const double size = static_cast<double>(document().size());
        gPeakExtraRatio = static_cast<double>(step.extraKb()) * 1024.0 / size;
        gPeakTotalRatio = static_cast<double>(bench::statusKb(::getpid(), "VmHWM:")) * 1024.0 / size;
        gReplaceCount = static_cast<size_t>(e.box.getTextLength()) - document().size();
        state.ResumeTiming();
    }
}

// Find next right after the document was read, the caret at its start:
// both passes and the not-found message included.
void BM_PanelFindMissingWord(benchmark::State& state, std::u16string word) {
    Editor& e = editor();
    e.panel.setFindText(word);
    for (auto _ : state) {
        state.PauseTiming();
        e.load();
        state.ResumeTiming();
        e.panel.FindInDirection(false, false);
    }
}

void BM_Memmem(benchmark::State& state, std::u16string word) {
    const std::string& text = document();
    const std::string needle = utf8FromUtf16(word);
    for (auto _ : state) benchmark::DoNotOptimize(memmem(text.data(), text.size(), needle.data(), needle.size()));
}

void BM_PanelRegexReplaceAll(benchmark::State& state) {
    Editor& e = editor();
    e.panel.setFindText(kPattern);
    e.panel.setReplacementText(kSwap);
    for (auto _ : state) {
        state.PauseTiming();
        e.box.emptyUndoBuffer();
        e.load();
        state.ResumeTiming();
        e.panel.RegexReplaceAll();
        e.repaint();
    }
}

// The engine's part of the regular-expression replace all: the new text
// from the edit box's bytes, before the edit box takes it.
void BM_RegexReplaceUtf8(benchmark::State& state) {
    RegexSyntax syntax;
    syntax.multiLine = true;
    syntax.ignoreCase = true;
    syntax.timeBudget = true;
    const auto program = RegexProgram<char>::compile(utf8FromUtf16(kPattern), syntax, true, nullptr);
    const RegexResources resources;
    const std::string swap = utf8FromUtf16(kSwap);
    std::string out;
    for (auto _ : state) {
        regexReplace<char>(*program, document(), swap, 0, -1, resources, out, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_Pcre2JitSubstitute(benchmark::State& state, std::u16string pattern, std::u16string replacement,
                           bool literal) {
    const std::u16string& input = document16();
    int error = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t options = (literal ? PCRE2_LITERAL : PCRE2_MULTILINE | PCRE2_CASELESS) | PCRE2_UTF;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), options,
                                           &error, &offset, nullptr);
    if (!code || pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("PCRE2 JIT not available");
        return;
    }
    pcre2_match_data_16* md = pcre2_match_data_create_from_pattern_16(code, nullptr);
    const uint32_t flags = PCRE2_SUBSTITUTE_GLOBAL | (literal ? PCRE2_SUBSTITUTE_LITERAL : 0);
    for (auto _ : state) {
        PCRE2_SIZE outLength = input.size() + input.size() / 4;
        std::unique_ptr<PCRE2_UCHAR16[]> out(new PCRE2_UCHAR16[outLength]);
        const int rc = pcre2_substitute_16(code, reinterpret_cast<PCRE2_SPTR16>(input.data()), input.size(), 0,
                                           flags, md, nullptr, reinterpret_cast<PCRE2_SPTR16>(replacement.data()),
                                           replacement.size(), out.get(), &outLength);
        if (rc < 0) state.SkipWithError("pcre2_substitute failed");
        benchmark::DoNotOptimize(out.get());
    }
    pcre2_match_data_free_16(md);
    pcre2_code_free_16(code);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.benchmark_name();
            name.resize(name.find('/') == std::string::npos ? name.size() : name.find('/'));
            times_[name] = r.GetAdjustedRealTime();
        }
    }
    void ratio(const std::string& what, const std::string& over, double target) const {
        const auto a = times_.find(what);
        const auto b = times_.find(over);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("ratio %-28s / %-28s = %6.2f  (at most %.1f)\n", what.c_str(), over.c_str(),
                    a->second / b->second, target);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setAppScaleFactor(1.0);
    setModalUi(std::make_unique<SilentModalUi>());
    document16();
    auto theEditor = std::make_unique<Editor>();
    gEditor = theEditor.get();

    const std::u16string missingChinese = u"不存在的词";
    const std::u16string missingAscii = u"zqxjvw";
    std::vector<benchmark::internal::Benchmark*> all = {
        benchmark::RegisterBenchmark("Pcre2JitSubstituteLiteral", BM_Pcre2JitSubstitute, kFind, kReplacement, true),
        benchmark::RegisterBenchmark("PanelReplaceAll", BM_PanelReplaceAll),
        benchmark::RegisterBenchmark("MemmemChinese", BM_Memmem, missingChinese),
        benchmark::RegisterBenchmark("PanelFindMissingChinese", BM_PanelFindMissingWord, missingChinese),
        benchmark::RegisterBenchmark("MemmemAscii", BM_Memmem, missingAscii),
        benchmark::RegisterBenchmark("PanelFindMissingAscii", BM_PanelFindMissingWord, missingAscii),
        benchmark::RegisterBenchmark("Pcre2JitSubstituteSwap", BM_Pcre2JitSubstitute, kPattern, kSwap, false),
        benchmark::RegisterBenchmark("RegexReplaceUtf8", BM_RegexReplaceUtf8),
        benchmark::RegisterBenchmark("PanelRegexReplaceAll", BM_PanelRegexReplaceAll),
    };
    for (auto* b : all) b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("document %zu bytes, replace all added %zu bytes (%zu matches)\n", document().size(), gReplaceCount,
                gReplaceCount / 3);
    reporter.ratio("PanelReplaceAll", "Pcre2JitSubstituteLiteral", 3.0);
    std::printf("memory PanelReplaceAll peak beyond the loaded document = %.2f x the document (at most 3.0); "
                "whole process %.2f x\n",
                gPeakExtraRatio, gPeakTotalRatio);
    reporter.ratio("PanelFindMissingChinese", "MemmemChinese", 2.0);
    reporter.ratio("PanelFindMissingAscii", "MemmemAscii", 2.0);
    reporter.ratio("RegexReplaceUtf8", "Pcre2JitSubstituteSwap", 1.5);
    reporter.ratio("PanelRegexReplaceAll", "Pcre2JitSubstituteSwap", 1.5);
    std::fflush(stdout);
    gEditor = nullptr;
    theEditor.reset();
    benchmark::Shutdown();
    return 0;
}
