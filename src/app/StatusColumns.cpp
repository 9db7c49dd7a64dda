/*
 * Parses the status bar's column definition into column records and works out, from those records,
 * where each column ends and how wide each column may be in a bar of a given width. It also
 * formats the text of each of the main window's seven columns. parseStatusColumns produces the
 * records that statusColumnRightEdges and fitStatusColumnWidths both read.
 * mainStatusColumnGiveWayOrder is the give-way order usually passed to the fitting. None of the
 * functions keeps state; each text is built from plain numbers and strings.
 */
#include "app/StatusColumns.h"

#include "util/DecimalField.h"
#include "util/NumberText.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <climits>

namespace yunjian {

namespace {

// std::to_string gives only ASCII digits and a leading '-', so widening byte by byte is enough.
std::u16string decimal(int64_t n) { return u16FromAscii(std::to_string(n)); }

}  // namespace

const std::u16string& mainStatusColumnDefinition() {
    // This is seven groups of five lines. The widths are 230, 100, 150, 160, 160 and 180, then -1
    // for 其它. Flags are 0, images are -1 and tips are empty. The trailing LF makes the last tip
    // the empty piece after it, so the split gives exactly 35 lines.
    static const std::u16string text =
        u"230\n0\n-1\n位置\n\n100\n0\n-1\n状态\n\n150\n0\n-1\n换行类型\n\n160\n0\n-1\n字数\n\n"
        u"160\n0\n-1\n行数\n\n180\n0\n-1\n编码\n\n-1\n0\n-1\n其它\n";
    return text;
}

std::optional<std::vector<StatusColumn>> parseStatusColumns(std::u16string_view definition) {
    std::vector<std::u16string_view> lines;
    if (!definition.empty()) {
        size_t start = 0;
        for (;;) {
            // Each LF ends one line, and the piece after the last LF is always kept, even when it
            // is empty. For example, "a\nb" gives two lines and "a\n" gives "a" and "".
            const size_t lf = definition.find(u'\n', start);
            lines.push_back(definition.substr(start, lf == std::u16string_view::npos ? lf : lf - start));
            if (lf == std::u16string_view::npos) break;
            start = lf + 1;
        }
    }
    // Integer division drops a final group of fewer than five lines, so 12 lines make two columns
    // and 4 lines make none.
    std::vector<StatusColumn> columns(lines.size() / 5);
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::u16string_view* f = &lines[c * 5];
        StatusColumn& column = columns[c];
        // One bad numeric field rejects the whole definition, not only its own column.
        if (!readDecimalField(f[0], column.width) || !readDecimalField(f[1], column.flags) || !readDecimalField(f[2], column.image))
            return std::nullopt;
        column.text = f[3];
        column.tip = f[4];
    }
    return columns;
}

std::vector<int> statusColumnRightEdges(const std::vector<StatusColumn>& columns) {
    std::vector<int> edges;
    edges.reserve(columns.size());
    // The sum is kept in 64 bits and each edge is clamped to INT_MAX. With the main definition
    // this gives the edges 230, 330, 480, 640, 800, 980 and then -1.
    int64_t sum = 0;
    bool reachedEdge = false;
    for (const StatusColumn& column : columns) {
        if (reachedEdge) {
            edges.push_back(0);
        } else if (column.width < 0) {
            edges.push_back(-1);
            reachedEdge = true;
        } else {
            sum += column.width;
            edges.push_back(sum > INT_MAX ? INT_MAX : static_cast<int>(sum));
        }
    }
    return edges;
}

