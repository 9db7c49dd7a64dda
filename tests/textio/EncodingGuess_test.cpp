#include "textio/EncodingGuess.h"

#include "support/TestSupport.h"
#include "textio/CharsetCatalogue.h"
#include "textio/CodePageConversion.h"
#include "util/TextUtil.h"

#include <gtest/gtest.h>

namespace yunjian {
namespace {

using test::hexBytes;

// The bytes of a UTF-8 text in a catalogue charset; the text must be one
// the charset holds.
std::string encoded(std::string_view utf8, std::u16string_view charset) {
    const CatalogueCharset* entry = findCatalogueCharset(charset);
    EXPECT_NE(entry, nullptr) << utf8FromUtf16(charset);
    if (entry == nullptr) return {};
    std::string bytes;
    std::size_t substituted = 0;
    EXPECT_TRUE(encodeFromUtf16(entry->converter, utf16FromUtf8(utf8, Utf8Form::Bytes), bytes, RawBytes::Substitute,
                                &substituted));
    EXPECT_EQ(substituted, 0u) << utf8FromUtf16(charset) << " cannot hold the text";
    return bytes;
}

// Short texts of the kind a user keeps: a few sentences of notes, a
// message, a README paragraph.
constexpr const char* kSimplified =
    "会议纪要：本周五下午三点在三楼会议室讨论新版本的发布计划。\n"
    "请各位提前准备好自己负责模块的进度报告，并把遇到的问题整理成清单。\n"
    "如果不能参加，请在周四之前告诉我。谢谢大家的配合！\n";
constexpr const char* kTraditional =
    "會議紀錄：本週五下午三點在三樓會議室討論新版本的發佈計畫。\n"
    "請各位提前準備好自己負責模組的進度報告，並把遇到的問題整理成清單。\n"
    "如果不能參加，請在週四之前告訴我。謝謝大家的配合！\n";
constexpr const char* kJapanese =
    "お世話になっております。来週の打ち合わせの件でご連絡いたしました。\n"
    "資料は共有フォルダに置いてありますので、事前にご確認ください。\n"
    "ご不明な点がございましたら、お気軽にお問い合わせください。\n";
constexpr const char* kKorean =
    "안녕하세요. 다음 주 회의 일정에 대해 알려드립니다.\n"
    "자료는 공유 폴더에 올려 두었으니 미리 확인해 주시기 바랍니다.\n"
    "궁금한 점이 있으시면 언제든지 연락해 주세요. 감사합니다.\n";
constexpr const char* kRussian =
    "Добрый день! Напоминаю, что совещание по выпуску новой версии состоится в пятницу.\n"
    "Пожалуйста, подготовьте отчёты о ходе работ и список найденных ошибок.\n"
    "Если вы не сможете прийти, сообщите мне заранее. Спасибо!\n";
constexpr const char* kUkrainian =
    "Добрий день! Нагадую, що нарада щодо випуску нової версії відбудеться у п'ятницю.\n"
    "Будь ласка, підготуйте звіти про хід робіт і перелік знайдених помилок.\n"
    "Якщо ви не зможете прийти, повідомте мені заздалегідь. Дякую!\n";
constexpr const char* kGreek =
    "Καλημέρα σας! Σας υπενθυμίζω ότι η σύσκεψη για τη νέα έκδοση θα γίνει την Παρασκευή.\n"
    "Παρακαλώ ετοιμάστε τις αναφορές προόδου και τη λίστα με τα σφάλματα που βρήκατε.\n";
constexpr const char* kPolish =
    "Dzień dobry! Przypominam, że spotkanie w sprawie nowej wersji odbędzie się w piątek.\n"
    "Proszę przygotować sprawozdania z postępu prac oraz listę znalezionych błędów.\n"
    "Jeśli nie możecie przyjść, dajcie mi znać wcześniej. Dziękuję!\n";
constexpr const char* kGerman =
    "Guten Tag! Ich möchte daran erinnern, dass die Besprechung über die neue Version am Freitag stattfindet.\n"
    "Bitte bereiten Sie Ihre Fortschrittsberichte und eine Liste der gefundenen Fehler vor.\n"
    "Wenn Sie nicht kommen können, sagen Sie mir bitte vorher Bescheid. Vielen Dank für Ihre Mühe!\n";
constexpr const char* kTurkish =
    "İyi günler! Yeni sürüm hakkındaki toplantının cuma günü yapılacağını hatırlatmak isterim.\n"
    "Lütfen ilerleme raporlarınızı ve bulduğunuz hataların listesini hazırlayın.\n"
    "Gelemeyecekseniz lütfen önceden haber verin. Teşekkür ederim!\n";
constexpr const char* kHebrew =
    "שלום לכולם! אני מזכיר שהפגישה על הגרסה החדשה תתקיים ביום שישי.\n"
    "נא להכין דוחות התקדמות ורשימה של התקלות שמצאתם.\n"
    "אם אינכם יכולים להגיע, אנא הודיעו לי מראש. תודה רבה!\n";

TEST(RankCharsets, NamesTheCharsetOfShortRealTextsWithTheChineseCodePageAsPrior) {
    struct Case {
        const char* name;
        const char* text;
        std::u16string_view charset;
    };
    const Case cases[] = {
        {"simplified Chinese in GBK", kSimplified, u"GBK"},
        {"traditional Chinese in Big5", kTraditional, u"Big5"},
        {"Japanese in Shift_JIS", kJapanese, u"Shift_JIS"},
        {"Japanese in EUC-JP", kJapanese, u"EUC-JP"},
        {"Japanese in ISO-2022-JP", kJapanese, u"ISO-2022-JP"},
        {"Korean in EUC-KR", kKorean, u"EUC-KR"},
        {"Russian in windows-1251", kRussian, u"windows-1251"},
        {"Russian in KOI8-R", kRussian, u"KOI8-R"},
        {"Russian in IBM866", kRussian, u"IBM866"},
        {"Ukrainian in KOI8-U", kUkrainian, u"KOI8-U"},
        {"Greek in windows-1253", kGreek, u"windows-1253"},
        {"Polish in ISO-8859-2", kPolish, u"ISO-8859-2"},
        {"German in windows-1252", kGerman, u"windows-1252"},
        {"Turkish in windows-1254", kTurkish, u"windows-1254"},
        {"Hebrew in windows-1255", kHebrew, u"windows-1255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CharsetGuess> guesses = rankCharsets(encoded(c.text, c.charset), 936);
        ASSERT_FALSE(guesses.empty());
        // Right when it reads the text that was written (windows-1252 and
        // ISO-8859-1 read German alike).
        const CatalogueCharset* best = findCatalogueCharset(guesses.front().charset);
        ASSERT_NE(best, nullptr) << utf8FromUtf16(guesses.front().charset);
        std::u16string text;
        ASSERT_TRUE(decodeToUtf16(best->converter, encoded(c.text, c.charset), text));
        EXPECT_EQ(utf8FromUtf16(text), c.text) << utf8FromUtf16(guesses.front().charset);
        // Each is sure enough to be read in without asking.
        EXPECT_TRUE(isConfidentGuess(guesses.front())) << guesses.front().confidence;
        EXPECT_LE(guesses.size(), 5u);
        for (std::size_t i = 1; i < guesses.size(); ++i) EXPECT_LE(guesses[i].confidence, guesses[0].confidence);
    }
}

TEST(RankCharsets, RanksWhatLeavesBytesUndecodedOrMakesOddCharactersLower) {
    // Big5 bytes, which GBK reads too (as nonsense): the prior does not
    // make GBK win.
    const std::vector<CharsetGuess> big5 = rankCharsets(encoded(kTraditional, u"Big5"), 936);
    ASSERT_FALSE(big5.empty());
    EXPECT_EQ(big5[0].charset, u"Big5");
    for (const CharsetGuess& guess : big5) {
        if (guess.charset == u"GBK") {
            EXPECT_LT(guess.confidence, big5[0].confidence);
        }
    }
    // EUC-JP bytes, which Shift_JIS reads as half-width katakana and stray
    // bytes: Shift_JIS, when it is a candidate at all, ranks lower.
    const std::string japanese = encoded(kJapanese, u"EUC-JP");
    const std::vector<CharsetGuess> eucJp = rankCharsets(japanese, 936);
    ASSERT_FALSE(eucJp.empty());
    EXPECT_EQ(eucJp[0].charset, u"EUC-JP");
    for (const CharsetGuess& guess : eucJp) {
        if (guess.charset == u"Shift_JIS") {
            EXPECT_LT(guess.confidence, eucJp[0].confidence);
        }
    }
    // A Hong Kong character Big5 lacks (Windows' table reads its bytes as
    // a private-use character) sends the text to Big5-HKSCS.
    const std::string hongKong = encoded(std::string(kTraditional) + "香港人講嘢好快，佢哋成日都好忙。\n", u"Big5-HKSCS");
    const std::vector<CharsetGuess> hkscs = rankCharsets(hongKong, 950);
    ASSERT_FALSE(hkscs.empty());
    EXPECT_EQ(hkscs[0].charset, u"Big5-HKSCS");
}

TEST(RankCharsets, FewNonAsciiBytesAreNotEnoughToBeSure) {
    // One accented word in English text could be in any Latin charset.
    const std::vector<CharsetGuess> guesses = rankCharsets("The caf" + hexBytes("E9") + " is open.\n", 936);
    ASSERT_FALSE(guesses.empty());
    EXPECT_FALSE(isConfidentGuess(guesses.front())) << utf8FromUtf16(guesses.front().charset);

    // Two GBK characters ("中文") read cleanly in many charsets: the legacy
    // code page ranks first, and nothing is sure enough to read them in
    // another charset than the user's own.
    const std::string twoCharacters = hexBytes("D6D0CEC4");
    const std::vector<CharsetGuess> chinese = rankCharsets(twoCharacters, 936);
    ASSERT_FALSE(chinese.empty());
    EXPECT_EQ(chinese.front().charset, u"GBK");
    for (const int legacy : {936, 1252, 1251, 950}) {
        SCOPED_TRACE(legacy);
        EXPECT_FALSE(isConfidentGuess(rankCharsets(twoCharacters, legacy).front()));
    }
}

TEST(GuessBytesCharset, MarksAndUtf8AreCertainAndEverythingElseIsRanked) {
    struct Case {
        const char* name;
        std::string bytes;
        bool wholeFile;
        std::u16string_view charset;
        int minConfidence;
        int maxConfidence;
    };
    const std::string chineseUtf8 = "中文文本\n";
    const Case cases[] = {
        {"UTF-8 mark", hexBytes("EF BB BF 41"), true, u"UTF-8", 100, 100},
        {"UTF-16LE mark", hexBytes("FF FE 41 00"), true, u"UTF-16LE", 100, 100},
        {"UTF-16BE mark", hexBytes("FE FF 00 41"), true, u"UTF-16BE", 100, 100},
        {"valid UTF-8", chineseUtf8, true, u"UTF-8", 100, 100},
        {"ASCII", "plain text\n", true, u"UTF-8", 100, 100},
        // A partial sample may end inside a character.
        {"UTF-8 cut by the sample's end", chineseUtf8 + hexBytes("E4 B8"), false, u"UTF-8", 100, 100},
        {"UTF-16LE text without a mark", hexBytes("48 00 69 00 0A 00"), true, u"UTF-16LE", 90, 99},
        {"UTF-16BE text without a mark", hexBytes("00 48 00 69 00 0A"), true, u"UTF-16BE", 90, 99},
        {"GBK", encoded(kSimplified, u"GBK"), true, u"GBK", 60, 99},
        {"ISO-2022-JP is ASCII with escapes", encoded(kJapanese, u"ISO-2022-JP"), true, u"ISO-2022-JP", 60, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CharsetGuess guess = guessBytesCharset(c.bytes, c.wholeFile, 936);
        EXPECT_EQ(utf8FromUtf16(guess.charset), utf8FromUtf16(c.charset));
        EXPECT_GE(guess.confidence, c.minConfidence);
        EXPECT_LE(guess.confidence, c.maxConfidence);
    }
}

TEST(GuessFileCharset, ReadsTheStartOfAFileAndSaysWhyAFileCannotBeRead) {
    test::TempDir dir;
    const auto big5 = dir.write("big5.txt", encoded(kTraditional, u"Big5"));
    CharsetGuess guess;
    std::string error;
    ASSERT_TRUE(guessFileCharset(big5.string(), 936, guess, error)) << error;
    EXPECT_EQ(guess.charset, u"Big5");

    // Only the start is read: a file far larger than the sample, whose
    // start is Shift_JIS, is guessed from its start.
    std::string large = encoded(kJapanese, u"Shift_JIS");
    while (large.size() < 3 * kGuessSampleBytes) large += large;
    const auto japanese = dir.write("large.txt", large);
    ASSERT_TRUE(guessFileCharset(japanese.string(), 936, guess, error)) << error;
    EXPECT_EQ(guess.charset, u"Shift_JIS");

    EXPECT_FALSE(guessFileCharset(dir.file("missing.txt").string(), 936, guess, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(guessFileCharset(dir.path().string(), 936, guess, error));
    EXPECT_FALSE(error.empty());
}

TEST(LegacyCharsetName, NamesTheCatalogueCharsetOfACodePage) {
    struct Case {
        int codePage;
        std::u16string_view name;
    };
    const Case cases[] = {
        {936, u"GBK"},          {950, u"Big5"},   {932, u"Shift_JIS"},     {949, u"EUC-KR"},
        {1251, u"windows-1251"}, {20866, u"KOI8-R"}, {28592, u"ISO-8859-2"}, {1252, u"windows-1252"},
        {437, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(legacyCharsetName(c.codePage), c.name);
        if (!c.name.empty()) {
            EXPECT_NE(findCatalogueCharset(c.name), nullptr);
        }
    }
}

TEST(ConverterNameForCharset, CatalogueNamesReadThroughTheCataloguesConverter) {
    // EUC-KR reads as UHC (a Hangul syllable only UHC has), Shift_JIS as
    // Windows' table (a NEC row-13 character), Big5 as Windows' table.
    EXPECT_EQ(converterNameForCharset("EUC-KR"), "windows-949");
    EXPECT_EQ(converterNameForCharset("shift_jis"), "windows-932");
    EXPECT_EQ(converterNameForCharset("Big5"), "windows-950");
    std::u16string korean;
    ASSERT_TRUE(decodeToUtf16(converterNameForCharset("EUC-KR"), hexBytes("81 41"), korean));
    EXPECT_EQ(korean, u"\uAC02");
    std::u16string japanese;
    ASSERT_TRUE(decodeToUtf16(converterNameForCharset("Shift_JIS"), hexBytes("87 40"), japanese));
    EXPECT_EQ(japanese, u"\u2460");
}

}  // namespace
}  // namespace yunjian
