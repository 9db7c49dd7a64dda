#include "find/DeelxTool.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace yunjian {

namespace {

// A subject or pattern that is well-formed UTF-16 is matched in UTF mode, so
// a surrogate pair is one character for ".", classes and case folding. A text
// holding a lone surrogate is matched code unit by code unit instead: PCRE2
// must never see invalid UTF in UTF mode, and nothing of the text is dropped.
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

PCRE2_SPTR16 sptr(std::u16string_view s) {
    // PCRE2 accepts a null pointer only together with length zero; an empty
    // view may carry one, so give it a valid address instead.
    static const char16_t kEmpty = 0;
    return reinterpret_cast<PCRE2_SPTR16>(s.empty() ? &kEmpty : s.data());
}

struct Compiled {
    pcre2_code_16* code = nullptr;
    bool utf = false;
    uint32_t captureCount = 0;
    std::u16string pattern;
    uint32_t options = 0;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    ~Compiled() { pcre2_code_free_16(code); }
};
using CompiledPtr = std::shared_ptr<const Compiled>;

uint32_t optionsForFlags(int flags) {
    uint32_t o = 0;
    if (flags & kDeelxMultiLine) o |= PCRE2_MULTILINE;
    if (flags & kDeelxIgnoreCase) o |= PCRE2_CASELESS;
    return o;
}

// Null when the pattern does not compile.
CompiledPtr compilePattern(std::u16string_view pattern, uint32_t options, bool utf) {
    pcre2_compile_context_16* cctx = pcre2_compile_context_create_16(nullptr);
    if (!cctx) return nullptr;
    // Documents keep CR LF, LF or CR line ends; "^", "$" and "." treat all
    // three as line ends, and a CR LF pair is never split by an empty match.
    pcre2_set_newline_16(cctx, PCRE2_NEWLINE_ANYCRLF);
    uint32_t all = options;
    if (utf) all |= PCRE2_UTF | PCRE2_NO_UTF_CHECK;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(sptr(pattern), pattern.size(), all, &error, &errorOffset, cctx);
    pcre2_compile_context_free_16(cctx);
    if (!code) return nullptr;
    // JIT is an accelerator only: when it is not available the interpreter runs.
    pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE);
    auto c = std::make_shared<Compiled>();
    c->code = code;
    c->utf = utf;
    c->pattern.assign(pattern);
    c->options = options;
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &c->captureCount);
    return c;
}

// The match context with a JIT stack large enough for lazy quantifiers over
// long lines; the default 32 KiB stack fails on them.
class MatchResources {
public:
    MatchResources() {
        context_ = pcre2_match_context_create_16(nullptr);
        stack_ = pcre2_jit_stack_create_16(32 * 1024, 16 * 1024 * 1024, nullptr);
        if (context_ && stack_) pcre2_jit_stack_assign_16(context_, nullptr, stack_);
    }
    ~MatchResources() {
        pcre2_jit_stack_free_16(stack_);
        pcre2_match_context_free_16(context_);
    }
    MatchResources(const MatchResources&) = delete;
    MatchResources& operator=(const MatchResources&) = delete;
    pcre2_match_context_16* context() const { return context_; }
private:
    pcre2_match_context_16* context_ = nullptr;
    pcre2_jit_stack_16* stack_ = nullptr;
};

// Walks the successive matches of one pattern over one subject with the
// usual rules for empty matches: after an empty match at p, a non-empty
// match at p is tried, then the search goes on one character further. Every
// step either ends a match further right or moves the search start right,
// so a walk always ends.
class MatchWalker {
public:
    MatchWalker(const Compiled& compiled, std::u16string_view subject, const MatchResources& resources)
        : compiled_(compiled), subject_(subject), resources_(resources),
          data_(pcre2_match_data_create_from_pattern_16(compiled.code, nullptr)) {}
    ~MatchWalker() { pcre2_match_data_free_16(data_); }
    MatchWalker(const MatchWalker&) = delete;
    MatchWalker& operator=(const MatchWalker&) = delete;

    // 1: a match at or after `from`; 0: none; negative: a matching error.
    int first(size_t from) { return search(from, false); }
    // The match after the current one.
    int next() { return search(end(), start() == end()); }

