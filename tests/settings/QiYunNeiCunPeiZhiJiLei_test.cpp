#include "settings/QiYunNeiCunPeiZhiJiLei.h"

#include "util/Sha1.h"
#include "util/DateTimeText.h"
#include "util/TextUtil.h"
#include "support/TestSupport.h"
#include "settings/SettingsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace yunjian {
namespace {

using test::hexBytes;
using test::programPath;
using test::readAll;
using test::TempDir;
using test::utf16le;

// Opens a configuration from the given file bytes.
void openBytes(QiYunNeiCunPeiZhiJiLei& config, std::string_view bytes) { config.OpenBytes(bytes); }

TEST(ConfigStore, SerialisesByteExactInCodeUnitOrder) {
    QiYunNeiCunPeiZhiJiLei config;
    // Written out of order; a section that lost its keys is not written.
    config.SetValue(u"查找替换面板", u"编辑框查找内容", u"a\x1E" u"b");
    config.SetValue(u"空", u"k", u"v");
    config.SetValue(u"查找替换面板", u"栖云选中框区分大小写", u"假");
    config.SetValue(u"A", u"x", u"");
    EXPECT_EQ(config.DeleteValue(u"空", u"k"), 0);

    const std::string expected = hexBytes(
        "5B 00 41 00 5D 00 0D 00 0A 00"                                      // [A]
        "78 00 3D 00 0D 00 0A 00"                                            // x=
        "5B 00 E5 67 7E 62 FF 66 62 63 62 97 7F 67 5D 00 0D 00 0A 00"        // [查找替换面板]
        "16 68 91 4E 09 90 2D 4E 46 68 3A 53 06 52 27 59 0F 5C 99 51 3D 00"  // 栖云选中框区分大小写=
        "47 50 0D 00 0A 00"                                                  // 假
        "16 7F 91 8F 46 68 E5 67 7E 62 85 51 B9 5B 3D 00"                    // 编辑框查找内容=
        "61 00 1E 00 62 00 0D 00 0A 00");                                    // a U+001E b
    EXPECT_BYTES_EQ(config.SerializedBytes(), expected);

    TempDir dir;
    const auto file = dir.file("软件配置.ini");
    ASSERT_TRUE(config.Save(programPath(file)));
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + expected);
    EXPECT_EQ(config.ContentDigest(), "fd846d269503b47c9274303c9837061e0d59fdca");
}

TEST(ConfigStore, ParsesFileLines) {
    struct Case {
        const char* name;
        std::u16string text;  // the file's text, written as UTF-16LE after the mark
        std::u16string expected;  // the content serialised again, as text
    };
    const Case cases[] = {
        {"no trimming anywhere", u"[ s ]\r\n k = v \r\n", u"[ s ]\r\n k = v \r\n"},
        {"key cut at its first =", u"[s]\r\na=b=c\r\n", u"[s]\r\na=b=c\r\n"},
        {"empty names and values", u"[]\r\n=\r\n", u"[]\r\n=\r\n"},
        {"sections merge, last key wins", u"[s]\r\nk=1\r\n[t]\r\nk=2\r\n[s]\r\nk=3\r\nj=4\r\n",
         u"[s]\r\nj=4\r\nk=3\r\n[t]\r\nk=2\r\n"},
        {"lines before a section and without = dropped", u"k=0\r\n[s]\r\nnoequals\r\n\r\nk=1\r\n",
         u"[s]\r\nk=1\r\n"},
        {"empty section dropped", u"[e]\r\n[s]\r\nk=1\r\n", u"[s]\r\nk=1\r\n"},
        {"lone LF stays inside a value of a CR LF file", u"[s]\r\nk=a\nb\r\nj=c\rd\r\n",
         u"[s]\r\nj=c\rd\r\nk=a\nb\r\n"},
        {"LF file", u"[s]\nk=1\nj=2\n", u"[s]\r\nj=2\r\nk=1\r\n"},
        {"CR file", u"[s]\rk=1\rj=2\r", u"[s]\r\nj=2\r\nk=1\r\n"},
        {"header needs both brackets", u"[s\r\n[s]\r\n[x=1\r\n]=2\r\n", u"[s]\r\n[x=1\r\n]=2\r\n"},
        {"code-unit order: A < B < a < 中", u"[中]\r\nk=1\r\n[a]\r\nk=1\r\n[B]\r\nk=1\r\n[A]\r\nb=1\r\nB=1\r\n",
         u"[A]\r\nB=1\r\nb=1\r\n[B]\r\nk=1\r\n[a]\r\nk=1\r\n[中]\r\nk=1\r\n"},
        {"surrogates and U+001E kept", u"[\U0001F600]\r\n\U0001F600=\x1E\xD800\r\n",
         u"[\U0001F600]\r\n\U0001F600=\x1E\xD800\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool withMark : {true, false}) {
            SCOPED_TRACE(withMark ? "with mark" : "without mark");
            QiYunNeiCunPeiZhiJiLei config;
            openBytes(config, (withMark ? "\xFF\xFE" : "") + utf16le(c.text));
            EXPECT_BYTES_EQ(config.SerializedBytes(), utf16le(c.expected));
        }
    }
}

