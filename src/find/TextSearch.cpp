/*
 * Finds a needle in UTF-8 text, either as a raw regular expression or as escaped literal text,
 * both compiled once into a single RegexProgram. A plain needle longer than the pattern limit is
 * cut: the engine finds the head, and restEnd compares the remaining bytes after each engine
 * match. A case-insensitive needle may be searched from a later anchor character, with a
 * look-behind group 1 holding the part in front. Each engine match passes through nextAcceptable,
 * then restEnd, then acceptable before it becomes a hit. forward runs one matcher from `from`;
 * backward searches windows that grow as they move toward the start.
 */
#include "find/TextSearch.h"

#include "util/Utf.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <vector>

namespace yunjian {

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx.
bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

const unsigned char* bytesAt(std::string_view text, std::size_t pos) {
    return reinterpret_cast<const unsigned char*>(text.data() + pos);
}

// The caller must pass a length that utf8SequenceLength reported, so the bytes form a well-formed
// sequence; the masks strip the lead and continuation marker bits. Example: E4 B8 AD with length 3
// gives (0x4 << 12) | (0x38 << 6) | 0x2D = 0x4E2D.
char32_t decodeAt(std::string_view text, std::size_t pos, std::size_t length) {
    const unsigned char* p = bytesAt(text, pos);
    switch (length) {
    case 1: return p[0];
    case 2: return ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    case 3: return ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    default: return ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
}

// The character that begins at pos; a byte that begins no well-formed
// sequence stands for itself, as the edit box shows it.
char32_t characterAfter(std::string_view text, std::size_t pos) {
    // A length of 0 marks a byte that begins no well-formed sequence.
    const std::size_t length = utf8SequenceLength(bytesAt(text, pos), text.size() - pos);
    return length == 0 ? *bytesAt(text, pos) : decodeAt(text, pos, length);
}

// The character that ends at pos.
char32_t characterBefore(std::string_view text, std::size_t pos) {
    // Tries each possible lead byte up to four bytes back, and accepts only a sequence whose
    // length reaches exactly to pos; the first byte that is not a continuation byte ends the scan,
    // since no lead byte can lie further back.
    for (std::size_t k = 1; k <= 4 && k <= pos; ++k) {
        const std::size_t at = pos - k;
        if (utf8SequenceLength(bytesAt(text, at), text.size() - at) == k) return decodeAt(text, at, k);
        if (!isContinuation(*bytesAt(text, at))) break;
    }
    // With no sequence ending at pos, the lone byte before pos stands for itself, as in
    // characterAfter.
    return *bytesAt(text, pos - 1);
}

// True unless pos lies inside a well-formed sequence.
bool atCharacterStart(std::string_view text, std::size_t pos) {
    // Position 0, the end of the text and any byte that is not a continuation byte all count as
    // starts.
    if (pos == 0 || pos >= text.size() || !isContinuation(*bytesAt(text, pos))) return true;
    // A continuation byte lies inside a character only when a lead byte up to three bytes back
    // begins a well-formed sequence that runs past pos; for example, in C3 A9 at pos 1, k = 1
    // finds length 2 > 1 and returns false.
    for (std::size_t k = 1; k <= 3 && k <= pos; ++k) {
        const std::size_t at = pos - k;
        if (utf8SequenceLength(bytesAt(text, at), text.size() - at) > k) return false;
        if (!isContinuation(*bytesAt(text, at))) break;
    }
    return true;
}

// The edit box's character classes for word boundaries.
enum class WordClass { Space, LineEnd, Word, Punctuation };

// ASCII is classified directly; other characters go by ICU general category, where letters,
// digits, marks and connector punctuation are word characters, and controls, format, surrogate,
// private-use and unassigned characters count as space.
WordClass wordClassOf(char32_t c) {
    if (c < 0x80) {
        if (c == '\r' || c == '\n') return WordClass::LineEnd;
        // Tab and the other controls below 0x20, except CR and LF, count as space.
        if (c < 0x20 || c == ' ') return WordClass::Space;
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return alnum || c == '_' ? WordClass::Word : WordClass::Punctuation;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_CONNECTOR_PUNCTUATION: return WordClass::Word;
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return WordClass::LineEnd;
    case U_SPACE_SEPARATOR:
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_GENERAL_OTHER_TYPES: return WordClass::Space;
    default: return WordClass::Punctuation;
    }
}

// Spaces and line ends never begin or end a whole word.
bool startsOrEndsWord(WordClass c) { return c == WordClass::Word || c == WordClass::Punctuation; }

// ASCII punctuation has a meaning in a pattern; escaped, it stands for itself.
void appendLiteral(std::string& pattern, std::string_view text) {
    // Only printable ASCII that is not a letter or digit gets a backslash, '_' included; controls,
    // space and every byte of 0x80 or above are copied unchanged, so multibyte characters pass
    // through intact. Example: "a.b" becomes "a\.b".
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool punctuation = b > 0x20 && b < 0x7F && !((b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
                                                            (b >= 'A' && b <= 'Z'));
        if (punctuation) pattern.push_back('\\');
        pattern.push_back(c);
    }
}

// Counts the single code points that are case-insensitively equal to c; multi-character foldings
// are removed before counting. Example: 'b' gives {b, B}, which is 2.
std::size_t caseVariants(char32_t c) {
    icu::UnicodeSet set(static_cast<UChar32>(c), static_cast<UChar32>(c));
    set.closeOver(USET_CASE_INSENSITIVE);
    set.removeAllStrings();
    return static_cast<std::size_t>(set.size());
}

// Where a well-formed needle is split so that the searched part begins with
// a character of at most two case variants: the engine finds such a
// character with a fast vector scan, while "k" or "s" (whose variants
// include the Kelvin sign and the long s) would make it test every byte.
// 0 when the first character already qualifies or none of the first few does.
std::size_t anchorSplit(std::string_view needle) {
    // Examines at most nine characters, for i from 0 through 8.
    constexpr int kMaxLookBehind = 8;
    std::size_t pos = 0;
    for (int i = 0; i <= kMaxLookBehind && pos < needle.size(); ++i) {
        const std::size_t length = utf8SequenceLength(bytesAt(needle, pos), needle.size() - pos);
        // A malformed byte gives up the split, and the whole needle goes into the pattern.
        if (length == 0) return 0;
        if (caseVariants(decodeAt(needle, pos, length)) <= 2) return pos;
        pos += length;
    }
    return 0;
}

// Counts lead bytes and single bytes, so a well-formed string yields its number of code points.
std::size_t characterCount(std::string_view utf8) {
    std::size_t n = 0;
    for (char c : utf8)
        if (!isContinuation(static_cast<unsigned char>(c))) ++n;
    return n;
}

}  // namespace

// An empty or out-of-range span is never a whole word; an end that lies at the edge of the text
// counts as a boundary without a check.
bool isWholeWordAt(std::string_view text, std::size_t start, std::size_t end) {
    if (start >= end || end > text.size()) return false;
    if (start > 0) {
        const WordClass at = wordClassOf(characterAfter(text, start));
        // The first character must be a word character or punctuation and must differ in class
        // from the character before it; for example, "foo" in "a_foo" fails, since '_' and 'f' are
        // both Word.
        if (!startsOrEndsWord(at) || at == wordClassOf(characterBefore(text, start))) return false;
    }
    if (end < text.size()) {
        const WordClass before = wordClassOf(characterBefore(text, end));
        // The last character must likewise be a word character or punctuation and must differ in
        // class from the character after the span.
        if (!startsOrEndsWord(before) || before == wordClassOf(characterAfter(text, end))) return false;
    }
    return true;
}

TextSearch::TextSearch(std::string_view needle, const SearchOptions& options) : options_(options) {
    // Whole word forces plain-text matching, so regular-expression syntax in the needle is
    // escaped.
    if (options_.wholeWord) options_.regex = false;
    empty_ = needle.empty();
    // An empty needle leaves program_ unset, so forward and backward return no hit.
    if (empty_) return;
    // The utf flag goes to compile and comes back through program_->utf(); acceptable uses it to
    // keep hits on character boundaries when the needle is malformed.
    const bool utf = isValidUtf8(needle);
    RegexSyntax syntax;
    syntax.ignoreCase = !options_.matchCase;
    std::string pattern;
    if (options_.regex) {
        // These flags apply to regular expressions only; longest_ stays npos for them, so forward
        // never shortens the subject.
        syntax.multiLine = true;
        syntax.unicodeClasses = true;
        syntax.timeBudget = true;
        pattern.assign(needle);
    } else {
        // The engine takes patterns of limited size: a long needle is
        // searched by its beginning and the rest compared.
        constexpr std::size_t kPatternBytes = 4096;
        if (needle.size() > kPatternBytes) {
            std::size_t cut = kPatternBytes;
            while (utf && cut > 0 && isContinuation(*bytesAt(needle, cut))) --cut;
            rest_.assign(needle.substr(cut));
            // The compared part folds case by Unicode for a well-formed needle and by ASCII for a
            // malformed one; both flags are false under matchCase, which makes the comparison
            // exact.
            restFoldsUnicode_ = utf && syntax.ignoreCase;
            restFoldsAscii_ = !utf && syntax.ignoreCase;
            needle = needle.substr(0, cut);
        }
        // The anchor split is used only for a case-insensitive, well-formed needle.
        const std::size_t split = utf && syntax.ignoreCase ? anchorSplit(needle) : 0;
        if (split > 0) {
            // For the needle "kb", the pattern becomes "(?<=(k))b": the engine match covers only
            // "b", and matchStart takes group 1's start as the hit's start.
            pattern = "(?<=(";
            appendLiteral(pattern, needle.substr(0, split));
            pattern += "))";
            anchoredLater_ = true;
        }
        appendLiteral(pattern, needle.substr(split));
        // Each character of the needle matches one character of at most four bytes.
        const std::size_t whole = needle.size() + rest_.size();
        // Case-insensitively, each character may match up to 4 bytes, so a 3-character needle
        // bounds the match at 12 bytes; otherwise the needle's byte length is exact.
        longest_ = utf && syntax.ignoreCase ? 4 * (characterCount(needle) + characterCount(rest_)) : whole;
    }
    // Any compile failure is written to compileError_.
    program_ = RegexProgram<char>::compile(pattern, syntax, utf, &compileError_);
}

TextSearch::~TextSearch() = default;

// With the anchor, group 1's start is where the look-behind text begins; e receives its end and is
// not used.
std::size_t TextSearch::matchStart(const RegexMatcher<char>& matcher) const {
    std::size_t s = matcher.start();
    std::size_t e = 0;
    if (anchoredLater_) matcher.group(1, &s, &e);
    return s;
}

bool TextSearch::acceptable(std::string_view text, std::size_t start, std::size_t end) const {
    // A program compiled without utf may match inside a character, so both ends of the match must
    // lie on character starts.
    if (!program_->utf() && !(atCharacterStart(text, start) && atCharacterStart(text, end))) return false;
    return !options_.wholeWord || isWholeWordAt(text, start, end);
}

// With no rest, the hit ends at pos. Without Unicode folding the rest must match byte for byte at
// the same length; with it, the comparison goes one code point at a time, and byte lengths may
// differ, as with the 3-byte Kelvin sign against a 1-byte "k".
std::size_t TextSearch::restEnd(std::string_view subject, std::size_t pos) const {
    if (rest_.empty()) return pos;
    if (!restFoldsUnicode_) {
        if (subject.size() - pos < rest_.size()) return npos;
        for (std::size_t k = 0; k < rest_.size(); ++k) {
            char a = subject[pos + k];
            char b = rest_[k];
            if (restFoldsAscii_) {
                // ASCII folding lowers only A–Z, so bytes of 0x80 or above compare unchanged.
                if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
                if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
            }
            if (a != b) return npos;
        }
        return pos + rest_.size();
    }
    for (std::size_t k = 0; k < rest_.size();) {
        const std::size_t lengthB = utf8SequenceLength(bytesAt(rest_, k), rest_.size() - k);
        if (pos >= subject.size()) return npos;
        const std::size_t lengthA = utf8SequenceLength(bytesAt(subject, pos), subject.size() - pos);
        if (lengthA == 0 || lengthB == 0) return npos;
        const UChar32 a = static_cast<UChar32>(decodeAt(subject, pos, lengthA));
        const UChar32 b = static_cast<UChar32>(decodeAt(rest_, k, lengthB));
        // Two code points match when they are equal or when their default simple case foldings are
        // equal.
        if (a != b && u_foldCase(a, U_FOLD_CASE_DEFAULT) != u_foldCase(b, U_FOLD_CASE_DEFAULT)) return npos;
        pos += lengthA;
        k += lengthB;
    }
    return pos;
}

int TextSearch::nextAcceptable(RegexMatcher<char>& matcher, std::string_view subject, std::string_view text,
                               std::size_t from, SearchHit& hit) {
    // A candidate whose rest does not follow, or that acceptable rejects, restarts the search from
    // matcher.advance(matcher.start()); a return of 0 (no match) or a negative one (error) passes
    // straight out.
    for (int rc = matcher.first(from);; rc = matcher.first(matcher.advance(matcher.start()))) {
        if (rc <= 0) return rc;
        const std::size_t s = matchStart(matcher);
        const std::size_t e = restEnd(subject, matcher.end());
        if (e == npos) continue;
        // With anchoredLater_, the hit's start lies before the engine match, so it can fall below
        // `from`; such a hit is skipped.
        if (s >= from && acceptable(text, s, e)) {
            hit = {static_cast<std::int64_t>(s), static_cast<std::int64_t>(e)};
            return 1;
        }
    }
}

SearchHit TextSearch::forward(std::string_view text, std::size_t from, std::size_t startLimit) {
    // Clearing searchError_ first makes it describe only this call.
    searchError_ = {};
    if (!program_ || from > text.size() || from >= startLimit) return {};
    // A match of plain text that starts before the limit ends before the
    // limit plus the longest match, so the search need not look further.
    std::string_view subject = text;
    // Example: startLimit 100, longest_ 12 and a text of 10,000 bytes leave a subject of the first
    // 112 bytes; the subject is cut only when the text runs more than longest_ bytes past the
    // limit.
    if (longest_ != npos && startLimit < text.size() && text.size() - startLimit > longest_)
        subject = text.substr(0, startLimit + longest_);
    RegexMatcher<char> matcher(*program_, subject, resources_);
    SearchHit hit;
    const int rc = nextAcceptable(matcher, subject, text, from, hit);
    if (rc < 0) searchError_ = {rc, 0};
    // A hit that starts at or past startLimit is discarded.
    if (rc != 1 || static_cast<std::size_t>(hit.start) >= startLimit) return {};
    return hit;
}

SearchHit TextSearch::backward(std::string_view text, std::size_t end, std::size_t startFloor) {
    searchError_ = {};
    end = std::min(end, text.size());
    if (!program_ || startFloor >= end) return {};
    // Windows of growing size from the end toward the start, each searched
    // toward the end; the first window holding a match has the last one.
    const std::string_view subject = text.substr(0, end);
    RegexMatcher<char> matcher(*program_, subject, resources_);
    std::size_t high = end;
    // A small first window keeps a step to the previous match short where
    // matches are dense.
    std::size_t window = 1024;
    while (true) {
        // Example: with high 5000, floor 0 and window 1024, low is 3976; the next window is 4096
        // with high 3976, and since 3976 is not more than 4096, low becomes the floor.
        const std::size_t low = high - startFloor > window ? high - window : startFloor;
        SearchHit last;
        if (options_.regex) {
            // For a regular expression, the loop walks successive matches from low with next and
            // keeps the last acceptable one; a match may end past high, but never past end.
            for (int rc = matcher.first(low); rc != 0; rc = matcher.next()) {
                if (rc < 0) {
                    searchError_ = {rc, 0};
                    return {};
                }
                // Matches that start at or after high belong to a window already searched.
                if (matcher.start() >= high) break;
                if (acceptable(text, matcher.start(), matcher.end()))
                    last = {static_cast<std::int64_t>(matcher.start()), static_cast<std::int64_t>(matcher.end())};
            }
        } else {
            for (std::size_t pos = low;;) {
                SearchHit hit;
                const int rc = nextAcceptable(matcher, subject, text, pos, hit);
                if (rc < 0) {
                    searchError_ = {rc, 0};
                    return {};
                }
                if (rc == 0 || static_cast<std::size_t>(hit.start) >= high) break;
                last = hit;
                // Searching again from advance of the hit's start lets overlapping matches be
                // tried, so `last` ends up holding the match that starts latest below high.
                pos = matcher.advance(static_cast<std::size_t>(hit.start));
            }
        }
        // Any hit in this window starts later than every match below low, so it is the answer.
        if (last.found()) return last;
        if (low == startFloor) return {};
        high = low;
        // The window grows fourfold, up to a cap of 2^30 bytes.
        window = std::min<std::size_t>(window * 4, std::size_t{1} << 30);
    }
}

}  // namespace yunjian
