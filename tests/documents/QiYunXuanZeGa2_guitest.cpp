/*
 * GUI tests for the QiYunXuanZeGa2 tab strip. Each test drives it inside a shown host window and
 * checks tab geometry, row wrapping, height reports, selection from synthetic mouse events,
 * colours, estimated widths, icons and display scaling. The fixture builds the strip with layout
 * switched off, applies its settings, connects every signal to a text log, and only then switches
 * layout on and shows the host, so the first real layout is counted. Tests read the log, the tab
 * buttons' geometry and check states. The display scale and the icon set are process-wide, so
 * teardown restores them for the next test.
 */
#include "documents/gui/QiYunXuanZeGa2.h"

#include "platform/DisplayScale.h"
#include "widgets/gui/IconSet.h"
#include "support/TestSupport.h"
#include "widgets/gui/FontFromDescription.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace yunjian {
namespace {

// Sends one synthetic mouse event straight to the widget. A release reports no buttons held, as Qt
// does after the button goes up. A press or double-click reports the pressed button as held.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos = {3, 3}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void click(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, b);
    mouse(w, QEvent::MouseButtonRelease, b);
}
// Follows the order Qt itself delivers: press, release, double-click, release. The strip therefore
// sees an ordinary click first, and the second release reports a click again before the
// double-click signal.
void doubleClick(QWidget* w) {
    click(w);
    mouse(w, QEvent::MouseButtonDblClick, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, Qt::LeftButton);
}