TEST(ConfigStore, ValuesAndDeletion) {
    QiYunNeiCunPeiZhiJiLei config;
    config.SetValue(u"s", u"k", u"1");
    config.SetValue(u"s", u"k", u"2");
    config.SetValue(u"s", u"j", u"");
    EXPECT_EQ(config.GetValue(u"s", u"k", u"d"), u"2");
    EXPECT_EQ(config.GetValue(u"s", u"j", u"d"), u"");
    EXPECT_EQ(config.GetValue(u"s", u"K", u"d"), u"d");
    EXPECT_EQ(config.GetValue(u"S", u"k", u"d"), u"d");

    EXPECT_EQ(config.DeleteValue(u"x", u"k"), QiYunNeiCunPeiZhiJiLei::NoSuchSection);
    EXPECT_EQ(config.DeleteValue(u"s", u"x"), QiYunNeiCunPeiZhiJiLei::NoSuchKey);
    EXPECT_EQ(config.DeleteValue(u"s", u"k"), QiYunNeiCunPeiZhiJiLei::Deleted);
    EXPECT_EQ(config.GetValue(u"s", u"k", u"d"), u"d");
    EXPECT_EQ(config.DeleteValue(u"s", u""), QiYunNeiCunPeiZhiJiLei::Deleted);
    EXPECT_EQ(config.GetValue(u"s", u"j", u"d"), u"d");
    EXPECT_EQ(config.DeleteValue(u"s", u""), QiYunNeiCunPeiZhiJiLei::NoSuchSection);
    EXPECT_EQ(config.SerializedBytes(), "");
}

