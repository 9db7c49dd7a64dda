#include "find/Pcre2Regex.h"

#include "util/Utf.h"

// Width 0 declares the functions of every width under their own names.
#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

namespace yunjian {

namespace {

using Clock = std::chrono::steady_clock;

// A clock of the system as a duration; the steady clock where it has none.
Clock::duration systemClock(clockid_t id) {
    timespec now;
    if (clock_gettime(id, &now) == 0)
        return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(now.tv_sec) +
                                                           std::chrono::nanoseconds(now.tv_nsec));
    return Clock::now().time_since_epoch();
}

// The clock of a guarded walk, read at every attempt: the coarse monotonic
// clock costs a few nanoseconds where the fine one costs tens. It ticks every
// few milliseconds, which suits budgets of seconds: a call shorter than a
// tick counts a whole tick as often as a tick falls within it, so the sum is
// right on average.
Clock::duration coarseClock() {
#ifdef CLOCK_MONOTONIC_COARSE
    return systemClock(CLOCK_MONOTONIC_COARSE);
#else
    return Clock::now().time_since_epoch();
#endif
}

// The time the calling thread has run, for weighing one window against the
// one before: a window during which the thread waited for the processor
// must not look as if its cost grew with its starts.
Clock::duration threadTime() {
#ifdef CLOCK_THREAD_CPUTIME_ID
    return systemClock(CLOCK_THREAD_CPUTIME_ID);
#else
    return Clock::now().time_since_epoch();
#endif
}

}  // namespace

template <typename Unit, typename Block>
int attemptCallout(Block* block, void* matcher) {
    return static_cast<RegexMatcher<Unit>*>(matcher)->onAttempt(block->start_match);
}

