// Reading a recovery journal of arbitrary content.
//
// Input: byte 0 is the length of the text the journal's edits are replayed
// on when the journal keeps none (that many "x"); the rest is the journal.
// Reading never fails and never reads past what it is given; the whole
// records it reports read again to the same contents without damage; the
// steps it lets through replay inside the text.

#include "FuzzSupport.h"

#include "documents/RecoveryJournal.h"

using namespace yunjian;
using namespace yunjian::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::size_t baseLength = input.byte();
    const std::string_view bytes = input.rest();
    const JournalContents contents = readJournal(bytes);
    check(contents.readableBytes <= bytes.size(), "read past the journal");
    check(contents.damage.empty() == (contents.hasHeader && contents.readableBytes == bytes.size()),
          "an intact journal reported damaged, or a damaged one intact");

    const JournalContents again = readJournal(bytes.substr(0, contents.readableBytes));
    check(again.hasHeader == contents.hasHeader, "the whole records read to another header");
    check(!again.hasHeader || again.damage.empty(), "the whole records read as damaged");
    check(again.steps == contents.steps, "the whole records read to other steps");
    check(again.caret == contents.caret, "the whole records read to another caret");

    std::string text = contents.baseText ? *contents.baseText : std::string(baseLength, 'x');
    const std::size_t fits = replayableSteps(text.size(), contents.steps);
    check(replaySteps(text, contents.steps) == (fits == contents.steps.size()), "replay disagrees with its check");
    return 0;
}
