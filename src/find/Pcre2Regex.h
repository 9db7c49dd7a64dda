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
// many start positions, each attempt within those limits. Its walks go over
// the subject in windows of start positions (PCRE2's offset limit), so that
// control comes back between windows: the engine time of the walk is added
// up there, and a walk that has used up its budget ends with an error value.
// Within a window PCRE2 keeps all its start-position optimisations and its
// JIT (skipping the starts a failed attempt has already ruled out, looking
// for required characters), so a pattern that fails fast over a long run
// still does; the windows grow while they stay cheap. The program's own
// patterns are walked in one piece.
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

private:
    RegexProgram() = default;
    void* code_ = nullptr;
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

private:
    // One call of the engine; `lastStart` is the last start position it may
    // try (npos: no limit).
    int match(std::size_t from, std::uint32_t options, std::size_t lastStart);
    // The same within the walk's budget: in windows of start positions for
    // a user's pattern.
    int bounded(std::size_t from, std::uint32_t options);
    int search(std::size_t from, bool notEmptyAtFrom);
    // The first position at or after pos where a window may begin: not
    // inside a character, not between the CR and LF of a pair.
    std::size_t windowStart(std::size_t pos) const;

    const RegexProgram<Unit>& program_;
    View subject_;
    const RegexResources& resources_;
    void* data_;
    // The walk's window of start positions, the engine time it has used and
    // may use, and the size and time of the last window that found nothing.
    std::size_t window_ = 1;
    std::chrono::steady_clock::duration spent_{};
    std::chrono::steady_clock::duration budget_{};
    std::size_t lastWindowSize_ = 1;
    std::chrono::steady_clock::duration lastWindow_{};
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
