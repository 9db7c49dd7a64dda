/*
 * Turns a session into one stored line of "caret:path" items and reads such a line back. Both
 * directions share storable(), so any path the writer would skip is also rejected by the reader.
 */
#include "documents/SessionFiles.h"

namespace yunjian {
namespace {

// Counts as blank any code unit up to the space, control characters included, and the ideographic
// space.
bool isBlank(char16_t c) { return c <= 32 || c == u'\u3000'; }

bool storable(std::u16string_view path) {
    return !path.empty() && path.find(u'|') == std::u16string_view::npos && !isBlank(path.front()) &&
           !isBlank(path.back());
}

}  // namespace

std::u16string sessionStoredText(const Session& session) {
    std::u16string text;
    for (size_t i = 0; i < session.files.size(); ++i) {
        const SessionFile& f = session.files[i];
        if (!storable(f.path)) continue;
        if (!text.empty()) text += u'|';
        // If the current file's path is not storable, no star is written, and the reader leaves
        // current at -1.
        if (static_cast<int>(i) == session.current) text += u'*';
        // A negative caret is stored as 0.
        for (char c : std::to_string(f.caret < 0 ? 0 : f.caret)) text += static_cast<char16_t>(c);
        text += u':';
        text += f.path;
    }
    return text;
}

Session sessionFromStoredText(std::u16string_view text) {
    Session session;
    size_t start = 0;
    // Using <= visits a trailing empty item; for an empty text, that item has no digits and is
    // dropped.
    while (start <= text.size()) {
        size_t end = text.find(u'|', start);
        if (end == std::u16string_view::npos) end = text.size();
        std::u16string_view item = text.substr(start, end - start);
        start = end + 1;
        const bool current = !item.empty() && item.front() == u'*';
        if (current) item.remove_prefix(1);
        size_t digits = 0;
        std::int64_t caret = 0;
        // Reading stops at 18 digits so the caret cannot overflow. A 19th digit then sits where
        // ':' is required, and the item is dropped.
        while (digits < item.size() && item[digits] >= u'0' && item[digits] <= u'9' && digits < 18)
            caret = caret * 10 + (item[digits++] - u'0');
        if (digits == 0 || digits >= item.size() || item[digits] != u':') continue;
        const std::u16string_view path = item.substr(digits + 1);
        if (!storable(path)) continue;
        // The index counts only kept items. When several items carry a star, the last one wins.
        if (current) session.current = static_cast<int>(session.files.size());
        session.files.push_back({std::u16string(path), caret});
    }
    return session;
}

}  // namespace yunjian
