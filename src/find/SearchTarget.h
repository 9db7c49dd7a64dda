// 查找目标 (search target): what the find panel's operations need of the
// text they search and change: the edit box of the active tab in the
// program, a plain text in tests. Positions are byte offsets into the
// target's UTF-8 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

class SearchTarget {
public:
    virtual ~SearchTarget() = default;

    // The whole text, UTF-8 in the edit box's form; valid until the next change.
    virtual std::string_view text() const = 0;
    // The line-break mode new line breaks take: 0 CR LF, 1 CR, 2 LF.
    virtual int eolMode() const = 0;
    // A read-only text (a file that could not be read) is never changed.
    virtual bool readOnly() const = 0;

    virtual bool hasSelection() const = 0;
    virtual std::int64_t selectionStart() const = 0;
    virtual std::int64_t selectionEnd() const = 0;
    virtual std::int64_t currentPos() const = 0;
    // Moves the caret and keeps the selection's other end.
    virtual void setCurrentPos(std::int64_t position) = 0;
    // Selects [start, end), the caret at end, and scrolls it into view.
    virtual void selectMatch(std::int64_t start, std::int64_t end) = 0;

    // Replaces the selection; the caret ends after the inserted text.
    virtual void replaceSelection(std::string_view utf8) = 0;
    // Replaces the whole text piece by piece while the new text is still
    // being made. beginWholeText empties the text, keeping the old one for
    // undo, and makes room for about `sizeHint` bytes; appendToWholeText adds
    // a piece at the end and empties it (false when there is no memory for
    // it: later pieces are then refused too); finishWholeText ends the
    // change. Kept, it is one step the user can undo; not kept (or when a
    // piece was refused), the old text is back as if nothing had happened,
    // with nothing left to redo. True when the new text was kept.
    virtual void beginWholeText(std::size_t sizeHint) = 0;
    virtual bool appendToWholeText(std::string& piece) = 0;
    virtual bool finishWholeText(bool keep) = 0;

    // Replaces the whole text by the pieces, one after the other, as one
    // step the user can undo. Each piece is emptied once the target holds
    // it, so the new text is not kept twice. False, with the text as it
    // was, when there is no memory for the new text.
    bool replaceWholeText(std::vector<std::string>& pieces) {
        std::size_t total = 0;
        for (const std::string& piece : pieces) total += piece.size();
        beginWholeText(total);
        for (std::string& piece : pieces)
            if (!appendToWholeText(piece)) break;
        return finishWholeText(true);
    }
};

}  // namespace yunjian
