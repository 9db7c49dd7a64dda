/*
 * Maps Windows code pages to charset names through one fixed text table, and normalises, compares
 * and marks encoding names. codePageCharsetName finds a whole row in the table; systemCharset
 * passes it the active code page; normalisedEncodingName turns "ANSI" into that charset;
 * isSameEncoding compares the normalised names. byteOrderMark and isNameInList work on names
 * exactly as they are given.
 */
#include "textio/EncodingNames.h"

#include "platform/ActiveCodePage.h"
#include "util/TextUtil.h"

namespace yunjian {

std::u16string_view codePageCharsetTable() {
    static constexpr std::u16string_view kTable =
        u"\r\n708,ASMO-708,阿拉伯字符 (ASMO 708)"
        u"\r\n720,DOS-720,阿拉伯字符 (DOS)"
        u"\r\n28596,iso-8859-6,阿拉伯字符 (ISO)"
        u"\r\n1256,windows-1256,阿拉伯字符 (Windows)"
        u"\r\n1257,windows-1257,波罗的海字符 (Windows)"
        u"\r\n852,ibm852,中欧字符 (DOS)"
        u"\r\n28592,iso-8859-2,中欧字符 (ISO)"
        u"\r\n1250,windows-1250,中欧字符 (Windows)"
        u"\r\n936,gbk,简体中文 (GB2312)"
        u"\r\n950,big5,繁体中文 (Big5)"
        u"\r\n862,DOS-862,希伯来字符 (DOS)"
        u"\r\n866,cp866,西里尔字符 (DOS)"
        u"\r\n874,windows-874,泰语 (Windows)"
        u"\r\n932,shift_jis,日语 (Shift-JIS)"
        u"\r\n949,ks_c_5601-1987,朝鲜语"
        u"\r\n1251,windows-1251,西里尔字符 (Windows)"
        u"\r\n1252,iso-8859-1,西欧字符"
        u"\r\n1253,windows-1253,希腊字符 (Windows)"
        u"\r\n1254,iso-8859-9,土耳其字符 (Windows)"
        u"\r\n1255,windows-1255,希伯来字符 (Windows)"
        u"\r\n1258,windows-1258,越南字符 (Windows)"
        u"\r\n20866,koi8-r,西里尔字符 (KOI8-R)"
        u"\r\n21866,koi8-ru,西里尔字符 (KOI8-U)"
        u"\r\n28595,iso-8859-5,西里尔字符 (ISO)"
        u"\r\n28597,iso-8859-7,希腊字符 (ISO)"
        u"\r\n28598,iso-8859-8,希伯来字符 (ISO-Visual)"
        u"\r\n38598,iso-8859-8-i,希伯来字符 (ISO-Logical)"
        u"\r\n50932,_autodetect,日语 (自动选择)"
        u"\r\n51932,euc-jp,日语 (EUC)"
        u"\r\n52936,hz-gb-2312,简体中文 (HZ)"
        u"\r\n65001,utf-8,Unicode (UTF-8) ";
    return kTable;
}

// Example: 936 builds the key CR LF "936,", which matches at the start of its row; the charset is
// the text from after the key up to the next comma, "gbk". A code page with no row, including any
// negative one, gives an empty name.
std::u16string codePageCharsetName(int codePage) {
    // CR LF before and the comma after the number make the match whole:
    // 936 never finds the row of 52936.
    const std::u16string key = u"\r\n" + u16FromAscii(std::to_string(codePage)) + u",";
    const std::u16string_view table = codePageCharsetTable();
    const size_t at = table.find(key);
    if (at == std::u16string_view::npos) return {};
    const size_t start = at + key.size();
    const size_t end = table.find(u',', start);
    return std::u16string(table.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
}

std::u16string systemCharset() {
    return codePageCharsetName(activeCodePage());
}

std::u16string normalisedEncodingName(std::u16string_view name, std::u16string_view fallback) {
    const std::u16string upper = asciiUpper(name);
    // An empty fallback means the upper-cased system charset: "GBK" where the active code page is
    // 936, and empty when that code page has no row.
    if (upper == u"ANSI") return fallback.empty() ? asciiUpper(systemCharset()) : std::u16string(fallback);
    if (upper == u"UTF8") return u"UTF-8";
    // Names other than these two come back unchanged, their case included.
    return std::u16string(name);
}

bool isSameEncoding(std::u16string_view a, std::u16string_view b) {
    auto key = [](std::u16string_view name) {
        std::u16string upper = asciiUpper(normalisedEncodingName(name));
        // Example: where the active code page is 936, "ansi" and "gbk" both become "GBK", and
        // "utf-16" and "UTF-16LE" both become "UTF-16LE".
        return upper == u"UTF-16" ? std::u16string(u"UTF-16LE") : upper;
    };
    return key(a) == key(b);
}

std::string byteOrderMark(std::u16string_view name, bool wanted) {
    if (!wanted) return {};
    const std::u16string upper = asciiUpper(name);
    if (upper == u"UTF-8") return "\xEF\xBB\xBF";
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return "\xFF\xFE";
    if (upper == u"UTF-16BE") return "\xFE\xFF";
    return {};
}

bool isNameInList(std::u16string_view name, std::u16string_view list, std::u16string_view separator) {
    // An empty separator is handled on its own, because find would return `start` every time and
    // the loop below would never advance.
    if (separator.empty()) return name == list;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(separator, start);
        // Example: for "A|B" with "|", this compares "A" first, then moves past the separator and
        // compares "B", the last piece, which runs to the end.
        if (list.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start) == name) {
            return true;
        }
        if (end == std::u16string_view::npos) return false;
        start = end + separator.size();
    }
}


}  // namespace yunjian
