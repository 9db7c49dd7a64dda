// The regular-expression layer with arbitrary patterns, replacements and
// subjects.
//
// Input: byte 0 holds the options (bit 0 the text form: set takes UTF-16LE
// units, clear reads UTF-8; bit 1 multi-line; bit 2 ignore case; bit 3 match
// case for replace-all; bits 4-5 the line-break mode), byte 1 the length of
// the pattern and byte 2 that of the replacement in code units, byte 3 the
// start and byte 4 the count of a replacement (255 means all). The text that
// follows is the pattern, the replacement and the subject in turn.

#include "FuzzSupport.h"

#include "find/QiYunZhengZeBiaoDaShiDeelxLei.h"
#include "find/RegexReplaceAllText.h"
#include "find/DeelxTool.h"

using namespace yunjian;
using namespace yunjian::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QiYunZhengZeBiaoDaShiDeelxLei regex;
    Input input(data, size);
    const std::uint8_t options = input.byte();
    const std::size_t patternLength = input.byte();
    const std::size_t replacementLength = input.byte();
    const int start = input.byte();
    const std::uint8_t countByte = input.byte();
    const int count = countByte == 255 ? -1 : countByte;
    const std::u16string text = textOf(input.rest(), (options & 1) != 0);
    const std::u16string_view all(text);
    const std::u16string_view pattern = all.substr(0, patternLength);
    const std::u16string_view replacement = all.substr(pattern.size(), replacementLength);
    const std::u16string_view subject = all.substr(pattern.size() + replacement.size());
    const int flags = ((options & 2) ? kDeelxMultiLine : 0) | ((options & 4) ? kDeelxIgnoreCase : 0);

    // Every match is a piece of the subject. Each place in the subject starts
    // at most an empty and a non-empty match.
    const int found = regex.FindAllMatches(subject, pattern);
    check(found >= 0 && static_cast<std::size_t>(found) <= 2 * subject.size() + 1, "more matches than places");
    for (const DeelxPiPeiJieGuoLei& match : regex.Results()) {
        check(subject.find(match.text) != std::u16string_view::npos, "a match that is not in the subject");
        for (const std::u16string& group : match.groups)
            check(subject.find(group) != std::u16string_view::npos, "a group that is not in the subject");
    }
    check(regex.IsMatch(subject, pattern) == (found > 0), "IsMatch disagrees with the list of matches");

    // Walking the matches from a start by hand.
    DeelxEngine* engine = DeelxTool_Create();
    DeelxMatch* match = DeelxTool_Match(engine, subject, pattern, start);
    const int groups = DeelxTool_GetGroupCount(engine);
    for (int steps = 0; DeelxTool_IsMatch(match); ++steps) {
        check(static_cast<std::size_t>(steps) <= 2 * subject.size(), "a walk over the matches does not end");
        const std::u16string matched = DeelxTool_GetMatchText(match);
        check(subject.find(matched) != std::u16string_view::npos, "a match that is not in the subject");
        for (int g = 0; g <= groups; ++g) DeelxTool_GetGrounpText(match, g);
        DeelxTool_MatchNext(match);
    }
    DeelxTool_Destory(engine);

    // Replacing every match by itself gives back the subject; replacing
    // nothing as well.
    std::u16string same(subject);
    if (QiYunZhengZeBiaoDaShiDeelxLei::Replace(same, pattern, u"$0", start, count, flags))
        check(same == subject, "replacing matches by themselves changed the subject");
    std::u16string untouched(subject);
    if (QiYunZhengZeBiaoDaShiDeelxLei::Replace(untouched, pattern, replacement, start, 0, flags))
        check(untouched == subject, "replacing no match changed the subject");

    std::u16string replaced(subject);
    const bool ok = QiYunZhengZeBiaoDaShiDeelxLei::Replace(replaced, pattern, replacement, start, count, flags);
    if (!ok) check(replaced == subject, "a failed replacement changed the subject");
    if (ok && start >= 0 && static_cast<std::size_t>(start) <= subject.size())
        check(std::u16string_view(replaced).substr(0, start) == subject.substr(0, start),
              "the text in front of the start was changed");

    std::u16string document(subject);
    if (!RegexReplaceAllText(document, pattern, replacement, (options & 8) != 0, (options >> 4) & 3))
        check(document == subject, "a failed replace-all changed the document");
    return 0;
}