    size_t start() const { return pcre2_get_ovector_pointer_16(data_)[0]; }
    size_t end() const { return pcre2_get_ovector_pointer_16(data_)[1]; }
    // Group span; false for a group that did not take part or does not exist.
    bool group(uint32_t n, size_t* s, size_t* e) const {
        if (n > compiled_.captureCount) return false;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(data_);
        if (ov[2 * n] == PCRE2_UNSET || ov[2 * n + 1] == PCRE2_UNSET) return false;
        *s = ov[2 * n];
        *e = ov[2 * n + 1];
        return *s <= *e && *e <= subject_.size();
    }

private:
    size_t advance(size_t pos) const {
        const size_t n = subject_.size();
        if (pos + 1 < n) {
            const char16_t c = subject_[pos];
            const char16_t d = subject_[pos + 1];
            if (c == u'\r' && d == u'\n') return pos + 2;
            if (compiled_.utf && c >= 0xD800 && c < 0xDC00 && d >= 0xDC00 && d <= 0xDFFF) return pos + 2;
        }
        return pos + 1;
    }

    int match(size_t from, uint32_t options) {
        if (compiled_.utf) options |= PCRE2_NO_UTF_CHECK;
        int rc = pcre2_match_16(compiled_.code, sptr(subject_), subject_.size(), from, options, data_,
                                resources_.context());
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match_16(compiled_.code, sptr(subject_), subject_.size(), from,
                                options | PCRE2_NO_JIT, data_, resources_.context());
        return rc;
    }

    int search(size_t from, bool notEmptyAtFrom) {
        if (!data_) return PCRE2_ERROR_NOMEMORY;
        while (from <= subject_.size()) {
            const int rc = match(from, notEmptyAtFrom ? (PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED) : 0);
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

    const Compiled& compiled_;
    std::u16string_view subject_;
    const MatchResources& resources_;
    pcre2_match_data_16* data_;
};

// A replacement text split into literal pieces and group references. "$$" is
// a dollar sign; "$n", "$nn" and "${n}" name groups by number (the longest
// number naming an existing group wins, so "$10" is group 1 then "0" when the
// pattern has fewer than ten groups); "${name}" names a named group. A
// reference to a group the pattern does not have stays as written, so a
// replacement such as "US$5" is kept literally.
class Replacement {
public:
    Replacement(std::u16string_view text, const Compiled& compiled) {
        const uint32_t groups = compiled.captureCount;
        size_t i = 0;
        while (i < text.size()) {
            const char16_t c = text[i];
            if (c != u'$' || i + 1 >= text.size()) {
                literal(text.substr(i, 1));
                ++i;
                continue;
            }
            const char16_t d = text[i + 1];
            if (d == u'$') {
                literal(u"$");
                i += 2;
            } else if (d >= u'0' && d <= u'9') {
                const uint32_t one = d - u'0';
                const bool hasTwo = i + 2 < text.size() && text[i + 2] >= u'0' && text[i + 2] <= u'9';
                const uint32_t two = hasTwo ? one * 10 + (text[i + 2] - u'0') : 0;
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
            } else if (d == u'{') {
                const size_t close = text.find(u'}', i + 2);
                const std::u16string_view name =
                    close == std::u16string_view::npos ? std::u16string_view() : text.substr(i + 2, close - i - 2);
                const int number = name.empty() ? -1 : groupNumber(name, compiled);
                if (number >= 0) {
                    reference(static_cast<uint32_t>(number));
                    i = close + 1;
                } else {
                    literal(u"$");
                    ++i;
                }
            } else {
                literal(u"$");
                ++i;
            }
        }
    }

    void appendTo(std::u16string& out, std::u16string_view subject, const MatchWalker& walker) const {
        for (const Piece& p : pieces_) {
            if (p.group < 0) {
                out.append(literals_, p.start, p.length);
                continue;
            }
            size_t s = 0, e = 0;
            if (walker.group(static_cast<uint32_t>(p.group), &s, &e)) out.append(subject.substr(s, e - s));
        }
    }

private:
    struct Piece {
        int group;  // -1: literal text
        size_t start;
        size_t length;
    };

    static int groupNumber(std::u16string_view name, const Compiled& compiled) {
        if (std::all_of(name.begin(), name.end(), [](char16_t ch) { return ch >= u'0' && ch <= u'9'; })) {
            if (name.size() > 4) return -1;
            uint32_t n = 0;
            for (char16_t ch : name) n = n * 10 + (ch - u'0');
            return n <= compiled.captureCount ? static_cast<int>(n) : -1;
        }
        const std::u16string zeroTerminated(name);
        const int n = pcre2_substring_number_from_name_16(compiled.code, sptr(zeroTerminated));
        return n >= 0 ? n : -1;
    }

    void literal(std::u16string_view s) {
        if (!pieces_.empty() && pieces_.back().group < 0) {
            pieces_.back().length += s.size();
        } else {
            pieces_.push_back({-1, literals_.size(), s.size()});
        }
        literals_.append(s);
    }
    void reference(uint32_t group) { pieces_.push_back({static_cast<int>(group), 0, 0}); }

    std::u16string literals_;
    std::vector<Piece> pieces_;
};

}  // namespace

struct DeelxEngine {
    // Recently compiled patterns: the calculator matches the same handful of
    // patterns over and over.
    std::vector<CompiledPtr> cache;
    MatchResources resources;
    int groupCount = 0;
    std::unique_ptr<DeelxMatch> current;

