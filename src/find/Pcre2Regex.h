// PCRE2 正则 (PCRE2 regular expressions): compiled patterns, bounded
// matching and replacement texts for both users of regular expressions: the
// regular-expression layer (DeelxTool, UTF-16 texts) and the find panel,
// which searches the edit box's own UTF-8 bytes. One implementation serves
// both code-unit widths, so the grammar, the limits and the replacement
// syntax are the same everywhere.
//
// Every search runs under bounds. PCRE2's match limit and heap limit bound
// the steps and memory of the attempt at one start position; the JIT stack
// has a fixed size and its overflow falls back to the interpreter under the
// same limits. A pattern the user typed may also fail slowly at every one of
// many start positions, each attempt within those limits, so its walks have
// a budget of engine time as a whole. Such a walk runs guarded, with a
// callout at the start of every attempt that adds up the time and ends the
// walk with an error value once the budget is used up. Where attempts are
// costly, the walk goes on in windows of start positions (PCRE2's offset
// limit) with the pattern as typed: without the callout PCRE2's JIT skips
// the starts a failed attempt has ruled out, so a pattern that fails fast
// over a long run (a*b over a line of "a") stays linear, and control comes
// back between windows. The program's own patterns are walked in one piece
// without a budget.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// A failure of the engine as a value. code > 0: the pattern does not
// compile (PCRE2's compile error number; offset is where, in code units of
// the pattern). code < 0: a search stopped (a limit was reached, memory ran
// out). 0: no failure.
struct RegexError {
    int code = 0;
    std::size_t offset = 0;
    bool failed() const { return code != 0; }
    bool isCompileError() const { return code > 0; }
};

// PCRE2's own English wording of an error code.
std::string regexEngineMessage(int code);

// True when the text holds no unpaired surrogate: only such a UTF-16 text
// may be matched as characters.
bool isWellFormedUtf16(std::u16string_view text);

struct RegexSyntax {
    bool multiLine = false;       // "^" and "$" also match at line breaks
    bool ignoreCase = false;      // Unicode case folding
    bool unicodeClasses = false;  // \d \w \s \b by Unicode properties instead of ASCII
    // A pattern the user typed: its walks end once they have used up their
    // budget of engine time.
    bool timeBudget = false;
    bool operator==(const RegexSyntax&) const = default;
};

// The bounds of searches: a match context with the limits and the JIT stack.
// One per user; matchers borrow it, so it outlives them.
class RegexResources {
public:
    // Steps of the engine the attempt at one start position may take, and
    // the memory (KiB) the interpreter may use for its backtracking.
    static constexpr std::uint32_t kMatchLimit = 10'000'000;
    static constexpr std::uint32_t kHeapLimitKiB = 128 * 1024;
    static constexpr std::size_t kJitStackBytes = 32u << 20;
    // The engine time one walk of a user's pattern may take: a base and a
    // share per mebibyte of subject, so that large documents get
    // proportionally longer. Only the time inside the engine counts, not
    // what the walk's user does between matches.
    static constexpr int kBudgetMillis = 3000;
    static constexpr int kBudgetMillisPerMiB = 20;

    RegexResources();
    ~RegexResources();
    RegexResources(const RegexResources&) = delete;
    RegexResources& operator=(const RegexResources&) = delete;

    // The PCRE2 match context of one width (pcre2_match_context_8 or _16).
    void* context8() const { return context8_; }
    void* context16() const { return context16_; }

private:
    void* context8_ = nullptr;
    void* context16_ = nullptr;
    void* stack8_ = nullptr;
    void* stack16_ = nullptr;
};

// A compiled pattern over texts of `Unit` (char: UTF-8 bytes, char16_t:
// UTF-16). A pattern and subject that are well-formed are matched as
// characters; UTF-8 subjects may hold bytes that do not decode, which no
// pattern matches and every walk steps over. A pattern that is not
// well-formed is matched code unit by code unit.
template <typename Unit>
class RegexProgram {
public:
    using View = std::basic_string_view<Unit>;

    // Null with *error filled when the pattern does not compile. `utf` false
    // compiles for code-unit matching (a UTF-16 subject holding an unpaired
    // surrogate needs that); a pattern that is not well-formed is always
    // compiled that way.
    static std::shared_ptr<const RegexProgram> compile(View pattern, const RegexSyntax& syntax, bool utf,
                                                       RegexError* error);
    ~RegexProgram();
    RegexProgram(const RegexProgram&) = delete;
    RegexProgram& operator=(const RegexProgram&) = delete;

    std::uint32_t captureCount() const { return captureCount_; }
    // The number of a named group, or -1.
    int groupNumber(View name) const;
    bool utf() const { return utf_; }
    // The user's pattern (without what compiling added).
    const std::basic_string<Unit>& pattern() const { return pattern_; }
    const RegexSyntax& syntax() const { return syntax_; }
    void* code() const { return code_; }
    // A user's pattern compiled with a callout at the start of every
    // attempt; null for the program's own patterns.
    void* guarded() const { return guarded_; }

private:
    RegexProgram() = default;
    void* code_ = nullptr;
    void* guarded_ = nullptr;
    bool utf_ = false;
    std::uint32_t captureCount_ = 0;
    std::basic_string<Unit> pattern_;
    RegexSyntax syntax_;
};

