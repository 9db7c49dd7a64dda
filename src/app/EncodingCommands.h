// 编码命令 (encoding commands): the one table between the seven encoding
// menu items and the encoding choices they make, which of them carries the
// check mark for a document, and the same for the three line-break items.
#pragma once

#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"

#include <optional>
#include <string_view>

namespace yunjian {

struct EncodingCommand {
    int id;
    const char16_t* name;  // the name stored in the document
    bool hasBom;
};

// In menu order: ANSI, UTF-8, UTF-8 BOM, UTF-16LE, UTF-16LE BOM, UTF-16BE,
// UTF-16BE BOM.
extern const EncodingCommand kEncodingCommands[7];

// The choice a menu item makes; nothing for any other identifier.
std::optional<EncodingChoice> encodingChoiceOfCommand(int id);

// Whether the encoding menu item `itemId` is checked for a document with
// this encoding choice. The name is compared exactly; exactly one of the
// seven items is checked for any choice, an unknown id never.
bool encodingItemChecked(std::u16string_view encodingName, bool hasBom, int itemId);

// The line-break items 20068 Win, 20069 Unix, 20070 Mac.
int lineBreakCommandOf(LineBreakStyle style);
std::optional<LineBreakStyle> lineBreakStyleOfCommand(int id);

}  // namespace yunjian