    CompiledPtr compiled(std::u16string_view pattern, bool utf) {
        for (const CompiledPtr& c : cache)
            if (c->utf == utf && c->options == 0 && c->pattern == pattern) return c;
        CompiledPtr c = compilePattern(pattern, 0, utf);
        if (!c) return nullptr;
        if (cache.size() >= 32) cache.erase(cache.begin());
        cache.push_back(c);
        return c;
    }
};

struct DeelxMatch {
    std::u16string subject;
    CompiledPtr compiled;
    std::unique_ptr<MatchWalker> walker;
    bool matched = false;

    std::u16string span(size_t s, size_t e) const { return subject.substr(s, e - s); }
};

DeelxEngine* DeelxTool_Create() { return new DeelxEngine(); }

void DeelxTool_Destory(DeelxEngine* engine) {
    if (!engine) return;
    // The match state refers to the engine's resources; it goes first.
    engine->current.reset();
    delete engine;
}

DeelxMatch* DeelxTool_Match(DeelxEngine* engine, std::u16string_view subject, std::u16string_view pattern,
                            int start) {
    if (!engine) return nullptr;
    engine->current.reset();
    auto state = std::make_unique<DeelxMatch>();
    state->subject.assign(subject);
    const bool utf = isWellFormedUtf16(pattern) && isWellFormedUtf16(subject);
    state->compiled = engine->compiled(pattern, utf);
    engine->groupCount = state->compiled ? static_cast<int>(state->compiled->captureCount) + 1 : 0;
    const size_t from = static_cast<size_t>(std::max(start, 0));
    if (state->compiled && from <= state->subject.size()) {
        state->walker = std::make_unique<MatchWalker>(*state->compiled, state->subject, engine->resources);
        state->matched = state->walker->first(from) == 1;
    }
    engine->current = std::move(state);
    return engine->current.get();
}

int DeelxTool_IsMatch(const DeelxMatch* match) { return match && match->matched ? 1 : 0; }

void DeelxTool_MatchNext(DeelxMatch* match) {
    if (!match || !match->matched) return;
    match->matched = match->walker->next() == 1;
}

std::u16string DeelxTool_GetMatchText(const DeelxMatch* match) {
    if (!match || !match->matched) return {};
    return match->span(match->walker->start(), match->walker->end());
}

int DeelxTool_GetGroupCount(const DeelxEngine* engine) { return engine ? engine->groupCount : 0; }

std::u16string DeelxTool_GetGrounpText(const DeelxMatch* match, int group) {
    if (!match || !match->matched || group < 0) return {};
    size_t s = 0, e = 0;
    if (!match->walker->group(static_cast<uint32_t>(group), &s, &e)) return {};
    return match->span(s, e);
}

std::u16string* DeelxTool_ReplaceBegin(std::u16string_view subject, std::u16string_view pattern,
                                       std::u16string_view replacement, int start, int count, int flags) {
    const bool utf = isWellFormedUtf16(pattern) && isWellFormedUtf16(subject);
    const CompiledPtr compiled = compilePattern(pattern, optionsForFlags(flags), utf);
    if (!compiled) return nullptr;
    auto result = std::make_unique<std::u16string>();
    const size_t from = static_cast<size_t>(std::clamp<long long>(start, 0, static_cast<long long>(subject.size())));
    if (count == 0 || start > static_cast<long long>(subject.size())) {
        result->assign(subject);
        return result.release();
    }
    const Replacement expansion(replacement, *compiled);
    const MatchResources resources;
    MatchWalker walker(*compiled, subject, resources);
    result->reserve(subject.size());
    size_t copied = 0;
    int done = 0;
    for (int rc = walker.first(from); rc != 0; rc = walker.next()) {
        // A matching error (a resource limit) would leave a half-replaced
        // text; report no result so that the caller keeps its text whole.
        if (rc < 0 || walker.start() < copied) return nullptr;
        result->append(subject.substr(copied, walker.start() - copied));
        expansion.appendTo(*result, subject, walker);
        copied = walker.end();
        if (count > 0 && ++done == count) break;
    }
    result->append(subject.substr(copied));
    return result.release();
}

void DeelxTool_ReplaceEnd(std::u16string* result) { delete result; }

}  // namespace yunjian
