/*
 * Implements an owner-drawn button widget: setters store caption, font, per-state icons and
 * per-state colours, then schedule a repaint, and paintEvent lays out an optional check square or
 * icon beside a block of caption lines in the colours resolved for paintedState. Mouse handlers
 * move visualState_ between Normal, Hover and Pressed. They raise clicked on the press rather than
 * the release and toggle checked_ on each enabled left press, and an optional handler can veto
 * that toggle. Hover ends on a leave event or when a polling timer, started by the first mouse
 * move, finds the cursor outside. Disabled is set only through setVisualState, and no mouse
 * handler leaves it.
 */
#include "widgets/gui/QiYunAnNiu1.h"

#include "platform/DisplayScale.h"
#include "widgets/gui/IconSet.h"
#include "platform/gui/VirtualKeys.h"
#include "widgets/gui/FontFromDescription.h"
#include "widgets/gui/QiYunXuanZhongKuangChanXuanLei.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStringList>
#include <QTimerEvent>
#include <QToolTip>

#include <algorithm>

namespace yunjian {
namespace {

// Defaults for the normal fill and frame; resolve also falls back to them when the normal slot
// itself holds kAsNormal.
constexpr QiYunAnNiu1::Colour kDefaultFill = QiYunAnNiu1::rgb(236, 236, 236);
constexpr QiYunAnNiu1::Colour kDefaultFrame = QiYunAnNiu1::rgb(192, 192, 192);
// The one colour setPanelColours puts into every back and border slot.
constexpr QiYunAnNiu1::Colour kPanelColour = QiYunAnNiu1::rgb(244, 255, 244);
// Frame of the check square; the hot colour frames it while hovered and fills its inset when
// checked.
const QColor kSquareFrame(177, 158, 173);
const QColor kSquareHot(255, 102, 102);

// Maps a state or icon slot outside 0..3 to -1, so callers test for a negative result before
// indexing the four-element arrays.
int validSlot(int slot) { return slot >= 0 && slot < 4 ? slot : -1; }

// The caption's lines; a CR before each LF belongs to the line break.
QStringList captionLines(const QString& caption) {
    // Empty parts are kept. Example: "a\r\nb\n" gives "a", "b" and a trailing empty line, which
    // still takes a line step in the painted block.
    QStringList lines = caption.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

// Returns a copy with amount added to each colour channel and clamped to 0..255, alpha untouched;
// converting to ARGB32 first gives every scan line one QRgb per pixel. Example: amount 40 turns
// (230, 100, 0) into (255, 140, 40).
QImage brightened(const QImage& source, int amount) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            const auto add = [amount](int v) { return std::clamp(v + amount, 0, 255); };
            row[x] = qRgba(add(qRed(p)), add(qGreen(p)), add(qBlue(p)), qAlpha(p));
        }
    }
    // The source's device pixel ratio is set on the copy so it draws at the same logical size.
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}

// Returns a copy in which each fully opaque pixel whose RGB equals the key becomes 0, fully
// transparent; partly transparent pixels are never keyed. The key goes through toQColor because
// Colour keeps red in the low byte while QRgb keeps blue there: rgb(1, 2, 3) is 0x00030201 but
// matches QRgb 0x010203.
QImage colourKeyed(const QImage& source, QiYunAnNiu1::Colour key) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb match = QiYunAnNiu1::toQColor(key).rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) == 255 && (row[x] & 0xFFFFFF) == match) row[x] = 0;
    }
    image.setDevicePixelRatio(source.devicePixelRatio());
    return image;
}

}  // namespace

// Default colours per state: text is black, red on hover, as normal when pressed and grey when
// disabled; hover and pressed share a light blue fill, and only hover has its own blue frame.
QiYunAnNiu1::QiYunAnNiu1(QWidget* parent)
    : QWidget(parent),
      textColours_{rgb(0, 0, 0), rgb(255, 0, 0), kAsNormal, rgb(192, 192, 192)},
      backColours_{kDefaultFill, rgb(229, 241, 251), rgb(229, 241, 251), kAsNormal},
      borderColours_{kDefaultFrame, rgb(23, 132, 219), kAsNormal, kAsNormal} {
    // Mouse tracking delivers moves with no button held, and those moves start the hover poll in
    // mouseMoveEvent.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills the whole rectangle before anything else, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // This also sets font_ and fontDescription_; no icon numbers exist yet, so its reloadIcons
    // call renders nothing.
    setCaptionFont(QString::fromUtf8(kDefaultFont));
}

