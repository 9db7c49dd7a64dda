// End-to-end: `yunjian --screenshot OUT.png` starts the editor on the
// offscreen platform, shows the documents, writes a picture of the window
// and exits.
#include "support/TestSupport.h"
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace yunjian {
namespace {

using test::hexBytes;
using test::readAll;

// A build of the core alone (the sanitizer run) has a program without window.
#define SKIP_WITHOUT_WINDOW()                                                         \
    if (!YUNJIAN_BINARY_HAS_GUI) GTEST_SKIP() << "this build of the program has no window"

// The exit code, or -1 when the program did not end by itself in time.
// `runner` goes in front of the program (to run it as another user).
int runScreenshot(const std::string& configDir, const std::string& out, const std::vector<std::string>& files,
                  const std::string& runner = {}, const std::string& errFile = "/dev/null") {
    std::string command = "QT_QPA_PLATFORM=offscreen YUNJIAN_ACP=936 timeout 60 " + runner + test::shellQuoted(YUNJIAN_BINARY) +
                          " --config-dir " + test::shellQuoted(configDir) + " --screenshot " + test::shellQuoted(out);
    for (const std::string& f : files) command += " " + test::shellQuoted(f);
    command += " >/dev/null 2>" + test::shellQuoted(errFile);
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 124) return -1;
    return WEXITSTATUS(status);
}

std::uint32_t bigEndian32(const std::string& bytes, size_t at) {
    std::uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

TEST(Screenshot, WritesAPictureOfTheWindowAndExits) {
    SKIP_WITHOUT_WINDOW();
    test::TempDir dir;
    const std::string gbk = dir.write("gbk.txt", hexBytes("D6 D0 CE C4 0D 0A 61 62")).string();
    const std::string bom = dir.write("bom.html", hexBytes("EF BB BF 3C 70 3E E4 B8 AD 0A")).string();
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string out;
        int exitCode;
    };
    const Case cases[] = {
        {"two files", {gbk, bom}, (dir.path() / "two.png").string(), 0},
        {"a new page", {}, (dir.path() / "empty.png").string(), 0},
        {"a folder only: a new page", {dir.path().string()}, (dir.path() / "folder.png").string(), 0},
        {"a picture that cannot be written", {gbk}, (dir.path() / "no" / "such" / "x.png").string(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = (dir.path() / ("config-" + std::string(c.name))).string();
        ASSERT_EQ(runScreenshot(config, c.out, c.files), c.exitCode);
        if (c.exitCode != 0) {
            EXPECT_FALSE(std::filesystem::exists(c.out));
            continue;
        }
        const std::string png = readAll(c.out);
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), hexBytes("89 50 4E 47 0D 0A 1A 0A"));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        // The design client size at scale 1.
        EXPECT_EQ(bigEndian32(png, 16), 1200u);
        EXPECT_EQ(bigEndian32(png, 20), 720u);
        // Opening files writes the state, into the given folder.
        if (!c.files.empty()) {
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(config) / "软件配置.ini"));
        }
    }
    EXPECT_EQ(readAll(gbk), hexBytes("D6 D0 CE C4 0D 0A 61 62")) << "showing a file never writes it";
}

// A message box would wait for ever without a display: the read failure goes
// to stderr and the picture is taken all the same.
TEST(Screenshot, AFileThatCannotBeReadDoesNotHoldThePictureUp) {
    SKIP_WITHOUT_WINDOW();
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path file = dir.write("secret.txt", "keep me");
    fs::permissions(file, fs::perms::none);
    // Root reads every file, so as root the program runs as nobody, who
    // must be able to write the picture and the settings here.
    std::string runner;
    if (::geteuid() == 0) {
        if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
        runner = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        fs::permissions(dir.path(), fs::perms::all);
    }
    const std::string out = (dir.path() / "shot.png").string();
    const std::string err = (dir.path() / "err.txt").string();
    ASSERT_EQ(runScreenshot((dir.path() / "config").string(), out, {file.string()}, runner, err), 0);
    EXPECT_EQ(readAll(out).substr(0, 8), hexBytes("89 50 4E 47 0D 0A 1A 0A"));
    EXPECT_NE(readAll(err).find("读取失败：" + file.string()), std::string::npos) << readAll(err);
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(readAll(file), "keep me");
}

