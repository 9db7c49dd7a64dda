#include "find/RewriteWordClass.h"

#include "find/QiYunZhengZeBiaoDaShiDeelxLei.h"

namespace yunjian {

void RewriteWordClass(std::u16string& text) {
    // A bracket expression runs from a "[" not preceded by a backslash to
    // the next "]" not preceded by one.
    QiYunZhengZeBiaoDaShiDeelxLei::Replace(text, uR"(((?<!\\)\[.*?)\\w(.*?(?<!\\)\]))", u"$1a-z0-9A-Z_$2");
    QiYunZhengZeBiaoDaShiDeelxLei::Replace(text, uR"(\\w)", u"[a-z0-9A-Z_]");
}

}  // namespace yunjian
