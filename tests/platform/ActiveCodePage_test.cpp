/*
 * Checks how the code page is chosen. codePageForLocale maps a locale name to a page by its
 * language, territory and modifier, and gives 1252 for C, POSIX, empty, null and unknown names.
 * activeCodePage decides once and keeps its choice: the YUNJIAN_ACP variable comes first, then the
 * user setting, then the locale. setActiveCodePage(0) makes it decide again. The decision is
 * process-wide, so each test saves the page first and puts it back with setActiveCodePage(before).
 */
#include "platform/ActiveCodePage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace yunjian {
namespace {

TEST(CodePageForLocale, PicksTheAnsiPageOfTheLanguageAndTerritory) {
    struct Case {
        const char* locale;
        int codePage;
    };
    // The encoding suffix does not change the page, but the territory does: zh_TW and zh_HK differ
    // from zh_CN and zh_SG, and a bare "zh" gets the zh_CN page. The @latin modifier moves sr_RS
    // from 1251 to 1250.
    const Case cases[] = {
        {"zh_CN.UTF-8", 936}, {"zh_SG", 936},          {"zh_TW.UTF-8", 950},  {"zh_HK.Big5-HKSCS", 950},
        {"zh", 936},          {"ja_JP.eucJP", 932},    {"ko_KR.UTF-8", 949},  {"ru_RU.UTF-8", 1251},
        {"uk_UA", 1251},      {"bg_BG", 1251},         {"sr_RS", 1251},       {"sr_RS@latin", 1250},
        {"pl_PL.UTF-8", 1250}, {"cs_CZ", 1250},        {"hu_HU", 1250},       {"el_GR", 1253},
        {"tr_TR.UTF-8", 1254}, {"he_IL", 1255},        {"ar_EG.UTF-8", 1256}, {"fa_IR", 1256},
        {"lt_LT", 1257},      {"lv_LV", 1257},         {"et_EE", 1257},       {"vi_VN", 1258},
        {"th_TH.UTF-8", 874}, {"en_US.UTF-8", 1252},   {"de_DE@euro", 1252},  {"C", 1252},
        {"POSIX", 1252},      {"", 1252},              {nullptr, 1252},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE cannot take a null pointer, so the null case gets a printable label.
        SCOPED_TRACE(c.locale == nullptr ? "(null)" : c.locale);
        EXPECT_EQ(codePageForLocale(c.locale), c.codePage);
    }
}

using test::ScopedEnv;

TEST(ActiveCodePage, EnvironmentFirstThenLocaleAndOverridable) {
    const int before = activeCodePage();
    // LC_ALL names a Japanese locale, so every case that falls back to the locale expects 932.
    ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
    struct Case {
        const char* acp;
        int expected;
    };
    // Only a whole decimal number is taken from YUNJIAN_ACP. Trailing letters ("936x"), a sign
    // ("-5"), letters, empty and unset all fall back to the locale's 932.
    const Case cases[] = {{"1251", 1251}, {"65001", 65001}, {nullptr, 932}, {"", 932},
                          {"abc", 932},   {"-5", 932},      {"936x", 932}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acp == nullptr ? "(unset)" : c.acp);
        ScopedEnv acp("YUNJIAN_ACP", c.acp);
        setActiveCodePage(0);  // decide again
        EXPECT_EQ(activeCodePage(), c.expected);
    }
    // Decided once: a later change of the environment is not seen.
    ScopedEnv acp("YUNJIAN_ACP", "1253");
    setActiveCodePage(0);
    EXPECT_EQ(activeCodePage(), 1253);
    ScopedEnv changed("YUNJIAN_ACP", "1254");
    EXPECT_EQ(activeCodePage(), 1253);
    // A nonzero page is used as given, whatever the environment holds.
    setActiveCodePage(874);
    EXPECT_EQ(activeCodePage(), 874);
    setActiveCodePage(before);
}

TEST(ActiveCodePage, UserSettingComesBetweenEnvironmentAndLocale) {
    const int before = activeCodePage();
    ScopedEnv all("LC_ALL", "zh_CN.UTF-8");
    {
        ScopedEnv acp("YUNJIAN_ACP", nullptr);
        // 0 clears the user setting, so with YUNJIAN_ACP unset the zh_CN locale decides.
        setCodePageSetting(0);
        EXPECT_EQ(activeCodePage(), 936);
        EXPECT_EQ(activeCodePageSource(), CodePageSource::Locale);
        setCodePageSetting(950);  // takes effect at once
        EXPECT_EQ(activeCodePage(), 950);
        EXPECT_EQ(activeCodePageSource(), CodePageSource::Setting);
        EXPECT_FALSE(behavesAsWindows());
    }
    {
        ScopedEnv acp("YUNJIAN_ACP", "1251");
        setActiveCodePage(0);
        EXPECT_EQ(activeCodePage(), 1251);
        EXPECT_EQ(activeCodePageSource(), CodePageSource::Environment);
        // behavesAsWindows is false when the page comes from the setting and true when it comes
        // from the environment.
        EXPECT_TRUE(behavesAsWindows());
        // Clears the setting so later tests do not inherit 950.
        setCodePageSetting(0);
    }
    setActiveCodePage(before);
}

TEST(ActiveCodePage, Utf8LocaleNames) {
    struct Case {
        const char* locale;
        bool utf8;
    };
    // A ".UTF-8" or ".utf8" suffix counts even with a modifier after it. C, POSIX, empty and null
    // also count as UTF-8, while a name without a suffix or with another encoding does not.
    const Case cases[] = {{"zh_CN.UTF-8", true}, {"C.UTF-8", true},    {"en_US.utf8", true},  {"sr_RS.UTF-8@latin", true},
                          {"C", true},           {"POSIX", true},      {"", true},            {nullptr, true},
                          {"zh_CN", false},      {"zh_CN.GBK", false}, {"ru_RU.KOI8-R", false}, {"ja_JP.eucJP", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale == nullptr ? "(null)" : c.locale);
        EXPECT_EQ(isUtf8LocaleName(c.locale), c.utf8);
    }
}

}  // namespace
}  // namespace yunjian
