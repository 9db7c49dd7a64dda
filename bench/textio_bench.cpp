// Speed of the kernels every file open runs: UTF-8 plausibility and
// detection, UTF-8 ⇄ UTF-16, GBK → UTF-16 and line-break detection, on
// 10 MB and 100 MB of mixed Chinese and of pure ASCII text. Each result is
// printed as a ratio to a memcpy of the same input measured in the same
// run, and, for the conversions, beside ICU doing the same job.
#include "BenchInputs.h"

#include "platform/ActiveCodePage.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EditorTextLoading.h"
#include "textio/LineBreakStyle.h"
#include "textio/Utf8Scan.h"

#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace yunjian::bench {
namespace {

struct Input {
    std::string label;  // "mixed 10MB"
    std::string utf8;
    std::string utf16le;
    std::string gbk;    // empty for inputs not measured in GBK
};

// A function-local static, so the inputs outlive registration. The benchmark bodies hold pointers
// into this vector, so it must be filled completely before registerAll runs and must not grow
// after that, since a push_back could move its elements.
std::vector<Input>& inputs() {
    static std::vector<Input> all;
    return all;
}

// Builds two texts, mixed Chinese and pure ASCII, at 10 MB and at 100 MB, each held in every
// encoding the kernels read. This takes several hundred megabytes before any benchmark runs.
void prepareInputs() {
    struct Spec {
        const char* label;
        const std::string& (*make)(size_t);
        size_t bytes;
    };
    // The order of these specs is the order of the inputs in the ratio table that Finalize prints.
    const Spec specs[] = {{"mixed 10MB", mixedChineseUtf8, k10MB},
                          {"ascii 10MB", pureAscii, k10MB},
                          {"mixed 100MB", mixedChineseUtf8, k100MB},
                          {"ascii 100MB", pureAscii, k100MB}};
    for (const Spec& spec : specs) {
        Input input;
        input.label = spec.label;
        input.utf8 = spec.make(spec.bytes);
        // The UTF-16 form is kept as raw little-endian bytes so that copyBaseline can copy it like
        // any other string. The kernels view it as char16_t units, half as many as its bytes.
        input.utf16le = utf16LeBytes(utf16FromUtf8(input.utf8));
        // A prefix test: only inputs whose label starts with "mixed" get GBK text. For the ASCII
        // inputs gbk stays empty, and registerAll then skips every GBK benchmark for them.
        if (input.label.rfind("mixed", 0) == 0) {
            const std::u16string_view text(reinterpret_cast<const char16_t*>(input.utf16le.data()),
                                           input.utf16le.size() / 2);
            encodeFromUtf16("windows-936", text, input.gbk, RawBytes::Substitute);
        }
        inputs().push_back(std::move(input));
    }
}

// The target is allocated once, outside the timed loop, so only the copy itself is measured.
// DoNotOptimize and ClobberMemory keep the compiler from dropping the copy, and the bytes
// processed let the console show a throughput.
void copyBaseline(benchmark::State& state, const std::string& source) {
    std::string target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void registerAll() {
    for (const Input& in : inputs()) {
        // The bodies run after registerAll returns, so each one captures a pointer to the input
        // rather than the loop reference.
        const Input* input = &in;
        const std::string& l = in.label;
        // Each name becomes "kernel/label", for example "utf8ToUtf16/mixed 10MB".
        // RatioReporter::timeOf rebuilds exactly this string to find a time, so the two must stay
        // in step.
        auto add = [&](const std::string& name, auto body) {
            auto* b = benchmark::RegisterBenchmark((name + "/" + l).c_str(), body)->Unit(benchmark::kMillisecond);
            // A warm-up pass maps the buffers first; 100 MB runs a short
            // while so the whole program stays within two minutes.
            b->MinWarmUpTime(0.01);
            // Each 100 MB input gets a minimum run time of 0.05 s and each 10 MB input 0.1 s.
            b->MinTime(l.find("100MB") != std::string::npos ? 0.05 : 0.1);
        };
        add("memcpy utf8", [input](benchmark::State& s) { copyBaseline(s, input->utf8); });
        add("memcpy utf16", [input](benchmark::State& s) { copyBaseline(s, input->utf16le); });
        add("looksLikeUtf8", [input](benchmark::State& s) {
            for (auto _ : s) benchmark::DoNotOptimize(looksLikeUtf8(input->utf8));
        });
        add("detectEncoding", [input](benchmark::State& s) {
            for (auto _ : s) benchmark::DoNotOptimize(detectEncoding(input->utf8, u""));
        });
        // What loading runs over each piece of a file as it passes.
        add("scan in pieces", [input](benchmark::State& s) {
            for (auto _ : s) {
                Utf8Scan scan;
                // The text is fed in pieces of kEditorTextPieceSize bytes. substr clamps the last
                // piece to the bytes that remain, so the final piece may be shorter.
                for (size_t at = 0; at < input->utf8.size(); at += kEditorTextPieceSize)
                    scan.feed(std::string_view(input->utf8).substr(at, kEditorTextPieceSize));
                // finish is called only after every piece has been fed, as a load ends.
                scan.finish();
                benchmark::DoNotOptimize(scan.utf16Length());
            }
        });
        add("utf8ToUtf16", [input](benchmark::State& s) {
            for (auto _ : s) benchmark::DoNotOptimize(utf16FromUtf8(input->utf8));
        });
        add("icu u_strFromUTF8", [input](benchmark::State& s) {
            for (auto _ : s) {
                // One UTF-16 unit per UTF-8 byte is always enough, so ICU converts in a single
                // pass. Allocating inside the loop matches utf16FromUtf8, which also returns a new
                // string.
                std::u16string out(input->utf8.size(), u'\0');
                int32_t length = 0;
                UErrorCode error = U_ZERO_ERROR;
                u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, input->utf8.data(),
                                     static_cast<int32_t>(input->utf8.size()), 0xFFFD, nullptr, &error);
                out.resize(static_cast<size_t>(length));
                benchmark::DoNotOptimize(out.data());
            }
        });
        add("utf16ToUtf8", [input](benchmark::State& s) {
            // The view is built once, outside the timed loop, so only the conversion is measured.
            const std::u16string_view text(reinterpret_cast<const char16_t*>(input->utf16le.data()),
                                           input->utf16le.size() / 2);
            for (auto _ : s) benchmark::DoNotOptimize(utf8FromUtf16(text));
        });
        add("icu u_strToUTF8", [input](benchmark::State& s) {
            const auto* text = reinterpret_cast<const UChar*>(input->utf16le.data());
            const auto units = static_cast<int32_t>(input->utf16le.size() / 2);
            for (auto _ : s) {
                // Three bytes per UTF-16 unit is an upper bound. A single unit gives at most three
                // UTF-8 bytes, and a surrogate pair, which is two units, gives four.
                std::string out(static_cast<size_t>(units) * 3, '\0');
                int32_t length = 0;
                UErrorCode error = U_ZERO_ERROR;
                u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text, units, 0xFFFD,
                                   nullptr, &error);
                out.resize(static_cast<size_t>(length));
                benchmark::DoNotOptimize(out.data());
            }
        });
        add("detectLineBreakStyle", [input](benchmark::State& s) {
            const std::u16string_view text(reinterpret_cast<const char16_t*>(input->utf16le.data()),
                                           input->utf16le.size() / 2);
            for (auto _ : s) benchmark::DoNotOptimize(detectLineBreakStyle(text));
        });
        if (!in.gbk.empty()) {
            add("memcpy gbk", [input](benchmark::State& s) { copyBaseline(s, input->gbk); });
            // Converts the whole GBK buffer at once through code page 936, in contrast with the
            // piecewise decoder below.
            add("gbkToUtf16", [input](benchmark::State& s) {
                for (auto _ : s) {
                    std::u16string buffer;
                    multiByteToWideChar(936, input->gbk, buffer);
                    benchmark::DoNotOptimize(buffer.data());
                }
            });
            // Loading a GBK file: the detection scan that finds it is not
            // UTF-8, the measure of its text and the decoding in pieces.
            add("detect gbk in pieces", [input](benchmark::State& s) {
                for (auto _ : s) {
                    // Runs the scan in detection mode over GBK bytes, the pass a load makes to
                    // find that the file is not UTF-8.
                    Utf8Scan scan(Utf8Scan::Detection);
                    for (size_t at = 0; at < input->gbk.size(); at += kEditorTextPieceSize)
                        scan.feed(std::string_view(input->gbk).substr(at, kEditorTextPieceSize));
                    scan.finish();
                    benchmark::DoNotOptimize(scan.looksLikeUtf8());
                }
            });
            add("measure gbk in pieces", [input](benchmark::State& s) {
                for (auto _ : s) {
                    CodePageStreamDecoder decoder;
                    decoder.open("windows-936");
                    size_t total = 0;
                    for (size_t at = 0; at < input->gbk.size(); at += kEditorTextPieceSize)
                        total += decoder.measure(std::string_view(input->gbk).substr(at, kEditorTextPieceSize), false);
                    benchmark::DoNotOptimize(total + decoder.measure({}, true));
                }
            });
            add("decode gbk in pieces", [input](benchmark::State& s) {
                for (auto _ : s) {
                    CodePageStreamDecoder decoder;
                    decoder.open("windows-936");
                    size_t total = 0;
                    for (size_t at = 0; at < input->gbk.size(); at += kEditorTextPieceSize)
                        total += decoder.feed(std::string_view(input->gbk).substr(at, kEditorTextPieceSize)).size();
                    // The output of finish is added to the total, so text held back at a piece's
                    // end is counted too.
                    benchmark::DoNotOptimize(total + decoder.finish().size());
                }
            });
            add("icu ucnv_toUChars", [input](benchmark::State& s) {
                UErrorCode error = U_ZERO_ERROR;
                // The converter is opened once and reused by every iteration, so only the
                // conversion is timed, not ICU's table setup.
                UConverter* converter = ucnv_open("windows-936", &error);
                for (auto _ : s) {
                    // The buffer allows one UTF-16 unit per GBK byte plus a small margin.
                    std::u16string out(input->gbk.size() + 16, u'\0');
                    error = U_ZERO_ERROR;
                    const int32_t length = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                                         input->gbk.data(), static_cast<int32_t>(input->gbk.size()),
                                                         &error);
                    out.resize(static_cast<size_t>(length));
                    benchmark::DoNotOptimize(out.data());
                }
                ucnv_close(converter);
            });
        }
    }
}