TEST(ConfigStore, ListKeysFilters) {
    QiYunNeiCunPeiZhiJiLei config;
    config.SetValue(u"目录树_收藏夹", u"1路径", u"/a");
    config.SetValue(u"目录树_收藏夹", u"1名称", u"a");
    config.SetValue(u"目录树_收藏夹", u"2名称", u"b");
    config.SetValue(u"主界面", u"菜单总在最前", u"假");
    config.SetValue(u"主界面", u"最近打开文件", u"");
    struct Case {
        const char* name;
        std::u16string keyIn, keyNotIn, section, sectionIn, sectionNotIn;
        std::vector<std::u16string> expected;
    };
    const Case cases[] = {
        {"no filter: section order, then key order", u"", u"", u"", u"", u"",
         {u"最近打开文件", u"菜单总在最前", u"1名称", u"1路径", u"2名称"}},
        {"key must contain", u"名称", u"", u"", u"", u"", {u"1名称", u"2名称"}},
        {"key must not contain", u"", u"名称", u"", u"", u"", {u"最近打开文件", u"菜单总在最前", u"1路径"}},
        {"section name exact", u"", u"", u"主界面", u"", u"", {u"最近打开文件", u"菜单总在最前"}},
        {"section name is not a substring test", u"", u"", u"主", u"", u"", {}},
        {"section must contain", u"", u"", u"", u"收藏", u"", {u"1名称", u"1路径", u"2名称"}},
        {"section must not contain", u"1", u"", u"", u"", u"收藏", {}},
        {"all together", u"名称", u"2", u"目录树_收藏夹", u"目录", u"主", {u"1名称"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::u16string> list{u"left over"};
        EXPECT_EQ(config.ListKeys(list, c.keyIn, c.keyNotIn, c.section, c.sectionIn, c.sectionNotIn),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(list, c.expected);
    }
}

TEST(ConfigStore, SaveWritesOnlyChangedContent) {
    TempDir dir;
    const auto file = dir.file("软件配置.ini");
    QiYunNeiCunPeiZhiJiLei config;
    EXPECT_TRUE(config.ContentDigest().empty());

    // A missing file is an empty configuration, and saving it unchanged
    // creates nothing.
    EXPECT_TRUE(config.Open(programPath(file)));
    EXPECT_EQ(config.ContentDigest(), Sha1::hexDigest(""));
    EXPECT_TRUE(config.Save());
    EXPECT_FALSE(std::filesystem::exists(file));

    config.SetValue(u"s", u"k", u"v");
    ASSERT_TRUE(config.Save());
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[s]\r\nk=v\r\n"));
    EXPECT_EQ(config.ContentDigest(), Sha1::hexDigest(utf16le(u"[s]\r\nk=v\r\n")));

    // Unchanged content is not written again: a marker put into the file
    // survives the second Save.
    dir.write("软件配置.ini", "marker");
    EXPECT_TRUE(config.Save());
    EXPECT_EQ(readAll(file), "marker");

    // Setting a value to what it already is changes nothing either.
    config.SetValue(u"s", u"k", u"v");
    EXPECT_TRUE(config.Save());
    EXPECT_EQ(readAll(file), "marker");

    config.SetValue(u"s", u"k", u"w");
    EXPECT_TRUE(config.Save());
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[s]\r\nk=w\r\n"));
}

TEST(ConfigStore, OpenedFileIsRewrittenOnlyWhenContentDiffers) {
    struct Case {
        const char* name;
        std::string bytes;
        bool rewritten;
        bool copied;  // damaged: the old bytes are kept beside the file first
    };
    const std::string canonical = utf16le(u"[s]\r\nk=v\r\n");
    const Case cases[] = {
        {"canonical file", "\xFF\xFE" + canonical, false, false},
        // The digest is of the text after the mark, so an unchanged file
        // without mark keeps its form until the content changes.
        {"without mark", canonical, false, false},
        {"LF lines", "\xFF\xFE" + utf16le(u"[s]\nk=v\n"), true, false},
        {"UTF-16BE", hexBytes("FE FF 00 5B 00 73 00 5D 00 0D 00 0A 00 6B 00 3D 00 76 00 0D 00 0A"), true, false},
        {"UTF-8", "\xEF\xBB\xBF[s]\r\nk=v\r\n", true, false},
        {"dropped junk line", "\xFF\xFE" + utf16le(u"junk\r\n[s]\r\nk=v\r\n"), true, true},
        {"odd trailing byte", "\xFF\xFE" + canonical + "x", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.write("c.ini", c.bytes);
        QiYunNeiCunPeiZhiJiLei config;
        config.Open(programPath(file));
        EXPECT_EQ(config.GetValue(u"s", u"k"), u"v");
        EXPECT_EQ(config.OpenReport().copyPath.empty(), !c.copied);
        EXPECT_TRUE(config.Save());
        EXPECT_BYTES_EQ(readAll(file), c.rewritten ? "\xFF\xFE" + canonical : c.bytes);
        if (c.copied) {
            EXPECT_BYTES_EQ(readAll(utf8FromUtf16(config.OpenReport().copyPath)), c.bytes);
        }
    }

    // A file without mark gets it with the first changing Save.
    TempDir dir;
    const auto file = dir.write("c.ini", canonical);
    QiYunNeiCunPeiZhiJiLei config;
    config.Open(programPath(file));
    config.SetValue(u"s", u"k", u"w");
    EXPECT_TRUE(config.Save());
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[s]\r\nk=w\r\n"));
}

TEST(ConfigStore, SaveToAnotherPathWritesThatFile) {
    // The digest belongs to the file it was taken from: unchanged content
    // saved under a new name must still produce that file.
    TempDir dir;
    const auto first = dir.write("a.ini", "\xFF\xFE" + utf16le(u"[s]\r\nk=v\r\n"));
    QiYunNeiCunPeiZhiJiLei config;
    config.Open(programPath(first));
    const auto second = dir.file("b.ini");
    EXPECT_TRUE(config.Save(programPath(second)));
    EXPECT_EQ(readAll(second), readAll(first));
    EXPECT_EQ(config.FilePath(), programPath(first));
}

TEST(ConfigStore, FailedSaveReportsFailureAndKeepsDigest) {
    TempDir dir;
    dir.write("file", "not a folder");
    // A folder that cannot exist: its parent is a file.
    const auto impossible = dir.file("file") / "软件配置.ini";
    QiYunNeiCunPeiZhiJiLei config;
    config.Open(programPath(impossible));
    const std::string digest = config.ContentDigest();
    config.SetValue(u"s", u"k", u"v");

    EXPECT_FALSE(config.Save());
    EXPECT_EQ(config.LastSaveFailure().kind, ConfigSaveFailure::Kind::WriteFailed);
    EXPECT_FALSE(config.LastSaveFailure().writeReason.empty());
    EXPECT_EQ(config.ContentDigest(), digest);
    // The same content is tried again, not reported as already saved.
    EXPECT_FALSE(config.Save());

    // Saving elsewhere works and only then takes the new digest.
    const auto good = dir.file("good.ini");
    EXPECT_TRUE(config.Save(programPath(good)));
    EXPECT_FALSE(config.LastSaveFailure().failed());
    EXPECT_EQ(config.ContentDigest(), Sha1::hexDigest(utf16le(u"[s]\r\nk=v\r\n")));
    EXPECT_TRUE(std::filesystem::exists(good));

    QiYunNeiCunPeiZhiJiLei neverOpened;
    neverOpened.SetValue(u"s", u"k", u"v");
    EXPECT_FALSE(neverOpened.Save());
    EXPECT_EQ(neverOpened.LastSaveFailure().kind, ConfigSaveFailure::Kind::NoPath);
    EXPECT_TRUE(neverOpened.ContentDigest().empty());
}

TEST(ConfigStore, FileThatCannotBeReadIsNotOverwritten) {
    TempDir dir;
    const auto folder = dir.file("folder.ini");
    std::filesystem::create_directory(folder);
    // A pipe with no writer would block a plain read for ever.
    const auto pipe = dir.file("pipe.ini");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const auto& path : {folder, pipe}) {
        SCOPED_TRACE(path.filename().string());
        QiYunNeiCunPeiZhiJiLei config;
        EXPECT_TRUE(config.Open(programPath(path)));
        EXPECT_EQ(config.OpenReport().state, ConfigOpenReport::State::Unreadable);
        config.SetValue(u"s", u"k", u"v");
        EXPECT_FALSE(config.Save());
        EXPECT_EQ(config.LastSaveFailure().kind, ConfigSaveFailure::Kind::FileUnreadable);
        // Another path is still fine, and a later Open of a good file lifts
        // the guard.
        EXPECT_TRUE(config.Save(programPath(dir.file("other.ini"))));
        config.Open(programPath(dir.file("other.ini")));
        config.SetValue(u"s", u"k", u"w");
        EXPECT_TRUE(config.Save());
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::filesystem::status(pipe).type(), std::filesystem::file_type::fifo);
}

std::string utf16be(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c >> 8));
        bytes.push_back(static_cast<char>(c & 0xFF));
    }
    return bytes;
}

