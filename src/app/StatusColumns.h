// 状态栏栏目 (status-bar columns): the column definition text of the status
// bar and the texts of its seven columns, made from a document's plain
// values.
#pragma once

#include "textio/LineBreakStyle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

struct StatusColumn {
    int width = 0;   // pixels, not scaled; negative = up to the bar's right edge
    int flags = 0;   // drawing flags, combined with the index when the text is set
    int image = -1;  // index into the bar's image list, -1 for none
    std::u16string text;
    std::u16string tip;
};

// The main window's definition: position, state, line-break type, size,
// lines, encoding, and "其它" up to the right edge.
const std::u16string& mainStatusColumnDefinition();

// The main window's columns in that order.
enum class MainStatusColumn { Position = 0, State, LineBreak, Size, Lines, Encoding, Other };

// Every five LF-separated lines are one column (width, flags, image, text,
// tip); lines left over are ignored, and an empty text gives no columns (the
// bar's single-part mode). A width, flags or image line that is not a decimal
// integer makes the definition invalid.
std::optional<std::vector<StatusColumn>> parseStatusColumns(std::u16string_view definition);

// The right edge of each column: the sum of the widths up to and including
// it; -1 for a column of negative width (it reaches the bar's right edge) and
// 0 for every column after that one.
std::vector<int> statusColumnRightEdges(const std::vector<StatusColumn>& columns);

// The width each column gets in a bar `barWidth` pixels wide. While they
// fit, columns have their definition widths and a column of negative width
// takes what is left (the columns after it get nothing). In a narrower bar
// the columns give way in `giveWayOrder` (column indexes; columns not named
// never give way): first each shrinks, in that order, down to its least
// width (`leastWidths`, what its text needs), then, as far as that is not
// enough, each goes in the same order, wholly, so no text is cut off. The
// column of negative width is the first to go: it only ever gets the rest.
std::vector<int> fitStatusColumnWidths(const std::vector<StatusColumn>& columns, const std::vector<int>& leastWidths,
                                       const std::vector<int>& giveWayOrder, int barWidth);

// The main window's columns in the order they give way: the path and
// timings first, then size, lines, position and state, and the line-break
// style and the encoding only when nothing else is left.
const std::vector<int>& mainStatusColumnGiveWayOrder();

// Column 0: "位置" caret position ", 列位置" column.
std::u16string positionColumnText(int64_t caretPosition, int64_t caretColumn);
// Column 1: "未加载", "未修改", "已修改" for the states 0, 1, 2; "" otherwise.
std::u16string stateColumnText(int state);
// Column 2: "Win(\r\n)", "Unix(\n)", "Mac(\r)" for the styles 0, 1, 2, with
// the backslashes as characters; "" otherwise.
std::u16string lineBreakColumnText(LineBreakStyle style);
// Column 3: the count text of the length and "字节".
std::u16string sizeColumnText(int64_t textLength);
// Column 4: "共" count "行".
std::u16string lineCountColumnText(int64_t lineCount);
// Column 5: the encoding name and " BOM" when it has one; an empty name shows
// ansiName, the name of the system's ANSI code page.
std::u16string encodingColumnText(std::u16string_view encodingName, bool hasBom, std::u16string_view ansiName);
// Column 6: "读入 " read time, ", 显示 " display time (each only when not
// negative, the display time only after a read time), then ", " and the path,
// or the path alone when no time was written.
std::u16string otherColumnText(int64_t readMillis, int64_t displayMillis, std::u16string_view path);

}  // namespace yunjian
