#include "find/DeelxTool.h"

#include "find/Pcre2Regex.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace yunjian {

namespace {

using Program = RegexProgram<char16_t>;
using ProgramPtr = std::shared_ptr<const Program>;

// Patterns come from callers that may pass on what a user typed, so every
// walk has the budget of a user's pattern.
RegexSyntax syntaxForFlags(int flags) {
    RegexSyntax syntax;
    syntax.timeBudget = true;
    syntax.multiLine = (flags & kDeelxMultiLine) != 0;
    syntax.ignoreCase = (flags & kDeelxIgnoreCase) != 0;
    return syntax;
}

}  // namespace

// A subject and pattern that are well-formed UTF-16 are matched in UTF mode,
// so a surrogate pair is one character for ".", classes and case folding. A
// text holding a lone surrogate is matched code unit by code unit instead:
// PCRE2 must never see invalid UTF in UTF mode, and nothing of the text is
// dropped.

struct DeelxEngine {
    // Recently compiled patterns: the calculator matches the same handful of
    // patterns over and over.
    std::vector<ProgramPtr> cache;
    RegexResources resources;
    int groupCount = 0;
    std::unique_ptr<DeelxMatch> current;

    ProgramPtr compiled(std::u16string_view pattern, bool utf) {
        for (const ProgramPtr& c : cache)
            if (c->utf() == utf && c->syntax() == syntaxForFlags(0) && c->pattern() == pattern) return c;
        ProgramPtr c = Program::compile(pattern, syntaxForFlags(0), utf, nullptr);
        if (!c) return nullptr;
        if (cache.size() >= 32) cache.erase(cache.begin());
        cache.push_back(c);
        return c;
    }
};

struct DeelxMatch {
    std::u16string subject;
    ProgramPtr compiled;
    std::unique_ptr<RegexMatcher<char16_t>> walker;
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
    engine->groupCount = state->compiled ? static_cast<int>(state->compiled->captureCount()) + 1 : 0;
    const size_t from = static_cast<size_t>(std::max(start, 0));
    if (state->compiled && from <= state->subject.size()) {
        state->walker =
            std::make_unique<RegexMatcher<char16_t>>(*state->compiled, state->subject, engine->resources);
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
    const ProgramPtr compiled = Program::compile(pattern, syntaxForFlags(flags), utf, nullptr);
    if (!compiled) return nullptr;
    auto result = std::make_unique<std::u16string>();
    if (count == 0 || start > static_cast<long long>(subject.size())) {
        result->assign(subject);
        return result.release();
    }
    const size_t from = static_cast<size_t>(std::max(start, 0));
    const RegexResources resources;
    if (!regexReplace<char16_t>(*compiled, subject, replacement, from, count < 0 ? -1 : count, resources, *result,
                                nullptr))
        return nullptr;
    return result.release();
}

void DeelxTool_ReplaceEnd(std::u16string* result) { delete result; }

}  // namespace yunjian
