/*
 * Decides the legacy code page and whether new text is UTF-8, caching each in atomics on first
 * use. activeCodePage tries YUNJIAN_ACP, then the user's setting, then the language of the locale
 * name, and records which of these decided. The setters overwrite or clear a cache, so the next
 * read decides again. newTextIsUtf8 has its own cache, filled from the same environment variable
 * and the locale's codeset.
 */
#include "platform/ActiveCodePage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace yunjian {
namespace {

// 0 means undecided; any other value is returned as it is.
std::atomic<int> decidedCodePage{0};
std::atomic<int> decidedSource{0};  // CodePageSource + 1, 0 while undecided
// The user's setting, 0 for none; read only when activeCodePage decides afresh.
std::atomic<int> userCodePage{0};
// -1 undecided, 0 false, 1 true.
std::atomic<int> decidedUtf8{-1};

// Accepts only a whole decimal number from 1 to 65535. Trailing text, zero, negatives, larger
// numbers, or an unset or empty variable give 0. For example, "936" gives 936, while "936x" and
// "0" give 0.
int codePageFromEnvironment() {
    const char* value = std::getenv("YUNJIAN_ACP");
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    if (*end != '\0' || number <= 0 || number > 65535) return 0;
    return static_cast<int>(number);
}

// The first nonempty of LC_ALL, LC_CTYPE and LANG, in the order in which they take precedence for
// character handling.
const char* currentLocaleName() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "";
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> list) {
    for (std::string_view item : list) {
        if (value == item) return true;
    }
    return false;
}

}  // namespace

// The codeset is cut off while the modifier is kept, because only language, territory and modifier
// choose the page. For example, "sr_RS@latin" has language sr and modifier latin, giving 1250;
// "zh_HK.UTF-8" gives 950; a null name or "de_DE" falls through to 1252.
int codePageForLocale(const char* localeName) {
    // "language[_TERRITORY][.codeset][@modifier]"
    std::string_view name = localeName == nullptr ? std::string_view() : std::string_view(localeName);
    std::string_view modifier;
    if (const size_t at = name.find('@'); at != std::string_view::npos) {
        modifier = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    std::string_view language = name;
    std::string_view territory;
    if (const size_t bar = name.find('_'); bar != std::string_view::npos) {
        language = name.substr(0, bar);
        territory = name.substr(bar + 1);
    }

    if (language == "zh") return isOneOf(territory, {"TW", "HK", "MO"}) ? 950 : 936;
    if (language == "ja") return 932;
    if (language == "ko") return 949;
    if (language == "th") return 874;
    if (language == "vi") return 1258;
    if (language == "el") return 1253;
    if (isOneOf(language, {"he", "iw", "yi"})) return 1255;
    if (isOneOf(language, {"ar", "fa", "ur", "ps", "ug", "sd", "ckb"})) return 1256;
    if (isOneOf(language, {"lt", "lv", "et", "ltg", "sgs"})) return 1257;
    if (isOneOf(language, {"tr", "az", "uz", "crh"})) {
        // Azerbaijani and Uzbek in Cyrillic script use the Cyrillic page.
        return modifier == "cyrillic" ? 1251 : 1254;
    }
    if (language == "sr") return modifier == "latin" ? 1250 : 1251;
    if (isOneOf(language, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "ba", "sah", "tg", "cv",
                           "os", "ce", "av"})) {
        return 1251;
    }
    if (isOneOf(language, {"pl", "cs", "sk", "hu", "sl", "hr", "bs", "ro", "sq", "hsb", "dsb", "szl"})) {
        return 1250;
    }
    return 1252;
}

// The modifier is cut first; the codeset is then compared after lowercasing ASCII letters and
// dropping "-" and "_", so "UTF-8", "utf8" and "Utf_8" all match. "en_US.UTF-8@euro" is UTF-8,
// "ru_RU.KOI8-R" is not.
bool isUtf8LocaleName(const char* localeName) {
    std::string_view name = localeName == nullptr ? std::string_view() : std::string_view(localeName);
    if (name.empty() || name == "C" || name == "POSIX") return true;
    if (const size_t at = name.find('@'); at != std::string_view::npos) name = name.substr(0, at);
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string codeset;
    for (char c : name.substr(dot + 1)) {
        if (c != '-' && c != '_') codeset += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return codeset == "utf8";
}

int activeCodePage() {
    int codePage = decidedCodePage.load(std::memory_order_acquire);
    if (codePage != 0) return codePage;
    CodePageSource source = CodePageSource::Environment;
    codePage = codePageFromEnvironment();
    // The assignment inside the condition reads the setting only when the environment gave no
    // number.
    if (codePage == 0 && (codePage = userCodePage.load(std::memory_order_acquire)) != 0) source = CodePageSource::Setting;
    if (codePage == 0) {
        codePage = codePageForLocale(currentLocaleName());
        source = CodePageSource::Locale;
    }
    // The source is stored before the code page, so a reader that sees the nonzero code page
    // through acquire also sees its source.
    decidedSource.store(static_cast<int>(source) + 1, std::memory_order_release);
    decidedCodePage.store(codePage, std::memory_order_release);
    return codePage;
}

CodePageSource activeCodePageSource() {
    // Called first so that the source is decided; a stored 0 reads as Test.
    activeCodePage();
    const int source = decidedSource.load(std::memory_order_acquire);
    return source == 0 ? CodePageSource::Test : static_cast<CodePageSource>(source - 1);
}

void setActiveCodePage(int codePage) {
    // A positive value marks the source as Test; 0 or less clears both, so the next activeCodePage
    // decides again.
    decidedSource.store(codePage > 0 ? static_cast<int>(CodePageSource::Test) + 1 : 0, std::memory_order_release);
    decidedCodePage.store(codePage > 0 ? codePage : 0, std::memory_order_release);
}

void setCodePageSetting(int codePage) {
    // Values outside 1 to 65535 clear the setting.
    userCodePage.store(codePage > 0 && codePage <= 65535 ? codePage : 0, std::memory_order_release);
    // With YUNJIAN_ACP set the decided value stays, since the environment outranks the setting;
    // otherwise the cache is cleared so the new setting is used at the next read.
    if (codePageFromEnvironment() == 0) setActiveCodePage(0);
}

int codePageSetting() {
    return userCodePage.load(std::memory_order_acquire);
}

// Reads the environment at each call rather than using a cached value.
bool behavesAsWindows() {
    return codePageFromEnvironment() != 0;
}

bool newTextIsUtf8() {
    const int decided = decidedUtf8.load(std::memory_order_acquire);
    if (decided >= 0) return decided == 1;
    // Under YUNJIAN_ACP new text is not UTF-8, whatever the locale.
    const bool utf8 = !behavesAsWindows() && isUtf8LocaleName(currentLocaleName());
    decidedUtf8.store(utf8 ? 1 : 0, std::memory_order_release);
    return utf8;
}

void setNewTextIsUtf8(int value) {
    // Any negative value forgets; any positive value means true.
    decidedUtf8.store(value < 0 ? -1 : (value != 0 ? 1 : 0), std::memory_order_release);
}

}  // namespace yunjian
