/*
 * Implements the search target by forwarding each call to the wrapped edit box. Positions are
 * offsets into the box's UTF-8 text, held as 64-bit values on the target side and narrowed to long
 * when they reach the box. The whole-text calls are passed straight through, so the box decides
 * what appending and keeping mean.
 */
#include "editor/gui/EditBoxSearchTarget.h"

#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"

namespace yunjian {

std::string_view EditBoxSearchTarget::text() const { return box_.utf8View(); }

// Turns the box's line-break style into the target's numeric end-of-line mode: Mac gives 1, Unix
// gives 2, and any other style gives 0.
int EditBoxSearchTarget::eolMode() const {
    switch (box_.lineBreakStyle()) {
    case LineBreakStyle::Mac: return 1;
    case LineBreakStyle::Unix: return 2;
    default: return 0;
    }
}

bool EditBoxSearchTarget::readOnly() const { return box_.readOnly(); }
bool EditBoxSearchTarget::hasSelection() const { return box_.hasSelection(); }
std::int64_t EditBoxSearchTarget::selectionStart() const { return box_.selectionStart(); }
std::int64_t EditBoxSearchTarget::selectionEnd() const { return box_.selectionEnd(); }
std::int64_t EditBoxSearchTarget::currentPos() const { return box_.currentPos(); }
void EditBoxSearchTarget::setCurrentPos(std::int64_t position) { box_.setCurrentPos(static_cast<long>(position)); }

// The start is set before the end, then the range is scrolled into view, so a match found
// off-screen is both selected and visible.
void EditBoxSearchTarget::selectMatch(std::int64_t start, std::int64_t end) {
    box_.setSelectionStart(static_cast<long>(start));
    box_.setSelectionEnd(static_cast<long>(end));
    box_.scrollRange(static_cast<long>(start), static_cast<long>(end));
}

void EditBoxSearchTarget::replaceSelection(std::string_view utf8) { box_.replaceSelectionUtf8(utf8); }

void EditBoxSearchTarget::beginWholeText(std::size_t sizeHint) { box_.beginWholeText(sizeHint); }
bool EditBoxSearchTarget::appendToWholeText(std::string& piece) { return box_.appendToWholeText(piece); }
bool EditBoxSearchTarget::finishWholeText(bool keep) { return box_.finishWholeText(keep); }

}  // namespace yunjian
