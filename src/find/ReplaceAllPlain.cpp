#include "find/ReplaceAllPlain.h"

#include "find/Pcre2Regex.h"
#include "find/QiYunKuaiSuXinZhaoWenBenLei.h"
#include "util/Utf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace yunjian {

namespace {

inline bool isHigh(char16_t c) { return c >= 0xD800 && c < 0xDC00; }
inline bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// UTF-8 bytes of the code units [from, to) of text. Each unit's share
// depends only on its neighbours (a unit of a surrogate pair counts 2, a lone
// surrogate 3), so counts over adjacent ranges add up even when a range
// boundary falls inside a pair.
int64_t utf8Bytes(std::u16string_view text, size_t from, size_t to) {
    int64_t bytes = 0;
    for (size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        if (c < 0x80) bytes += 1;
        else if (c < 0x800) bytes += 2;
        else if (isHigh(c)) bytes += (i + 1 < text.size() && isLow(text[i + 1])) ? 2 : 3;
        else if (isLow(c)) bytes += (i > 0 && isHigh(text[i - 1])) ? 2 : 3;
        else bytes += 3;
    }
    return bytes;
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Writes a text as pieces of a few MiB, each allocated once at its size.
class PieceWriter {
public:
    static constexpr size_t kPieceBytes = size_t{4} << 20;
    explicit PieceWriter(std::vector<std::string>& pieces) : pieces_(pieces) {}
    void append(std::string_view s) {
        size_ += s.size();
        while (!s.empty()) {
            if (pieces_.empty() || pieces_.back().size() == kPieceBytes) {
                pieces_.emplace_back();
                pieces_.back().reserve(kPieceBytes);
            }
            std::string& piece = pieces_.back();
            const size_t n = std::min(s.size(), kPieceBytes - piece.size());
            piece.append(s.substr(0, n));
            s.remove_prefix(n);
        }
    }
    size_t size() const { return size_; }

private:
    std::vector<std::string>& pieces_;
    size_t size_ = 0;
};

// True unless pos lies inside a well-formed UTF-8 sequence.
bool atCharacterStart(std::string_view text, size_t pos) {
    if (pos == 0 || pos >= text.size() || !isContinuation(text[pos])) return true;
    for (size_t k = 1; k <= 3 && k <= pos; ++k) {
        const size_t at = pos - k;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data() + at);
        if (utf8SequenceLength(p, text.size() - at) > k) return false;
        if (!isContinuation(text[at])) break;
    }
    return true;
}

}  // namespace