// The "软件配置.ini.损坏-*" files beside file.
std::vector<std::filesystem::path> damagedCopies(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> copies;
    const std::string prefix = file.filename().string() + ".损坏-";
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) copies.push_back(entry.path());
    return copies;
}

// Every kind of damage a settings file has been seen with. After the load
// and the save at exit, either its settings were read, or its bytes are kept
// beside it as a dated copy; never neither.
TEST(ConfigStore, DamagedFilesAreReadOrKeptBeforeTheyAreReplaced) {
    const std::u16string text = u"[主界面]\r\n菜单总在最前=真\r\n最近打开文件=/a|/b\r\n[查找替换面板]\r\n编辑框查找内容=x\r\n";
    struct Setting {
        std::u16string section, key, value;
    };
    const Setting settings[] = {
        {u"主界面", u"菜单总在最前", u"真"},
        {u"主界面", u"最近打开文件", u"/a|/b"},
        {u"查找替换面板", u"编辑框查找内容", u"x"},
    };
    const std::string le = "\xFF\xFE" + utf16le(text);
    std::string garbage;
    std::mt19937 random(7);
    for (int i = 0; i < 301; ++i) garbage.push_back(static_cast<char>(random()));
    std::string huge = le + utf16le(u"[填充]\r\n");
    while (huge.size() <= kMaxConfigFileSize) huge += utf16le(u"k" + std::u16string(2000, u'x') + u"\r\n");
    std::string utf8 = utf8FromUtf16(text);
    const std::string badUtf8 = "\xEF\xBB\xBF" + utf8.insert(utf8.find("/a"), "\xFF");

    using D = ConfigDamage;
    struct Case {
        const char* name;
        std::string bytes;
        bool copied;
        D damage;
        int settingsRead;  // of the three, counted from the first
    };
    const Case cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8FromUtf16(text), false, D::None, 3},
        {"UTF-8 without mark", utf8FromUtf16(text), true, D::UnknownForm, 0},
        {"UTF-16BE with mark", "\xFE\xFF" + utf16be(text), false, D::None, 3},
        {"UTF-16BE without mark", utf16be(text), true, D::UnknownForm, 0},
        {"UTF-16LE without mark", utf16le(text), false, D::None, 3},
        {"cut inside a line", le.substr(0, le.find(utf16le(u"/b"))), true, D::UnfinishedLastLine, 1},
        {"cut inside a character", le.substr(0, le.size() - 1), true, D::OddLength, 2},
        {"garbage bytes", garbage, true, D::OddLength, 0},
        {"empty", "", false, D::None, 0},
        {"huge", huge, true, D::TooLarge, 0},
        {"NUL bytes where the text was", std::string(le.size(), '\0'), true, D::UnknownForm, 0},
        {"section line never closed", "\xFF\xFE" + utf16le(u"[主界面\r\n菜单总在最前=真\r\n"), true, D::UnparsedLine, 0},
        {"lines the format does not have", "\xFF\xFE" + utf16le(u"; 注释\r\n" + text + u"无等号\r\n"), true,
         D::UnparsedLine, 3},
        {"UTF-8 mark with bytes that are not UTF-8", badUtf8, true, D::InvalidUtf8, 1},
    };
    int lostWithoutCopy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.write("软件配置.ini", c.bytes);
        QiYunNeiCunPeiZhiJiLei config;
        config.Open(programPath(file));
        const ConfigOpenReport& report = config.OpenReport();
        EXPECT_EQ(report.damage, c.damage);
        EXPECT_EQ(report.state, c.damage == D::None ? ConfigOpenReport::State::Read : ConfigOpenReport::State::Damaged);
        int read = 0;
        for (const Setting& setting : settings) {
            if (config.GetValue(setting.section, setting.key) != setting.value) break;
            ++read;
        }
        EXPECT_EQ(read, c.settingsRead);

        // The exit writes the settings whatever they are.
        config.SetValue(u"主界面", u"窗口位置<DPI1>主窗口", u"10,20,800,600,0");
        ASSERT_TRUE(config.Save());
        const auto copies = damagedCopies(file);
        ASSERT_EQ(copies.size(), c.copied ? 1u : 0u);
        if (c.copied) {
            EXPECT_EQ(utf8FromUtf16(report.copyPath), copies[0].string());
            EXPECT_BYTES_EQ(readAll(copies[0]), c.bytes);
        }
        if (!c.copied && read < 3 && c.bytes.size() > 0) ++lostWithoutCopy;
        EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + config.SerializedBytes());

        // The rewritten file is whole: the next start reads it in full and
        // keeps no further copy.
        QiYunNeiCunPeiZhiJiLei next;
        next.Open(programPath(file));
        EXPECT_EQ(next.OpenReport().state, ConfigOpenReport::State::Read);
        EXPECT_EQ(damagedCopies(file).size(), copies.size());
    }
    EXPECT_EQ(lostWithoutCopy, 0);
}

