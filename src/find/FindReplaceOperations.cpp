#include "find/FindReplaceOperations.h"

#include "find/ConvertLineBreaks.h"
#include "find/ReplaceAllPlain.h"
#include "find/RewriteWordClass.h"
#include "find/TextSearch.h"
#include "util/Utf.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <latch>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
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

// The bytes of new text the regular-expression replace hands over at a time.
constexpr std::size_t kPieceBytes = 2u << 20;

// Pieces of new text from the thread that makes them to the one that gives
// them to the target, in order.
class PieceQueue {
public:
    // False when the taker gave up: the maker then stops.
    bool push(std::string& piece) {
        std::lock_guard lock(mutex_);
        if (abandoned_) return false;
        pieces_.push_back(std::move(piece));
        ready_.notify_one();
        return true;
    }
    // The maker is done: `whole` when it handed over the whole text.
    void close(bool whole, RegexError failure) {
        std::lock_guard lock(mutex_);
        closed_ = true;
        whole_ = whole && !abandoned_;
        // Pieces of a text that is not whole are never taken.
        if (!whole_) pieces_.clear();
        failure_ = failure;
        ready_.notify_one();
    }
    // Waits for the next piece; false once the maker is done and every
    // piece was taken.
    bool pop(std::string& piece) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return !pieces_.empty() || closed_; });
        if (pieces_.empty()) return false;
        piece = std::move(pieces_.front());
        pieces_.pop_front();
        return true;
    }
    void abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        pieces_.clear();
    }
    bool whole() const {
        std::lock_guard lock(mutex_);
        return whole_;
    }
    RegexError failure() const {
        std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::string> pieces_;
    bool closed_ = false;
    bool abandoned_ = false;
    bool whole_ = false;
    RegexError failure_;
};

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
    const std::string pattern = utf8FromUtf16(needle, Utf8Form::Editor);
    TextSearch search(pattern, {options.matchCase, options.wholeWord, regex});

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
    report.error = inCharacters(error, pattern);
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

    // The new text is made on a thread of its own, from a copy of the old
    // one, while the target takes it piece by piece: the engine's walk and
    // the target's own work on the new text (its line index, its undo copy)
    // overlap instead of following each other. The two threads copy half of
    // the old text each.
    const std::string_view text = target.text();
    const std::size_t size = text.size();
    std::unique_ptr<char[]> old(new (std::nothrow) char[size + 1]);
    if (!old) return {kNoMemory, 0};
    const std::size_t half = size / 2;
    std::latch copied(2);
    PieceQueue queue;
    const auto make = [&] {
        std::memcpy(old.get() + half, text.data() + half, size - half);
        copied.arrive_and_wait();
        RegexError failure;
        bool whole = false;
        try {
            const RegexResources resources;
            whole = regexReplaceInPieces<char>(*program, std::string_view(old.get(), size), with, 0, -1, resources,
                                               kPieceBytes, [&](std::string& piece) { return queue.push(piece); },
                                               &failure);
        } catch (const std::bad_alloc&) {
            failure = {kNoMemory, 0};
        } catch (const std::length_error&) {
            failure = {kNoMemory, 0};
        }
        queue.close(whole, failure);
    };
    std::thread maker;
    try {
        maker = std::thread(make);
    } catch (const std::system_error&) {
    }
    std::memcpy(old.get(), text.data(), half);
    if (maker.joinable()) {
        copied.arrive_and_wait();
    } else {
        // No thread to be had: the same work first, then the target's.
        copied.count_down();
        make();
    }
    target.beginWholeText(size + size / 8);
    bool stored = true;
    std::string piece;
    while (queue.pop(piece)) {
        if (stored && !target.appendToWholeText(piece)) {
            stored = false;
            queue.abandon();
        }
    }
    if (maker.joinable()) maker.join();
    const bool whole = queue.whole();
    if (!target.finishWholeText(whole && stored)) {
        if (!whole && queue.failure().failed()) return queue.failure();
        return {kNoMemory, 0};
    }
    return {};
}

}  // namespace yunjian
