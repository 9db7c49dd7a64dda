/*
 * Builds and lays out the tab strip. Each tab is an owner-drawn button held in tabs_ in display
 * order, and layoutTabs is the one place that places the buttons, checks the selected one, sizes
 * the separator and the strip, and reports height changes. addTab, setTab, resizes, the first show
 * and accepted clicks all end in layoutTabs, which does nothing until the widget has been shown
 * once and layout is enabled. Strip-wide settings are copied into each button when it is created
 * and again by their setters. The click handlers guard against receivers that delete the strip or
 * remove tabs while a signal is being delivered.
 */
#include "documents/gui/QiYunXuanZeGa2.h"

#include "platform/DisplayScale.h"
#include "widgets/gui/IconSet.h"
#include "settings/FontDescription.h"
#include "widgets/gui/FontFromDescription.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>

namespace yunjian {
namespace {

using Colour = QiYunAnNiu1::Colour;
constexpr Colour rgb(int r, int g, int b) { return QiYunAnNiu1::rgb(r, g, b); }
constexpr Colour kLineColour = rgb(177, 158, 173);

// Truncates rather than rounds: 5 design pixels at scale 1.5 give int(7.5) = 7.
int truncScaled(double designPixels) { return static_cast<int>(designPixels * appScaleFactor()); }

// Colour style 2: pale blue tabs, the selected one yellow with a pink frame.
void applyColourStyle2(QiYunAnNiu1* tab) {
    const Colour back[4] = {rgb(237, 245, 250), rgb(237, 245, 250), rgb(255, 255, 128), QiYunAnNiu1::kAsNormal};
    const Colour text[4] = {rgb(0, 0, 0), rgb(144, 0, 255), rgb(0, 0, 0), rgb(192, 192, 192)};
    const Colour border[4] = {kLineColour, kLineColour, rgb(255, 128, 192), QiYunAnNiu1::kAsNormal};
    for (int state = 0; state < 4; ++state) {
        tab->setBackColour(state, back[state]);
        tab->setTextColour(state, text[state]);
        tab->setBorderColour(state, border[state]);
    }
}

}  // namespace

QiYunXuanZeGa2::QiYunXuanZeGa2(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    separator_ = new QWidget(this);
    separator_->setAutoFillBackground(true);
    QPalette linePalette = separator_->palette();
    linePalette.setColor(QPalette::Window, QiYunAnNiu1::toQColor(kLineColour));
    separator_->setPalette(linePalette);
    // The line is at least one pixel high even when scaling rounds to 0; its width stays 0 until
    // layoutTabs stretches it across the strip.
    separator_->setGeometry(0, 0, 0, std::max(1, scaledRound(1)));
    // No tabs exist yet, so this only sets font_, fontSize_ and textHeight_ for the strip.
    setFont(QString::fromUtf8(kDefaultFont));
}

QiYunXuanZeGa2::~QiYunXuanZeGa2() = default;

QiYunAnNiu1* QiYunXuanZeGa2::tabButton(int index) const {
    // Any index outside the list yields null, which setTab, removeTab and tabCaption rely on to
    // ignore bad indexes.
    return index >= 0 && index < tabCount() ? tabs_[static_cast<std::size_t>(index)] : nullptr;
}

QString QiYunXuanZeGa2::tabCaption(int index) const {
    QiYunAnNiu1* tab = tabButton(index);
    return tab ? tab->caption() : QString();
}

int QiYunXuanZeGa2::indexOf(const QiYunAnNiu1* tab) const {
    auto it = std::find(tabs_.begin(), tabs_.end(), tab);
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

int QiYunXuanZeGa2::validSelected() const {
    return selectedIndex_ >= 0 && selectedIndex_ < tabCount() ? selectedIndex_ : -1;
}

int QiYunXuanZeGa2::textHeight() {
    // 0 means not measured yet; setFont clears the cache so the next call measures with the new
    // font.
    if (textHeight_ == 0) {
        const QString sample = QString::fromStdU16String(kHeightSample);
        textHeight_ = QFontMetrics(font_).size(Qt::TextSingleLine, sample).height();
    }
    return textHeight_;
}

void QiYunXuanZeGa2::setFont(const QString& description) {
    fontDescription_ = description;
    font_ = fontFromDescription(description);
    const FontDescription parsed = parseFontDescription(
        std::u16string_view(reinterpret_cast<const char16_t*>(description.utf16()),
                            static_cast<std::size_t>(description.size())));
    // A description without a positive size keeps the previous size for width estimates.
    if (parsed.pointSize > 0) fontSize_ = parsed.pointSize;
    for (QiYunAnNiu1* tab : tabs_) tab->setCaptionFont(description);
    textHeight_ = 0;
    textHeight();
}

void QiYunXuanZeGa2::setContentInset(int inset) {
    contentInset_ = inset;
    for (QiYunAnNiu1* tab : tabs_) tab->setMargin(inset);
}

void QiYunXuanZeGa2::setContentCentred(bool on) {
    contentCentred_ = on;
    for (QiYunAnNiu1* tab : tabs_) tab->setCentred(on);
}

void QiYunXuanZeGa2::setIconTransparentColour(Colour c) {
    transparentColour_ = c;
    for (QiYunAnNiu1* tab : tabs_) tab->setIconTransparentColour(c);
}

void QiYunXuanZeGa2::setHoverBrightening(int amount) {
    hoverBrightening_ = amount;
    for (QiYunAnNiu1* tab : tabs_) tab->setHoverBrightening(amount);
}

int QiYunXuanZeGa2::captionWidth(const QString& caption) {
    if (preciseTextWidth_) return QFontMetrics(font_).horizontalAdvance(caption);
    // The estimate counts UTF-8 bytes, so a CJK character (3 bytes) counts three times as wide as
    // an ASCII one. Example: "ab" at size 13 and scale 1 gives (0.6*13*2 + 0.6*3.5*2) = 19.8,
    // truncated to 19.
    const double bytes = static_cast<double>(caption.toUtf8().size());
    return static_cast<int>((0.6 * fontSize_ * bytes + 0.6 * 3.5 * bytes) * appScaleFactor());
}

QiYunAnNiu1* QiYunXuanZeGa2::createTab() {
    auto* tab = new QiYunAnNiu1(this);
    // Tabs never take the keyboard focus from the editor; there is no
    // keyboard navigation between tabs.
    tab->setFocusPolicy(Qt::NoFocus);
    tab->setCheckMode(true);
    tab->setCheckPlacement(0);
    tab->setMargin(contentInset_);
    tab->setCentred(contentCentred_);
    tab->setIconTransparentColour(transparentColour_);
    tab->setHoverBrightening(hoverBrightening_);
    tab->setCaptionFont(fontDescription_);
    if (colourStyle_ == 2) applyColourStyle2(tab);
    // The lambdas capture the button pointer; removeTab disconnects them, so a removed button can
    // no longer reach these handlers.
    connect(tab, &QiYunAnNiu1::clicked, this, [this, tab](int) { onTabPressed(tab); });
    connect(tab, &QiYunAnNiu1::rightClicked, this, [this, tab](int) { onTabRightClicked(tab); });
    connect(tab, &QiYunAnNiu1::doubleClicked, this, [this](int) { onTabDoubleClicked(); });
    tab->show();
    return tab;
}

void QiYunXuanZeGa2::applyCaptionAndIcon(QiYunAnNiu1* tab, const QString& caption, int imageNumber,
                                         double iconScale) {
    if (imageNumber != 0) {
        const int side = static_cast<int>(textHeight() * iconScale);
        tab->setIconImage(0, IconSet::instance().renderSquare(imageNumber, side, devicePixelRatioF()));
    }
    tab->setCaption(caption);
}

void QiYunXuanZeGa2::addTab(const QString& caption, bool noRelayout, int imageNumber, double iconScale) {
    QiYunAnNiu1* tab = createTab();
    tabs_.push_back(tab);
    if (perTabIcons_) {
        applyCaptionAndIcon(tab, caption, imageNumber, iconScale);
    } else {
        // Without per-tab icons, a tab takes the group image at its position when it is added;
        // tabs beyond the group get no icon.
        const std::size_t i = tabs_.size() - 1;
        if (i < imageGroup_.size()) tab->setIconImage(0, imageGroup_[i]);
        tab->setCaption(caption);
    }
    if (!noRelayout) layoutTabs();
}

void QiYunXuanZeGa2::setTab(int index, const QString& caption, bool noRelayout, int imageNumber,
                            double iconScale) {
    QiYunAnNiu1* tab = tabButton(index);
    if (!tab) return;
    // With per-tab icons off the image number is forced to 0, so the existing icon stays.
    applyCaptionAndIcon(tab, caption, perTabIcons_ ? imageNumber : 0, iconScale);
    if (!noRelayout) layoutTabs();
}

void QiYunXuanZeGa2::removeTab(int index) {
    QiYunAnNiu1* tab = tabButton(index);
    if (!tab) return;
    // selectedIndex_ is not shifted; validSelected turns an index past the end into -1.
    tabs_.erase(tabs_.begin() + index);
    disconnect(tab, nullptr, this, nullptr);
    tab->hide();
    // The tab may be removed from inside its own click or double-click
    // signal; it is destroyed once that has returned.
    tab->deleteLater();
}

int QiYunXuanZeGa2::layoutTabs() { return layoutTabs(nullptr); }

int QiYunXuanZeGa2::layoutTabs(QiYunAnNiu1* clicked) {
    int x = truncScaled(firstX_);
    int y = truncScaled(1);
    if (clicked) {
        const int index = indexOf(clicked);
        // The clicked tab becomes the selection before the early return, so it still counts when
        // layout cannot run yet.
        if (index >= 0) selectedIndex_ = index;
    }
    if (!layoutEnabled_ || !firstShowDone_) return 0;
    // A tab height below 1 is replaced by the default of 45.
    if (tabHeight_ < 1) tabHeight_ = 45;

    for (int i = 0; i < tabCount(); ++i) placeTab(i, x, y);

    // With tabHeight 26 at scale 1 and a second row at y 28, stripHeight is 26 + 28 - 1 = 53.
    stripHeight_ = truncScaled(tabHeight_) + y - 1;
    separator_->setGeometry(0, stripHeight_, width(), separator_->height());
    // Two pixels below the separator's bottom row: a separator at y 26, one pixel high, gives a
    // strip height of 28.
    const int wanted = separator_->geometry().bottom() + 2;
    if (height() != wanted && !fixedHeight_) {
        // The resize below reports back through resizeEvent; that event must
        // not lay the tabs out a second time.
        skipNextResize_ = true;
        const int before = height();
        resize(width(), wanted);
        // When the resize leaves the height unchanged, no resize event arrives, so the flag is
        // cleared now; otherwise the next real resize would skip its layout.
        if (height() == before) skipNextResize_ = false;
    }
    // heightChanged fires only when stripHeight differs from the last height reported.
    if (stripHeight_ != lastReportedHeight_) {
        lastReportedHeight_ = stripHeight_;
        emit heightChanged();
    }
    return validSelected();
}

void QiYunXuanZeGa2::placeTab(int index, int& x, int& y) {
    QiYunAnNiu1* tab = tabs_[static_cast<std::size_t>(index)];
    tab->setIconTransparentColour(transparentColour_);
    tab->setHoverBrightening(hoverBrightening_);

    const int textWidth = captionWidth(tab->caption());
    // Example at scale 1 with a 40-pixel caption, no extra inset and no icon: 15 + 0 + 40 = 55. An
    // empty caption gets 10 pixels of padding instead of 15.
    int w = truncScaled(textWidth > 0 ? 15 : 10) + 2 * truncScaled(extraInset_);
    if (tab->hasIcon()) w += truncScaled(tab->gap()) + tab->iconExtent().width();
    w += textWidth;

    const int clientWidth = width();
    // Only a tab after the first wraps, and only in multi-row mode; wrapped rows start at x 5, not
    // at firstX_.
    if (x + w > clientWidth && index != 0 && multiRow_) {
        y += truncScaled(tabHeight_ + 1);
        x = truncScaled(5);
    }
    // A tab that still overruns the right edge is cut to the space left, which can be 0 wide.
    if (x + w > clientWidth) w = std::max(0, clientWidth - x);
    tab->setGeometry(x, y, w, truncScaled(tabHeight_));
    x += truncScaled(1) + w;

    const bool selected = index == selectedIndex_;
    // The check state is changed only when it differs from the selection.
    if (tab->isChecked() != selected) tab->setChecked(selected);
}

void QiYunXuanZeGa2::onTabPressed(QiYunAnNiu1* tab) {
    const int index = indexOf(tab);
    if (index < 0) return;
    // A receiver of the signals below may delete the strip; self becomes null then, and no member
    // is touched afterwards.
    QPointer<QiYunXuanZeGa2> self(this);
    if (selectOnClick_) {
        layoutTabs(tab);
        emit selectionChangedByClick(index);
        if (self) emit tabClicked(index);
        return;
    }
    emit tabClicked(index);
    if (!self) return;
    const int answer = tabClickedHandler_ ? tabClickedHandler_(index) : 0;
    // The signal or the handler may have removed or reordered tabs, so nothing more is done when
    // this button is gone or has moved.
    if (!self || indexOf(tab) != index) return;
    if (answer == 0) {
        layoutTabs(tab);
        emit selectionChangedByClick(index);
    } else {
        // The press toggled the button's check state; the selection stays.
        const bool selected = index == selectedIndex_;
        if (tab->isChecked() != selected) tab->setChecked(selected);
    }
}

void QiYunXuanZeGa2::onTabRightClicked(QiYunAnNiu1* tab) {
    const int index = indexOf(tab);
    if (index < 0) return;
    QPointer<QiYunXuanZeGa2> self(this);
    if (selectOnRightClick_) {
        layoutTabs(tab);
        emit selectionChangedByRightClick(index);
        if (self) emit tabRightClicked(index);
        return;
    }
    emit tabRightClicked(index);
    if (!self) return;
    const int answer = tabRightClickedHandler_ ? tabRightClickedHandler_(index) : 0;
    if (!self || indexOf(tab) != index) return;
    if (answer == 0) {
        layoutTabs(tab);
        emit selectionChangedByRightClick(index);
    }
}

void QiYunXuanZeGa2::onTabDoubleClicked() { emit doubleClicked(validSelected()); }

void QiYunXuanZeGa2::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // This is the echo of layoutTabs' own resize; laying out again here would repeat the work.
    if (skipNextResize_) {
        skipNextResize_ = false;
        return;
    }
    // An empty rectangle has no room for the tabs, so layout waits for a real size.
    if (!rect().isEmpty()) layoutTabs();
}

void QiYunXuanZeGa2::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Tabs added before the first show are placed only here, because layoutTabs returns early
    // until firstShowDone_ is set.
    if (!firstShowDone_) {
        firstShowDone_ = true;
        layoutTabs();
    }
}

void QiYunXuanZeGa2::mousePressEvent(QMouseEvent* e) {
    // The strip receives presses only where no tab button lies, so the index is -1.
    if (e->button() == Qt::RightButton) emit tabRightClicked(-1);
}

void QiYunXuanZeGa2::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        emit doubleClicked(-1);
    else if (e->button() == Qt::RightButton)
        emit tabRightClicked(-1);
}

}  // namespace yunjian