namespace {

// A walk of a user's pattern starts guarded: a callout at the start of every
// attempt adds up the engine time and ends the walk once it has used up its
// budget. The callout keeps PCRE2's JIT from skipping the starts that a
// failed attempt has already ruled out (an attempt of a*b over a run of "a"
// rules out every start up to the end of the run), so where attempts have
// cost more than kCostlyAttempt on average over a tick of the clock the
// walk goes on in windows of start
// positions with the pattern as typed, which skips them; control comes back
// between windows. A window that cost less than four times the attempt or
// window before, though it had many times their starts, lets the next be
// sixteen times as large. The guarded walk takes over again where windows
// are cheap, and, for a stretch that doubles each time, where their cost
// grew with their starts.
constexpr auto kCostlyAttempt = std::chrono::microseconds(10);
constexpr int kSwitchToWindows = -1000;
constexpr std::size_t kLargestWindow = std::size_t{1} << 40;

// The PCRE2 functions of one code-unit width under common names.
template <typename Unit>
struct Api;

#define YUNJIAN_PCRE2_API(UNIT, W)                                                      \
    template <>                                                                         \
    struct Api<UNIT> {                                                                  \
        using Code = pcre2_code_##W;                                                    \
        using MatchData = pcre2_match_data_##W;                                         \
        using MatchContext = pcre2_match_context_##W;                                   \
        using CompileContext = pcre2_compile_context_##W;                               \
        using JitStack = pcre2_jit_stack_##W;                                           \
        using Sptr = PCRE2_SPTR##W;                                                     \
        static constexpr auto compileContextCreate = &pcre2_compile_context_create_##W; \
        static constexpr auto compileContextFree = &pcre2_compile_context_free_##W;     \
        static constexpr auto setNewline = &pcre2_set_newline_##W;                      \
        static constexpr auto compile = &pcre2_compile_##W;                             \
        static constexpr auto codeFree = &pcre2_code_free_##W;                          \
        static constexpr auto jitCompile = &pcre2_jit_compile_##W;                      \
        static constexpr auto patternInfo = &pcre2_pattern_info_##W;                    \
        static constexpr auto numberFromName = &pcre2_substring_number_from_name_##W;   \
        static constexpr auto matchDataCreate = &pcre2_match_data_create_from_pattern_##W; \
        static constexpr auto matchDataFree = &pcre2_match_data_free_##W;               \
        static constexpr auto ovector = &pcre2_get_ovector_pointer_##W;                 \
        static constexpr auto match = &pcre2_match_##W;                                 \
        static constexpr auto matchContextCreate = &pcre2_match_context_create_##W;     \
        static constexpr auto matchContextFree = &pcre2_match_context_free_##W;         \
        static constexpr auto setMatchLimit = &pcre2_set_match_limit_##W;               \
        static constexpr auto setHeapLimit = &pcre2_set_heap_limit_##W;                 \
        static constexpr auto jitStackCreate = &pcre2_jit_stack_create_##W;             \
        static constexpr auto jitStackFree = &pcre2_jit_stack_free_##W;                 \
        static constexpr auto jitStackAssign = &pcre2_jit_stack_assign_##W;             \
        static constexpr auto setOffsetLimit = &pcre2_set_offset_limit_##W;             \
        static constexpr auto setCallout = &pcre2_set_callout_##W;                      \
        using CalloutBlock = pcre2_callout_block_##W;                                   \
    }

YUNJIAN_PCRE2_API(char, 8);
YUNJIAN_PCRE2_API(char16_t, 16);
#undef YUNJIAN_PCRE2_API

template <typename Unit>
typename Api<Unit>::Sptr sptr(std::basic_string_view<Unit> s) {
    // PCRE2 accepts a null pointer only together with length zero; an empty
    // view may carry one, so give it a valid address instead.
    static const Unit kEmpty = 0;
    return reinterpret_cast<typename Api<Unit>::Sptr>(s.empty() ? &kEmpty : s.data());
}

template <typename Unit>
typename Api<Unit>::Code* code(const RegexProgram<Unit>& p) {
    return static_cast<typename Api<Unit>::Code*>(p.code());
}

bool isWellFormed(std::u16string_view s) { return isWellFormedUtf16(s); }
bool isWellFormed(std::string_view s) { return isValidUtf8(s); }

template <typename Unit>
constexpr Unit unit(char c) {
    return static_cast<Unit>(c);
}

template <typename Unit>
bool isDigit(Unit c) {
    return c >= unit<Unit>('0') && c <= unit<Unit>('9');
}

template <typename Unit>
void* createContext(void*& stack) {
    using A = Api<Unit>;
    typename A::MatchContext* context = A::matchContextCreate(nullptr);
    if (!context) return nullptr;
    A::setMatchLimit(context, RegexResources::kMatchLimit);
    A::setHeapLimit(context, RegexResources::kHeapLimitKiB);
    // Lazy quantifiers over long lines need more than the default 32 KiB of
    // JIT stack; its pages are only taken as they are used.
    typename A::JitStack* jit = A::jitStackCreate(32 * 1024, RegexResources::kJitStackBytes, nullptr);
    if (jit) A::jitStackAssign(context, nullptr, jit);
    stack = jit;
    return context;
}

}  // namespace

bool isWellFormedUtf16(std::u16string_view s) {
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0xD800 || c > 0xDFFF) continue;
        if (c >= 0xDC00 || i + 1 >= n || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
        ++i;
    }
    return true;
}