TEST(ConfigStore, FilesThatHoldNothingAreNotDamaged) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        ConfigOpenReport::State state;
    };
    const Case cases[] = {
        {"missing", std::nullopt, ConfigOpenReport::State::Missing},
        {"empty", "", ConfigOpenReport::State::Read},
        {"mark only", "\xFF\xFE", ConfigOpenReport::State::Read},
        {"half a mark", "\xFF", ConfigOpenReport::State::Read},
        {"UTF-8 mark only", "\xEF\xBB\xBF", ConfigOpenReport::State::Read},
        {"blank lines", "\xFF\xFE" + utf16le(u"\r\n\r\n"), ConfigOpenReport::State::Read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir.file("软件配置.ini");
        if (c.bytes) dir.write("软件配置.ini", *c.bytes);
        QiYunNeiCunPeiZhiJiLei config;
        config.Open(programPath(file));
        EXPECT_EQ(config.OpenReport().state, c.state);
        EXPECT_EQ(config.OpenReport().damage, ConfigDamage::None);
        EXPECT_TRUE(config.Save());
        EXPECT_TRUE(damagedCopies(file).empty());
    }
}

TEST(ConfigStore, DamagedCopyNeverReplacesAFile) {
    TempDir dir;
    const auto file = dir.write("软件配置.ini", "garbage");
    // Every name the copy could take around now is taken, up to the third
    // attempt: a second either side, as the clock's fraction may round
    // either way, and a few seconds on for a slow run.
    std::vector<std::filesystem::path> taken;
    for (int second = -1; second < 6; ++second) {
        const DateTimeFields at = fieldsFromOleDate(currentOleDate() + second / 86400.0);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            const std::u16string name = QiYunNeiCunPeiZhiJiLei::DamagedCopyPath(
                programPath(file), at.year, at.month, at.day, at.hour, at.minute, at.second, attempt);
            taken.push_back(dir.write(std::filesystem::path(utf8FromUtf16(name)).filename().string(), "taken"));
        }
    }
    EXPECT_EQ(QiYunNeiCunPeiZhiJiLei::DamagedCopyPath(u"/d/软件配置.ini", 2026, 1, 2, 3, 4, 5, 1),
              u"/d/软件配置.ini.损坏-20260102-030405");
    EXPECT_EQ(QiYunNeiCunPeiZhiJiLei::DamagedCopyPath(u"/d/c.ini", 2026, 12, 13, 19, 23, 30, 2),
              u"/d/c.ini.损坏-20261213-192330-2");

    QiYunNeiCunPeiZhiJiLei config;
    config.Open(programPath(file));
    const std::u16string copy = config.OpenReport().copyPath;
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.substr(copy.size() - 2), u"-4");
    EXPECT_EQ(readAll(utf8FromUtf16(copy)), "garbage");
    for (const auto& path : taken) EXPECT_EQ(readAll(path), "taken") << path;
}

