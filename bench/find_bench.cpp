// Plain replace-all and the fast text search against library baselines
// measured in the same run: PCRE2-16 JIT substitute with a literal pattern,
// a glibc memmem scan, memcpy of the same text, and std::u16string_view::find.
// Also the find panel's regular-expression search for a*b over 10 MB of "a"
// on one line (no match; PCRE2 rules out most starts after one failed
// attempt) against one PCRE2-8 JIT match call over the same bytes.
// The last lines printed are the ratios.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include "BenchInputs.h"
#include "find/QiYunKuaiSuXinZhaoWenBenLei.h"
#include "find/ReplaceAllPlain.h"
#include "find/TextSearch.h"
#include "util/TextUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace yunjian;
using yunjian::bench::k100MB;
using yunjian::bench::k10MB;

namespace {

const std::u16string& text16(size_t bytes) {
    static std::map<size_t, std::u16string> cache;
    auto& s = cache[bytes];
    if (s.empty()) s = utf16FromUtf8(yunjian::bench::mixedChineseUtf8(bytes));
    return s;
}

// "的一" occurs every few lines of the generated text; the replacement is
// longer so that the output grows.
const std::u16string kFind = u"\u7684\u4E00";
const std::u16string kReplacement = u"\u4E4B\u4E00x";
// Case-insensitive runs: a two-letter ASCII word piece, frequent in the
// text, replaced by a shorter text, so the text shrinks.
const std::u16string kFindAscii = u"QZ";
const std::u16string kShorter = u"q";

void setBytes(benchmark::State& state, size_t units) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(units * 2));
}

void BM_ReplaceAllPlain(benchmark::State& state, size_t bytes, bool matchCase) {
    const std::u16string& input = text16(bytes);
    const std::u16string& find = matchCase ? kFind : kFindAscii;
    const std::u16string& replacement = matchCase ? kReplacement : kShorter;
    std::u16string work;
    for (int warm = 0; warm < 2; ++warm) {
        work = input;
        ReplaceAllPlain(work, find, replacement, matchCase, -1);
    }
    for (auto _ : state) {
        state.PauseTiming();
        work = input;
        state.ResumeTiming();
        ReplaceAllPlain(work, find, replacement, matchCase, -1);
        benchmark::DoNotOptimize(work.data());
    }
    setBytes(state, input.size());
}

void BM_Pcre2JitSubstitute(benchmark::State& state, size_t bytes, bool matchCase) {
    const std::u16string& input = text16(bytes);
    const std::u16string& find = matchCase ? kFind : kFindAscii;
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code_16* code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(find.data()), find.size(),
                                           PCRE2_LITERAL | (matchCase ? 0 : PCRE2_CASELESS), &error, &offset, nullptr);
    if (!code || pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("PCRE2 JIT not available");
        return;
    }
    const std::u16string& replacement = matchCase ? kReplacement : kShorter;
    pcre2_match_data_16* md = pcre2_match_data_create_from_pattern_16(code, nullptr);
    for (int warm = 0; warm < 2; ++warm) {
        PCRE2_SIZE outLength = input.size() + input.size() / 4;
        std::unique_ptr<PCRE2_UCHAR16[]> out(new PCRE2_UCHAR16[outLength]);
        pcre2_substitute_16(code, reinterpret_cast<PCRE2_SPTR16>(input.data()), input.size(), 0,
                            PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL, md, nullptr,
                            reinterpret_cast<PCRE2_SPTR16>(replacement.data()), replacement.size(), out.get(),
                            &outLength);
    }
    for (auto _ : state) {
        // A new output each time, as replace-all needs; left uninitialised
        // like the reserved output of ReplaceAllPlain.
        PCRE2_SIZE outLength = input.size() + input.size() / 4;
        std::unique_ptr<PCRE2_UCHAR16[]> out(new PCRE2_UCHAR16[outLength]);
        const int rc = pcre2_substitute_16(code, reinterpret_cast<PCRE2_SPTR16>(input.data()), input.size(), 0,
                                           PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_LITERAL, md, nullptr,
                                           reinterpret_cast<PCRE2_SPTR16>(replacement.data()), replacement.size(),
                                           out.get(), &outLength);
        if (rc < 0) state.SkipWithError("pcre2_substitute failed");
        benchmark::DoNotOptimize(out.get());
    }
    pcre2_match_data_free_16(md);
    pcre2_code_free_16(code);
    setBytes(state, input.size());
}

