/*
 * Checks the encoding menu's table in both directions. For each charset name and byte-order-mark
 * flag, encodingItemChecked must mark exactly the one expected item of kEncodingCommands. Each
 * command's id must map through encodingChoiceOfCommand to a choice that checks that same item.
 * Line-break styles and their commands must convert back and forth, and ids outside these tables
 * must give false or an empty result.
 */
#include "app/EncodingCommands.h"

#include "app/CommandIds.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

TEST(EncodingItemChecked, ExactlyOneOfTheSevenItems) {
    struct Case {
        std::u16string_view name;
        bool hasBom;
        int checkedItem;
    };
    // Matching is exact and case-sensitive: lowercase "utf-8", "UTF8", "gbk" and the empty name
    // all fall to the ANSI item, a mark on GBK still checks ANSI, and a bare "UTF-16" counts as
    // little-endian.
    const Case cases[] = {
        {u"ANSI", false, cmd::EncodingAnsi},        {u"gbk", false, cmd::EncodingAnsi},
        {u"GBK", true, cmd::EncodingAnsi},          {u"", false, cmd::EncodingAnsi},
        {u"utf-8", false, cmd::EncodingAnsi},       {u"UTF8", false, cmd::EncodingAnsi},
        {u"UTF-8", false, cmd::EncodingUtf8},       {u"UTF-8", true, cmd::EncodingUtf8Bom},
        {u"UTF-16", false, cmd::EncodingUtf16Le},   {u"UTF-16LE", false, cmd::EncodingUtf16Le},
        {u"UTF-16", true, cmd::EncodingUtf16LeBom}, {u"UTF-16LE", true, cmd::EncodingUtf16LeBom},
        {u"UTF-16BE", false, cmd::EncodingUtf16Be}, {u"UTF-16BE", true, cmd::EncodingUtf16BeBom},
    };
    for (const Case& c : cases) {
        for (const EncodingCommand& command : kEncodingCommands) {
            const int item = command.id;
            SCOPED_TRACE(utf8FromUtf16(c.name) + (c.hasBom ? " with mark, item " : ", item ") + std::to_string(item));
            // Every item is tried for every case, so a name that checks two items, or none, fails
            // here.
            EXPECT_EQ(encodingItemChecked(c.name, c.hasBom, item), item == c.checkedItem);
        }
    }
    EXPECT_FALSE(encodingItemChecked(u"UTF-8", false, 20006));
}

TEST(EncodingCommands, EachItemChoosesWhatItChecks) {
    for (const EncodingCommand& command : kEncodingCommands) {
        SCOPED_TRACE(command.id);
        const std::optional<EncodingChoice> choice = encodingChoiceOfCommand(command.id);
        ASSERT_TRUE(choice);
        EXPECT_TRUE(encodingItemChecked(choice->name, choice->hasBom, command.id));
    }
    EXPECT_FALSE(encodingChoiceOfCommand(cmd::Save));
    for (LineBreakStyle style : {LineBreakStyle::Win, LineBreakStyle::Unix, LineBreakStyle::Mac})
        EXPECT_EQ(lineBreakStyleOfCommand(lineBreakCommandOf(style)), style);
    EXPECT_EQ(lineBreakCommandOf(LineBreakStyle::Unix), 20069);
    EXPECT_FALSE(lineBreakStyleOfCommand(cmd::Save));
}

}  // namespace
}  // namespace yunjian