TEST(ConfigStore, DamagedFileWithoutACopyIsNeverOverwritten) {
    TempDir dir;
    // The dated name is too long for the file system while the file's own
    // name is not, so no copy can be made.
    const auto file = dir.write(std::string(240, 'c'), "\xFF\xFE" + utf16le(u"[s]\r\nk=v"));
    QiYunNeiCunPeiZhiJiLei config;
    config.Open(programPath(file));
    EXPECT_EQ(config.OpenReport().state, ConfigOpenReport::State::Damaged);
    EXPECT_TRUE(config.OpenReport().copyPath.empty());
    EXPECT_EQ(config.OpenReport().error, ENAMETOOLONG);
    config.SetValue(u"s", u"j", u"w");
    EXPECT_FALSE(config.Save());
    EXPECT_EQ(config.LastSaveFailure().kind, ConfigSaveFailure::Kind::DamagedFileNotKept);
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[s]\r\nk=v"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // Saving elsewhere is still possible.
    EXPECT_TRUE(config.Save(programPath(dir.file("other.ini"))));
}

TEST(ConfigStore, LineBreaksInsideStoredTextsCannotBreakTheFile) {
    // A CR LF given straight to SetValue (not through WriteText) would end
    // the line early and let the rest read as a section header.
    QiYunNeiCunPeiZhiJiLei config;
    config.SetValue(u"s\r\n", u"k\r\n[x]", u"v\r\n[evil]\r\na=b");
    EXPECT_BYTES_EQ(config.SerializedBytes(), utf16le(u"[s\x1E]\r\nk\x1E[x]=v\x1E[evil]\x1E" u"a=b\r\n"));

    TempDir dir;
    const auto file = dir.file("c.ini");
    ASSERT_TRUE(config.Save(programPath(file)));
    QiYunNeiCunPeiZhiJiLei again;
    again.Open(programPath(file));
    std::vector<std::u16string> keys;
    EXPECT_EQ(again.ListKeys(keys), 1);
    EXPECT_EQ(again.GetValue(u"s\x1E", u"k\x1E[x]"), u"v\x1E[evil]\x1E" u"a=b");
}