QiYunAnNiu1::~QiYunAnNiu1() {
    // Takes itself out of its group so the group keeps no pointer to a destroyed button.
    if (group_) group_->removeMember(this);
}

int QiYunAnNiu1::modifierMask(Qt::KeyboardModifiers modifiers) { return modifierFlagsFromQt(modifiers); }

void QiYunAnNiu1::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void QiYunAnNiu1::setCaptionFont(const QString& description) {
    fontDescription_ = description;
    font_ = fontFromDescription(description);
    // With no fixed load size, slots that came from icon-set numbers are rendered again at their
    // natural size.
    if (iconLoadSize_.isEmpty()) reloadIcons();
    update();
}

void QiYunAnNiu1::setTooltip(const QString& text) { tooltip_ = text; }

bool QiYunAnNiu1::setIcon(int slot, int number) {
    if (validSlot(slot) < 0) return false;
    iconNumbers_[slot] = number;
    // The slot is emptied before rendering, so a failed render leaves it empty rather than showing
    // the old image.
    icons_[slot] = QImage();
    if (number != 0) {
        IconSet& set = IconSet::instance();
        const QSize size = iconLoadSize_.isEmpty() ? set.naturalSize(number) : iconLoadSize_;
        // Rendered at the widget's device pixel ratio so the image stays sharp on scaled screens.
        icons_[slot] = set.render(number, size, devicePixelRatioF());
    }
    update();
    // True for number 0, which asks for an empty slot, or for a render that produced an image.
    return number == 0 || !icons_[slot].isNull();
}

void QiYunAnNiu1::setIconImage(int slot, const QImage& image) {
    if (validSlot(slot) < 0) return;
    // Clearing the number keeps reloadIcons from replacing the given bitmap.
    iconNumbers_[slot] = 0;
    icons_[slot] = image;
    update();
}

QImage QiYunAnNiu1::iconImage(int slot) const { return validSlot(slot) < 0 ? QImage() : icons_[slot]; }

// Only slots with a non-zero icon-set number are rendered again; bitmaps from setIconImage stay as
// they are.
void QiYunAnNiu1::reloadIcons() {
    for (int slot = 0; slot < 4; ++slot)
        if (iconNumbers_[slot] != 0) setIcon(slot, iconNumbers_[slot]);
}

// An invalid state falls back to slot 0. Example: hovered with only slot 0 set and brightening 40,
// slot 0 is brightened; with an image in slot 1, that image is used unchanged. Colour keying
// applies in both cases.
QImage QiYunAnNiu1::iconForState(int state) const {
    QImage icon;
    if (validSlot(state) >= 0) icon = icons_[state];
    const bool ownIcon = !icon.isNull();
    if (!ownIcon) icon = icons_[0];
    if (icon.isNull()) return icon;
    if (state == Hover && !ownIcon && hoverBrightening_ != 0) icon = brightened(icon, hoverBrightening_);
    if (transparentColour_ != 0) icon = colourKeyed(icon, transparentColour_);
    return icon;
}

// The extent follows slot 0 only: with no normal icon it is empty even when another slot holds
// one. Example: a 48x48 image with device pixel ratio 2 and no draw size gives 24x24.
QSize QiYunAnNiu1::iconExtent() const {
    if (icons_[0].isNull()) return {};
    if (!iconDrawSize_.isEmpty()) return iconDrawSize_;
    return icons_[0].deviceIndependentSize().toSize();
}

void QiYunAnNiu1::setPanelColours() {
    backColours_.fill(kPanelColour);
    borderColours_.fill(kPanelColour);
    update();
}

