/*
 * Drives the button widget and its check-box subclass with synthetic mouse, key, leave and help
 * events, then checks the emitted signals, the visual state and the colours of grabbed pixels. The
 * helpers at the top send each event synchronously with QApplication::sendEvent, so every
 * assertion sees the widget after its handler has run. shot and hasPixel turn a rendering into an
 * RGB32 image so colours can be compared exactly. Each test builds its own widgets, most of them
 * through makeButton at 160 by 60 pixels.
 */
#include "widgets/gui/QiYunAnNiu1.h"
#include "widgets/gui/QiYunXuanZhongKuang1.h"
#include "widgets/gui/QiYunXuanZhongKuangChanXuanLei.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace yunjian {
namespace {

using Btn = QiYunAnNiu1;

// Builds one mouse event at pos, with the global position mapped from the widget. The held-buttons
// mask is empty on a release and equal to the button otherwise, as a real release reports it. A
// move passes Qt::NoButton, so its mask is empty too.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint pos = {5, 5},
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, mods);
    QApplication::sendEvent(w, &e);
}
void press(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint pos = {5, 5}) {
    mouse(w, QEvent::MouseButtonPress, b, pos);
}
void release(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint pos = {5, 5}) {
    mouse(w, QEvent::MouseButtonRelease, b, pos);
}
// Replays what a real double click delivers: press, release, double-click, release. The
// double-click event takes the place of the second press, which is why
// DoubleClickCountsAsTwoClicks sees two clicks.
void doubleClick(QWidget* w, Qt::MouseButton b = Qt::LeftButton) {
    press(w, b);
    release(w, b);
    mouse(w, QEvent::MouseButtonDblClick, b);
    release(w, b);
}
void moveTo(QWidget* w, QPoint pos) { mouse(w, QEvent::MouseMove, Qt::NoButton, pos); }

// Converting to RGB32 drops alpha, so pixelColor compares equal to the opaque QColor values the
// tests expect.
QImage shot(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Needs an exact colour match on some pixel, so blended edge pixels never count; an empty image
// gives false.
bool hasPixel(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour) return true;
    return false;
}

// A button with a big bold caption, so the glyph strokes have pixels of
// exactly the caption colour.
std::unique_ptr<Btn> makeButton(const QString& caption = QStringLiteral("WM")) {
    auto b = std::make_unique<Btn>();
    b->resize(160, 60);
    b->setCaptionFont(QStringLiteral("DejaVu Sans, 24, 1"));
    b->setCaption(caption);
    return b;
}

// An opaque square of one colour, used as an icon so the sampled centre pixel shows that colour
// unmixed.
QImage solid(QColor c, int side = 12) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

TEST(QiYunAnNiu1Test, EachStatePaintsItsFillFrameAndCaptionColour) {
    struct Case {
        const char* name;
        int state;
        QColor fill, frame, text;
    };
    // State indices run 0 to 3 and match the Normal, Hover, Pressed and Disabled values used
    // elsewhere.
    const Case cases[] = {
        {"normal", 0, {236, 236, 236}, {192, 192, 192}, {0, 0, 0}},
        {"hover", 1, {229, 241, 251}, {23, 132, 219}, {255, 0, 0}},
        {"pressed: frame and caption as normal", 2, {229, 241, 251}, {192, 192, 192}, {0, 0, 0}},
        {"disabled: fill and frame as normal", 3, {236, 236, 236}, {192, 192, 192}, {192, 192, 192}},
    };
    // One button is reused for all cases in order, so the red check below also catches colour left
    // over from the hover case.
    auto b = makeButton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b->setVisualState(c.state);
        const QImage image = shot(b.get());
        // (0,0) and (159,59) are opposite corners of the 160 by 60 widget and must be frame; (2,2)
        // lies just inside the frame and must be fill.
        EXPECT_EQ(c.frame, image.pixelColor(0, 0));
        EXPECT_EQ(c.frame, image.pixelColor(159, 59));
        EXPECT_EQ(c.fill, image.pixelColor(2, 2));
        EXPECT_TRUE(hasPixel(image, c.text));
        if (c.state != 1) {
            EXPECT_FALSE(hasPixel(image, QColor(255, 0, 0))) << "hover caption colour leaked";
        }
    }
}