// Replace-all over glibc memmem: a hit at an odd byte offset straddles two
// code units and is skipped.
void BM_MemmemReplace(benchmark::State& state, size_t bytes) {
    const std::u16string& input = text16(bytes);
    const char* base = reinterpret_cast<const char*>(input.data());
    const size_t size = input.size() * 2;
    const size_t needleBytes = kFind.size() * 2;
    auto once = [&] {
        std::u16string out;
        out.reserve(input.size() + input.size() / 8);
        size_t copied = 0;  // in code units
        size_t from = 0;    // in bytes
        while (const void* hit = memmem(base + from, size - from, kFind.data(), needleBytes)) {
            const size_t at = static_cast<const char*>(hit) - base;
            if (at % 2 != 0) {
                from = at + 1;
                continue;
            }
            out.append(input, copied, at / 2 - copied);
            out.append(kReplacement);
            copied = at / 2 + kFind.size();
            from = copied * 2;
        }
        out.append(input, copied, std::u16string::npos);
        return out;
    };
    for (int warm = 0; warm < 2; ++warm) benchmark::DoNotOptimize(once().size());
    for (auto _ : state) benchmark::DoNotOptimize(once().size());
    setBytes(state, input.size());
}

void BM_Memcpy(benchmark::State& state, size_t bytes) {
    const std::u16string& input = text16(bytes);
    std::u16string out(input.size(), u'\0');
    for (auto _ : state) {
        std::memcpy(out.data(), input.data(), input.size() * 2);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setBytes(state, input.size());
}

// Every occurrence, left to right, as replace-all searches.
void BM_FastSearch(benchmark::State& state, size_t bytes) {
    const std::u16string& input = text16(bytes);
    for (auto _ : state) {
        QiYunKuaiSuXinZhaoWenBenLei finder;
        finder.Prepare(input, 0);
        int64_t count = 0;
        for (int64_t at = finder.FindFrom(kFind, 0); at >= 0; at = finder.FindFrom(kFind, at + 2)) ++count;
        benchmark::DoNotOptimize(count);
    }
    setBytes(state, input.size());
}

void BM_U16Find(benchmark::State& state, size_t bytes) {
    const std::u16string_view input = text16(bytes);
    for (auto _ : state) {
        int64_t count = 0;
        for (size_t at = input.find(kFind); at != std::u16string_view::npos; at = input.find(kFind, at + 2)) ++count;
        benchmark::DoNotOptimize(count);
    }
    setBytes(state, input.size());
}

const std::string& longRunOfA() {
    static const std::string text(k10MB, 'a');
    return text;
}

void BM_RegexFindLongRun(benchmark::State& state) {
    const std::string& text = longRunOfA();
    for (auto _ : state) {
        TextSearch search("a*b", {true, false, true});
        const SearchHit hit = search.forward(text, 0);
        if (hit.found() || search.searchError().failed()) state.SkipWithError("a*b did not answer \"not found\"");
    }
}

// The same search as one call of PCRE2 with the options of the panel's.
void BM_Pcre2JitMatchLongRun(benchmark::State& state) {
    const std::string& text = longRunOfA();
    int error = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_MULTILINE | PCRE2_UCP;
    pcre2_code_8* code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>("a*b"), 3, options, &error, &offset, nullptr);
    if (!code || pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("PCRE2 JIT not available");
        return;
    }
    pcre2_match_data_8* md = pcre2_match_data_create_from_pattern_8(code, nullptr);
    for (auto _ : state) {
        const int rc =
            pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(text.data()), text.size(), 0, 0, md, nullptr);
        if (rc != PCRE2_ERROR_NOMATCH) state.SkipWithError("pcre2_match did not answer no match");
    }
    pcre2_match_data_free_8(md);
    pcre2_code_free_8(code);
}