std::string regexEngineMessage(int code) {
    PCRE2_UCHAR8 buffer[256];
    const int n = pcre2_get_error_message_8(code, buffer, sizeof buffer);
    if (n < 0) return "error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// ---- Resources ---------------------------------------------------------

RegexResources::RegexResources() {
    context8_ = createContext<char>(stack8_);
    context16_ = createContext<char16_t>(stack16_);
}

RegexResources::~RegexResources() {
    Api<char>::jitStackFree(static_cast<pcre2_jit_stack_8*>(stack8_));
    Api<char>::matchContextFree(static_cast<pcre2_match_context_8*>(context8_));
    Api<char16_t>::jitStackFree(static_cast<pcre2_jit_stack_16*>(stack16_));
    Api<char16_t>::matchContextFree(static_cast<pcre2_match_context_16*>(context16_));
}

template <typename Unit>
static typename Api<Unit>::MatchContext* contextOf(const RegexResources& r) {
    if constexpr (sizeof(Unit) == 1)
        return static_cast<pcre2_match_context_8*>(r.context8());
    else
        return static_cast<pcre2_match_context_16*>(r.context16());
}

// ---- Program -----------------------------------------------------------

template <typename Unit>
std::shared_ptr<const RegexProgram<Unit>> RegexProgram<Unit>::compile(View pattern, const RegexSyntax& syntax,
                                                                      bool utf, RegexError* error) {
    using A = Api<Unit>;
    if (error) *error = {};
    utf = utf && isWellFormed(pattern);
    typename A::CompileContext* cctx = A::compileContextCreate(nullptr);
    if (!cctx) {
        if (error) *error = {PCRE2_ERROR_NOMEMORY, 0};
        return nullptr;
    }
    // Documents keep CR LF, LF or CR line ends; "^", "$" and "." treat all
    // three as line ends, and a CR LF pair is never split by an empty match.
    A::setNewline(cctx, PCRE2_NEWLINE_ANYCRLF);
    uint32_t options = 0;
    if (syntax.multiLine) options |= PCRE2_MULTILINE;
    if (syntax.ignoreCase) options |= PCRE2_CASELESS;
    if (syntax.unicodeClasses) options |= PCRE2_UCP;
    if (utf) {
        options |= PCRE2_UTF;
        // UTF-16 subjects are checked by the caller; UTF-8 subjects are the
        // edit box's bytes, which may hold bytes that do not decode.
        options |= sizeof(Unit) == 1 ? PCRE2_MATCH_INVALID_UTF : PCRE2_NO_UTF_CHECK;
    }
    // A user's pattern may also be walked in windows of start positions.
    if (syntax.timeBudget) options |= PCRE2_USE_OFFSET_LIMIT;
    int code = 0;
    PCRE2_SIZE offset = 0;
    typename A::Code* compiled = A::compile(sptr(pattern), pattern.size(), options, &code, &offset, cctx);
    if (!compiled) {
        A::compileContextFree(cctx);
        if (error) *error = {code, static_cast<size_t>(offset)};
        return nullptr;
    }
    // A user's pattern also gets a guarded form: a callout at the start of
    // every attempt, behind the verbs that must open a pattern.
    typename A::Code* guarded = nullptr;
    if (syntax.timeBudget) {
        const auto isVerbStart = [&](size_t i) {
            return i + 1 < pattern.size() && pattern[i] == unit<Unit>('(') && pattern[i + 1] == unit<Unit>('*');
        };
        size_t at = 0;
        while (isVerbStart(at)) {
            const size_t close = pattern.find(unit<Unit>(')'), at);
            if (close == View::npos) break;
            at = close + 1;
        }
        std::basic_string<Unit> source(pattern.substr(0, at));
        for (const char c : std::string_view("(?C)")) source.push_back(unit<Unit>(c));
        source.append(pattern.substr(at));
        guarded = A::compile(sptr(View(source)), source.size(), options, &code, &offset, cctx);
        if (!guarded) {
            A::compileContextFree(cctx);
            A::codeFree(compiled);
            if (error) *error = {code, 0};
            return nullptr;
        }
        A::jitCompile(guarded, PCRE2_JIT_COMPLETE);
    }
    A::compileContextFree(cctx);
    // JIT is an accelerator only: when it is not available the interpreter runs.
    A::jitCompile(compiled, PCRE2_JIT_COMPLETE);
    std::shared_ptr<RegexProgram> p(new RegexProgram());
    p->code_ = compiled;
    p->guarded_ = guarded;
    p->utf_ = utf;
    p->pattern_.assign(pattern);
    p->syntax_ = syntax;
    A::patternInfo(compiled, PCRE2_INFO_CAPTURECOUNT, &p->captureCount_);
    return p;
}

template <typename Unit>
RegexProgram<Unit>::~RegexProgram() {
    Api<Unit>::codeFree(static_cast<typename Api<Unit>::Code*>(code_));
    Api<Unit>::codeFree(static_cast<typename Api<Unit>::Code*>(guarded_));
}

template <typename Unit>
int RegexProgram<Unit>::groupNumber(View name) const {
    if (std::all_of(name.begin(), name.end(), [](Unit c) { return isDigit(c); })) {
        if (name.empty() || name.size() > 4) return -1;
        uint32_t n = 0;
        for (Unit c : name) n = n * 10 + static_cast<uint32_t>(c - unit<Unit>('0'));
        return n <= captureCount_ ? static_cast<int>(n) : -1;
    }
    const std::basic_string<Unit> zeroTerminated(name);
    const int n = Api<Unit>::numberFromName(yunjian::code(*this), sptr(View(zeroTerminated)));
    return n >= 0 ? n : -1;
}

// ---- Matcher -----------------------------------------------------------

template <typename Unit>
RegexMatcher<Unit>::RegexMatcher(const RegexProgram<Unit>& program, View subject, const RegexResources& resources)
    : program_(program),
      subject_(subject),
      resources_(resources),
      data_(Api<Unit>::matchDataCreate(yunjian::code(program), nullptr)),
      budget_(std::chrono::milliseconds(RegexResources::kBudgetMillis +
                                        static_cast<long long>(subject.size() >> 20) *
                                            RegexResources::kBudgetMillisPerMiB)) {}

template <typename Unit>
RegexMatcher<Unit>::~RegexMatcher() {
    Api<Unit>::matchDataFree(static_cast<typename Api<Unit>::MatchData*>(data_));
}

template <typename Unit>
std::size_t RegexMatcher<Unit>::start() const {
    return Api<Unit>::ovector(static_cast<typename Api<Unit>::MatchData*>(data_))[0];
}

template <typename Unit>
std::size_t RegexMatcher<Unit>::end() const {
    return Api<Unit>::ovector(static_cast<typename Api<Unit>::MatchData*>(data_))[1];
}

template <typename Unit>
bool RegexMatcher<Unit>::group(std::uint32_t n, std::size_t* s, std::size_t* e) const {
    if (n > program_.captureCount()) return false;
    const PCRE2_SIZE* ov = Api<Unit>::ovector(static_cast<typename Api<Unit>::MatchData*>(data_));
    if (ov[2 * n] == PCRE2_UNSET || ov[2 * n + 1] == PCRE2_UNSET) return false;
    *s = ov[2 * n];
    *e = ov[2 * n + 1];
    return *s <= *e && *e <= subject_.size();
}

template <typename Unit>
std::size_t RegexMatcher<Unit>::advance(std::size_t pos) const {
    const size_t n = subject_.size();
    if (pos + 1 < n) {
        const Unit c = subject_[pos];
        const Unit d = subject_[pos + 1];
        if (c == unit<Unit>('\r') && d == unit<Unit>('\n')) return pos + 2;
        if constexpr (sizeof(Unit) == 1) {
            if (program_.utf()) {
                const size_t length =
                    utf8SequenceLength(reinterpret_cast<const unsigned char*>(subject_.data() + pos), n - pos);
                if (length > 1) return pos + length;
            }
        } else {
            if (program_.utf() && c >= 0xD800 && c < 0xDC00 && d >= 0xDC00 && d <= 0xDFFF) return pos + 2;
        }
    }
    return pos + 1;
}

template <typename Unit>
int RegexMatcher<Unit>::match(void* program, std::size_t from, std::uint32_t options, std::size_t lastStart) {
    using A = Api<Unit>;
    auto* code = static_cast<typename A::Code*>(program);
    if constexpr (sizeof(Unit) == 2) {
        if (program_.utf()) options |= PCRE2_NO_UTF_CHECK;
    }
    auto* data = static_cast<typename A::MatchData*>(data_);
    typename A::MatchContext* context = contextOf<Unit>(resources_);
    // The context serves every program of its user, so the limit is set at
    // each call; only a program compiled for windows accepts one.
    A::setOffsetLimit(context, lastStart == std::basic_string_view<Unit>::npos ? PCRE2_UNSET : lastStart);
    if (program == program_.guarded()) A::setCallout(context, &attemptCallout<Unit, typename A::CalloutBlock>, this);
    int rc = A::match(code, sptr(subject_), subject_.size(), from, options, data, context);
    // The JIT stack has a fixed size; the interpreter keeps its backtracking
    // on the heap, under the heap and match limits of the same context.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = A::match(code, sptr(subject_), subject_.size(), from, options | PCRE2_NO_JIT, data, context);
    if (program == program_.guarded()) A::setCallout(context, nullptr, nullptr);
    return rc;
}

template <typename Unit>
std::size_t RegexMatcher<Unit>::windowStart(std::size_t pos) const {
    const size_t n = subject_.size();
    // Whether an attempt begins at the LF of a CR LF pair is PCRE2's own
    // decision, taken only when the pair lies inside a window: neither the
    // first start of a window nor the last start of the one in front of it
    // is such an LF. Within a run of CR LF pairs the window goes on to the
    // end of the run.
    const auto lfOfPair = [&](size_t p) {
        return p > 0 && p < n && subject_[p] == unit<Unit>('\n') && subject_[p - 1] == unit<Unit>('\r');
    };
    while (pos < n) {
        if (program_.utf()) {
            if constexpr (sizeof(Unit) == 1) {
                // No match begins on a continuation byte, whether it lies
                // inside a character or among bytes that do not decode.
                if ((static_cast<unsigned char>(subject_[pos]) & 0xC0) == 0x80) {
                    ++pos;
                    continue;
                }
            } else {
                if (pos > 0 && subject_[pos] >= 0xDC00 && subject_[pos] <= 0xDFFF && subject_[pos - 1] >= 0xD800 &&
                    subject_[pos - 1] < 0xDC00) {
                    ++pos;
                    continue;
                }
            }
        }
        if (!lfOfPair(pos) && !lfOfPair(pos - 1)) break;
        ++pos;
    }
    return pos;
}

template <typename Unit>
int RegexMatcher<Unit>::onAttempt(std::size_t start) {
    const Clock::duration now = coarseClock();
    if (spent_ + (now - callBegin_) > budget_) return PCRE2_ERROR_MATCHLIMIT;
    ++attemptsInTick_;
    if (now == lastTick_) return 0;
    // A tick has passed: the attempts begun since the one before cost this
    // much on average (the first of a call includes PCRE2's search for where
    // to begin).
    const Clock::duration elapsed = now - lastTick_;
    const std::size_t attempts = attemptsInTick_;
    lastTick_ = now;
    attemptsInTick_ = 0;
    if (start < guardedUntil_ || elapsed < static_cast<long long>(attempts) * kCostlyAttempt) return 0;
    switchAt_ = start;
    lastWindow_ = elapsed / static_cast<long long>(attempts);
    return kSwitchToWindows;
}

template <typename Unit>
int RegexMatcher<Unit>::bounded(std::size_t from, std::uint32_t options) {
    constexpr size_t npos = std::basic_string_view<Unit>::npos;
    if (!program_.syntax().timeBudget) return match(program_.code(), from, options, npos);
    const bool anchored = (options & PCRE2_ANCHORED) != 0;
    while (true) {
        if (spent_ > budget_) return PCRE2_ERROR_MATCHLIMIT;
        if (!windows_ || anchored) {
            // The guarded walk: its callout keeps the budget within the call
            // and hands over to windows where attempts are costly.
            callBegin_ = coarseClock();
            lastTick_ = callBegin_;
            attemptsInTick_ = 0;
            const int rc = match(program_.guarded(), from, options, npos);
            spent_ += coarseClock() - callBegin_;
            if (rc != kSwitchToWindows) return rc;
            windows_ = true;
            window_ = 16;
            from = switchAt_;
            continue;
        }
        // The window's last start lies just in front of where the next one
        // begins; the last window has no limit.
        size_t next = npos;
        if (window_ < subject_.size() - from) next = windowStart(from + window_);
        const bool last = next >= subject_.size();
        const Clock::duration begin = threadTime();
        const int rc = match(program_.code(), from, options, last ? npos : next - 1);
        const Clock::duration took = threadTime() - begin;
        spent_ += took;
        if (rc != PCRE2_ERROR_NOMATCH || last) return rc;
        if (took < kCostlyAttempt) {
            // Attempts are cheap here: the guarded walk serves.
            windows_ = false;
        } else if (took < 4 * lastWindow_) {
            // The window cost about as much as one attempt or the window
            // before, though it had many times their starts: PCRE2 skips
            // what the attempts have ruled out.
            window_ = std::min(window_ * 16, kLargestWindow);
        } else {
            // Its cost grew with its starts: back to the guarded walk, which
            // tries windows again only further on.
            windows_ = false;
            guardedUntil_ = next + guardedStretch_;
            guardedStretch_ = std::min(guardedStretch_ * 2, kLargestWindow);
        }
        lastWindow_ = took;
        from = next;
    }
}

template <typename Unit>
int RegexMatcher<Unit>::search(std::size_t from, bool notEmptyAtFrom) {
    if (!data_) return PCRE2_ERROR_NOMEMORY;
    while (from <= subject_.size()) {
        const int rc = bounded(from, notEmptyAtFrom ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!notEmptyAtFrom) return 0;
            from = advance(from);
            notEmptyAtFrom = false;
            continue;
        }
        if (rc < 0) return rc;
        // \K can put a match's start behind its end; such a match has no
        // text and would break the walk's progress.
        if (start() > end() || end() < from) return PCRE2_ERROR_INTERNAL;
        return 1;
    }
    return 0;
}