TEST(QiYunAnNiu1Test, SpecialColourValuesResolve) {
    // The application's palette Button colour, which the system-face cases expect to see.
    const QColor face = QApplication::palette().color(QPalette::Button);
    struct Case {
        const char* name;
        Btn::Colour normalFill, hoverFill, parent;
        int state;
        QColor expected;
    };
    const Case cases[] = {
        {"-2 in hover takes the normal fill", Btn::rgb(10, 20, 30), Btn::kAsNormal, Btn::kSystemFace, 1, {10, 20, 30}},
        {"-2 as normal fill is the default grey", Btn::kAsNormal, Btn::kAsNormal, Btn::kSystemFace, 1, {236, 236, 236}},
        {"parent colour", Btn::kParentColour, 0, Btn::rgb(1, 2, 3), 0, {1, 2, 3}},
        {"parent colour that is the system colour", Btn::kParentColour, 0, Btn::kSystemFace, 0, face},
        {"-1 is the system button face", Btn::kSystemFace, 0, Btn::rgb(1, 2, 3), 0, face},
        {"hover -2 through a parent normal", Btn::kParentColour, Btn::kAsNormal, Btn::rgb(4, 5, 6), 1, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh button per case with an empty caption, so no glyph can land on the sampled pixel
        // and no earlier case's colours carry over.
        auto b = makeButton(QString());
        b->setBackColour(0, c.normalFill);
        b->setBackColour(1, c.hoverFill);
        b->setParentColour(c.parent);
        b->setVisualState(c.state);
        // Checks both the resolver and the painted pixel at (5,5), so the two paths have to agree.
        EXPECT_EQ(c.expected, b->resolvedBackColour(c.state));
        EXPECT_EQ(c.expected, shot(b.get()).pixelColor(5, 5));
    }
    auto b = makeButton();
    b->setTextColour(0, Btn::kAsNormal);
    EXPECT_EQ(QColor(0, 0, 0), b->resolvedTextColour(0)) << "a normal caption of -2 is black";
}

TEST(QiYunAnNiu1Test, ClickFiresOnPressAndReleaseReturnsToHover) {
    auto b = makeButton();
    std::vector<std::string> log;
    QObject::connect(b.get(), &Btn::clicked, [&](int mods) { log.push_back("clicked " + std::to_string(mods)); });
    QObject::connect(b.get(), &Btn::rightClicked, [&](int) { log.push_back("right"); });

    // The clicked payload is the modifier mask in the widget's own encoding: 0x2000 + 0x8000 =
    // 8192 + 32768 = 40960.
    mouse(b.get(), QEvent::MouseButtonPress, Qt::LeftButton, {5, 5}, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ((std::vector<std::string>{"clicked 40960"}), log) << "Ctrl 0x2000 + Shift 0x8000, raised on the press";
    EXPECT_EQ(Btn::Pressed, b->visualState());
    EXPECT_TRUE(b->isChecked()) << "every press toggles the flag, also on a plain button";
    release(b.get());
    EXPECT_EQ(Btn::Hover, b->visualState());
    // The left release only changes the look; it emits nothing further.
    EXPECT_EQ(1u, log.size());

    // Right button: pressed look on the press, the event on the release over
    // the button only.
    press(b.get(), Qt::RightButton);
    EXPECT_EQ(Btn::Pressed, b->visualState());
    EXPECT_EQ(1u, log.size());
    release(b.get(), Qt::RightButton);
    EXPECT_EQ("right", log.back());
    press(b.get(), Qt::RightButton);
    // x = 500 lies beyond the 160-pixel width, so this release happens outside the button.
    release(b.get(), Qt::RightButton, {500, 5});
    EXPECT_EQ(2u, log.size()) << "released outside: no right click";
    // Still checked from the left press earlier, because neither right press toggled it.
    EXPECT_TRUE(b->isChecked()) << "the right button toggles nothing";
}

TEST(QiYunAnNiu1Test, DisabledButtonIgnoresTheMouseButPassesKeys) {
    auto b = makeButton();
    b->setVisualState(Btn::Disabled);
    int clicks = 0, rights = 0, asked = 0;
    std::vector<std::pair<int, int>> keys;
    QObject::connect(b.get(), &Btn::clicked, [&](int) { ++clicks; });
    QObject::connect(b.get(), &Btn::rightClicked, [&](int) { ++rights; });
    QObject::connect(b.get(), &Btn::keyPressed, [&](int k, int m) { keys.emplace_back(k, m); });
    // Counts any call to the check-changing handler; a disabled button must not ask at all.
    b->setCheckChangingHandler([&] { ++asked; return 0; });

    moveTo(b.get(), {5, 5});
    doubleClick(b.get());
    press(b.get(), Qt::RightButton);
    release(b.get(), Qt::RightButton);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b.get(), &leave);
    // A sum of zero shows that no click, right click or veto query happened for any of the events
    // above.
    EXPECT_EQ(0, clicks + rights + asked);
    EXPECT_EQ(Btn::Disabled, b->visualState());
    EXPECT_FALSE(b->isChecked());

    // Keys still reach a disabled button; keyPressed reports them in its own codes, with
    // Qt::Key_Return arriving as 0x0D and Alt as 0x4000.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::AltModifier);
    QApplication::sendEvent(b.get(), &key);
    ASSERT_EQ(1u, keys.size());
    EXPECT_EQ(0x0D, keys[0].first) << "virtual-key code of Enter";
    EXPECT_EQ(0x4000, keys[0].second);
}

TEST(QiYunAnNiu1Test, CheckChangingVetoUndoesTheToggleAndSuppressesTheClick) {
    QiYunXuanZhongKuang1 box;
    box.resize(120, 28);
    int clicks = 0;
    QObject::connect(&box, &Btn::clicked, [&](int) { ++clicks; });
    // Captured by reference, so the same handler can veto the first press and allow the second.
    int answer = 1;
    box.setCheckChangingHandler([&] {
        EXPECT_TRUE(box.isChecked()) << "asked after the toggle";
        return answer;
    });
    // With the handler returning 1, the toggle is undone, the look returns to Normal and clicked
    // is never emitted.
    press(&box);
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(Btn::Normal, box.visualState());
    EXPECT_EQ(0, clicks);
    // Released between the two presses, so the second one starts from a clean state.
    release(&box);

    answer = 0;
    press(&box);
    release(&box);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(1, clicks);
}

// The press and the double-click event each toggle and emit clicked; two toggles bring the box
// back to unchecked.
TEST(QiYunAnNiu1Test, DoubleClickCountsAsTwoClicks) {
    QiYunXuanZhongKuang1 box;
    box.resize(120, 28);
    int clicks = 0, doubles = 0;
    QObject::connect(&box, &Btn::clicked, [&](int) { ++clicks; });
    QObject::connect(&box, &Btn::doubleClicked, [&](int) { ++doubles; });
    doubleClick(&box);
    EXPECT_EQ(2, clicks);
    EXPECT_EQ(1, doubles);
    EXPECT_FALSE(box.isChecked()) << "toggled twice, as it was";
}

TEST(QiYunAnNiu1Test, CheckBoxDefaultsAndItsSquare) {
    QiYunXuanZhongKuang1 box;
    box.setParentColour(Btn::rgb(244, 255, 244));
    box.setCaption(QStringLiteral("区分大小写"));
    box.resize(120, 28);
    EXPECT_FALSE(box.centred());
    EXPECT_EQ(0, box.margin());
    EXPECT_EQ(2, box.checkPlacement());
    // The check square's side is the caption font's height; its centre sits at half that side
    // across and at row 14, the middle of the 28-pixel height.
    const int side = QFontMetrics(box.captionFont()).height();
    const QPoint centre(side / 2, 14);

    QImage image = shot(&box);
    EXPECT_EQ(QColor(244, 255, 244), image.pixelColor(0, 0)) << "fill and frame are the parent colour";
    EXPECT_EQ(QColor(255, 255, 255), image.pixelColor(centre));
    // Samples the square's left edge at its top row: with side 16 that is row (28 - 16) / 2 = 6.
    EXPECT_EQ(QColor(177, 158, 173), image.pixelColor(0, (28 - side) / 2));

    box.setVisualState(Btn::Hover);
    image = shot(&box);
    EXPECT_EQ(QColor(255, 102, 102), image.pixelColor(0, (28 - side) / 2)) << "hot frame while hovered";

    box.setChecked(true);
    // paintedState can differ from visualState; here the checked flag turns the hover look into
    // the pressed one.
    EXPECT_EQ(Btn::Pressed, box.paintedState()) << "checked and hovered paints pressed";
    image = shot(&box);
    EXPECT_EQ(QColor(255, 102, 102), image.pixelColor(centre));
    EXPECT_EQ(QColor(177, 158, 173), image.pixelColor(0, (28 - side) / 2));
}

TEST(QiYunAnNiu1Test, HoverStartsOnMoveAndEndsWhenTheCursorLeaves) {
    auto b = makeButton();
    b->show();
    int moves = 0;
    QObject::connect(b.get(), &Btn::mouseMoved, [&](int x, int y, int) {
        ++moves;
        EXPECT_EQ(7, x);
        EXPECT_EQ(8, y);
    });
    // The real cursor is moved to the same point so that the cursor poll also finds it inside the
    // button.
    QCursor::setPos(b->mapToGlobal(QPoint(7, 8)));
    moveTo(b.get(), {7, 8});
    EXPECT_EQ(Btn::Hover, b->visualState());
    EXPECT_EQ(1, moves);

    // The cursor jumps away without any event reaching the button; the poll
    // notices within a few ticks.
    QCursor::setPos(b->mapToGlobal(QPoint(1000, 1000)));
    QElapsedTimer timer;
    timer.start();
    while (b->visualState() != Btn::Normal && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(Btn::Normal, b->visualState());
    EXPECT_LT(timer.elapsed(), 1000);

    // A Leave event ends hover at once, without waiting for the poll.
    moveTo(b.get(), {7, 8});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(b.get(), &leave);
    EXPECT_EQ(Btn::Normal, b->visualState());
}

TEST(QiYunAnNiu1Test, IconSlotsFallBackBrightenAndKeyOutAColour) {
    auto b = makeButton(QString());
    b->setVisualState(Btn::Hover);
    b->setIconImage(0, solid(QColor(100, 100, 100)));
    // (80,30) is the middle of the 160 by 60 button, where the 12-pixel icon is drawn.
    const QPoint centre(80, 30);
    EXPECT_EQ(QColor(100, 100, 100), shot(b.get()).pixelColor(centre)) << "no hover icon: the normal one";

    b->setHoverBrightening(30);
    // Brightening adds to each channel: 100 + 30 = 130.
    EXPECT_EQ(QColor(130, 130, 130), shot(b.get()).pixelColor(centre));
    // Out-of-range values are clamped to -255, and 100 - 255 drops below zero, so every channel
    // shows as 0, black.
    b->setHoverBrightening(-500);
    EXPECT_EQ(-255, b->hoverBrightening());
    EXPECT_EQ(QColor(0, 0, 0), shot(b.get()).pixelColor(centre));

    b->setIconImage(1, solid(QColor(0, 0, 200)));
    EXPECT_EQ(QColor(0, 0, 200), shot(b.get()).pixelColor(centre)) << "an own hover icon is not brightened";

    b->setVisualState(Btn::Normal);
    // The key colour equals the icon's only colour, so the whole icon drops out and the Normal
    // fill shows through.
    b->setIconTransparentColour(Btn::rgb(100, 100, 100));
    EXPECT_EQ(QColor(236, 236, 236), shot(b.get()).pixelColor(centre)) << "the key colour shows the fill";

    b->setIconDrawSize(QSize(40, 40));
    // Moves the key colour off the icon's grey, so the icon shows again.
    b->setIconTransparentColour(0);
    const QImage image = shot(b.get());
    // A 40 by 40 draw size centred in 160 by 60 starts at x = (160 - 40) / 2 = 60 and y = (60 -
    // 40) / 2 = 10, so (62,12) is inside the icon and (58,12) is fill.
    EXPECT_EQ(QColor(100, 100, 100), image.pixelColor(62, 12)) << "drawn at its draw size, centred";
    EXPECT_EQ(QColor(236, 236, 236), image.pixelColor(58, 12));
}

// Finds the columns that hold caption pixels (not fill) within rows [top, bottom).
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom, QColor fill) {
    // Skips two columns at each side so the frame is not counted as ink. With no ink at all it
    // returns (width, -1), which the ASSERT_GE checks in the caller reject.
    int left = image.width(), right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            if (image.pixelColor(x, y) != fill) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

TEST(QiYunAnNiu1Test, MultiLineCaptionCentresEachLine) {
    // CRLF splits the caption into a short top line and a long bottom line; after the resize, rows
    // 2 to 50 and 50 to 98 hold one line each.
    auto b = makeButton(QStringLiteral("I\r\nWWWW"));
    b->resize(200, 100);
    const QColor fill(236, 236, 236);
    const QImage image = shot(b.get());
    const auto top = inkColumns(image, 2, 50, fill);
    const auto bottom = inkColumns(image, 50, 98, fill);
    ASSERT_GE(top.second, top.first);
    ASSERT_GE(bottom.second, bottom.first);
    EXPECT_LT(bottom.second - bottom.first, 200);
    EXPECT_GT(bottom.second - bottom.first, 2 * (top.second - top.first)) << "the long line is below";
    // Compares sums of the left and right columns, that is twice each centre, so a tolerance of 4
    // allows 2 pixels of difference in the centres.
    EXPECT_NEAR(top.first + top.second, bottom.first + bottom.second, 4) << "both lines share one centre";
    EXPECT_NEAR(100, (bottom.first + bottom.second) / 2, 3) << "the block is centred in the button";

    b->setCentreLines(false);
    const QImage left = shot(b.get());
    // With centring off, both lines must start at nearly the same left column.
    EXPECT_NEAR(inkColumns(left, 2, 50, fill).first, inkColumns(left, 50, 98, fill).first, 3);
}

TEST(QiYunAnNiu1Test, TooltipShowsTheTextInGreenAndEscaped) {
    auto b = makeButton();
    b->show();
    // The same help event is sent twice, first with no tooltip text and then with some.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), b->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(b.get(), &help);
    EXPECT_FALSE(QToolTip::isVisible()) << "no tooltip without a text";

    b->setTooltip(QStringLiteral("替换 <b>一次</b>"));
    QApplication::sendEvent(b.get(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("color:#008000")));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("margin:3px")));
    // The markup in the text must come out escaped, so it is shown as text rather than as bold.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("替换 &lt;b&gt;一次&lt;/b&gt;"))) << "shown as plain text";
    QToolTip::hideText();
}

