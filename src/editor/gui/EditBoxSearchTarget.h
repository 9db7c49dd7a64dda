// 编辑框查找目标 (edit box as search target): lets the find panel's
// operations search and change an edit box, on the box's own UTF-8 bytes.
#pragma once

#include "find/SearchTarget.h"

namespace yunjian {

class QiYunHuoHuaBianJiKuang1;

class EditBoxSearchTarget : public SearchTarget {
public:
    explicit EditBoxSearchTarget(QiYunHuoHuaBianJiKuang1& box) : box_(box) {}

    std::string_view text() const override;
    int eolMode() const override;
    bool readOnly() const override;
    bool hasSelection() const override;
    std::int64_t selectionStart() const override;
    std::int64_t selectionEnd() const override;
    std::int64_t currentPos() const override;
    void setCurrentPos(std::int64_t position) override;
    void selectMatch(std::int64_t start, std::int64_t end) override;
    void replaceSelection(std::string_view utf8) override;
    void beginWholeText(std::size_t sizeHint) override;
    bool appendToWholeText(std::string& piece) override;
    bool finishWholeText(bool keep) override;

private:
    QiYunHuoHuaBianJiKuang1& box_;
};

}  // namespace yunjian
