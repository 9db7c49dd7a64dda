/*
 * Tests the Qt side of the icon set: IconSet opens a file written in the icon-set format, reports
 * each image's natural size and renders images to QImage at a requested size or as a square at a
 * device pixel ratio. Bad numbers, bad SVG and unusable sizes give a null image. A missing or
 * damaged file gives a null image for every number and sets lastError(). The fixture writes files
 * into a TempDir and resets the set after each test.
 */
#include "widgets/gui/IconSet.h"

#include "support/TestSupport.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace yunjian {
namespace {

using test::TempDir;

// QString::fromStdString reads its input as UTF-8.
QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// The drawing is 20 by 10, and only its left half (x 0 to 10) is filled red, so the right half
// shows whether empty areas stay transparent.
const char* kRedSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">"
    "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\"/></svg>";

class IconSetTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so dir would be destroyed before set. Resetting set
    // here happens while the temporary folder still exists.
    void TearDown() override { set.reset(); }
    IconSet set;
    TempDir dir;
};

TEST_F(IconSetTest, RendersAnImageAtTheAskedSize) {
    IconSetFile file;
    file.set(7, kRedSquare);
    // Image 8 is not valid SVG, yet openFile still succeeds; only that one number fails to render
    // below.
    file.set(8, "<svg this is not valid");
    ASSERT_TRUE(set.openFile(qpath(dir.write("qiyun.svgs", file.serialise()))));

    // The natural size comes from the SVG's width and height, 20 by 10.
    EXPECT_EQ(QSize(20, 10), set.naturalSize(7));
    const QImage image = set.render(7, QSize(40, 20));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(QSize(40, 20), image.size());
    // At 40 by 20 the scale is 2, so the red rectangle covers x 0 to 20: pixel (5,10) is red and
    // (35,10) lies in the empty half.
    EXPECT_EQ(QColor(255, 0, 0), image.pixelColor(5, 10));
    EXPECT_EQ(0, image.pixelColor(35, 10).alpha()) << "outside the drawing stays transparent";

    // A side of 16 at ratio 2.0 gives 32 by 32 device pixels while reporting 16 by 16 logical
    // size. The image is square even though the drawing is 20 by 10.
    const QImage sharp = set.renderSquare(7, 16, 2.0);
    EXPECT_EQ(QSize(32, 32), sharp.size()) << "rendered at device pixels";
    EXPECT_EQ(QSizeF(16, 16), sharp.deviceIndependentSize());

    struct Case {
        const char* name;
        int number;
        QSize size;
    };
    // Every miss gives a null image. The 100000 by 100000 case shows there is an upper bound on
    // size as well as the checks for zero and negative sizes.
    const Case misses[] = {
        {"unknown number", 9, {16, 16}},
        {"invalid SVG", 8, {16, 16}},
        {"empty size", 7, {0, 16}},
        {"negative size", 7, {-4, -4}},
        {"absurd size", 7, {100000, 100000}},
    };
    for (const Case& c : misses) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(set.render(c.number, c.size).isNull());
    }
}

TEST_F(IconSetTest, MissingOrDamagedFileCostsOnlyTheIcons) {
    EXPECT_FALSE(set.openFile(qpath(dir.file("absent.svgs"))));
    EXPECT_FALSE(set.isLoaded());
    EXPECT_TRUE(set.render(506, QSize(16, 16)).isNull());

    IconSetFile file;
    file.set(506, kRedSquare);
    const std::string bytes = file.serialise();
    // Half of the file is kept. Image 506 was in the file, but it is not rendered, so a damaged
    // file loads nothing at all.
    EXPECT_FALSE(set.openFile(qpath(dir.write("cut.svgs", bytes.substr(0, bytes.size() / 2)))));
    EXPECT_FALSE(set.lastError().isEmpty());
    EXPECT_TRUE(set.render(506, QSize(16, 16)).isNull());
}

#ifdef YUNJIAN_BUILT_ICON_SET
// Every image the program asks for is in the shipped set and draws
// something at the sizes it is used at.
TEST_F(IconSetTest, ShippedSetHoldsEveryIconTheProgramUses) {
    ASSERT_TRUE(set.openFile(QString::fromUtf8(YUNJIAN_BUILT_ICON_SET))) << set.lastError().toStdString();
    const int used[] = {500, 501, 502, 503, 504, 505, 506, 507, 508, 511, 514, 515,
                        524, 525, 526, 527, 528, 529, 530, 531, 532, 533, 534, 535};
    for (int number : used) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(set.naturalSize(number).isEmpty());
        for (int side : {14, 24}) {
            const QImage image = set.renderSquare(number, side);
            ASSERT_FALSE(image.isNull());
            int opaque = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) opaque += image.pixelColor(x, y).alpha() > 128;
            // The image must be more than a tenth opaque. Worked example: for side 14, 196/10 =
            // 19, so at least 20 pixels need alpha above 128; for side 24, at least 58 do.
            EXPECT_GT(opaque, side * side / 10) << "side " << side;
        }
    }
}
#endif

}  // namespace
}  // namespace yunjian