int64_t ReplaceAllPlainUtf8(std::string_view text, std::string_view find, std::string_view replacement,
                            bool matchCase, int64_t caret, std::vector<std::string>& pieces) {
    pieces.clear();
    PieceWriter out(pieces);
    const bool hasCaret = caret != -1;
    int64_t result = hasCaret ? caret : 0;
    if (find.empty()) {
        out.append(text);
        return result;
    }
    // The needle as a pattern of bytes: code-unit matching folds ASCII
    // letters only, as this replacement asks. A well-formed needle begins
    // with a byte that never continues a character, so it can only match at
    // a character start; a needle of undecodable bytes is checked. The engine
    // takes patterns of limited size, so a long needle is searched by its
    // beginning and the rest compared.
    constexpr size_t kPatternBytes = 4096;
    const std::string_view head = find.substr(0, kPatternBytes);
    const std::string_view rest = find.substr(head.size());
    std::string pattern;
    pattern.reserve(head.size() * 2);
    for (char c : head) {
        const auto b = static_cast<unsigned char>(c);
        const bool alnum = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        if (b > 0x20 && b < 0x7F && !alnum) pattern.push_back('\\');
        pattern.push_back(c);
    }
    RegexSyntax syntax;
    syntax.ignoreCase = !matchCase;
    const auto program = RegexProgram<char>::compile(pattern, syntax, false, nullptr);
    if (!program) {
        out.append(text);
        return result;
    }
    const auto fold = [matchCase](char c) {
        return (!matchCase && c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    const auto restMatches = [&](size_t at) {
        const size_t from = at + head.size();
        if (text.size() - from < rest.size()) return false;
        for (size_t k = 0; k < rest.size(); ++k)
            if (fold(text[from + k]) != fold(rest[k])) return false;
        return true;
    };
    const bool checkBoundaries = !isValidUtf8(find);
    const RegexResources resources;
    RegexMatcher<char> matcher(*program, text, resources);
    const size_t m = find.size();
    // Successive matches without overlap, at character boundaries.
    auto nextMatch = [&](size_t from) -> int64_t {
        for (int rc = matcher.first(from); rc == 1; rc = matcher.first(matcher.start() + 1)) {
            const size_t at = matcher.start();
            if (!rest.empty() && !restMatches(at)) continue;
            if (!checkBoundaries || (atCharacterStart(text, at) && atCharacterStart(text, at + m)))
                return static_cast<int64_t>(at);
        }
        return -1;
    };

    // The starts are kept (up to a bound on the memory this takes), so the
    // new text is allocated once at its final size and the copying pass
    // need not search again.
    constexpr size_t kKeptStarts = size_t{1} << 20;
    std::vector<size_t> starts;
    size_t matches = 0;
    size_t resume = 0;  // where the search goes on after the kept starts
    for (int64_t at = nextMatch(0); at >= 0; at = nextMatch(static_cast<size_t>(at) + m)) {
        if (starts.size() < kKeptStarts) {
            starts.push_back(static_cast<size_t>(at));
            resume = static_cast<size_t>(at) + m;
        }
        ++matches;
    }
    const int64_t delta = static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(m);
    // A caret in front of a match moves with it; a caret inside a match goes
    // just after that match's replacement.
    if (hasCaret) {
        for (size_t i = 0; i < starts.size(); ++i) {
            const int64_t at = static_cast<int64_t>(starts[i]);
            if (at >= caret) break;
            if (at + static_cast<int64_t>(m) > caret) {
                result = at + static_cast<int64_t>(i) * delta + static_cast<int64_t>(replacement.size());
                break;
            }
            result += delta;
        }
    }
    size_t copied = 0;
    auto emit = [&](size_t at) {
        out.append(text.substr(copied, at - copied));
        out.append(replacement);
        copied = at + m;
    };
    for (size_t at : starts) emit(at);
    if (matches > starts.size()) {
        for (int64_t at = nextMatch(resume); at >= 0; at = nextMatch(static_cast<size_t>(at) + m)) {
            // Matches beyond the kept ones still move a caret behind them.
            if (hasCaret && at < caret) {
                if (at + static_cast<int64_t>(m) > caret) {
                    result = static_cast<int64_t>(out.size()) + (at - static_cast<int64_t>(copied)) +
                             static_cast<int64_t>(replacement.size());
                } else {
                    result += delta;
                }
            }
            emit(static_cast<size_t>(at));
        }
    }
    out.append(text.substr(copied));
    return result;
}

int64_t utf8Length(std::u16string_view text) { return utf8Bytes(text, 0, text.size()); }

int64_t ReplaceAllPlain(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                        bool matchCase, int64_t caret) {
    const bool hasCaret = caret != -1;
    int64_t result = hasCaret ? caret : 0;
    if (find.empty()) return result;

    // The text is rewritten in place below; a find or replacement text that
    // is a view into it is copied first.
    const auto inside = [&text](std::u16string_view v) {
        return !v.empty() && v.data() >= text.data() && v.data() < text.data() + text.size();
    };
    std::u16string findCopy, replacementCopy;
    if (inside(find)) find = findCopy.assign(find);
    if (inside(replacement)) replacement = replacementCopy.assign(replacement);

    QiYunKuaiSuXinZhaoWenBenLei finder;
    finder.Prepare(text, matchCase ? 0 : 1);
    const int64_t first = finder.FindFrom(find, 0);
    if (first < 0) return result;

    const int64_t findBytes = hasCaret ? utf8Length(find) : 0;
    const int64_t replacementBytes = hasCaret ? utf8Length(replacement) : 0;
    const int64_t delta = replacementBytes - findBytes;

    // The caret is worked out before the text changes: the matches in front
    // of it move it by the difference in length, and a caret inside a match
    // goes just after that match's replacement rather than into whatever
    // text moved there.
    if (hasCaret) {
        size_t counted = 0;
        int64_t countedBytes = 0;
        for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(find.size()))) {
            countedBytes += utf8Bytes(text, counted, static_cast<size_t>(at));
            counted = static_cast<size_t>(at);
            if (countedBytes >= caret) break;
            if (countedBytes + findBytes > caret) {
                result = countedBytes + (result - caret) + replacementBytes;
                break;
            }
            result += delta;
        }
    }

    const size_t m = find.size();
    const size_t r = replacement.size();
    if (r <= m) {
        // The text does not grow: compact it in place. Writing never
        // overtakes reading, so the part still to be searched is untouched.
        char16_t* data = text.data();
        size_t write = static_cast<size_t>(first);
        size_t read = write;
        for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(m))) {
            const size_t start = static_cast<size_t>(at);
            if (write != read) std::memmove(data + write, data + read, (start - read) * sizeof(char16_t));
            write += start - read;
            if (r != 0) std::memcpy(data + write, replacement.data(), r * sizeof(char16_t));
            write += r;
            read = start + m;
        }
        if (write != read) std::memmove(data + write, data + read, (text.size() - read) * sizeof(char16_t));
        text.resize(write + (text.size() - read));
        return result;
    }

    // The text grows: find the matches first, so the new text is allocated
    // once at its final size. Their starts are kept (up to a bound on the
    // memory this takes) so that the copying pass need not search again.
    constexpr size_t kKeptStarts = size_t{1} << 20;
    std::vector<size_t> starts;
    size_t matches = 0;
    for (int64_t at = first; at >= 0; at = finder.FindFrom(find, at + static_cast<int64_t>(m))) {
        if (starts.size() < kKeptStarts) starts.push_back(static_cast<size_t>(at));
        ++matches;
    }
    std::u16string out;
    out.reserve(text.size() + matches * (r - m));
    size_t copied = 0;
    auto emit = [&](size_t start) {
        out.append(text, copied, start - copied);
        out.append(replacement);
        copied = start + m;
    };
    for (size_t start : starts) emit(start);
    if (matches > starts.size())
        for (int64_t at = finder.FindFrom(find, static_cast<int64_t>(copied)); at >= 0;
             at = finder.FindFrom(find, at + static_cast<int64_t>(m)))
            emit(static_cast<size_t>(at));
    out.append(text, copied, std::u16string::npos);
    text.swap(out);
    return result;
}

}  // namespace yunjian
