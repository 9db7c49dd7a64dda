// 栖云快速寻找文本类 (fast text search class): finds a needle in a prepared
// text, optionally treating ASCII A-Z as a-z. Plain replace-all runs on it.
//
// Prepare only records the text; each FindFrom scans forward from its start
// with a vector compare of the needle's first and last code units, so no
// index as large as the text is ever built and a left-to-right sequence of
// searches costs one pass over the text.
#pragma once

#include <cstdint>
#include <string_view>

namespace yunjian {

class QiYunKuaiSuXinZhaoWenBenLei {
public:
    // Records text for the following searches; the text must stay alive and
    // unchanged until the next Prepare. fold != 0 folds ASCII upper case to
    // lower case on both sides of every comparison.
    void Prepare(std::u16string_view text, int fold);

    // The index (code units) of the first occurrence of needle that begins at
    // or after start (a negative start counts as 0), or -1. An empty needle
    // gives -1.
    int64_t FindFrom(std::u16string_view needle, int64_t start) const;

    int64_t length() const { return static_cast<int64_t>(text_.size()); }
    int fold() const { return fold_; }

private:
    std::u16string_view text_;
    int fold_ = 0;
};

}  // namespace yunjian
