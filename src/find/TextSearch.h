// 文本查找 (text search): the find panel's search over the edit box's own
// UTF-8 bytes, as plain text, as a whole word or as a regular expression,
// toward the end or toward the start. Positions are byte offsets, as the
// edit box counts them; nothing of the text is copied or converted.
//
// All three kinds run on PCRE2 with its bounds (find/Pcre2Regex.h), so no
// pattern and no text can make a search crash or run without end; a search
// that reaches a bound finds nothing and says why in searchError().
//
// Plain text ignores case by Unicode case folding unless matchCase. A whole
// word is plain text whose match begins and ends at word boundaries as the
// edit box draws them: a boundary lies between two characters of different
// classes (space, line end, word character, punctuation), and a match must
// begin and end on a word character or punctuation. A regular expression is
// PCRE2's grammar, multi-line, with \d \w \s \b by Unicode properties.
#pragma once

#include "find/Pcre2Regex.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace yunjian {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;  // wins over regex when both are set
    bool regex = false;
};

struct SearchHit {
    std::int64_t start = -1;
    std::int64_t end = -1;
    bool found() const { return start >= 0; }
};

class TextSearch {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    // Prepares a search for `needle`, UTF-8 in the edit box's form. A needle
    // that is not well-formed UTF-8 (bytes the edit box could not decode) is
    // matched byte by byte, at character boundaries only.
    TextSearch(std::string_view needle, const SearchOptions& options);
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Why the needle cannot be searched for (a regular expression that does
    // not compile); such a search finds nothing.
    const RegexError& compileError() const { return compileError_; }
    // Why the last search stopped without a result, when a bound stopped it.
    const RegexError& searchError() const { return searchError_; }

    // The first match that starts at or after `from` and before
    // `startLimit`. An empty needle has no matches.
    SearchHit forward(std::string_view text, std::size_t from, std::size_t startLimit = npos);
    // The last match that ends at or before `end` and starts at or after
    // `startFloor` and before `end`. Plain text and whole words take the
    // match that starts last; a regular expression takes the last of the
    // successive matches a walk toward the end steps through.
    SearchHit backward(std::string_view text, std::size_t end, std::size_t startFloor = 0);

    // The longest text, in bytes, that plain text or a whole word can
    // match; npos for a regular expression.
    std::size_t longestMatch() const { return longest_; }

private:
    // The next acceptable match starting at or after `from` in the subject
    // the matcher walks; negative on a search error.
    // `subject` is what the matcher walks, `text` the whole text.
    int nextAcceptable(RegexMatcher<char>& matcher, std::string_view subject, std::string_view text,
                       std::size_t from, SearchHit& hit);
    // Where the part of a long needle beyond the pattern ends when it
    // follows at pos, or npos.
    std::size_t restEnd(std::string_view subject, std::size_t pos) const;
    bool acceptable(std::string_view text, std::size_t start, std::size_t end) const;
    std::size_t matchStart(const RegexMatcher<char>& matcher) const;

    SearchOptions options_;
    bool empty_ = true;
    std::size_t longest_ = npos;
    // The plain needle is searched from its first character with few case
    // variants; the characters in front of it are a look-behind captured as
    // group 1, whose start is the match's start.
    bool anchoredLater_ = false;
    // The part of a long plain needle that is compared rather than searched.
    std::string rest_;
    bool restFoldsUnicode_ = false;
    bool restFoldsAscii_ = false;
    std::shared_ptr<const RegexProgram<char>> program_;
    RegexResources resources_;
    RegexError compileError_;
    RegexError searchError_;
};

// True when [start, end) of the UTF-8 text begins and ends at word
// boundaries as described above.
bool isWholeWordAt(std::string_view text, std::size_t start, std::size_t end);

}  // namespace yunjian
