/*
 * Joins the product name and YUNJIAN_VERSION_TEXT into one UTF-16 literal for the title.
 */
#include "app/AppTexts.h"

namespace yunjian {

std::u16string programTitle() {
    return u"栖云·云笺 " u"" YUNJIAN_VERSION_TEXT;
}

}  // namespace yunjian