std::vector<int> fitStatusColumnWidths(const std::vector<StatusColumn>& columns, const std::vector<int>& leastWidths,
                                       const std::vector<int>& giveWayOrder, int barWidth) {
    const size_t n = columns.size();
    // Only the columns before the first negative width get their definition widths. The filler and
    // every column after it start at 0, and only the filler can gain width later.
    std::vector<int64_t> widths(n, 0);
    size_t filler = n;  // the column of negative width, if any
    for (size_t i = 0; i < n; ++i) {
        if (columns[i].width < 0) {
            filler = i;
            break;
        }
        widths[i] = columns[i].width;
    }
    // excess is how far the fixed widths overrun the bar; a negative bar width counts as 0. For
    // example, 980 fixed pixels in a 900-pixel bar give an excess of 80, and a 1200-pixel bar
    // gives -220.
    int64_t excess = -static_cast<int64_t>(std::max(0, barWidth));
    for (int64_t w : widths) excess += w;

    const auto valid = [&](int index) { return index >= 0 && static_cast<size_t>(index) < n && static_cast<size_t>(index) != filler; };
    // The first pass shrinks each named column towards its least width, never below it and never
    // by more than the excess left. In the 900-pixel example, 其它 is the filler and is skipped. 字数,
    // at 160 with a least width of 60, then gives up the 80 pixels and the loop stops. A column
    // named twice has nothing more to give the second time.
    for (int index : giveWayOrder) {
        if (excess <= 0) break;
        if (!valid(index)) continue;
        const size_t i = static_cast<size_t>(index);
        const int64_t least = i < leastWidths.size() ? std::max(0, leastWidths[i]) : 0;
        const int64_t cut = std::min(excess, std::max<int64_t>(0, widths[i] - least));
        widths[i] -= cut;
        excess -= cut;
    }
    // Only if shrinking was not enough do whole columns go, in the same order. Dropping a whole
    // column can free more than is needed, which leaves excess negative.
    for (int index : giveWayOrder) {
        if (excess <= 0) break;
        if (!valid(index)) continue;
        const size_t i = static_cast<size_t>(index);
        excess -= widths[i];
        widths[i] = 0;
    }
    // A negative excess is room to spare, and only the filler takes it. In a 1200-pixel bar 其它
    // gets 220. When there is no filler, the spare room stays empty at the right.
    if (filler < n && excess < 0) widths[filler] = -excess;

    std::vector<int> result(n);
    for (size_t i = 0; i < n; ++i) result[i] = static_cast<int>(std::min<int64_t>(widths[i], INT_MAX));
    return result;
}

const std::vector<int>& mainStatusColumnGiveWayOrder() {
    using C = MainStatusColumn;
    static const std::vector<int> order = {
        static_cast<int>(C::Other),    static_cast<int>(C::Size),  static_cast<int>(C::Lines),
        static_cast<int>(C::Position), static_cast<int>(C::State), static_cast<int>(C::LineBreak),
        static_cast<int>(C::Encoding),
    };
    return order;
}

std::u16string positionColumnText(int64_t caretPosition, int64_t caretColumn) {
    return u"位置" + decimal(caretPosition) + u", 列位置" + decimal(caretColumn);
}

std::u16string stateColumnText(int state) {
    switch (state) {
    // Any state other than 0, 1 or 2 gives the empty text.
    case 0: return u"未加载";
    case 1: return u"未修改";
    case 2: return u"已修改";
    default: return {};
    }
}

std::u16string lineBreakColumnText(LineBreakStyle style) { return std::u16string(lineBreakStyleText(style)); }

std::u16string sizeColumnText(int64_t textLength) { return CountText(textLength) + u"字节"; }

std::u16string lineCountColumnText(int64_t lineCount) { return u"共" + decimal(lineCount) + u"行"; }

std::u16string encodingColumnText(std::u16string_view encodingName, bool hasBom, std::u16string_view ansiName) {
    // With an empty encoding name, hasBom is ignored and only the ANSI name shows.
    if (encodingName.empty()) return std::u16string(ansiName);
    std::u16string text(encodingName);
    if (hasBom) text += u" BOM";
    return text;
}

std::u16string otherColumnText(int64_t readMillis, int64_t displayMillis, std::u16string_view path) {
    std::u16string text;
    // The display time is written only after a read time. So a read time of -1 with a display time
    // of 5 gives the path alone.
    if (readMillis >= 0) {
        text = u"读入 " + DurationText(readMillis);
        if (displayMillis >= 0) text += u", 显示 " + DurationText(displayMillis);
    }
    // The ", " separates the times from the path. With no times and an empty path, the result is
    // empty.
    if (!text.empty()) text += u", ";
    text += path;
    return text;
}

}  // namespace yunjian
