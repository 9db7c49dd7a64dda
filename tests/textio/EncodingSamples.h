// Sample texts for every row of the code-page charset table: a text the
// charset can hold, with ASCII, letters of its script and a line break.
#pragma once

#include <string_view>

namespace yunjian::test {

// Holds the code page and the charset name the lookup must return for it. The name is narrow ASCII
// and is widened before it is compared.
struct CharsetSample {
    int codePage;
    const char* charset;
    // Each text is UTF-16 and ends in CR LF.
    std::u16string_view text;
};

// Holds 31 rows, one per code page, the same count as the charset table. Code pages that share a
// script reuse the same text, and _autodetect reuses the Japanese text.
inline constexpr CharsetSample kCharsetSamples[] = {
    {708, "ASMO-708", u"Arabic: مرحبا\r\n"},
    {720, "DOS-720", u"Arabic: مرحبا\r\n"},
    {28596, "iso-8859-6", u"Arabic: مرحبا\r\n"},
    {1256, "windows-1256", u"Arabic: مرحبا\r\n"},
    {1257, "windows-1257", u"Baltic: ąčęėįšųūž\r\n"},
    {852, "ibm852", u"Polish: Zażółć\r\n"},
    {28592, "iso-8859-2", u"Polish: Zażółć\r\n"},
    {1250, "windows-1250", u"Polish: Zażółć\r\n"},
    {936, "gbk", u"中文编码 GBK\r\n"},
    {950, "big5", u"中文繁體 Big5\r\n"},
    {862, "DOS-862", u"Hebrew: שלום\r\n"},
    {866, "cp866", u"Russian: Привет\r\n"},
    {874, "windows-874", u"Thai: สวัสดี\r\n"},
    {932, "shift_jis", u"日本語テキスト\r\n"},
    {949, "ks_c_5601-1987", u"한국어 텍스트\r\n"},
    {1251, "windows-1251", u"Russian: Привет\r\n"},
    {1252, "iso-8859-1", u"Café crème\r\n"},
    {1253, "windows-1253", u"Greek: Καλημέρα\r\n"},
    {1254, "iso-8859-9", u"Turkish: İstanbul ğş\r\n"},
    {1255, "windows-1255", u"Hebrew: שלום\r\n"},
    {1258, "windows-1258", u"Vietnamese: Đà đâ ơư\r\n"},
    {20866, "koi8-r", u"Russian: Привет\r\n"},
    {21866, "koi8-ru", u"Ukrainian: Привіт Ґ\r\n"},
    {28595, "iso-8859-5", u"Russian: Привет\r\n"},
    {28597, "iso-8859-7", u"Greek: Καλημέρα\r\n"},
    {28598, "iso-8859-8", u"Hebrew: שלום\r\n"},
    {38598, "iso-8859-8-i", u"Hebrew: שלום\r\n"},
    {50932, "_autodetect", u"日本語テキスト\r\n"},
    {51932, "euc-jp", u"日本語テキスト\r\n"},
    {52936, "hz-gb-2312", u"中文编码 HZ\r\n"},
    {65001, "utf-8", u"UTF-8 中文 😀\r\n"},
};

}  // namespace yunjian::test
