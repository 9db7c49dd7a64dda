// 正则表达式引擎接口 (regular-expression engine interface): the ten operations
// through which the editor uses its regular-expression engine, built on the
// 16-bit PCRE2 library. Texts are taken with their length, so a U+0000
// inside a subject or pattern is an ordinary character.
//
// Grammar: PCRE2's (alternation, look-ahead and look-behind, lazy
// quantifiers, classes and escapes). CR LF, LF and CR all end a line for "^",
// "$" and ".". \d, \w and \s are ASCII classes; case folding is Unicode's.
// Replacement texts use $0..$99, ${n} and ${name} group references; "$$" is a
// literal dollar sign, and a reference to a group the pattern does not have
// stays in the result as written. A text holding an unpaired surrogate is
// matched code unit by code unit (case folding then covers Latin-1 only) and
// kept whole. Every walk over a subject has the bounds of a pattern the user
// typed (find/Pcre2Regex.h): a walk that reaches one ends as if there were no
// further match, and a replacement then gives no result.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

struct DeelxEngine;  // an engine handle; remembers the group count of its last pattern
struct DeelxMatch;   // a match state, owned by its engine until the next match or release

// Flags of the replace operation.
constexpr int kDeelxMultiLine = 2;   // "^" and "$" also match at line breaks
constexpr int kDeelxIgnoreCase = 8;

DeelxEngine* DeelxTool_Create();
void DeelxTool_Destory(DeelxEngine* engine);

// A match state at the first match at or after `start` (code units; a
// negative start counts as 0); a pattern that does not compile gives a state
// without a match. The subject is copied, so the caller's text may go away.
DeelxMatch* DeelxTool_Match(DeelxEngine* engine, std::u16string_view subject,
                            std::u16string_view pattern, int start);
// Non-zero while the state holds a match.
int DeelxTool_IsMatch(const DeelxMatch* match);
// Advances to the next match; an empty match never repeats at one position.
void DeelxTool_MatchNext(DeelxMatch* match);
std::u16string DeelxTool_GetMatchText(const DeelxMatch* match);
// Groups of the last pattern matched through the engine, group 0 included.
int DeelxTool_GetGroupCount(const DeelxEngine* engine);
// The text of a group of the current match; empty for a group that did not take part.
std::u16string DeelxTool_GetGrounpText(const DeelxMatch* match, int group);

// The subject with matches replaced, from `start` on, at most `count` of them
// (-1: all); the text in front of `start` is copied unchanged. Null when there
// is no result: the pattern does not compile, or matching hit a resource
// limit (then nothing is replaced rather than part of the text). Each
// non-null result is released once with DeelxTool_ReplaceEnd.
std::u16string* DeelxTool_ReplaceBegin(std::u16string_view subject, std::u16string_view pattern,
                                       std::u16string_view replacement, int start, int count,
                                       int flags);
void DeelxTool_ReplaceEnd(std::u16string* result);

}  // namespace yunjian