// Uses the same description string that makeStrip passes to setFont, so these metrics match the
// strip's own text widths.
QFont fontFromDescriptionForTest() { return fontFromDescription(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0")); }

// A strip set up as the main window sets it up, inside a shown host window.
class TabStripTest : public ::testing::Test {
protected:
    void SetUp() override { makeStrip(1062); }
    // The host owns the strip as a child, so resetting it destroys both. The scale factor and icon
    // set are shared by all tests, so they are put back here.
    void TearDown() override {
        host.reset();
        setAppScaleFactor(1.0);
        IconSet::instance().reset();
    }

    // Tests may call this again, as the narrow-strip test does. Reassigning host destroys the
    // previous host and strip. Settings are applied while layout is off so no half-configured
    // state gets laid out. The signals are connected before layout is re-enabled, so the first
    // layout's height report lands in heightChanges.
    void makeStrip(int width) {
        host = std::make_unique<QWidget>();
        host->resize(width, 300);
        strip = new QiYunXuanZeGa2(host.get());
        strip->setLayoutEnabled(false);
        strip->setTabHeight(26);
        strip->setContentInset(5);
        strip->setHoverBrightening(0);
        strip->setIconTransparentColour(0);
        strip->setFont(QStringLiteral("微软雅黑, 11, 0, 0, 0, 0, 0"));
        strip->setColourStyle(2);
        strip->setMultiRow(true);
        // The height of 32 is temporary: once layout runs, the strip resizes itself to 28 for one
        // row.
        strip->setGeometry(0, 0, width, 32);
        strip->setPreciseTextWidth(true);
        strip->setPerTabIcons(true);
        record();
        strip->setLayoutEnabled(true);
        host->show();
    }

    // The right-click entry also records selectedIndex at the moment the signal fires. The log
    // therefore shows whether selection changed before or after the report.
    void record() {
        QObject::connect(strip, &QiYunXuanZeGa2::tabClicked, [this](int i) { log.push_back("clicked " + std::to_string(i)); });
        QObject::connect(strip, &QiYunXuanZeGa2::selectionChangedByClick,
                         [this](int i) { log.push_back("selected " + std::to_string(i)); });
        QObject::connect(strip, &QiYunXuanZeGa2::tabRightClicked,
                         [this](int i) { log.push_back("right " + std::to_string(i) + " at " + std::to_string(strip->selectedIndex())); });
        QObject::connect(strip, &QiYunXuanZeGa2::selectionChangedByRightClick,
                         [this](int i) { log.push_back("right-selected " + std::to_string(i)); });
        QObject::connect(strip, &QiYunXuanZeGa2::doubleClicked, [this](int i) { log.push_back("double " + std::to_string(i)); });
        QObject::connect(strip, &QiYunXuanZeGa2::heightChanged, [this] { ++heightChanges; });
    }

    QRect tab(int i) const { return strip->tabButton(i)->geometry(); }
    // Counts changes of y in index order. This matches the number of rows only because tabs fill
    // the rows in order.
    int rows() const {
        int n = 0, lastY = -1;
        for (int i = 0; i < strip->tabCount(); ++i)
            if (tab(i).y() != lastY) ++n, lastY = tab(i).y();
        return n;
    }

    std::unique_ptr<QWidget> host;
    QiYunXuanZeGa2* strip = nullptr;
    std::vector<std::string> log;
    int heightChanges = 0;
};

// With inset 5, a tab starts at x 5, y 1, with height 26 and width 15 plus the caption's advance.
// QRect::right() is x+width-1, so right()+2 leaves a one-pixel gap. The separator sits just below
// the 26-pixel strip, and the window is 28 high.
TEST_F(TabStripTest, OneRowLayoutNumbers) {
    EXPECT_TRUE(strip->firstShowDone());
    EXPECT_EQ(1, heightChanges) << "the first layout reports the height once";
    strip->addTab(QStringLiteral("新页面1"));
    strip->addTab(QStringLiteral("readme.txt"));
    const QFontMetrics fm(fontFromDescriptionForTest());
    EXPECT_EQ(QRect(5, 1, 15 + fm.horizontalAdvance(QStringLiteral("新页面1")), 26), tab(0));
    EXPECT_EQ(QRect(tab(0).right() + 2, 1, 15 + fm.horizontalAdvance(QStringLiteral("readme.txt")), 26), tab(1))
        << "one pixel between tabs";
    EXPECT_EQ(26, strip->stripHeight());
    EXPECT_EQ(QRect(0, 26, 1062, 1), strip->separator()->geometry());
    EXPECT_EQ(28, strip->height());
    EXPECT_FALSE(strip->skipNextResize()) << "its own resize was consumed";
    EXPECT_EQ(1, heightChanges);
    EXPECT_TRUE(strip->tabButton(0)->isChecked());
    EXPECT_FALSE(strip->tabButton(1)->isChecked());
}

TEST_F(TabStripTest, RowsWrapAndReportEachHeightChangeOnce) {
    struct Step {
        int rows, stripHeight, windowHeight;
    };
    // Each extra row adds 27 pixels, a 26-pixel row plus a 1-pixel gap: 26, 53, 80. The window
    // height is always the strip height plus 2.
    const Step expected[] = {{1, 26, 28}, {2, 53, 55}, {3, 80, 82}};
    std::vector<int> changesAtRow(4, -1);
    // The loop stops after 40 tabs at most. After every tab, the current height-change count is
    // stored under the current row count, so each slot ends up holding the count seen while that
    // many rows existed.
    for (int i = 0; i < 40 && rows() < 3; ++i) {
        strip->addTab(QStringLiteral("文件名称比较长的文档%1.txt").arg(i));
        changesAtRow[rows()] = heightChanges;
    }
    ASSERT_EQ(3, rows());
    EXPECT_EQ(1, changesAtRow[1]);
    EXPECT_EQ(2, changesAtRow[2]) << "a second row fires once, more tabs in it fire nothing";
    EXPECT_EQ(3, changesAtRow[3]);
    for (int i = 0; i < strip->tabCount(); ++i) {
        SCOPED_TRACE(i);
        const QRect r = tab(i);
        EXPECT_LE(r.right(), 1061);
        // Rows begin at y = 1 + 27k. For example, y 55 gives (55-1)/27 = 2, and 1 + 54 = 55.
        EXPECT_EQ(1 + 27 * ((r.y() - 1) / 27), r.y()) << "rows at 1, 28, 55";
        if (i == 0) continue;
        const QRect prev = tab(i - 1);
        if (r.y() == prev.y()) {
            EXPECT_EQ(prev.right() + 2, r.x());
        } else {
            EXPECT_EQ(prev.y() + 27, r.y());
            EXPECT_EQ(5, r.x());
            EXPECT_GT(prev.right() + 2 + r.width(), 1062) << "wrapped only because it did not fit";
        }
    }
    EXPECT_EQ(expected[2].stripHeight, strip->stripHeight());
    EXPECT_EQ(expected[2].windowHeight, strip->height());

    // Closing tabs until one row remains reports the change back.
    const int before = heightChanges;
    // layoutTabs is called explicitly after each removal. Going from 3 rows to 2 to 1 should fire
    // exactly two height changes.
    while (rows() > 1) {
        strip->removeTab(strip->tabCount() - 1);
        strip->layoutTabs();
    }
    EXPECT_EQ(before + 2, heightChanges);
    EXPECT_EQ(expected[0].stripHeight, strip->stripHeight());
    EXPECT_EQ(expected[0].windowHeight, strip->height());
}

// A strip 120 wide leaves 120 - 5 = 115 pixels, so an over-wide tab is cut to 115. The second long
// tab cannot follow the first, so it starts row two at y 28. The short "a" cannot fit beside it
// either, so it opens row three at y 55.
TEST_F(TabStripTest, FirstTabNeverWrapsAndTooWideTabsAreCut) {
    makeStrip(120);
    strip->addTab(QStringLiteral("一个非常非常长的标题，比整个选择卡还要宽"));
    EXPECT_EQ(QRect(5, 1, 115, 26), tab(0)) << "first tab stays in row one, cut to the strip";
    strip->addTab(QStringLiteral("另一个非常非常长的标题，也比选择卡宽"));
    EXPECT_EQ(QRect(5, 28, 115, 26), tab(1));
    strip->addTab(QStringLiteral("a"));
    EXPECT_EQ(55, tab(2).y());
}

// A resize alone rewraps the tabs, with no explicit layoutTabs call, and reports the new height
// once. The separator follows the new width.
TEST_F(TabStripTest, ResizingRewrapsAtOnce) {
    for (int i = 0; i < 6; ++i) strip->addTab(QStringLiteral("文档%1.txt").arg(i));
    ASSERT_EQ(1, rows());
    const int before = heightChanges;
    strip->resize(200, strip->height());
    EXPECT_GT(rows(), 1);
    EXPECT_EQ(before + 1, heightChanges);
    EXPECT_EQ(200, strip->separator()->width());
    strip->resize(1062, strip->height());
    EXPECT_EQ(1, rows());
    EXPECT_EQ(28, strip->height());
}

// layoutTabs returns 0 in both states here, so only the tab's position shows whether layout
// actually ran.
TEST_F(TabStripTest, NothingIsLaidOutWhileDisabled) {
    strip->setLayoutEnabled(false);
    strip->addTab(QStringLiteral("a"));
    EXPECT_EQ(0, strip->layoutTabs());
    EXPECT_EQ(QPoint(0, 0), tab(0).topLeft()) << "not placed";
    strip->setLayoutEnabled(true);
    EXPECT_EQ(0, strip->layoutTabs());
    EXPECT_EQ(QPoint(5, 1), tab(0).topLeft());
}

// A left click on an unselected tab emits the selection signal before the click signal.
TEST_F(TabStripTest, LeftClickSelectsThenReports) {
    for (int i = 0; i < 3; ++i) strip->addTab(QStringLiteral("t%1").arg(i));
    click(strip->tabButton(2));
    EXPECT_EQ((std::vector<std::string>{"selected 2", "clicked 2"}), log);
    EXPECT_EQ(2, strip->selectedIndex());
    EXPECT_FALSE(strip->tabButton(0)->isChecked());
    EXPECT_TRUE(strip->tabButton(2)->isChecked());
    log.clear();
    click(strip->tabButton(2));
    EXPECT_TRUE(strip->tabButton(2)->isChecked()) << "clicking the selected tab keeps it selected";
}

// On a tab, only the release reports, and selection is already 1 when tabRightClicked fires. On
// the empty background at x 1000, past the three short tabs, the press itself reports -1,
// selection stays at 1, and a double-click there also reports -1.
TEST_F(TabStripTest, RightClickSelectsFirstAndBackgroundReportsMinusOne) {
    for (int i = 0; i < 3; ++i) strip->addTab(QStringLiteral("t%1").arg(i));
    mouse(strip->tabButton(1), QEvent::MouseButtonPress, Qt::RightButton);
    EXPECT_TRUE(log.empty()) << "the release reports, not the press";
    mouse(strip->tabButton(1), QEvent::MouseButtonRelease, Qt::RightButton);
    EXPECT_EQ((std::vector<std::string>{"right-selected 1", "right 1 at 1"}), log);
    EXPECT_TRUE(strip->tabButton(1)->isChecked());

    log.clear();
    mouse(strip, QEvent::MouseButtonPress, Qt::RightButton, {1000, 10});
    mouse(strip, QEvent::MouseButtonDblClick, Qt::LeftButton, {1000, 10});
    EXPECT_EQ((std::vector<std::string>{"right -1 at 1", "double -1"}), log);
}

// The handler removes the very tab whose signal is running. The button must outlive the handler,
// and it is destroyed only once deferred deletes are processed, which the QPointer then shows as
// null.
TEST_F(TabStripTest, DoubleClickOnAnUnselectedTabSelectsItThenReportsIt) {
    for (int i = 0; i < 3; ++i) strip->addTab(QStringLiteral("t%1").arg(i));
    // The host closes the document of the double-clicked tab, as the main
    // window does, from inside the tab's own signal.
    QObject::connect(strip, &QiYunXuanZeGa2::doubleClicked, strip, [this](int i) {
        strip->removeTab(i);
        strip->layoutTabs();
    });
    QPointer<QiYunAnNiu1> button = strip->tabButton(1);
    doubleClick(button);
    EXPECT_EQ((std::vector<std::string>{"selected 1", "clicked 1", "selected 1", "clicked 1", "double 1"}), log);
    EXPECT_EQ(2, strip->tabCount());
    EXPECT_EQ(QStringLiteral("t2"), strip->tabCaption(1));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(button.isNull()) << "the removed tab's button is destroyed";
}

// Removal never adjusts selectedIndex: it stays 2 with two tabs, and again with one. layoutTabs
// returns -1 while the selection points past the last tab. An out-of-range index like 7 removes
// nothing.
TEST_F(TabStripTest, RemovingATabKeepsSelectedIndex) {
    for (int i = 0; i < 3; ++i) strip->addTab(QStringLiteral("t%1").arg(i));
    click(strip->tabButton(2));
    strip->removeTab(2);
    EXPECT_EQ(2, strip->selectedIndex());
    EXPECT_EQ(-1, strip->layoutTabs()) << "beyond the last tab";
    strip->removeTab(0);
    EXPECT_EQ(2, strip->selectedIndex());
    strip->removeTab(7);
    EXPECT_EQ(1, strip->tabCount());
    strip->setSelectedIndex(0);
    EXPECT_EQ(0, strip->layoutTabs());
    EXPECT_TRUE(strip->tabButton(0)->isChecked());
}

// With automatic selection off, each handler's return value decides. An answer of 1 refuses, so
// only the click signal is logged. An answer of 0 accepts, but the selection then happens after
// the click report: "clicked 1" comes before "selected 1", and "right 2 at 1" before
// "right-selected 2".
TEST_F(TabStripTest, SelectSettingsOffLetTheHandlerDecide) {
    for (int i = 0; i < 3; ++i) strip->addTab(QStringLiteral("t%1").arg(i));
    strip->setSelectOnClick(false);
    strip->setSelectOnRightClick(false);
    int answer = 1;
    strip->setTabClickedHandler([&](int) { return answer; });
    strip->setTabRightClickedHandler([&](int) { return answer; });

    click(strip->tabButton(1));
    click(strip->tabButton(0));
    click(strip->tabButton(2), Qt::RightButton);
    EXPECT_EQ((std::vector<std::string>{"clicked 1", "clicked 0", "right 2 at 0"}), log);
    EXPECT_EQ(0, strip->selectedIndex());
    EXPECT_TRUE(strip->tabButton(0)->isChecked()) << "the press toggled it; the refusal set it back";
    EXPECT_FALSE(strip->tabButton(1)->isChecked());

    answer = 0;
    log.clear();
    click(strip->tabButton(1));
    click(strip->tabButton(2), Qt::RightButton);
    EXPECT_EQ((std::vector<std::string>{"clicked 1", "selected 1", "right 2 at 1", "right-selected 2"}), log);
    EXPECT_EQ(2, strip->selectedIndex());
}

// Colour style 2: pixel (0,0) of a tab is its frame, and pixel (2,2) is inside its fill. Point
// (1050, 26) of the strip lies on the separator, past the two tabs.
TEST_F(TabStripTest, ColourStyleTwoPaintsSelectedAndNormalTabs) {
    strip->addTab(QStringLiteral("甲"));
    strip->addTab(QStringLiteral("乙"));
    struct Case {
        const char* name;
        int index;
        QColor fill, frame;
    };
    const Case cases[] = {
        {"selected", 0, {255, 255, 128}, {255, 128, 192}},
        {"normal", 1, {237, 245, 250}, {177, 158, 173}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = strip->tabButton(c.index)->grab().toImage();
        EXPECT_EQ(c.frame, image.pixelColor(0, 0));
        EXPECT_EQ(c.fill, image.pixelColor(2, 2));
    }
    const QImage whole = strip->grab().toImage();
    EXPECT_EQ(QColor(177, 158, 173), whole.pixelColor(1050, 26)) << "separator line";
    strip->tabButton(1)->setVisualState(QiYunAnNiu1::Hover);
    EXPECT_EQ(QColor(144, 0, 255), strip->tabButton(1)->resolvedTextColour(QiYunAnNiu1::Hover));
}

// Worked through the formula: 0.6*11 + 0.6*3.5 = 8.7 per byte. "abc" is 3 bytes, giving 26.1,
// truncated to 26, plus 15. The two CJK characters are 6 UTF-8 bytes, giving 52.2, truncated to
// 52, plus 15. The empty caption takes the base of 10 and nothing more.
TEST_F(TabStripTest, EstimatedWidthsWithoutPreciseMeasuring) {
    strip->setPreciseTextWidth(false);
    struct Case {
        const char* caption;
        int width;  // int(15 or 10) + int((0.6 * 11 + 0.6 * 3.5) * UTF-8 bytes)
    };
    const Case cases[] = {{"", 10}, {"abc", 15 + 26}, {"中文", 15 + 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        strip->addTab(QString::fromUtf8(c.caption));
        EXPECT_EQ(c.width, tab(strip->tabCount() - 1).width());
    }
}

// Icon 506 is registered from a temporary file holding a solid blue square. The tab is then given
// that icon at a 0.9 scale.
TEST_F(TabStripTest, TabIconsAreSquaresOfNineTenthsTheTextHeight) {
    test::TempDir dir;
    IconSetFile file;
    file.set(506, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
                  "<rect width=\"8\" height=\"8\" fill=\"#0000ff\"/></svg>");
    ASSERT_TRUE(IconSet::instance().openFile(QString::fromStdString(dir.write("qiyun.svgs", file.serialise()).string())));

    strip->addTab(QStringLiteral("a.txt"), false, 506, 0.9);
    // The icon side is the truncated product, e.g. a text height of 15 gives int(13.5) = 13. The
    // tab width adds 5 pixels between icon and caption.
    const int side = static_cast<int>(strip->textHeight() * 0.9);
    ASSERT_GT(side, 0);
    EXPECT_EQ(QSize(side, side), strip->tabButton(0)->iconExtent());
    const int text = QFontMetrics(fontFromDescriptionForTest()).horizontalAdvance(QStringLiteral("a.txt"));
    EXPECT_EQ(15 + 5 + side + text, tab(0).width());
    EXPECT_EQ(QColor(0, 0, 255), strip->tabButton(0)->grab().toImage().pixelColor(7 + side / 2, 13));

    // An image number of 0 keeps the icon already set. setTab on index 5, which does not exist,
    // adds no tab.
    strip->setTab(0, QStringLiteral("b.txt"), false, 0, 0.9);
    EXPECT_EQ(QSize(side, side), strip->tabButton(0)->iconExtent()) << "image 0 keeps the icon";
    EXPECT_EQ(QStringLiteral("b.txt"), strip->tabCaption(0));
    strip->setTab(5, QStringLiteral("nothing"));
    EXPECT_EQ(1, strip->tabCount());
}

// Positions and sizes scale and truncate. At 1.5, the row is 26*1.5 = 39 high and the first tab
// sits at (int(7.5), int(1.5)) = (7, 1). The 200-character caption cannot share a row, so it gives
// the second row's y. Each iteration's host lives on the stack and takes its strip with it. The
// scale is restored after the loop because this test has no fixture.
TEST(TabStripScaleTest, NumbersFollowTheDisplayScale) {
    struct Case {
        double scale;
        int rowHeight, stripHeight, windowHeight, secondRowY;
    };
    const Case cases[] = {{1.0, 26, 26, 28, 28}, {1.5, 39, 39, 42, 41}, {2.0, 52, 53, 56, 56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        setAppScaleFactor(c.scale);
        QWidget host;
        host.resize(300, 300);
        auto* strip = new QiYunXuanZeGa2(&host);
        strip->setTabHeight(26);
        strip->setMultiRow(true);
        strip->setGeometry(0, 0, 300, 10);
        host.show();
        strip->addTab(QStringLiteral("一"));
        const QRect first = strip->tabButton(0)->geometry();
        EXPECT_EQ(QPoint(static_cast<int>(5 * c.scale), static_cast<int>(c.scale)), first.topLeft());
        EXPECT_EQ(c.rowHeight, first.height());
        EXPECT_EQ(c.stripHeight, strip->stripHeight());
        EXPECT_EQ(c.windowHeight, strip->height());
        strip->addTab(QString(200, QChar(u'長')));
        EXPECT_EQ(c.secondRowY, strip->tabButton(1)->y());
    }
    setAppScaleFactor(1.0);
}

}  // namespace
}  // namespace yunjian