void QiYunAnNiu1::setCentred(bool on) { centred_ = on; update(); }
void QiYunAnNiu1::setGap(int designPixels) { gap_ = designPixels; update(); }
void QiYunAnNiu1::setMargin(int designPixels) { margin_ = designPixels; update(); }
void QiYunAnNiu1::setCentreLines(bool on) { centreLines_ = on; update(); }
void QiYunAnNiu1::setIconLoadSize(QSize size) { iconLoadSize_ = size; update(); }
void QiYunAnNiu1::setIconDrawSize(QSize size) { iconDrawSize_ = size; update(); }
void QiYunAnNiu1::setParentColour(Colour c) { parentColour_ = c; update(); }
void QiYunAnNiu1::setCheckMode(bool on) { checkMode_ = on; update(); }
void QiYunAnNiu1::setCheckPlacement(int placement) { checkPlacement_ = placement; update(); }
void QiYunAnNiu1::setChecked(bool on) { checked_ = on; update(); }
// The tab strip brings these two up to date on every layout; only a change
// costs a repaint.
void QiYunAnNiu1::setIconTransparentColour(Colour c) {
    if (c == transparentColour_) return;
    transparentColour_ = c;
    update();
}
void QiYunAnNiu1::setHoverBrightening(int amount) {
    // Example: 300 becomes 255, and a later equal call returns early without a repaint.
    amount = std::clamp(amount, -255, 255);
    if (amount == hoverBrightening_) return;
    hoverBrightening_ = amount;
    update();
}

void QiYunAnNiu1::setVisualState(int state) {
    // Out-of-range states are clamped: 7 becomes Disabled and -1 becomes Normal.
    visualState_ = std::clamp(state, 0, 3);
    update();
}

// An invalid state changes nothing but still schedules a repaint.
void QiYunAnNiu1::setTextColour(int state, Colour c) {
    if (validSlot(state) >= 0) textColours_[state] = c;
    update();
}
void QiYunAnNiu1::setBackColour(int state, Colour c) {
    if (validSlot(state) >= 0) backColours_[state] = c;
    update();
}
void QiYunAnNiu1::setBorderColour(int state, Colour c) {
    if (validSlot(state) >= 0) borderColours_[state] = c;
    update();
}

int QiYunAnNiu1::paintedState() const {
    // Example: in check mode a checked button that is hovered (1) paints as Pressed (2); Pressed
    // and Disabled paint as they are.
    if (checkMode_ && checked_ && (visualState_ == Normal || visualState_ == Hover)) return Pressed;
    return visualState_;
}

// Resolution order: the state's slot, then the normal slot for kAsNormal, then normalDefault, then
// parentColour_ for kParentColour. Example: a pressed text colour of kAsNormal over a black normal
// slot gives black; a normal back colour of kParentColour with the default parentColour_
// kSystemFace gives the palette's button colour.
QColor QiYunAnNiu1::resolve(const std::array<Colour, 4>& colours, int state, Colour normalDefault) const {
    Colour c = colours.at(std::clamp(state, 0, 3));
    if (c == kAsNormal) c = colours[0];
    if (c == kAsNormal) c = normalDefault;
    if (c == kParentColour) c = parentColour_;
    // The parent colour itself can only be a plain colour or the system face.
    if (c == kSystemFace || c == kParentColour || c == kAsNormal) return QApplication::palette().color(QPalette::Button);
    return toQColor(c);
}

QColor QiYunAnNiu1::resolvedTextColour(int state) const { return resolve(textColours_, state, rgb(0, 0, 0)); }
QColor QiYunAnNiu1::resolvedBackColour(int state) const { return resolve(backColours_, state, kDefaultFill); }
QColor QiYunAnNiu1::resolvedBorderColour(int state) const { return resolve(borderColours_, state, kDefaultFrame); }

bool QiYunAnNiu1::event(QEvent* e) {
    // Tooltips are handled here as green HTML; the event is consumed even when the text is empty,
    // so the base class shows nothing of its own.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        if (tooltip_.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        // The text is HTML-escaped so markup characters show literally, and pre-wrap keeps its
        // spaces and line breaks.
        const QString html = QStringLiteral("<div style=\"color:#008000; margin:%1px; white-space:pre-wrap\">%2</div>")
                                 .arg(scaledRound(3))
                                 .arg(tooltip_.toHtmlEscaped());
        QToolTip::showText(help->globalPos(), html, this);
        return true;
    }
    return QWidget::event(e);
}