// Walks the successive matches of one program over one subject with the
// usual rules for empty matches: after an empty match at p, a non-empty
// match at p is tried, then the search goes on one character further. Every
// step ends a match further right or moves the search start right, so a
// walk always ends.
template <typename Unit>
class RegexMatcher {
public:
    using View = std::basic_string_view<Unit>;

    // The subject must outlive the matcher; it is not copied.
    RegexMatcher(const RegexProgram<Unit>& program, View subject, const RegexResources& resources);
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    // 1: a match at or after `from` (the search starts there; look-behinds
    // see the text in front); 0: none; negative: the search stopped with
    // that error code.
    int first(std::size_t from);
    // The match after the current one.
    int next();

    std::size_t start() const;
    std::size_t end() const;
    // Group span; false for a group that did not take part or does not exist.
    bool group(std::uint32_t n, std::size_t* start, std::size_t* end) const;
    // The position one character after `pos` (a CR LF pair and a surrogate
    // pair or UTF-8 sequence count as one).
    std::size_t advance(std::size_t pos) const;

    // For a user's pattern: goes on in windows of start positions, the first
    // `size` starts long, as after costly attempts. The matches are the same.
    void startInWindows(std::size_t size) {
        windows_ = true;
        window_ = size > 0 ? size : 1;
    }

    // Called by the engine at the start of every attempt of a guarded walk:
    // 0 to go on, or a negative value that ends the call.
    int onAttempt(std::size_t start);

private:
    // One call of the engine with `program` (code() or guarded());
    // `lastStart` is the last start position it may try (npos: no limit).
    int match(void* program, std::size_t from, std::uint32_t options, std::size_t lastStart);
    // The same within the walk's budget, for a user's pattern guarded or in
    // windows of start positions.
    int bounded(std::size_t from, std::uint32_t options);
    int search(std::size_t from, bool notEmptyAtFrom);
    // The first position at or after pos where a window may begin: not
    // inside a character, not between the CR and LF of a pair.
    std::size_t windowStart(std::size_t pos) const;

    const RegexProgram<Unit>& program_;
    View subject_;
    const RegexResources& resources_;
    void* data_;
    // The engine time the walk has used and may use.
    std::chrono::steady_clock::duration spent_{};
    std::chrono::steady_clock::duration budget_{};
    // The guarded call under way: when it began, the last tick of the clock
    // and the attempts begun since; where it handed over to windows.
    std::chrono::steady_clock::duration callBegin_{};
    std::chrono::steady_clock::duration lastTick_{};
    std::size_t attemptsInTick_ = 0;
    std::size_t switchAt_ = 0;
    // Whether the walk goes in windows, the size of the next one and the
    // cost of the last window (or of the attempt that led to windows). A
    // guarded walk tries windows again only from guardedUntil_ on, a stretch
    // that doubles each time windows did not pay.
    bool windows_ = false;
    std::size_t window_ = 16;
    std::chrono::steady_clock::duration lastWindow_{};
    std::size_t guardedUntil_ = 0;
    std::size_t guardedStretch_ = 64;
};

// A replacement text split into literal pieces and group references. "$$" is
// a dollar sign; "$n", "$nn" and "${n}" name groups by number (the longest
// number naming an existing group wins, so "$10" is group 1 then "0" when the
// pattern has fewer than ten groups); "${name}" names a named group. A
// reference to a group the pattern does not have stays as written, so a
// replacement such as "US$5" is kept literally.
template <typename Unit>
class RegexReplacement {
public:
    using View = std::basic_string_view<Unit>;

    RegexReplacement(View text, const RegexProgram<Unit>& program);
    void appendTo(std::basic_string<Unit>& out, View subject, const RegexMatcher<Unit>& matcher) const;

private:
    struct Piece {
        int group;  // -1: literal text
        std::size_t start;
        std::size_t length;
    };
    void literal(View s);
    void reference(std::uint32_t group) { pieces_.push_back({static_cast<int>(group), 0, 0}); }

    std::basic_string<Unit> literals_;
    std::vector<Piece> pieces_;
};

// The subject with the matches of `program` replaced by `replacement`, from
// `from` on (the text in front is copied unchanged), at most `count` of them
// (-1: all). False with *error filled, and `out` unspecified, when a search
// stopped: then nothing is replaced rather than part of the text.
template <typename Unit>
bool regexReplace(const RegexProgram<Unit>& program, std::basic_string_view<Unit> subject,
                  std::basic_string_view<Unit> replacement, std::size_t from, long long count,
                  const RegexResources& resources, std::basic_string<Unit>& out, RegexError* error);

// The same walk handing the new text over as it is made, in pieces of about
// `pieceUnits` code units (the last one shorter): `take` gets each piece and
// may move it away; returning false ends the walk. True when the whole text
// was handed over. False when a search stopped (*error filled) or `take`
// ended the walk (*error empty): the pieces handed over until then are the
// start of a text that must not be used.
template <typename Unit>
bool regexReplaceInPieces(const RegexProgram<Unit>& program, std::basic_string_view<Unit> subject,
                          std::basic_string_view<Unit> replacement, std::size_t from, long long count,
                          const RegexResources& resources, std::size_t pieceUnits,
                          const std::function<bool(std::basic_string<Unit>&)>& take, RegexError* error);

}  // namespace yunjian
