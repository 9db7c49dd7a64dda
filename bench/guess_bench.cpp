// Accuracy of the ranked charset guess on real text, beside what the
// `uchardet` command (Mozilla's detector, Debian package uchardet) and ICU's
// detector answer for the same files. A guess counts as right when its charset decodes
// the file to the same text as the charset the file was written in.
//
// The corpus is built by bench/guess_corpus.py from the translations of
// installed Debian packages (scripts/bench.sh makes it in
// build-bench/guess-corpus). Usage:
//   guess_bench [--corpus DIR] [--legacy CODEPAGE]...
// Each --legacy code page is one run with that prior (default: 936 and 1252).
// Exit 1 when a CJK file of 1 KB or more is guessed right in less than 98 %
// of the files, or when the guess is right less often than uchardet.

#include "textio/CharsetCatalogue.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingGuess.h"
#include "util/TextUtil.h"

#include <unicode/ucsdet.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace yunjian;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text a charset name gives the bytes; empty with `ok` false when no
// converter knows the name.
std::u16string decodeAs(const std::string& name, const std::string& bytes, bool& ok) {
    std::u16string text;
    ok = false;
    if (name.empty()) return text;
    // Names the uchardet command prints that ICU spells otherwise.
    std::string converter = converterNameForCharset(name == "UHC" ? "windows-949" : name == "MAC-CYRILLIC" ? "x-mac-cyrillic" : name);
    if (converter.empty()) return text;
    ok = decodeToUtf16(converter, bytes, text);
    return text;
}

// What the library answers for the whole file, as the command would.
std::string uchardetLibraryAnswer(const std::string& bytes) {
    uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    std::string name = uchardet_get_charset(detector);
    uchardet_delete(detector);
    return name;
}

// The `uchardet` command's answers ("PATH: CHARSET" per file), asked for
// many files at a time; empty when the command cannot be run.
std::map<std::string, std::string> uchardetCommandAnswers(const std::vector<std::string>& paths) {
    std::map<std::string, std::string> answers;
    for (std::size_t from = 0; from < paths.size(); from += 200) {
        std::string command = "uchardet";
        for (std::size_t i = from; i < std::min(paths.size(), from + 200); ++i) command += " '" + paths[i] + "'";
        command += " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return {};
        std::string out;
        char chunk[4096];
        std::size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
        if (pclose(pipe) != 0) return {};
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            const std::size_t colon = line.rfind(": ");
            if (colon != std::string::npos) answers[line.substr(0, colon)] = line.substr(colon + 2);
        }
    }
    return answers;
}

