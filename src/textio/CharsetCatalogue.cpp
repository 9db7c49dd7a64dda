/*
 * Holds the menu catalogue of extra charsets as constant tables: one array per script, each entry
 * pairing the stored name, the menu label and the converter. One array of groups in menu order
 * points at them. charsetGroups hands the groups out for building menus, and findCatalogueCharset
 * maps a stored or typed name back to its entry and converter. Everything is static, so returned
 * spans and pointers stay valid for the life of the program.
 */
#include "textio/CharsetCatalogue.h"

#include "util/TextUtil.h"

#include <array>

namespace yunjian {
namespace {

// Korean files from Windows are UHC, a superset of EUC-KR: one converter
// reads both. Shift_JIS and the Chinese pages use the Windows tables, which
// hold the vendor characters files from Windows machines carry.
constexpr CatalogueCharset kSimplified[] = {
    {u"GBK", u"GBK", "windows-936"},
    {u"GB18030", u"GB18030", "GB18030"},
    {u"HZ-GB-2312", u"HZ", "HZ"},
};
constexpr CatalogueCharset kTraditional[] = {
    {u"Big5", u"Big5", "windows-950"},
    {u"Big5-HKSCS", u"Big5-HKSCS", "Big5-HKSCS"},
};
constexpr CatalogueCharset kJapanese[] = {
    {u"Shift_JIS", u"Shift_JIS", "windows-932"},
    {u"EUC-JP", u"EUC-JP", "EUC-JP"},
    {u"ISO-2022-JP", u"ISO-2022-JP", "ISO-2022-JP"},
};
// Name and label differ here: the menu shows "EUC-KR/UHC" while the stored name stays "EUC-KR".
constexpr CatalogueCharset kKorean[] = {
    {u"EUC-KR", u"EUC-KR/UHC", "windows-949"},
};
constexpr CatalogueCharset kCyrillic[] = {
    {u"windows-1251", u"windows-1251", "windows-1251"}, {u"KOI8-R", u"KOI8-R", "KOI8-R"},
    {u"KOI8-U", u"KOI8-U", "KOI8-U"},                   {u"ISO-8859-5", u"ISO-8859-5", "ISO-8859-5"},
    {u"IBM866", u"IBM866", "ibm-866"},
};
constexpr CatalogueCharset kWestern[] = {
    {u"windows-1252", u"windows-1252", "windows-1252"},
    {u"ISO-8859-1", u"ISO-8859-1", "ISO-8859-1"},
    {u"ISO-8859-15", u"ISO-8859-15", "ISO-8859-15"},
};
constexpr CatalogueCharset kCentral[] = {
    {u"windows-1250", u"windows-1250", "windows-1250"},
    {u"ISO-8859-2", u"ISO-8859-2", "ISO-8859-2"},
};
constexpr CatalogueCharset kGreek[] = {
    {u"windows-1253", u"windows-1253", "windows-1253"},
    {u"ISO-8859-7", u"ISO-8859-7", "ISO-8859-7"},
};
constexpr CatalogueCharset kTurkish[] = {
    {u"windows-1254", u"windows-1254", "windows-1254"},
    {u"ISO-8859-9", u"ISO-8859-9", "ISO-8859-9"},
};
constexpr CatalogueCharset kHebrew[] = {
    {u"windows-1255", u"windows-1255", "windows-1255"},
    {u"ISO-8859-8", u"ISO-8859-8", "ISO-8859-8"},
};
constexpr CatalogueCharset kArabic[] = {
    {u"windows-1256", u"windows-1256", "windows-1256"},
    {u"ISO-8859-6", u"ISO-8859-6", "ISO-8859-6"},
};
constexpr CatalogueCharset kBaltic[] = {
    {u"windows-1257", u"windows-1257", "windows-1257"},
    {u"ISO-8859-13", u"ISO-8859-13", "ISO-8859-13"},
    {u"ISO-8859-4", u"ISO-8859-4", "ISO-8859-4"},
};
constexpr CatalogueCharset kVietnamese[] = {
    {u"windows-1258", u"windows-1258", "windows-1258"},
};
constexpr CatalogueCharset kThai[] = {
    {u"windows-874", u"windows-874", "windows-874"},
    {u"ISO-8859-11", u"ISO-8859-11", "ISO-8859-11"},
};

// The 14 must equal the number of groups listed, since std::array would leave any missing ones
// value-initialized, with an empty title and no charsets.
constexpr std::array<CharsetGroup, 14> kGroups = {{
    {u"简体中文", kSimplified},
    {u"繁体中文", kTraditional},
    {u"日文", kJapanese},
    {u"韩文", kKorean},
    {u"西里尔", kCyrillic},
    {u"西欧", kWestern},
    {u"中欧", kCentral},
    {u"希腊", kGreek},
    {u"土耳其", kTurkish},
    {u"希伯来", kHebrew},
    {u"阿拉伯", kArabic},
    {u"波罗的海", kBaltic},
    {u"越南", kVietnamese},
    {u"泰文", kThai},
}};

}  // namespace

std::span<const CharsetGroup> charsetGroups() {
    // The static array converts to a span over itself; nothing is copied.
    return kGroups;
}

const CatalogueCharset* findCatalogueCharset(std::u16string_view name) {
    // The argument is upper-cased once per call, but each entry's name and converter are
    // upper-cased again on every comparison.
    const std::u16string upper = asciiUpper(name);
    for (const CharsetGroup& group : kGroups) {
        for (const CatalogueCharset& charset : group.charsets) {
            // Either spelling finds an entry: "shift_jis" and "WINDOWS-932" both return the
            // Shift_JIS entry, the first match in menu order.
            if (asciiUpper(charset.name) == upper || asciiUpper(u16FromAscii(charset.converter)) == upper) return &charset;
        }
    }
    // Names outside the catalogue, such as "UTF-8", give null.
    return nullptr;
}

}  // namespace yunjian
