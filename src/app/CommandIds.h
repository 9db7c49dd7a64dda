// 命令号 (command identifiers): the numbers that menu items and shortcut keys
// send to the main window's dispatcher. The edit boxes' context menus keep
// their own beside them.
#pragma once

namespace yunjian::cmd {

// Document menu (pop-up 0 of the main window's menu).
inline constexpr int DocumentMenu = 20023;
inline constexpr int Close = 20013;
inline constexpr int CloseLeft = 20014;
inline constexpr int CloseRight = 20015;
inline constexpr int CloseOthers = 20016;
inline constexpr int CloseAll = 20017;
inline constexpr int Save = 20018;
inline constexpr int SaveAll = 20019;
inline constexpr int SaveAs = 20021;
inline constexpr int SaveAllAs = 20022;
inline constexpr int EncodingAnsi = 20001;
inline constexpr int EncodingUtf8 = 20002;
inline constexpr int EncodingUtf8Bom = 20003;
inline constexpr int EncodingUtf16Le = 20026;
inline constexpr int EncodingUtf16LeBom = 20004;
inline constexpr int EncodingUtf16Be = 20027;
inline constexpr int EncodingUtf16BeBom = 20005;
inline constexpr int RereadMenu = 20006;
inline constexpr int Reread = 20025;
inline constexpr int RereadAnsi = 20007;
inline constexpr int RereadUtf8 = 20008;
inline constexpr int RereadUtf16Le = 20010;
inline constexpr int RereadUtf16Be = 20011;
inline constexpr int LineBreakMenu = 20067;
inline constexpr int LineBreakWin = 20068;
inline constexpr int LineBreakUnix = 20069;
inline constexpr int LineBreakMac = 20070;
inline constexpr int WordWrap = 20028;
inline constexpr int CopyPath = 60007;
inline constexpr int OpenFolder = 20074;
inline constexpr int ViewInBrowser = 60001;
inline constexpr int CountCharacters = 60008;

// Application menu (pop-up 1).
inline constexpr int ApplicationMenu = 20029;
inline constexpr int NewPage = 20032;
inline constexpr int TenNewPages = 20031;
inline constexpr int Open = 20058;
inline constexpr int Find = 20036;
inline constexpr int Replace = 20071;
inline constexpr int ToggleFindPanel = 20072;
inline constexpr int FindNext = 20037;
inline constexpr int FindPrevious = 20038;
inline constexpr int AlwaysOnTop = 20034;
inline constexpr int CalculatorMenu = 20062;
inline constexpr int EvaluateSelection = 20065;
inline constexpr int EvaluateOnEquals = 20060;
inline constexpr int EvaluateOnEnter = 20040;
inline constexpr int EnterAtLineEndNoBreak = 20059;
inline constexpr int CtrlEnterNoEvaluate = 20061;
inline constexpr int CalculatorHelp = 20064;
inline constexpr int AskSaveOnClose = 20030;
inline constexpr int AutoSaveOnReopen = 20033;
inline constexpr int RestoreSession = 20076;
inline constexpr int InsertMenu = 20043;
inline constexpr int InsertDate = 20050;
inline constexpr int InsertTime = 20051;
inline constexpr int InsertDateTime = 20052;
inline constexpr int InsertImageCode = 20053;
inline constexpr int InsertLinkCode = 20054;
inline constexpr int InsertParagraphCode = 20055;
inline constexpr int InsertLineBreakCode = 20056;
inline constexpr int RecentMenu = 20049;
inline constexpr int RecentFirst = 60000;  // also the placeholder "无" of an empty list
inline constexpr int RecentMoreFirst = 60101;
inline constexpr int RecentMoreLast = 60129;
inline constexpr int MoreMenu = 20045;
inline constexpr int Print = 20047;
inline constexpr int DefaultForTxt = 20073;
inline constexpr int HomePage = 60003;
inline constexpr int Notes = 60004;

// Items filled in at run time: the legacy code page (application menu), the
// other charsets to re-read a file in and to save it in (document menu).
// Each pop-up's items take the numbers after it.
inline constexpr int CodePageMenu = 21000;
inline constexpr int CodePageFirst = 21001;     // one per row of the code-page table
inline constexpr int CodePageLast = 21099;
inline constexpr int RereadOtherMenu = 21100;   // "按其他编码"
inline constexpr int SaveOtherMenu = 21400;     // "其他编码"
// Offsets from a charset pop-up's number: its guesses, its script pop-ups,
// its charsets (numbered in catalogue order).
inline constexpr int kOtherGuessOffset = 1;     // up to 9 guesses
inline constexpr int kOtherGroupOffset = 10;    // up to 40 scripts
inline constexpr int kOtherCharsetOffset = 50;  // up to 250 charsets
inline constexpr int kOtherMenuSpan = 300;

}  // namespace yunjian::cmd

namespace yunjian::cmd {

// The menu items that are options: choosing one inverts its check mark, and
// the mark is stored in the configuration.
inline constexpr int kOptions[] = {AlwaysOnTop, EvaluateOnEnter, EvaluateOnEquals, EnterAtLineEndNoBreak,
                                   CtrlEnterNoEvaluate, AskSaveOnClose, AutoSaveOnReopen, RestoreSession,
                                   DefaultForTxt};

}  // namespace yunjian::cmd
