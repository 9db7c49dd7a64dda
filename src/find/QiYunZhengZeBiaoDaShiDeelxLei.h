// 栖云正则表达式Deelx类 (regular-expression class): one engine handle of the
// regular-expression layer with the list of the matches it found last. The
// calculator and the find panel each own one; a handle serves one thread.
#pragma once

#include "find/DeelxPiPeiJieGuoLei.h"

#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

struct DeelxEngine;

class QiYunZhengZeBiaoDaShiDeelxLei {
public:
    QiYunZhengZeBiaoDaShiDeelxLei();
    ~QiYunZhengZeBiaoDaShiDeelxLei();
    QiYunZhengZeBiaoDaShiDeelxLei(const QiYunZhengZeBiaoDaShiDeelxLei&) = delete;
    QiYunZhengZeBiaoDaShiDeelxLei& operator=(const QiYunZhengZeBiaoDaShiDeelxLei&) = delete;

    // Refills the result list with every match of pattern in text, left to
    // right, and returns their number. An invalid pattern gives 0.
    int FindAllMatches(std::u16string_view text, std::u16string_view pattern);
    const std::vector<DeelxPiPeiJieGuoLei>& Results() const { return results_; }

    // True when pattern matches somewhere in text.
    bool IsMatch(std::u16string_view text, std::u16string_view pattern);

    // Replaces the matches of pattern in text (from `start`, at most `count`,
    // -1 for all; flags as DeelxTool_ReplaceBegin). Returns false and leaves
    // text as it was when the engine gives no result.
    static bool Replace(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement,
                        int start = 0, int count = -1, int flags = 0);

private:
    DeelxEngine* engine_;
    std::vector<DeelxPiPeiJieGuoLei> results_;
};

}  // namespace yunjian
