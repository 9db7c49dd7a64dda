// 活动代码页 (active code page): the legacy code page that "ANSI" text is
// written in, and whether new text is UTF-8.
//
// Windows has one ANSI code page. On Linux the locale's charset is UTF-8
// almost everywhere, while files from Windows machines arrive in the legacy
// code page of the user's language; the two are kept apart:
// - the legacy code page (what "ANSI" means in the menus, the status bar and
//   detection) comes from YUNJIAN_ACP when set, else from the user's
//   setting, else from the locale's language;
// - new text is UTF-8 (new pages UTF-8 without a mark and with Unix line
//   breaks, ASCII files read as UTF-8) on a UTF-8 locale, unless YUNJIAN_ACP
//   makes the program behave as on a Windows machine with that code page.
// Decided once per process; tests set it directly.
#pragma once

namespace yunjian {

enum class CodePageSource {
    Environment,  // YUNJIAN_ACP
    Setting,      // the user's choice, see setCodePageSetting
    Locale,       // the language of the locale
    Test,         // setActiveCodePage
};

// The legacy code page: YUNJIAN_ACP when it holds a positive number, else
// the user's setting when there is one, else the code page that belongs to
// the locale of LC_ALL, LC_CTYPE or LANG (the first that is set), else 1252.
int activeCodePage();
CodePageSource activeCodePageSource();

// Replaces the decided value; 0 forgets it so the next call decides again.
void setActiveCodePage(int codePage);

// The user's choice of legacy code page, read from the settings at start
// and changed from the application menu; 0 for none (the locale decides).
// Takes effect at once unless YUNJIAN_ACP is set.
void setCodePageSetting(int codePage);
int codePageSetting();

// The code page Windows uses as the ANSI code page for a POSIX locale name
// such as "zh_CN.UTF-8" or "sr_RS@latin"; 1252 for anything it does not know.
int codePageForLocale(const char* localeName);

// Whether a locale name's charset is UTF-8: a ".UTF-8" or ".utf8" codeset,
// and "C", "POSIX" or no name at all (their byte strings are taken as UTF-8,
// as Qt and the desktop take them); a name with another codeset or none
// ("zh_CN", "ru_RU.KOI8-R") is a legacy locale.
bool isUtf8LocaleName(const char* localeName);

// True when YUNJIAN_ACP is set: the program behaves as on a Windows machine
// with that ANSI code page (ASCII files are ANSI, new pages have CR LF line
// breaks, a guessed charset is offered rather than applied).
bool behavesAsWindows();

// True when new text is UTF-8: the locale is a UTF-8 one and the program
// does not behave as on Windows. Tests set it with setNewTextIsUtf8.
bool newTextIsUtf8();
// Replaces the decided value; -1 forgets it, 0 false, 1 true.
void setNewTextIsUtf8(int value);

}  // namespace yunjian