std::string icuAnswer(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    ucsdet_setText(detector, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    const UCharsetMatch* match = ucsdet_detect(detector, &status);
    std::string name;
    if (U_SUCCESS(status) && match != nullptr) name = ucsdet_getName(match, &status);
    ucsdet_close(detector);
    return name;
}

struct Tally {
    int files = 0;
    int ours = 0;
    int uchardet = 0;
    int icu = 0;
    int sureButWrong = 0;  // ours wrong while confident enough to be applied
    void add(const Tally& other) {
        sureButWrong += other.sureButWrong;
        files += other.files;
        ours += other.ours;
        uchardet += other.uchardet;
        icu += other.icu;
    }
};

double percent(int right, int files) {
    return files == 0 ? 0.0 : 100.0 * right / files;
}

bool isCjk(const std::string& charset) {
    static const std::set<std::string> kCjk = {"GBK", "GB18030", "HZ-GB-2312", "Big5", "Big5-HKSCS",
                                               "Shift_JIS", "EUC-JP", "ISO-2022-JP", "EUC-KR"};
    return kCjk.count(charset) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path corpus = "build-bench/guess-corpus";
    std::vector<int> legacies;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--corpus" && i + 1 < argc) corpus = argv[++i];
        else if (arg == "--legacy" && i + 1 < argc) legacies.push_back(std::atoi(argv[++i]));
        else if (arg == "--verbose") verbose = true;
        // Anything else is for the other benchmarks of scripts/bench.sh.
    }
    if (legacies.empty()) legacies = {936, 1252};
    if (!fs::exists(corpus / "stamp")) {
        std::fprintf(stderr, "no corpus in %s: run bench/guess_corpus.py %s\n", corpus.c_str(), corpus.c_str());
        return 2;
    }
    struct File {
        std::string charset;
        std::size_t size;
        fs::path path;
    };
    std::vector<File> files;
    for (const auto& folder : fs::directory_iterator(corpus)) {
        if (!folder.is_directory()) continue;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            files.push_back({folder.path().filename().string(), static_cast<std::size_t>(entry.file_size()), entry.path()});
        }
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    std::vector<std::string> paths;
    for (const File& file : files) paths.push_back(file.path.string());
    const std::map<std::string, std::string> byCommand = uchardetCommandAnswers(paths);
    if (byCommand.empty()) std::printf("(no uchardet command: its library answers instead)\n");

    bool passed = true;
    for (const int legacy : legacies) {
        std::map<std::string, Tally> perCharset;
        std::map<std::size_t, Tally> perSize;  // by the size the file was made for
        Tally cjkLarge;
        double slowest = 0;
        for (const File& file : files) {
            const std::string bytes = readAll(file.path);
            bool ok = false;
            const std::u16string truth = decodeAs(file.charset, bytes, ok);
            if (!ok) continue;
            Tally one;
            one.files = 1;
            const auto started = std::chrono::steady_clock::now();
            const CharsetGuess guess = guessBytesCharset(std::string_view(bytes).substr(0, kGuessSampleBytes),
                                                         bytes.size() <= kGuessSampleBytes, legacy);
            slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            bool decoded = false;
            const std::string ourName = utf8FromUtf16(guess.charset);
            one.ours = decodeAs(ourName, bytes, decoded) == truth && decoded;
            one.sureButWrong = !one.ours && isConfidentGuess(guess);
            const auto commandAnswer = byCommand.find(file.path.string());
            const std::string byUchardet =
                commandAnswer != byCommand.end() ? commandAnswer->second : uchardetLibraryAnswer(bytes);
            one.uchardet = decodeAs(byUchardet, bytes, decoded) == truth && decoded;
            const std::string byIcu = icuAnswer(bytes);
            one.icu = decodeAs(byIcu, bytes, decoded) == truth && decoded;
            if (verbose && !one.ours) {
                std::printf("miss %s %s: ours %s (%d), uchardet %s, icu %s\n", file.charset.c_str(),
                            file.path.filename().c_str(), ourName.c_str(), guess.confidence, byUchardet.c_str(),
                            byIcu.c_str());
            }
            perCharset[file.charset].add(one);
            perSize[std::stoul(file.path.filename().string().substr(0, 7))].add(one);
            if (isCjk(file.charset) && file.size >= 1024) cjkLarge.add(one);
        }
        Tally all;
        std::printf("legacy code page %d: files, right %% (ours, uchardet, ICU), ours wrong but confident\n", legacy);
        std::printf("%-14s %6s %7s %9s %7s %6s\n", "charset", "files", "ours", "uchardet", "ICU", "sure");
        for (const auto& [charset, tally] : perCharset) {
            std::printf("%-14s %6d %6.1f%% %8.1f%% %6.1f%% %6d\n", charset.c_str(), tally.files,
                        percent(tally.ours, tally.files), percent(tally.uchardet, tally.files),
                        percent(tally.icu, tally.files), tally.sureButWrong);
            all.add(tally);
        }
        std::printf("%-14s %6d %6.1f%% %8.1f%% %6.1f%% %6d\n", "all", all.files, percent(all.ours, all.files),
                    percent(all.uchardet, all.files), percent(all.icu, all.files), all.sureButWrong);
        std::printf("%-14s %6d %6.1f%% %8.1f%% %6.1f%%\n", "CJK >= 1 KB", cjkLarge.files,
                    percent(cjkLarge.ours, cjkLarge.files), percent(cjkLarge.uchardet, cjkLarge.files),
                    percent(cjkLarge.icu, cjkLarge.files));
        for (const auto& [size, tally] : perSize) {
            std::printf("%-14s %6d %6.1f%% %8.1f%% %6.1f%% %6d\n", ("<= " + std::to_string(size) + " B").c_str(),
                        tally.files, percent(tally.ours, tally.files), percent(tally.uchardet, tally.files),
                        percent(tally.icu, tally.files), tally.sureButWrong);
        }
        std::printf("slowest guess: %.1f ms\n\n", slowest * 1000);
        if (percent(cjkLarge.ours, cjkLarge.files) < 98.0 || all.ours < all.uchardet) passed = false;
    }
    // The guess reads a bounded sample: a file of 1 MB takes as long as its
    // first 64 KB alone (the speed of a 2 GB file is the same again).
    const auto largest = std::max_element(files.begin(), files.end(), [](const File& a, const File& b) { return a.size < b.size; });
    if (largest != files.end()) {
        const std::string bytes = readAll(largest->path);
        const fs::path head = fs::temp_directory_path() / "guess_bench-head.txt";
        std::ofstream(head, std::ios::binary) << bytes.substr(0, kGuessSampleBytes);
        auto timeGuess = [](const fs::path& path) {
            CharsetGuess guess;
            std::string error;
            double best = 1e9;
            for (int i = 0; i < 20; ++i) {
                const auto started = std::chrono::steady_clock::now();
                guessFileCharset(path.string(), 936, guess, error);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
            }
            return best * 1000;
        };
        const double whole = timeGuess(largest->path);
        const double start = timeGuess(head);
        fs::remove(head);
        std::printf("guess of a %zu-byte file: %.2f ms, of its first %zu bytes: %.2f ms (ratio %.2f)\n", largest->size,
                    whole, kGuessSampleBytes, start, whole / start);
    }
    return passed ? 0 : 1;
}