TEST(QiYunAnNiu1Test, OptionGroupKeepsAtMostOneChecked) {
    QiYunXuanZhongKuangChanXuanLei group;
    std::vector<std::unique_ptr<QiYunXuanZhongKuang1>> boxes;
    for (int i = 0; i < 3; ++i) {
        boxes.push_back(std::make_unique<QiYunXuanZhongKuang1>());
        boxes.back()->resize(100, 28);
        group.addMember(boxes.back().get());
        QiYunAnNiu1* box = boxes.back().get();
        // The test forwards each member's clicked signal to memberToggled itself.
        QObject::connect(box, &Btn::clicked, [&group, box](int) { group.memberToggled(box); });
    }
    EXPECT_EQ(&group, boxes[1]->group());
    // Presses alone are enough, since clicked fires on the press; checking box 2 must uncheck box
    // 0.
    press(boxes[0].get());
    press(boxes[2].get());
    EXPECT_FALSE(boxes[0]->isChecked());
    EXPECT_TRUE(boxes[2]->isChecked());
    EXPECT_EQ(boxes[2].get(), group.checkedMember());
    // A second press on the checked member unchecks it.
    press(boxes[2].get());
    EXPECT_EQ(nullptr, group.checkedMember()) << "unchecking leaves none checked";

    // Destroying a member must remove it from the group's list.
    boxes[1].reset();
    EXPECT_EQ(2u, group.members().size()) << "a destroyed member leaves the group";
}

}  // namespace
}  // namespace yunjian