TEST(ConfigStore, LongValuesRoundTrip) {
    std::u16string value;
    for (int i = 0; i < 1 << 20; ++i) value.push_back(static_cast<char16_t>(i % 3 == 0 ? u'中' : u'a' + i % 26));
    TempDir dir;
    const auto file = dir.file("c.ini");
    QiYunNeiCunPeiZhiJiLei config;
    config.SetValue(u"s", u"k", value);
    ASSERT_TRUE(config.Save(programPath(file)));
    QiYunNeiCunPeiZhiJiLei again;
    again.Open(programPath(file));
    EXPECT_TRUE(again.GetValue(u"s", u"k") == value);
}

TEST(ConfigStore, TruncatedFileKeepsEveryCompleteLine) {
    const std::u16string text = u"[主界面]\r\n菜单总在最前=真\r\n最近打开文件=/a|/b\r\n[查找替换面板]\r\n编辑框查找内容=x\x1Ey\r\n";
    const std::string bytes = "\xFF\xFE" + utf16le(text);
    struct Entry {
        std::u16string section, key, value;
        std::size_t lineEnd;  // byte offset just after the line's CR LF
    };
    const std::vector<Entry> entries = {
        {u"主界面", u"菜单总在最前", u"真", bytes.find(utf16le(u"最近"))},
        {u"主界面", u"最近打开文件", u"/a|/b", bytes.find(utf16le(u"[查找"))},
        {u"查找替换面板", u"编辑框查找内容", u"x\x1Ey", bytes.size()},
    };
    std::vector<std::size_t> lineEnds;
    for (std::size_t at = bytes.find(utf16le(u"\r\n")); at != std::string::npos;
         at = bytes.find(utf16le(u"\r\n"), at + 1)) {
        if (at % 2 == 0) lineEnds.push_back(at + 4);
    }
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        QiYunNeiCunPeiZhiJiLei config;
        const ConfigOpenReport report = config.OpenBytes(bytes.substr(0, cut));
        // A line cut short is not read at all: its value may be cut too.
        for (const Entry& e : entries)
            EXPECT_EQ(config.GetValue(e.section, e.key, u"missing"), cut >= e.lineEnd ? e.value : u"missing");
        // Only a cut within the mark or at a line's end leaves a file that
        // reads in full; a first line cut after its CR is a file of CR lines.
        const bool whole = cut <= 2 || cut == lineEnds[0] - 2 ||
                           std::find(lineEnds.begin(), lineEnds.end(), cut) != lineEnds.end();
        EXPECT_EQ(report.state, whole ? ConfigOpenReport::State::Read : ConfigOpenReport::State::Damaged);
        if (!whole) {
            EXPECT_EQ(report.damage, cut % 2             ? ConfigDamage::OddLength
                                     : cut < lineEnds[0] ? ConfigDamage::UnknownForm
                                                         : ConfigDamage::UnfinishedLastLine);
        }
    }
}

