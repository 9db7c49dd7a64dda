// 栖云按钮1 (owner-drawn button): a flat rectangle with an optional icon and
// a caption that paints itself in four looks (normal, hover, pressed,
// disabled) and can work as a check button. The tab strip, the find panel,
// the folder chooser and the input box are built from it.
//
// Colours are 32-bit values 0x00BBGGRR, as the stored settings write them,
// with three special values: kAsNormal (-2) takes the normal state's value,
// kParentColour (0xFF000000) takes parentColour, kSystemFace (-1) the
// system's button-face colour.
//
// A press raises `clicked` at once (not on release), so a tab or a button
// reacts without waiting for the mouse to come up. Every press toggles the
// checked flag; it is drawn only in check mode. visualState 3 (disabled) is
// set and cleared only by the host; in it the mouse changes nothing and no
// click is raised, but keys still reach `keyPressed`.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

namespace yunjian {

class QiYunXuanZhongKuangChanXuanLei;

class QiYunAnNiu1 : public QWidget {
    Q_OBJECT
public:
    using Colour = std::uint32_t;
    static constexpr Colour kAsNormal = 0xFFFFFFFEu;
    static constexpr Colour kSystemFace = 0xFFFFFFFFu;
    static constexpr Colour kParentColour = 0xFF000000u;
    static constexpr Colour rgb(int r, int g, int b) {
        return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
    }
    // A plain colour value as a QColor (the special values are not resolved).
    static QColor toQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

    enum State { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
    static constexpr const char* kDefaultFont = "微软雅黑, 11, 0, 0, 0, 0, 0";
    // The interval of the hover check that notices the cursor has left.
    static constexpr int kHoverPollMs = 50;

    explicit QiYunAnNiu1(QWidget* parent = nullptr);
    ~QiYunAnNiu1() override;

    void setCaption(const QString& caption);
    const QString& caption() const { return caption_; }
    bool isMultiLine() const { return caption_.contains(QLatin1Char('\n')); }

    // A font description text such as "微软雅黑, 11, 0, 0, 0, 0, 0".
    void setCaptionFont(const QString& description);
    const QString& captionFontDescription() const { return fontDescription_; }
    const QFont& captionFont() const { return font_; }

    void setTooltip(const QString& text);
    const QString& tooltip() const { return tooltip_; }

    // Renders image `number` of the icon set into a state slot (0 normal,
    // 1 hover, 2 pressed, 3 disabled) at iconLoadSize, or at the image's
    // natural size when that is 0. False when the image cannot be rendered;
    // the slot is then empty. Number 0 empties the slot.
    bool setIcon(int slot, int number);
    // Puts a ready bitmap into a slot; the slot forgets any image number.
    void setIconImage(int slot, const QImage& image);
    QImage iconImage(int slot) const;
    bool hasIcon() const { return !icons_[0].isNull(); }
    // Renders the slots that came from the icon set again.
    void reloadIcons();
    // The icon that paints for a state: its own slot, else the normal one,
    // brightened for hover when hoverBrightening asks, colour-keyed when an
    // icon transparent colour is set. Null when there is none.
    QImage iconForState(int paintedState) const;
    // The width and height the icon takes on the button (iconDrawSize, else
    // the image's own size); empty without an icon.
    QSize iconExtent() const;

    // All four fills and frames become the find panel's RGB(244,255,244).
    void setPanelColours();

