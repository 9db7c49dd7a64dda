// The desktop's trash: entries keep their bytes, a second entry of one name
// gets a name of its own, and without a trash nothing moves.
#include "folderchooser/Trash.h"

#include "support/TestSupport.h"
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>

namespace yunjian {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// XDG_DATA_HOME puts the trash at <tmp>/data/Trash, with entries under files and their records
// under info.
TEST(Trash, MovesIntoTheHomeTrashWithItsInformation) {
    TempDir dir;
    const std::string data = dir.file("data").string();
    const auto env = [&](const char* name) -> const char* {
        return std::string(name) == "XDG_DATA_HOME" ? data.c_str() : nullptr;
    };
    // A name that is not UTF-8 and has a blank keeps its bytes.
    const std::string name = "caf\xE9 1";
    // The second round trashes a new folder of the same name. The first entry keeps its name and
    // the new one gets ".2" appended.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        fs::create_directories(dir.file(name) / "inner");
        const TrashResult result = moveToTrash(utf16FromUtf8(dir.file(name).string()), env, 0);
        ASSERT_TRUE(result) << result.error;
        const std::string entry = round == 1 ? name : name + ".2";
        EXPECT_FALSE(fs::exists(dir.file(name)));
        EXPECT_TRUE(fs::is_directory(dir.file("data/Trash/files") / entry / "inner"));
        EXPECT_EQ(utf8FromUtf16(result.trashedPath), (dir.file("data/Trash/files") / entry).string());
        const std::string info = test::readAll(dir.file("data/Trash/info") / (entry + ".trashinfo"));
        // Only the header and the Path line before DeletionDate are compared.
        EXPECT_EQ(info.substr(0, info.find("DeletionDate=")),
                  "[Trash Info]\nPath=" + trashInfoPath(dir.file(name).string()) + "\n");
    }
    // Blanks become %20 and "%" becomes %25. The raw byte is written as %E9, while "/", "_" and
    // "~" stay as they are.
    EXPECT_EQ(trashInfoPath("/a b/caf\xE9/x%_~.txt"), "/a%20b/caf%E9/x%25_~.txt");
}

TEST(Trash, WithoutATrashNothingMoves) {
    TempDir dir;
    dir.write("blocked", "a file where the data folder would be");
    // The data folder lies below a regular file, so no trash can be made there and moving fails
    // with ENOTDIR while the folder stays put.
    const std::string data = dir.file("blocked/share").string();
    const auto env = [&](const char* name) -> const char* {
        return std::string(name) == "XDG_DATA_HOME" ? data.c_str() : nullptr;
    };
    fs::create_directories(dir.file("folder/inner"));
    const TrashResult result = moveToTrash(utf16FromUtf8(dir.file("folder").string()), env, 0);
    EXPECT_EQ(result.error, ENOTDIR);
    EXPECT_TRUE(fs::is_directory(dir.file("folder/inner")));
    EXPECT_EQ(moveToTrash(utf16FromUtf8(dir.file("missing").string()), env, 0).error, ENOENT);
    // A relative path is refused with EINVAL before anything is touched.
    EXPECT_EQ(moveToTrash(u"relative", env, 0).error, EINVAL);
}

}  // namespace
}  // namespace yunjian