// Prints the usual table, then one line per kernel: its time as a multiple
// of the memcpy of its input and, for conversions, of ICU's time. CPU time
// is compared, which other programs running on the machine disturb least.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only plain iteration runs are stored, not the aggregates that repetitions add. With
    // repetitions, the last run of a name overwrites the earlier ones in the map.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // function_name holds the whole registered name, such as "memcpy gbk/mixed 100MB",
            // which is the key timeOf looks up.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) times_[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }

    // Runs once after every benchmark has reported, so both a kernel's time and its baseline's
    // time are already stored.
    void Finalize() override {
        ConsoleReporter::Finalize();
        struct Kernel {
            const char* name;
            const char* baseline;
            const char* icu;
        };
        // Each kernel is compared with the memcpy of the very input it reads. This is why
        // detectLineBreakStyle is set against the UTF-16 copy and not the UTF-8 one.
        const Kernel kernels[] = {
            {"looksLikeUtf8", "memcpy utf8", nullptr},
            {"scan in pieces", "memcpy utf8", nullptr},
            {"detect gbk in pieces", "memcpy gbk", nullptr},
            {"measure gbk in pieces", "memcpy gbk", nullptr},
            {"decode gbk in pieces", "memcpy gbk", "icu ucnv_toUChars"},
            {"detectEncoding", "memcpy utf8", nullptr},
            {"utf8ToUtf16", "memcpy utf8", "icu u_strFromUTF8"},
            {"utf16ToUtf8", "memcpy utf16", "icu u_strToUTF8"},
            {"gbkToUtf16", "memcpy gbk", "icu ucnv_toUChars"},
            {"detectLineBreakStyle", "memcpy utf16", nullptr},
        };
        std::printf("\n%-22s %-12s %12s %12s %12s\n", "kernel", "input", "x memcpy", "ICU x memcpy", "x ICU");
        for (const Input& input : inputs()) {
            for (const Kernel& k : kernels) {
                const double ours = timeOf(k.name, input.label);
                const double copy = timeOf(k.baseline, input.label);
                // A time that was never recorded reads as 0, so a pair is skipped when either side
                // did not run. Examples are the GBK kernels on the ASCII inputs, or benchmarks
                // left out by a filter.
                if (ours <= 0 || copy <= 0) continue;
                std::printf("%-22s %-12s %12.2f", k.name, input.label.c_str(), ours / copy);
                const double icu = k.icu != nullptr ? timeOf(k.icu, input.label) : 0;
                // The ICU columns appear only when ICU timed the same job. For example, ours 30
                // ms, ICU 60 ms and memcpy 10 ms print 3.00, 6.00 and 0.50.
                if (icu > 0) std::printf(" %12.2f %12.2f", icu / copy, ours / icu);
                std::printf("\n");
            }
        }
    }

private:
    double timeOf(const std::string& name, const std::string& label) const {
        const auto it = times_.find(name + "/" + label);
        return it == times_.end() ? 0 : it->second;
    }

    // CPU times, all in milliseconds because every benchmark sets that unit, so the ratios carry
    // no unit.
    std::map<std::string, double> times_;
};

}  // namespace
}  // namespace yunjian::bench

int main(int argc, char** argv) {
    // The active code page is set to 936 before the inputs are built and before any detection or
    // conversion runs.
    yunjian::setActiveCodePage(936);
    // Initialize consumes Google Benchmark's own flags, such as a filter, from argv before the
    // inputs are built.
    benchmark::Initialize(&argc, argv);
    // The inputs must exist before registration, because registerAll walks inputs() and captures
    // pointers into it.
    yunjian::bench::prepareInputs();
    yunjian::bench::registerAll();
    yunjian::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