    // Plain properties; each setter repaints.
    void setCentred(bool on);
    bool centred() const { return centred_; }
    void setGap(int designPixels);
    int gap() const { return gap_; }
    void setMargin(int designPixels);
    int margin() const { return margin_; }
    void setCentreLines(bool on);
    bool centreLines() const { return centreLines_; }
    void setIconLoadSize(QSize size);
    QSize iconLoadSize() const { return iconLoadSize_; }
    void setIconDrawSize(QSize size);
    QSize iconDrawSize() const { return iconDrawSize_; }
    void setTextColour(int state, Colour c);
    void setBackColour(int state, Colour c);
    void setBorderColour(int state, Colour c);
    Colour textColour(int state) const { return textColours_.at(state); }
    Colour backColour(int state) const { return backColours_.at(state); }
    Colour borderColour(int state) const { return borderColours_.at(state); }
    void setParentColour(Colour c);
    Colour parentColour() const { return parentColour_; }
    void setCheckMode(bool on);
    bool checkMode() const { return checkMode_; }
    // 0: no check square; 1: square at the right end; 2: square left of the caption.
    void setCheckPlacement(int placement);
    int checkPlacement() const { return checkPlacement_; }
    void setChecked(bool on);
    bool isChecked() const { return checked_; }
    void setGroup(QiYunXuanZhongKuangChanXuanLei* group) { group_ = group; }
    QiYunXuanZhongKuangChanXuanLei* group() const { return group_; }
    void setVisualState(int state);
    int visualState() const { return visualState_; }
    // 0: icons are drawn as they are, blended by their alpha; otherwise the
    // pixels of exactly this colour are left transparent.
    void setIconTransparentColour(Colour c);
    Colour iconTransparentColour() const { return transparentColour_; }
    // Added to red, green and blue of the normal icon while hovered, when no
    // hover icon is set; clamped to -255..255. 0 shows the icon unchanged.
    void setHoverBrightening(int amount);
    int hoverBrightening() const { return hoverBrightening_; }

    // The state the button paints: checked buttons in check mode look
    // pressed while normal or hovered.
    int paintedState() const;
    // The colours of a state with the special values resolved.
    QColor resolvedTextColour(int state) const;
    QColor resolvedBackColour(int state) const;
    QColor resolvedBorderColour(int state) const;

    // Asked on every press before `clicked`, after checked has been toggled;
    // answering 1 undoes the toggle, returns the look to normal and
    // suppresses `clicked`.
    void setCheckChangingHandler(std::function<int()> handler) { checkChanging_ = std::move(handler); }

    // Modifier mask of the program's key and mouse events: Ctrl 0x2000,
    // Alt 0x4000, Shift 0x8000.
    static int modifierMask(Qt::KeyboardModifiers modifiers);

signals:
    // The left button went down (also the second press of a double-click).
    void clicked(int modifiers);
    // The second press of a double-click, raised after its `clicked`.
    void doubleClicked(int modifiers);
    // The right button came up over the button.
    void rightClicked(int modifiers);
    // A key went down while the button has the focus: its virtual-key code
    // and the modifier mask.
    void keyPressed(int virtualKey, int modifiers);
    void mouseMoved(int x, int y, int buttons);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    void leftPress(int modifiers);
    void rightPress();
    void release();
    void endHover();
    QColor resolve(const std::array<Colour, 4>& colours, int state, Colour normalDefault) const;

    QString caption_;
    QString fontDescription_;
    QFont font_;
    QString tooltip_;
    std::array<QImage, 4> icons_;
    std::array<int, 4> iconNumbers_{};
    bool centred_ = true;
    int gap_ = 5;
    int margin_ = 5;
    bool centreLines_ = true;
    QSize iconLoadSize_{0, 0};
    QSize iconDrawSize_{0, 0};
    std::array<Colour, 4> textColours_;
    std::array<Colour, 4> backColours_;
    std::array<Colour, 4> borderColours_;
    Colour parentColour_ = kSystemFace;
    bool checkMode_ = false;
    int checkPlacement_ = 0;
    bool checked_ = false;
    QiYunXuanZhongKuangChanXuanLei* group_ = nullptr;
    int visualState_ = Normal;
    Colour transparentColour_ = 0;
    int hoverBrightening_ = 0;
    bool pressPending_ = false;
    int hoverTimer_ = 0;
    std::function<int()> checkChanging_;
};

}  // namespace yunjian