// Remembers each run's time per iteration so that ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // "Name/10MB/iterations:3/real_time" is kept as "Name/10MB".
            std::string name = r.benchmark_name();
            const size_t first = name.find('/');
            const size_t second = first == std::string::npos ? first : name.find('/', first + 1);
            if (second != std::string::npos) name.resize(second);
            times_[name] = r.GetAdjustedRealTime();
        }
    }
    void ratio(const std::string& what, const std::string& over) const {
        const auto a = times_.find(what);
        const auto b = times_.find(over);
        if (a == times_.end() || b == times_.end() || b->second <= 0) return;
        std::printf("ratio %-36s / %-36s = %6.2f\n", what.c_str(), over.c_str(), a->second / b->second);
    }
private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    // Every run allocates its output each iteration. Keep freed memory in the
    // heap, and let each replace run warm up twice untimed, so that all runs
    // reuse warm pages: otherwise first-touch page faults dominate on a busy
    // machine, and whether they happen depends on the allocator's mmap
    // threshold rather than on the algorithm.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    struct Size {
        const char* name;
        size_t bytes;
        int iterations;  // 0: let the library choose
    };
    const Size sizes[] = {{"10MB", k10MB, 0}, {"100MB", k100MB, 3}};
    for (const Size& s : sizes) {
        const std::string n = s.name;
        std::vector<benchmark::internal::Benchmark*> all = {
            benchmark::RegisterBenchmark(("Memcpy/" + n).c_str(), BM_Memcpy, s.bytes),
            benchmark::RegisterBenchmark(("ReplaceAllPlain/" + n).c_str(), BM_ReplaceAllPlain, s.bytes, true),
            benchmark::RegisterBenchmark(("Pcre2JitSubstitute/" + n).c_str(), BM_Pcre2JitSubstitute, s.bytes, true),
            benchmark::RegisterBenchmark(("MemmemReplace/" + n).c_str(), BM_MemmemReplace, s.bytes),
            benchmark::RegisterBenchmark(("ReplaceAllPlainNoCase/" + n).c_str(), BM_ReplaceAllPlain, s.bytes, false),
            benchmark::RegisterBenchmark(("Pcre2JitSubstituteNoCase/" + n).c_str(), BM_Pcre2JitSubstitute, s.bytes,
                                         false),
            benchmark::RegisterBenchmark(("FastSearch/" + n).c_str(), BM_FastSearch, s.bytes),
            benchmark::RegisterBenchmark(("U16Find/" + n).c_str(), BM_U16Find, s.bytes),
        };
        for (auto* b : all) {
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            if (s.iterations) b->Iterations(s.iterations);
        }
    }
    for (auto* b : {benchmark::RegisterBenchmark("Pcre2JitMatchLongRun/10MB", BM_Pcre2JitMatchLongRun),
                    benchmark::RegisterBenchmark("RegexFindLongRun/10MB", BM_RegexFindLongRun)})
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"10MB", "100MB"}) {
        const std::string s = std::string("/") + n;
        reporter.ratio("ReplaceAllPlain" + s, "Pcre2JitSubstitute" + s);
        reporter.ratio("ReplaceAllPlainNoCase" + s, "Pcre2JitSubstituteNoCase" + s);
        reporter.ratio("ReplaceAllPlain" + s, "MemmemReplace" + s);
        reporter.ratio("ReplaceAllPlain" + s, "Memcpy" + s);
        reporter.ratio("FastSearch" + s, "U16Find" + s);
    }
    reporter.ratio("RegexFindLongRun/10MB", "Pcre2JitMatchLongRun/10MB");
    benchmark::Shutdown();
    return 0;
}