TEST(ConfigStore, PumpMayChangeTheConfigurationWhileSaving) {
    QiYunNeiCunPeiZhiJiLei config;
    config.SetValue(u"a", u"k", u"1");
    config.SetValue(u"b", u"k", u"2");
    config.SetValue(u"c", u"k", u"3");
    int calls = 0;
    config.SetSectionPump([&] {
        if (++calls == 1) {
            config.DeleteValue(u"b", u"");
            config.SetValue(u"c", u"j", u"4");
        }
    });
    TempDir dir;
    const auto file = dir.file("c.ini");
    ASSERT_TRUE(config.Save(programPath(file)));
    EXPECT_EQ(calls, 3);
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[a]\r\nk=1\r\n[c]\r\nj=4\r\nk=3\r\n"));
}

// An event handler run by the pump may change the configuration and save
// it; neither save may leave the file with stale sections, and the pump is
// not entered again from inside itself.
TEST(ConfigStore, SaveFromInsideThePumpLeavesTheNewestContent) {
    TempDir dir;
    const auto file = dir.file("c.ini");
    QiYunNeiCunPeiZhiJiLei config;
    config.Open(programPath(file));
    config.SetValue(u"a", u"k", u"1");
    config.SetValue(u"b", u"k", u"2");
    int calls = 0;
    int depth = 0;
    config.SetSectionPump([&] {
        ++calls;
        EXPECT_EQ(++depth, 1);
        if (calls == 2) {
            // "a" is already serialised by now.
            config.SetValue(u"a", u"k", u"new");
            EXPECT_TRUE(config.Save());
            EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[a]\r\nk=new\r\n[b]\r\nk=2\r\n"));
            dir.write("c.ini", "marker");
        }
        --depth;
    });
    ASSERT_TRUE(config.Save());
    EXPECT_EQ(calls, 2);
    // The outer save found the content it would write already saved.
    EXPECT_EQ(readAll(file), "marker");

    // A change without a nested save is written by the outer one.
    calls = 0;
    config.SetSectionPump([&] {
        if (++calls == 2) config.SetValue(u"a", u"k", u"newer");
    });
    config.SetValue(u"b", u"k", u"3");
    ASSERT_TRUE(config.Save());
    EXPECT_BYTES_EQ(readAll(file), "\xFF\xFE" + utf16le(u"[a]\r\nk=newer\r\n[b]\r\nk=3\r\n"));
}

// Whatever the file holds, loading never fails, and what was loaded survives
// being written out and loaded again unchanged.
TEST(ConfigStore, ArbitraryBytesLoadAndRoundTrip) {
    std::mt19937 random(20240601);
    const std::u16string pieces[] = {u"[", u"]", u"=", u"\r", u"\n", u"\r\n", u"a", u"中", u"\x1E",
                                     u"\xD800", u"\xDC00", u"\xFEFF", u"[s]\r\n", u"k=v\r\n", u""};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string bytes;
        if (round % 2 == 0) {
            const int length = static_cast<int>(random() % 200);
            for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>(random()));
        } else {
            std::u16string text;
            const int count = static_cast<int>(random() % 60);
            for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
            bytes = (random() % 2 ? "\xFF\xFE" : "") + utf16le(text);
        }
        QiYunNeiCunPeiZhiJiLei config;
        openBytes(config, bytes);
        const std::string content = config.SerializedBytes();
        QiYunNeiCunPeiZhiJiLei again;
        openBytes(again, "\xFF\xFE" + content);
        EXPECT_BYTES_EQ(again.SerializedBytes(), content);
    }
}

}  // namespace
}  // namespace yunjian
