#include "find/FindReplaceOperations.h"

#include "find/ConvertLineBreaks.h"
#include "find/ReplaceAllPlain.h"
#include "find/RewriteWordClass.h"
#include "find/TextSearch.h"
#include "util/Utf.h"

#include <algorithm>
#include <string>
#include <vector>

namespace yunjian {

namespace {

// PCRE2's code for memory that ran out, which the failure text words.
constexpr int kNoMemory = -48;

std::string editorBytes(std::u16string_view text, int eolMode) {
    return utf8FromUtf16(ConvertLineBreaks(text, eolMode), Utf8Form::Editor);
}

// A compile error's offset in bytes of the UTF-8 pattern, as characters.
RegexError inCharacters(RegexError error, std::string_view pattern) {
    if (!error.isCompileError()) return error;
    const std::size_t end = std::min(error.offset, pattern.size());
    std::size_t characters = 0;
    for (std::size_t i = 0; i < end; ++i)
        if ((static_cast<unsigned char>(pattern[i]) & 0xC0) != 0x80) ++characters;
    error.offset = characters;
    return error;
}

}  // namespace

SearchReport FindReplaceOperations::FindInDirection(SearchTarget& target, std::u16string_view findText,
                                                    const FindReplaceOptions& options, bool upward, bool quiet) {
    const std::string_view text = target.text();
    const std::int64_t length = static_cast<std::int64_t>(text.size());
    std::int64_t start = upward ? length : 0;
    if (searchAnchor_ != -1) {
        if (target.hasSelection())
            start = upward ? target.selectionStart() : target.selectionEnd();
        else
            start = target.currentPos();
    }
    start = std::clamp<std::int64_t>(start, 0, length);
    searchAnchor_ = start;

    std::u16string needle = ConvertLineBreaks(findText, target.eolMode());
    // Whole word wins when both are set.
    const bool regex = options.regex && !options.wholeWord;
    if (regex && options.asciiWordClass) RewriteWordClass(needle);
    TextSearch search(utf8FromUtf16(needle, Utf8Form::Editor), {options.matchCase, options.wholeWord, regex});

    const auto at = static_cast<std::size_t>(start);
    SearchHit hit = upward ? search.backward(text, at) : search.forward(text, at);
    RegexError error = search.compileError().failed() ? search.compileError() : search.searchError();
    searchAnchor_ = hit.start;
    if (!hit.found()) {
        // The second pass runs from the other end of the text. Only a match
        // the first pass did not cover can be found there: one that starts
        // in front of the start (downward), or ends behind it (upward).
        searchAnchor_ = upward ? length : 0;
        const std::size_t longest = search.longestMatch();
        if (upward) {
            const std::size_t floor = longest == TextSearch::npos || at + 1 <= longest ? 0 : at + 1 - longest;
            hit = search.backward(text, text.size(), floor);
        } else {
            hit = search.forward(text, 0, at);
        }
        if (!error.failed()) error = search.searchError();
        searchAnchor_ = hit.start;
    }
    if (hit.found()) target.selectMatch(hit.start, hit.end);
    SearchReport report;
    report.found = hit.found();
    report.quiet = quiet;
    report.error = error;
    return report;
}

SearchReport FindReplaceOperations::ReplaceOnce(SearchTarget& target, std::u16string_view findText,
                                                std::u16string_view replacement, const FindReplaceOptions& options) {
    if (!target.hasSelection()) return FindInDirection(target, findText, options, false, false);
    if (!target.readOnly()) {
        const std::int64_t start = target.selectionStart();
        const std::string inserted = editorBytes(replacement, target.eolMode());
        target.replaceSelection(inserted);
        target.setCurrentPos(start + static_cast<std::int64_t>(inserted.size()));
    }
    return FindInDirection(target, findText, options, false, true);
}

SearchReport FindReplaceOperations::ReplaceOnceUpward(SearchTarget& target, std::u16string_view findText,
                                                      std::u16string_view replacement,
                                                      const FindReplaceOptions& options) {
    bool replaced = false;
    if (target.hasSelection() && !target.readOnly()) {
        // The replacement gets the document's line breaks here too: the box
        // holds CR LF, which would otherwise put a second line-break style
        // into a Unix or Mac document.
        const std::int64_t start = target.selectionStart();
        target.replaceSelection(editorBytes(replacement, target.eolMode()));
        // The other end stays behind the inserted text, which is now selected.
        target.setCurrentPos(start);
        replaced = true;
    }
    return FindInDirection(target, findText, options, true, replaced);
}

FindReplaceOperations::ReplaceAllResult FindReplaceOperations::ReplaceAll(SearchTarget& target,
                                                                         std::u16string_view findText,
                                                                         std::u16string_view replacement,
                                                                         bool matchCase) {
    if (target.readOnly()) return ReplaceAllResult::ReadOnly;
    const int eol = target.eolMode();
    const std::string find = editorBytes(findText, eol);
    const std::string with = editorBytes(replacement, eol);
    std::vector<std::string> replaced;
    const std::int64_t caret = ReplaceAllPlainUtf8(target.text(), find, with, matchCase, target.currentPos(), replaced);
    if (!target.replaceWholeText(replaced)) return ReplaceAllResult::OutOfMemory;
    target.selectMatch(caret, caret);
    target.setCurrentPos(caret);
    return ReplaceAllResult::Done;
}

RegexError FindReplaceOperations::RegexReplaceAll(SearchTarget& target, std::u16string_view findText,
                                                  std::u16string_view replacement, bool matchCase) {
    if (target.readOnly()) return {};
    const int eol = target.eolMode();
    const std::string pattern = editorBytes(findText, eol);
    const std::string with = editorBytes(replacement, eol);
    RegexSyntax syntax;
    syntax.multiLine = true;
    syntax.ignoreCase = !matchCase;
    syntax.timeBudget = true;
    RegexError error;
    const auto program = RegexProgram<char>::compile(pattern, syntax, true, &error);
    if (!program) return inCharacters(error, pattern);
    std::vector<std::string> replaced(1);
    {
        const RegexResources resources;
        if (!regexReplace<char>(*program, target.text(), with, 0, -1, resources, replaced[0], &error)) return error;
    }
    if (!target.replaceWholeText(replaced)) return {kNoMemory, 0};
    return {};
}

}  // namespace yunjian
