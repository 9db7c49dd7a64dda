// 栖云选择卡2 (tab strip): the row of tabs across the top of the main window,
// one owner-drawn button per open document. Tabs that do not fit wrap into
// further rows; the strip then grows downwards and reports its new height
// (heightChanged) so that the host can move the editor below it. Clicks on
// tabs and on the strip's own background become the signals below.
//
// Layout numbers: with a tab height of 26 at scale 1, one row lies at
// y 1..26, stripHeight is 26, the separator line lies at y 26 and the strip
// is 28 high; each further row starts 27 lower.
#pragma once

#include "widgets/gui/QiYunAnNiu1.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace yunjian {

class QiYunXuanZeGa2 : public QWidget {
    Q_OBJECT
public:
    using Colour = QiYunAnNiu1::Colour;
    static constexpr const char* kDefaultFont = "微软雅黑, 13, 0, 0, 0, 0, 0";
    // Two CJK ideographs around "aA": tall and deep enough for any caption.
    static constexpr const char16_t* kHeightSample = u"栖aA云";

    explicit QiYunXuanZeGa2(QWidget* parent = nullptr);
    ~QiYunXuanZeGa2() override;

    // Appends a tab. A non-zero image number gives the tab that image of the
    // icon set as a square of side int(textHeight x iconScale). Unless
    // noRelayout, the tabs are laid out.
    void addTab(const QString& caption, bool noRelayout = false, int imageNumber = 0, double iconScale = 0.9);
    // The same for an existing tab; image number 0 keeps its icon. An index
    // outside the list does nothing.
    void setTab(int index, const QString& caption, bool noRelayout = false, int imageNumber = 0,
                double iconScale = 0.9);
    // Destroys the tab's button and drops it from the list; selectedIndex
    // stays as it is, and the host lays the tabs out afterwards.
    void removeTab(int index);
    // Lays every tab out; returns selectedIndex, or -1 when it is beyond the
    // last tab (0 when laying out is not possible yet).
    int layoutTabs();

    int tabCount() const { return static_cast<int>(tabs_.size()); }
    QiYunAnNiu1* tabButton(int index) const;
    QString tabCaption(int index) const;

    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    int stripHeight() const { return stripHeight_; }
    int textHeight();
    // The one-pixel line under the tabs.
    QWidget* separator() const { return separator_; }

    // Sets the tab font of the strip and every tab from a font description,
    // keeps its size field for width estimates, and measures textHeight again.
    void setFont(const QString& description);
    const QString& fontDescription() const { return fontDescription_; }

    bool layoutEnabled() const { return layoutEnabled_; }
    void setLayoutEnabled(bool on) { layoutEnabled_ = on; }
    bool firstShowDone() const { return firstShowDone_; }
    bool skipNextResize() const { return skipNextResize_; }

    // Settings; pixel values are design pixels before scaling.
    void setTabHeight(int h) { tabHeight_ = h; }
    int tabHeight() const { return tabHeight_; }
    void setFirstX(int x) { firstX_ = x; }
    void setExtraInset(int inset) { extraInset_ = inset; }
    void setMultiRow(bool on) { multiRow_ = on; }
    void setPreciseTextWidth(bool on) { preciseTextWidth_ = on; }
    void setPerTabIcons(bool on) { perTabIcons_ = on; }
    // The strip's own images, used as tab i's icon when per-tab icons are off.
    void setImageGroup(std::vector<QImage> images) { imageGroup_ = std::move(images); }
    // -1: every tab keeps the button's own colours; 2: the strip's colour
    // set. Applies to tabs created afterwards.
    void setColourStyle(int style) { colourStyle_ = style; }
    int colourStyle() const { return colourStyle_; }
    // These four are copied to every existing and every new tab.
    void setContentInset(int inset);
    void setContentCentred(bool on);
    void setIconTransparentColour(Colour c);
    void setHoverBrightening(int amount);
    void setSelectOnClick(bool on) { selectOnClick_ = on; }
    void setSelectOnRightClick(bool on) { selectOnRightClick_ = on; }
    // A strip of fixed height keeps its height when the rows change.
    void setFixedHeightStrip(bool on) { fixedHeight_ = on; }

    // The answers of the tab clicked and tab right-clicked events; they are
    // asked only when the matching select setting is off, and an answer of 0
    // lets the click select the tab. Without a handler the answer is 0.
    void setTabClickedHandler(std::function<int(int)> handler) { tabClickedHandler_ = std::move(handler); }
    void setTabRightClickedHandler(std::function<int(int)> handler) { tabRightClickedHandler_ = std::move(handler); }

    // The caption's width in the tab font, or the estimate from the font size
    // when precise text width is off.
    int captionWidth(const QString& caption);

signals:
    void tabClicked(int index);
    void selectionChangedByClick(int index);
    // A tab's index, or -1 for a right press on the background.
    void tabRightClicked(int index);
    void selectionChangedByRightClick(int index);
    // selectedIndex (or -1 when beyond the last tab) for a tab, -1 for the background.
    void doubleClicked(int index);
    void heightChanged();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // With a clicked tab, that tab becomes the selected one first.
    int layoutTabs(QiYunAnNiu1* clicked);
    void placeTab(int index, int& x, int& y);
    QiYunAnNiu1* createTab();
    void applyCaptionAndIcon(QiYunAnNiu1* tab, const QString& caption, int imageNumber, double iconScale);
    void onTabPressed(QiYunAnNiu1* tab);
    void onTabRightClicked(QiYunAnNiu1* tab);
    void onTabDoubleClicked();
    int indexOf(const QiYunAnNiu1* tab) const;
    int validSelected() const;

    std::vector<QiYunAnNiu1*> tabs_;
    QWidget* separator_ = nullptr;
    std::vector<QImage> imageGroup_;
    int selectedIndex_ = 0;
    int stripHeight_ = 0;
    int lastReportedHeight_ = 0;
    int textHeight_ = 0;
    bool skipNextResize_ = false;
    bool firstShowDone_ = false;
    bool layoutEnabled_ = true;

    int tabHeight_ = 45;
    int firstX_ = 5;
    int extraInset_ = 0;
    bool multiRow_ = false;
    bool preciseTextWidth_ = false;
    bool perTabIcons_ = false;
    int colourStyle_ = -1;
    QString fontDescription_;
    QFont font_;
    double fontSize_ = 13;
    int contentInset_ = 5;
    bool contentCentred_ = true;
    Colour transparentColour_ = QiYunAnNiu1::rgb(255, 255, 255);
    int hoverBrightening_ = 30;
    bool selectOnClick_ = true;
    bool selectOnRightClick_ = true;
    bool fixedHeight_ = false;
    std::function<int(int)> tabClickedHandler_;
    std::function<int(int)> tabRightClickedHandler_;
};

}  // namespace yunjian
