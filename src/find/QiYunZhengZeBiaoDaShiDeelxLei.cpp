#include "find/QiYunZhengZeBiaoDaShiDeelxLei.h"

#include "find/DeelxTool.h"

namespace yunjian {

// Owns one engine handle from construction to destruction; copying is deleted, so a handle is
// never destroyed twice.
QiYunZhengZeBiaoDaShiDeelxLei::QiYunZhengZeBiaoDaShiDeelxLei() : engine_(DeelxTool_Create()) {}

QiYunZhengZeBiaoDaShiDeelxLei::~QiYunZhengZeBiaoDaShiDeelxLei() { DeelxTool_Destory(engine_); }

int QiYunZhengZeBiaoDaShiDeelxLei::FindAllMatches(std::u16string_view text, std::u16string_view pattern) {
    // Cleared first, so no match or an invalid pattern leaves an empty list.
    results_.clear();
    DeelxMatch* match = DeelxTool_Match(engine_, text, pattern, 0);
    const int groupCount = DeelxTool_GetGroupCount(engine_);
    while (DeelxTool_IsMatch(match)) {
        DeelxPiPeiJieGuoLei result;
        result.text = DeelxTool_GetMatchText(match);
        // Starts at group 1 because the whole match is already stored as text.
        for (int g = 1; g < groupCount; ++g) result.groups.push_back(DeelxTool_GetGrounpText(match, g));
        results_.push_back(std::move(result));
        DeelxTool_MatchNext(match);
    }
    return static_cast<int>(results_.size());
}

bool QiYunZhengZeBiaoDaShiDeelxLei::IsMatch(std::u16string_view text, std::u16string_view pattern) {
    return DeelxTool_IsMatch(DeelxTool_Match(engine_, text, pattern, 0)) != 0;
}

bool QiYunZhengZeBiaoDaShiDeelxLei::Replace(std::u16string& text, std::u16string_view pattern,
                                            std::u16string_view replacement, int start, int count, int flags) {
    std::u16string* result = DeelxTool_ReplaceBegin(text, pattern, replacement, start, count, flags);
    if (!result) return false;
    // Swapping moves the engine's result into text; then ReplaceEnd releases the emptied result
    // string.
    text.swap(*result);
    DeelxTool_ReplaceEnd(result);
    return true;
}

}  // namespace yunjian