template <typename Unit>
int RegexMatcher<Unit>::first(std::size_t from) {
    return search(from, false);
}

template <typename Unit>
int RegexMatcher<Unit>::next() {
    return search(end(), start() == end());
}

// ---- Replacement -------------------------------------------------------

template <typename Unit>
RegexReplacement<Unit>::RegexReplacement(View text, const RegexProgram<Unit>& program) {
    const uint32_t groups = program.captureCount();
    const Unit dollar = unit<Unit>('$');
    size_t i = 0;
    while (i < text.size()) {
        const Unit c = text[i];
        if (c != dollar || i + 1 >= text.size()) {
            literal(text.substr(i, 1));
            ++i;
            continue;
        }
        const Unit d = text[i + 1];
        if (d == dollar) {
            literal(text.substr(i, 1));
            i += 2;
        } else if (isDigit(d)) {
            const uint32_t one = static_cast<uint32_t>(d - unit<Unit>('0'));
            const bool hasTwo = i + 2 < text.size() && isDigit(text[i + 2]);
            const uint32_t two = hasTwo ? one * 10 + static_cast<uint32_t>(text[i + 2] - unit<Unit>('0')) : 0;
            if (hasTwo && two <= groups) {
                reference(two);
                i += 3;
            } else if (one <= groups) {
                reference(one);
                i += 2;
            } else {
                literal(text.substr(i, 2));
                i += 2;
            }
        } else if (d == unit<Unit>('{')) {
            const size_t close = text.find(unit<Unit>('}'), i + 2);
            const View name = close == View::npos ? View() : text.substr(i + 2, close - i - 2);
            const int number = name.empty() ? -1 : program.groupNumber(name);
            if (number >= 0) {
                reference(static_cast<uint32_t>(number));
                i = close + 1;
            } else {
                literal(text.substr(i, 1));
                ++i;
            }
        } else {
            literal(text.substr(i, 1));
            ++i;
        }
    }
}

