// 查找替换操作 (find and replace operations): what the find panel's buttons
// do to the text of the active tab: find next and previous with the wrap to
// the other end, replace once in either direction, replace all, and replace
// all by regular expression. The panel hands over its texts and options at
// each use and words the outcome for the user; the search anchor, which
// decides whether the next search starts at the selection or at a document
// boundary, lives here.
#pragma once

#include "find/Pcre2Regex.h"
#include "find/SearchTarget.h"

#include <cstdint>
#include <string_view>

namespace yunjian {

struct FindReplaceOptions {
    bool matchCase = false;       // "区分大小写"
    bool wholeWord = false;       // "完整匹配"
    bool regex = false;           // "正则查找"
    bool asciiWordClass = false;  // "\w等于[a-z0-9A-Z]", with regex only
};

// What a search did: found and selected a match, or not; whether the user
// is to be told about a failure (replacing searches quietly); the engine's
// failure when one stopped the search, a compile error's offset counted in
// characters of the pattern.
struct SearchReport {
    bool found = false;
    bool quiet = false;
    RegexError error;
    bool tellNotFound() const { return !found && !quiet; }
};

class FindReplaceOperations {
public:
    // The start of the last match, or -1: the next search then starts at the
    // start of the text (downward) or its end (upward).
    std::int64_t searchAnchor() const { return searchAnchor_; }
    void resetAnchor() { searchAnchor_ = -1; }

    // Searches from the selection (or the caret) toward the end or the
    // start, then once more from the other end of the text, and selects the
    // match. The find text gets the target's line breaks; with regex and
    // asciiWordClass its \w becomes [a-z0-9A-Z_].
    SearchReport FindInDirection(SearchTarget& target, std::u16string_view findText,
                                 const FindReplaceOptions& options, bool upward, bool quiet);
    // Replaces the selection, whatever it holds, with the replacement and
    // selects the next match quietly; without a selection only searches.
    SearchReport ReplaceOnce(SearchTarget& target, std::u16string_view findText, std::u16string_view replacement,
                             const FindReplaceOptions& options);
    // Replaces the selection and leaves the replacement selected, then
    // selects the match in front of it.
    SearchReport ReplaceOnceUpward(SearchTarget& target, std::u16string_view findText,
                                   std::u16string_view replacement, const FindReplaceOptions& options);
    // Replaces every occurrence of the find text (ASCII letters folded unless
    // matchCase) and puts the whole text back even when nothing matched; the
    // caret keeps its place relative to the text around it. A read-only
    // target is left alone.
    enum class ReplaceAllResult { Done, ReadOnly, OutOfMemory };
    ReplaceAllResult ReplaceAll(SearchTarget& target, std::u16string_view findText, std::u16string_view replacement,
                    bool matchCase);
    // Replaces every match of the find text as a multi-line regular
    // expression (case folded unless matchCase; \d \w \s ASCII; $1, ${name}
    // in the replacement). On an engine failure the text stays as it was and
    // the failure is returned, its offset counted in characters of the
    // pattern; a text too large for memory is a failure too. A read-only
    // target is left alone.
    RegexError RegexReplaceAll(SearchTarget& target, std::u16string_view findText, std::u16string_view replacement,
                               bool matchCase);

private:
    std::int64_t searchAnchor_ = -1;
};

}  // namespace yunjian