void QiYunAnNiu1::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int state = paintedState();
    const QRect r = rect();
    // The whole rectangle is filled, as WA_OpaquePaintEvent requires; the frame is shrunk by one
    // pixel so the pen's right and bottom edges stay inside.
    p.fillRect(r, resolvedBackColour(state));
    p.setPen(resolvedBorderColour(state));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));

    const QFontMetrics fm(font_);
    const QStringList lines = caption_.isEmpty() ? QStringList() : captionLines(caption_);
    const int lineHeight = fm.height();
    // Lines are one scaled pixel apart. Example: 3 lines of height 20 at scale 1 give a step of 21
    // and a block 20 + 2 × 21 = 62 high.
    const int lineStep = lineHeight + scaledRound(1);
    int blockWidth = 0;
    for (const QString& line : lines) blockWidth = std::max(blockWidth, fm.horizontalAdvance(line));
    const int blockHeight = lines.isEmpty() ? 0 : lineHeight + lineStep * (static_cast<int>(lines.size()) - 1);

    // Placement 2 puts the square in the lead position in place of the icon; placement 1 draws it
    // at the right edge, outside the centred content.
    const bool squareLeft = checkMode_ && checkPlacement_ == 2;
    const bool squareRight = checkMode_ && checkPlacement_ == 1;
    const QImage icon = squareLeft ? QImage() : iconForState(state);
    QSize iconSize = icon.isNull() ? QSize() : iconExtent();
    const int leadWidth = squareLeft ? lineHeight : (icon.isNull() ? 0 : iconSize.width());
    const int gapPx = scaledRound(gap_);
    // The gap counts only between a lead item and text. Example: a 16-wide icon, gap 5 and 60-wide
    // text give 81; centred in a 120-wide button with margin 5, x = max(5, 19) = 19.
    const int contentWidth = leadWidth + (leadWidth > 0 && blockWidth > 0 ? gapPx : 0) + blockWidth;
    const int marginPx = scaledRound(margin_);
    int x = centred_ ? std::max(marginPx, (r.width() - contentWidth) / 2) : marginPx;

    const auto drawSquare = [&](int left) {
        const int side = lineHeight;
        // The square's side is one line height, and the square is centred vertically.
        const QRect square(left, (r.height() - side) / 2, side, side);
        p.fillRect(square, Qt::white);
        p.setPen(state == Hover ? kSquareHot : kSquareFrame);
        p.drawRect(square.adjusted(0, 0, -1, -1));
        if (checked_) {
            // Checked shows as a filled inset two scaled pixels inside the frame.
            const int inset = scaledRound(2);
            p.fillRect(square.adjusted(inset, inset, -inset, -inset), kSquareHot);
        }
    };
    if (squareLeft) {
        drawSquare(x);
    } else if (!icon.isNull()) {
        p.drawImage(QRect(QPoint(x, (r.height() - iconSize.height()) / 2), iconSize), icon);
    }
    if (leadWidth > 0) x += leadWidth + gapPx;
    // Placed from the right edge, inset by the gap, whatever x the content has.
    if (squareRight) drawSquare(r.width() - gapPx - lineHeight);

    if (!lines.isEmpty()) {
        p.setFont(font_);
        p.setPen(resolvedTextColour(state));
        // The block is centred vertically and each line is drawn on its baseline, top plus ascent;
        // with centreLines_ each line is centred within the widest line's width.
        int top = (r.height() - blockHeight) / 2;
        for (const QString& line : lines) {
            const int offset = centreLines_ ? (blockWidth - fm.horizontalAdvance(line)) / 2 : 0;
            p.drawText(QPoint(x + offset, top + fm.ascent()), line);
            top += lineStep;
        }
    }
}