template <typename Unit>
void RegexReplacement<Unit>::literal(View s) {
    if (!pieces_.empty() && pieces_.back().group < 0) {
        pieces_.back().length += s.size();
    } else {
        pieces_.push_back({-1, literals_.size(), s.size()});
    }
    literals_.append(s);
}

template <typename Unit>
void RegexReplacement<Unit>::appendTo(std::basic_string<Unit>& out, View subject,
                                      const RegexMatcher<Unit>& matcher) const {
    for (const Piece& p : pieces_) {
        if (p.group < 0) {
            out.append(literals_, p.start, p.length);
            continue;
        }
        size_t s = 0, e = 0;
        if (matcher.group(static_cast<uint32_t>(p.group), &s, &e)) out.append(subject.substr(s, e - s));
    }
}

template <typename Unit>
bool regexReplaceInPieces(const RegexProgram<Unit>& program, std::basic_string_view<Unit> subject,
                          std::basic_string_view<Unit> replacement, std::size_t from, long long count,
                          const RegexResources& resources, std::size_t pieceUnits,
                          const std::function<bool(std::basic_string<Unit>&)>& take, RegexError* error) {
    using View = std::basic_string_view<Unit>;
    if (error) *error = {};
    pieceUnits = std::max<std::size_t>(pieceUnits, 1);
    from = std::min(from, subject.size());
    std::basic_string<Unit> out;
    const auto fresh = [&] {
        out.clear();
        out.reserve(std::min(subject.size(), pieceUnits) + 64);
    };
    fresh();
    const auto handOver = [&] {
        if (!take(out)) return false;
        fresh();
        return true;
    };
    // Unchanged text goes over in whole pieces however long its stretch is,
    // so that a text with few matches streams as well as one with many.
    const auto copy = [&](View part) {
        while (!part.empty()) {
            const std::size_t room = out.size() < pieceUnits ? pieceUnits - out.size() : 0;
            const std::size_t n = std::min(room, part.size());
            out.append(part.substr(0, n));
            part.remove_prefix(n);
            if (out.size() >= pieceUnits && !handOver()) return false;
        }
        return true;
    };
    if (count == 0) return copy(subject) && handOver();
    const RegexReplacement<Unit> expansion(replacement, program);
    RegexMatcher<Unit> matcher(program, subject, resources);
    size_t copied = 0;
    long long done = 0;
    for (int rc = matcher.first(from); rc != 0; rc = matcher.next()) {
        // A stopped search would leave a half-replaced text; the caller
        // gets no result and keeps its text whole.
        if (rc < 0 || matcher.start() < copied) {
            if (error) *error = {rc < 0 ? rc : PCRE2_ERROR_INTERNAL, 0};
            return false;
        }
        if (!copy(subject.substr(copied, matcher.start() - copied))) return false;
        expansion.appendTo(out, subject, matcher);
        if (out.size() >= pieceUnits && !handOver()) return false;
        copied = matcher.end();
        if (count > 0 && ++done == count) break;
    }
    return copy(subject.substr(copied)) && handOver();
}

