/*
 * Maps the seven encoding menu items to stored encoding names and BOM flags through one table, and
 * the three line-break items to LineBreakStyle in both directions. Lookup by id walks the table,
 * while the check test compares the document's name directly, so a name absent from the table
 * still lands on the ANSI item.
 */
#include "app/EncodingCommands.h"

#include "app/CommandIds.h"

namespace yunjian {

// UTF-8 and the UTF-16 names each appear twice, told apart only by hasBom, so a lookup must match
// on the id, never on the name.
const EncodingCommand kEncodingCommands[7] = {
    {cmd::EncodingAnsi, u"ANSI", false},          {cmd::EncodingUtf8, u"UTF-8", false},
    {cmd::EncodingUtf8Bom, u"UTF-8", true},       {cmd::EncodingUtf16Le, u"UTF-16LE", false},
    {cmd::EncodingUtf16LeBom, u"UTF-16LE", true}, {cmd::EncodingUtf16Be, u"UTF-16BE", false},
    {cmd::EncodingUtf16BeBom, u"UTF-16BE", true},
};

std::optional<EncodingChoice> encodingChoiceOfCommand(int id) {
    for (const EncodingCommand& command : kEncodingCommands)
        if (command.id == id) return EncodingChoice{command.name, command.hasBom};
    return std::nullopt;
}

bool encodingItemChecked(std::u16string_view encodingName, bool hasBom, int itemId) {
    const bool utf8 = encodingName == u"UTF-8";
    // A bare "UTF-16" counts as little-endian: with hasBom true it checks the UTF-16LE BOM item.
    const bool utf16Le = encodingName == u"UTF-16LE" || encodingName == u"UTF-16";
    const bool utf16Be = encodingName == u"UTF-16BE";
    switch (itemId) {
    case cmd::EncodingAnsi: return !isNameInList(encodingName, u"UTF-8|UTF-16|UTF-16LE|UTF-16BE", u"|");
    case cmd::EncodingUtf8: return utf8 && !hasBom;
    case cmd::EncodingUtf8Bom: return utf8 && hasBom;
    case cmd::EncodingUtf16Le: return utf16Le && !hasBom;
    case cmd::EncodingUtf16LeBom: return utf16Le && hasBom;
    case cmd::EncodingUtf16Be: return utf16Be && !hasBom;
    case cmd::EncodingUtf16BeBom: return utf16Be && hasBom;
    default: return false;
    }
}

int lineBreakCommandOf(LineBreakStyle style) {
    switch (style) {
    case LineBreakStyle::Unix: return cmd::LineBreakUnix;
    case LineBreakStyle::Mac: return cmd::LineBreakMac;
    // Win breaks out to the shared return, so a value outside the three enumerators also maps to
    // the Win item.
    case LineBreakStyle::Win: break;
    }
    return cmd::LineBreakWin;
}

std::optional<LineBreakStyle> lineBreakStyleOfCommand(int id) {
    switch (id) {
    case cmd::LineBreakWin: return LineBreakStyle::Win;
    case cmd::LineBreakUnix: return LineBreakStyle::Unix;
    case cmd::LineBreakMac: return LineBreakStyle::Mac;
    default: return std::nullopt;
    }
}

}  // namespace yunjian