// A file the program cannot hold in memory leaves its tab unread, with the
// reason, and the program goes on: the address space is limited so that
// the edit box's text does not fit, decoded (zeros read as UTF-16) or as
// the bytes are (ASCII). The files are sparse, cheap to make and to read.
TEST(Screenshot, AFileTooLargeForMemoryLeavesItsTabUnread) {
    SKIP_WITHOUT_WINDOW();
    if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path zeros = dir.file("zeros.txt");
    fs::resize_file(dir.write("zeros.txt", ""), std::uintmax_t(800) << 20);
    const fs::path ascii = dir.write("ascii.txt", "ascii text");
    fs::resize_file(ascii, 400u << 20);
    const std::string small = dir.write("small.txt", "ok").string();
    for (const fs::path& big : {zeros, ascii}) {
        SCOPED_TRACE(big.filename().string());
        const std::string out = (dir.path() / "shot.png").string();
        const std::string err = (dir.path() / "err.txt").string();
        ASSERT_EQ(runScreenshot((dir.path() / "config").string(), out, {big.string(), small},
                                "prlimit --as=" + std::to_string(350u << 20) + " ", err),
                  0)
            << readAll(err);
        EXPECT_EQ(readAll(out).substr(0, 8), hexBytes("89 50 4E 47 0D 0A 1A 0A"));
        const std::string said = readAll(err);
        const std::size_t failure = said.find("读取失败：" + big.string() + "\n");
        ASSERT_NE(failure, std::string::npos) << said;
        EXPECT_NE(said.find("内存不足", failure), std::string::npos) << said;
    }
}

// A text that fits in memory with a line whose layout does not: drawing any
// of the line lays all of it out, several bytes per byte, so the file is
// refused before it is shown, with the reason, instead of memory running
// out while the window paints (which left the tab showing another tab's
// text and said only that some operation had failed). One line of zeros
// read as UTF-16 (128 MiB in the edit box) and one of ASCII (160 MiB),
// under an address space that holds the text but not its layout.
TEST(Screenshot, ALineTooLongToLayOutInTheMemoryLeftLeavesItsTabUnread) {
    SKIP_WITHOUT_WINDOW();
    if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit is not installed";
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path zeros = dir.write("zeros.bin", "");
    fs::resize_file(zeros, std::uintmax_t(256) << 20);
    const fs::path ascii = dir.write("line.txt", "one line");
    fs::resize_file(ascii, std::uintmax_t(160) << 20);
    const std::string small = dir.write("small.txt", "x\r\n").string();
    for (const fs::path& big : {zeros, ascii}) {
        SCOPED_TRACE(big.filename().string());
        const std::string out = (dir.path() / "shot.png").string();
        const std::string err = (dir.path() / "err.txt").string();
        ASSERT_EQ(runScreenshot((dir.path() / "config").string(), out, {big.string(), small},
                                "prlimit --as=" + std::to_string(std::uint64_t(900) << 20) + " ", err),
                  0)
            << readAll(err);
        EXPECT_EQ(readAll(out).substr(0, 8), hexBytes("89 50 4E 47 0D 0A 1A 0A"));
        const std::string said = readAll(err);
        EXPECT_NE(said.find("读取失败：" + big.string() + "\n文件太大，内存不足（文件 "), std::string::npos) << said;
        EXPECT_EQ(said.find("刚才的操作没有完成"), std::string::npos) << said;
    }
}

// Relative names mean the files in the folder the program was started in,
// and names that are not UTF-8 keep their bytes: both reach the recent list
// as the absolute paths of those very files. Paths that do not open are
// named on stderr.
TEST(Screenshot, FileArgumentsAreTakenFromTheStartFolderByTheirBytes) {
    SKIP_WITHOUT_WINDOW();
    namespace fs = std::filesystem;
    test::TempDir dir;
    const fs::path work = dir.path() / "work";
    fs::create_directory(work);
    dir.write("a.txt", "alpha");
    dir.write("caf\xE9.txt", "latin");
    const fs::path config = dir.path() / "config";
    const std::string err = (dir.path() / "err.txt").string();
    const std::string command = "cd " + test::shellQuoted(work.string()) +
                                " && QT_QPA_PLATFORM=offscreen YUNJIAN_ACP=936 timeout 60 " + test::shellQuoted(YUNJIAN_BINARY) +
                                " --config-dir " + test::shellQuoted(config.string()) + " --screenshot " +
                                test::shellQuoted((dir.path() / "shot.png").string()) +
                                " .. missing.txt ../a.txt '../caf\xE9.txt' >/dev/null 2>" + test::shellQuoted(err);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << readAll(err);

    const std::string errText = readAll(err);
    EXPECT_NE(errText.find(dir.path().string() + ": 是文件夹"), std::string::npos) << errText;
    // A name where no file is yet opens as a page for it, and creates nothing.
    EXPECT_EQ(errText.find("missing.txt"), std::string::npos) << errText;
    EXPECT_FALSE(fs::exists(work / "missing.txt"));

    // The settings file is UTF-16LE; the recent list is one line of it.
    const std::string stored = readAll(config / "软件配置.ini");
    std::u16string text(stored.size() / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(stored[2 * i]) |
                                        (static_cast<unsigned char>(stored[2 * i + 1]) << 8));
    const std::u16string key = u"最近打开文件=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::u16string::npos);
    const size_t end = text.find(u'\r', at);
    EXPECT_EQ(text.substr(at + key.size(), end - at - key.size()),
              utf16FromUtf8((dir.path() / "a.txt").string()) + u"|" +
                  utf16FromUtf8((dir.path() / "caf\xE9.txt").string()));
    EXPECT_EQ(readAll(dir.path() / "caf\xE9.txt"), "latin");
}

}  // namespace
}  // namespace yunjian