template <typename Unit>
bool regexReplace(const RegexProgram<Unit>& program, std::basic_string_view<Unit> subject,
                  std::basic_string_view<Unit> replacement, std::size_t from, long long count,
                  const RegexResources& resources, std::basic_string<Unit>& out, RegexError* error) {
    out.clear();
    const std::function<bool(std::basic_string<Unit>&)> keep = [&](std::basic_string<Unit>& whole) {
        out = std::move(whole);
        return true;
    };
    if (regexReplaceInPieces<Unit>(program, subject, replacement, from, count, resources,
                                   std::numeric_limits<std::size_t>::max(), keep, error))
        return true;
    out.clear();
    return false;
}

template class RegexProgram<char>;
template class RegexProgram<char16_t>;
template class RegexMatcher<char>;
template class RegexMatcher<char16_t>;
template class RegexReplacement<char>;
template class RegexReplacement<char16_t>;
template bool regexReplace<char>(const RegexProgram<char>&, std::string_view, std::string_view, std::size_t,
                                 long long, const RegexResources&, std::string&, RegexError*);
template bool regexReplace<char16_t>(const RegexProgram<char16_t>&, std::u16string_view, std::u16string_view,
                                     std::size_t, long long, const RegexResources&, std::u16string&, RegexError*);
template bool regexReplaceInPieces<char>(const RegexProgram<char>&, std::string_view, std::string_view, std::size_t,
                                         long long, const RegexResources&, std::size_t,
                                         const std::function<bool(std::string&)>&, RegexError*);
template bool regexReplaceInPieces<char16_t>(const RegexProgram<char16_t>&, std::u16string_view,
                                             std::u16string_view, std::size_t, long long, const RegexResources&,
                                             std::size_t, const std::function<bool(std::u16string&)>&,
                                             RegexError*);

}  // namespace yunjian