void QiYunAnNiu1::leftPress(int modifiers) {
    // Marked pending even while disabled, because the disabled check comes after it.
    pressPending_ = true;
    if (visualState_ == Disabled) return;
    visualState_ = Pressed;
    // The flag toggles on every enabled left press, whether or not check mode is on.
    checked_ = !checked_;
    // The handler may destroy the button, so the guarded pointer is checked before any member is
    // touched afterwards.
    QPointer<QiYunAnNiu1> self(this);
    // An answer of 1 reverts both the toggle and the pressed look, and no click is raised.
    if (checkChanging_ && checkChanging_() == 1) {
        if (!self) return;
        checked_ = !checked_;
        visualState_ = Normal;
        update();
        return;
    }
    if (!self) return;
    update();
    // Raised on the press, after the repaint has been scheduled.
    emit clicked(modifiers);
}

void QiYunAnNiu1::rightPress() {
    // A right press only changes the look; rightClicked is raised on the release.
    pressPending_ = true;
    if (visualState_ != Disabled) visualState_ = Pressed;
    update();
}

void QiYunAnNiu1::release() {
    pressPending_ = false;
    // A release returns to Hover even when the cursor is outside; the hover poll or a leave event
    // then brings the look back to Normal.
    if (visualState_ != Disabled) visualState_ = Hover;
    update();
}

void QiYunAnNiu1::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        leftPress(modifierMask(e->modifiers()));
    else if (e->button() == Qt::RightButton)
        rightPress();
}

void QiYunAnNiu1::mouseDoubleClickEvent(QMouseEvent* e) {
    // The second press of a double-click arrives as this event instead of a
    // press; it still counts as a click, so a check box double-clicked
    // toggles twice.
    if (e->button() == Qt::LeftButton) {
        // Disabled is read before leftPress; doubleClicked follows clicked only when the button
        // was enabled and still exists.
        const int mask = modifierMask(e->modifiers());
        const bool disabled = visualState_ == Disabled;
        QPointer<QiYunAnNiu1> self(this);
        leftPress(mask);
        if (self && !disabled) emit doubleClicked(mask);
    } else if (e->button() == Qt::RightButton) {
        rightPress();
    }
}

void QiYunAnNiu1::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        release();
    } else if (e->button() == Qt::RightButton) {
        release();
        // The surface keeps the mouse while a button is down; a release
        // outside it is not a click on it.
        if (visualState_ != Disabled && rect().contains(e->position().toPoint()))
            emit rightClicked(modifierMask(e->modifiers()));
    }
}

void QiYunAnNiu1::mouseMoveEvent(QMouseEvent* e) {
    // The first move starts the hover poll, and later moves while it runs only report positions.
    // Hover is entered only from Normal, so a pressed or disabled look is kept.
    if (hoverTimer_ == 0) {
        hoverTimer_ = startTimer(kHoverPollMs);
        if (visualState_ == Normal) {
            visualState_ = Hover;
            update();
        }
    }
    const QPoint pos = e->position().toPoint();
    // Reported on every move, with or without buttons, since mouse tracking is on; buttons holds
    // the Qt button flags as an int.
    emit mouseMoved(pos.x(), pos.y(), static_cast<int>(e->buttons()));
}

// Shared by the leave event and the poll: it stops the timer so the next move starts a fresh one,
// and it returns Hover or Pressed to Normal.
void QiYunAnNiu1::endHover() {
    if (hoverTimer_ != 0) {
        killTimer(hoverTimer_);
        hoverTimer_ = 0;
    }
    if (visualState_ != Disabled && visualState_ != Normal) {
        visualState_ = Normal;
        update();
    }
}

void QiYunAnNiu1::timerEvent(QTimerEvent* e) {
    // Timers other than the hover poll go to the base class.
    if (e->timerId() != hoverTimer_) {
        QWidget::timerEvent(e);
        return;
    }
    // The cursor's global position is mapped into the button, so leaving is noticed even when no
    // leave event arrives.
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) endHover();
}

void QiYunAnNiu1::leaveEvent(QEvent* e) {
    // A leave notice ends the hover at once where the platform sends one;
    // the poll covers the cases where none comes.
    endHover();
    QWidget::leaveEvent(e);
}

void QiYunAnNiu1::keyPressEvent(QKeyEvent* e) {
    // Every key is reported, also while disabled; the base handler is not called, so the event
    // stays accepted and does not pass to the parent.
    const VirtualKeyEvent key = virtualKeyFromEvent(*e);
    emit keyPressed(key.virtualKey, key.modifiers);
}

}  // namespace yunjian
