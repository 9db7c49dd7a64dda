#include "editor/gui/ChaZhaoTiHuanMianBanLei.h"

#include "editor/gui/EditBoxSearchTarget.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "find/RegexFailureText.h"
#include "platform/DisplayScale.h"
#include "platform/gui/ModalUi.h"
#include "platform/gui/QtText.h"
#include "platform/gui/VirtualKeys.h"
#include "settings/AppConfig.h"
#include "settings/gui/ConfigFileNotices.h"
#include "widgets/gui/FontFromDescription.h"
#include "widgets/gui/QiYunAnNiu1.h"
#include "widgets/gui/QiYunXuanZhongKuang1.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace yunjian {

namespace {

constexpr std::u16string_view kSection = u"查找替换面板";
constexpr QiYunAnNiu1::Colour kPanelColour = QiYunAnNiu1::rgb(244, 255, 244);
constexpr QiYunAnNiu1::Colour kWhite = QiYunAnNiu1::rgb(255, 255, 255);
constexpr const char* kButtonFont = "微软雅黑, 13, 0, 0, 0, 0, 0";
constexpr const char* kCheckBoxFont = "微软雅黑, 10, 0, 0, 0, 0, 0";
constexpr const char* kTextBoxFont = "微软雅黑, 11, 0, 0, 0, 0, 0";
constexpr const char16_t* kFindHint = u"要查找的内容，支持多行内容，按下Ctrl+回车键开始查找。";
constexpr const char16_t* kReplaceHint = u"查找到后替换成的内容";
constexpr int kVkEnter = 0x0D;

// The find and replace boxes: multi-line, with the panel's key rules.
class PanelTextBox : public QPlainTextEdit {
public:
    explicit PanelTextBox(QWidget* parent) : QPlainTextEdit(parent) {}

    // The window's shortcut table; true when it ran a command with the key.
    std::function<bool(int, int)> windowKeys;
    // Run when Ctrl+Enter is released (the find box searches).
    std::function<void()> ctrlEnterReleased;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        shortcutRelease_.pressed(*event);
        const VirtualKeyEvent key = virtualKeyFromEvent(*event);
        // Ctrl+Enter inserts no line break: in the find box it is the
        // search key, and it acts when it is released.
        if (key.modifiers == kModifierCtrl && key.virtualKey == kVkEnter) {
            event->accept();
            return;
        }
        // The window's command keys act here, once, when they go down.
        if (windowKeys && windowKeys(key.virtualKey, key.modifiers)) {
            event->accept();
            return;
        }
        // Ctrl+F and Ctrl+H never type anything here.
        if (key.modifiers == kModifierCtrl && (key.virtualKey == 'F' || key.virtualKey == 'H')) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        if (!event->isAutoRepeat()) {
            bool pressedHere = false;
            const VirtualKeyEvent key = shortcutRelease_.released(*event, &pressedHere);
            if (key.modifiers == kModifierCtrl && key.virtualKey == kVkEnter) {
                event->accept();
                // Only a Ctrl+Enter typed here searches: not the release of
                // one that closed a message box over the panel.
                if (pressedHere && ctrlEnterReleased) ctrlEnterReleased();
                return;
            }
        }
        QPlainTextEdit::keyReleaseEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override {
        shortcutRelease_.forget();
        QPlainTextEdit::focusOutEvent(event);
    }

private:
    ShortcutRelease shortcutRelease_;
};

// The boxes show LF; the panel's texts carry CR LF, as a Windows edit box
// delivers them and as they are stored.
std::u16string withCrLf(const QString& shown) {
    std::u16string text;
    const std::u16string plain = u16FromQString(shown);
    text.reserve(plain.size());
    for (char16_t c : plain) {
        if (c == u'\n') text += u"\r\n";
        else text += c;
    }
    return text;
}

QString forBox(std::u16string_view text) {
    std::u16string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            shown += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            shown += text[i];
        }
    }
    return qStringFromU16(shown);
}

// White boxes with black text on the panel's green, selections in the
// usual blue.
QPalette textBoxPalette() {
    const QColor panel = QiYunAnNiu1::toQColor(kPanelColour);
    QPalette palette(QColor(240, 240, 240), panel);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(0, 120, 215));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Base, panel);
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    return palette;
}

QRect designRect(int x, int y, int w, int h) {
    return QRect(scaledRound(x), scaledRound(y), scaledRound(w), scaledRound(h));
}

}  // namespace

ChaZhaoTiHuanMianBanLei::ChaZhaoTiHuanMianBanLei(QWidget* parent, QiYunHuoHuaBianJiKuang1* currentEditor)
    : QWidget(parent), currentEditor_(currentEditor) {
    hide();
    resize(scaledRound(kDesignWidth), scaledRound(kDesignHeight));
    createControls();
    exclusivePair_.addMember(button(WholeMatchBox));
    exclusivePair_.addMember(button(RegexFindBox));
    PersistPanelSettings(QiYunMFCZuJianPeiZhiLei::kRead, false);
    // A check box that belongs to nothing: sets the "\w" box's state from
    // the loaded options, and the first search starts at a document boundary.
    QiYunXuanZhongKuang1 none;
    OnOptionChanged(&none, 1);
}

ChaZhaoTiHuanMianBanLei::~ChaZhaoTiHuanMianBanLei() = default;

QiYunAnNiu1* ChaZhaoTiHuanMianBanLei::addButton(int id, const char16_t* caption, const char16_t* tooltip, int x,
                                               int y, int w, int h, const char* font, int icon) {
    auto* b = new QiYunAnNiu1(this);
    b->setObjectName(QStringLiteral("control%1").arg(id));
    if (caption) b->setCaption(qStringFromU16(caption));
    if (tooltip) b->setTooltip(qStringFromU16(tooltip));
    if (font) b->setCaptionFont(QString::fromUtf8(font));
    b->setGeometry(designRect(x, y, w, h));
    if (icon != 0) b->setIcon(0, icon);
    connect(b, &QiYunAnNiu1::keyPressed, this, [this](int vk, int mods) { passKeyToWindow(vk, mods); });
    buttons_[id] = b;
    return b;
}

QiYunXuanZhongKuang1* ChaZhaoTiHuanMianBanLei::addCheckBox(int id, const char16_t* caption, const char16_t* tooltip,
                                                         int x, int y, int w, int h) {
    auto* box = new QiYunXuanZhongKuang1(this);
    box->setObjectName(QStringLiteral("control%1").arg(id));
    box->setCaption(qStringFromU16(caption));
    if (tooltip) box->setTooltip(qStringFromU16(tooltip));
    box->setCaptionFont(QString::fromUtf8(kCheckBoxFont));
    box->setGeometry(designRect(x, y, w, h));
    // Fill and frame in every state take the panel's colour, so the boxes
    // blend into it.
    box->setPanelColours();
    connect(box, &QiYunAnNiu1::clicked, this, [this, box](int) { OnOptionChanged(box, 0); });
    connect(box, &QiYunAnNiu1::keyPressed, this, [this](int vk, int mods) { passKeyToWindow(vk, mods); });
    buttons_[id] = box;
    return box;
}

void ChaZhaoTiHuanMianBanLei::createControls() {
    const auto makeBox = [this](int id, const char16_t* hint, int x, int y, int w, int h) {
        auto* box = new PanelTextBox(this);
        box->setObjectName(QStringLiteral("control%1").arg(id));
        box->setFont(fontFromDescription(QString::fromUtf8(kTextBoxFont)));
        box->setGeometry(designRect(x, y, w, h));
        // The panel's own light colours, whatever the desktop's palette: a
        // dark theme would otherwise put black boxes on the light green.
        box->setPalette(textBoxPalette());
        // The hint is really the box's text (loading the saved text replaces
        // it), and its tooltip.
        box->setPlainText(qStringFromU16(hint));
        box->setToolTip(qStringFromU16(hint));
        box->windowKeys = [this](int vk, int mods) { return passKeyToWindow(vk, mods); };
        return box;
    };

    QiYunAnNiu1* replaceAll = addButton(ReplaceAllButton, u"全部替换", nullptr, 528, 74, 139, 28, kButtonFont, 500);
    connect(replaceAll, &QiYunAnNiu1::clicked, this, [this](int) { ReplaceAll(); });

    for (const int id : {PasteReplacementButton, PasteFindButton}) {
        const bool find = id == PasteFindButton;
        QiYunAnNiu1* paste = addButton(id, nullptr, find ? u"粘贴查找内容" : u"粘贴替换内容", find ? 292 : 961, 47, 21,
                                      21, nullptr, 0);
        paste->setIconLoadSize(QSize(scaledRound(14), scaledRound(14)));
        paste->setIcon(0, 501);
        for (int state = 0; state < 4; ++state) paste->setBackColour(state, kWhite);
        connect(paste, &QiYunAnNiu1::clicked, this, [this, find](int) {
            // Without text on the clipboard the box becomes empty.
            const std::u16string text = u16FromQString(QGuiApplication::clipboard()->text());
            if (find) setFindText(text);
            else setReplacementText(text);
        });
    }

    addCheckBox(WholeMatchBox, u"完整匹配", nullptr, 128, 74, 96, 28);

    auto* find = makeBox(FindBox, kFindHint, 9, 9, 324, 60);
    find->ctrlEnterReleased = [this] { FindInDirection(false, false); };
    // A new text to find starts the next search at the start of the document.
    connect(find, &QPlainTextEdit::textChanged, this, [this] { operations_.resetAnchor(); });
    findBox_ = find;

    addCheckBox(MatchCaseBox, u"区分大小写", nullptr, 8, 74, 115, 28);

    QiYunAnNiu1* next = addButton(FindNextButton, u"查找下一个", nullptr, 342, 9, 141, 28, kButtonFont, 502);
    connect(next, &QiYunAnNiu1::clicked, this, [this](int) { FindInDirection(false, false); });
    QiYunAnNiu1* previous = addButton(FindPreviousButton, u"查找上一个", nullptr, 342, 41, 141, 28, kButtonFont, 502);
    connect(previous, &QiYunAnNiu1::clicked, this, [this](int) { FindInDirection(true, false); });

    QiYunAnNiu1* once = addButton(ReplaceOnceButton, u"替换一次", u"替换当前选择并继续查找，右击则向上替换查找", 869, 74,
                                  133, 28, kButtonFont, 503);
    connect(once, &QiYunAnNiu1::clicked, this, [this](int) { ReplaceOnce(); });
    connect(once, &QiYunAnNiu1::rightClicked, this, [this](int) { ReplaceOnceUpward(); });

    replaceBox_ = makeBox(ReplaceBox, kReplaceHint, 528, 9, 474, 60);

    addCheckBox(AsciiWordClassBox, u"\\w等于[a-z0-9A-Z]", u"正则部分规则的扩展设置", 342, 74, 166, 28);
    // Find runs its regular expressions on PCRE2 (with Unicode \w), the
    // engine the tooltip names.
    addCheckBox(RegexFindBox, u"正则查找", u"使用PCRE2正则", 234, 74, 96, 28);

    QiYunAnNiu1* regexAll =
        addButton(RegexReplaceAllButton, u"正则全部替换", u"使用Deelx正则", 675, 74, 187, 28, kButtonFont, 500);
    connect(regexAll, &QiYunAnNiu1::clicked, this, [this](int) { RegexReplaceAll(); });

    QiYunAnNiu1* close = addButton(CloseButton, nullptr, u"关闭面板，也可以按Ctrl+G键", 1013, 0, 26, 26, nullptr, 504);
    close->setMargin(0);
    close->setPanelColours();
    connect(close, &QiYunAnNiu1::clicked, this, [this](int) { ClosePanel(); });

    // The paste buttons sit in the corners of the boxes made after them.
    button(PasteFindButton)->raise();
    button(PasteReplacementButton)->raise();
}

QiYunAnNiu1* ChaZhaoTiHuanMianBanLei::button(int id) const {
    const auto it = buttons_.find(id);
    return it == buttons_.end() ? nullptr : it->second;
}

bool ChaZhaoTiHuanMianBanLei::passKeyToWindow(int virtualKey, int modifiers) {
    bool handled = false;
    emit commandKeyPressed(virtualKey, modifiers, &handled);
    return handled;
}

// ---- Texts and options ---------------------------------------------------

std::u16string ChaZhaoTiHuanMianBanLei::findText() const { return withCrLf(findBox_->toPlainText()); }
std::u16string ChaZhaoTiHuanMianBanLei::replacementText() const { return withCrLf(replaceBox_->toPlainText()); }
void ChaZhaoTiHuanMianBanLei::setFindText(std::u16string_view text) { findBox_->setPlainText(forBox(text)); }
void ChaZhaoTiHuanMianBanLei::setReplacementText(std::u16string_view text) {
    replaceBox_->setPlainText(forBox(text));
}

FindReplaceOptions ChaZhaoTiHuanMianBanLei::options() const {
    FindReplaceOptions o;
    o.matchCase = button(MatchCaseBox)->isChecked();
    o.wholeWord = button(WholeMatchBox)->isChecked();
    o.regex = button(RegexFindBox)->isChecked();
    o.asciiWordClass = button(AsciiWordClassBox)->isChecked();
    return o;
}

void ChaZhaoTiHuanMianBanLei::OnOptionChanged(QiYunAnNiu1* checkBox, int flag) {
    QiYunAnNiu1* wholeMatch = button(WholeMatchBox);
    QiYunAnNiu1* regexFind = button(RegexFindBox);
    const bool pairMember = checkBox == wholeMatch || checkBox == regexFind;
    if (pairMember && checkBox->isChecked()) exclusivePair_.memberToggled(checkBox);
    if (!pairMember && flag != 1) {
        operations_.resetAnchor();
        return;
    }
    QiYunAnNiu1* asciiWordClass = button(AsciiWordClassBox);
    asciiWordClass->setVisualState(regexFind->isChecked() ? QiYunAnNiu1::Normal : QiYunAnNiu1::Disabled);
    asciiWordClass->update();
    operations_.resetAnchor();
}

// ---- Persistence ---------------------------------------------------------

void ChaZhaoTiHuanMianBanLei::PersistPanelSettings(int mode, bool skipFlush) {
    QiYunMFCZuJianPeiZhiLei& config = appConfig();
    config.currentSection = std::u16string(kSection);
    config.mode = mode;
    for (const int id : {MatchCaseBox, WholeMatchBox, RegexFindBox, AsciiWordClassBox}) {
        // The key is the caption, as the configuration would derive it; given
        // here, it is the same for every panel of the process.
        QiYunAnNiu1* box = button(id);
        bool checked = box->isChecked();
        const std::u16string caption = u16FromQString(box->caption());
        if (config.PersistCheckBox(reinterpret_cast<std::uintptr_t>(box), caption, caption, checked)) {
            box->setChecked(checked);
            box->update();
        }
    }
    std::u16string find = findText();
    config.PersistEditBox(reinterpret_cast<std::uintptr_t>(findBox_), u"查找内容", {}, find);
    std::u16string replacement = replacementText();
    config.PersistEditBox(reinterpret_cast<std::uintptr_t>(replaceBox_), u"替换内容", {}, replacement);
    if (mode == QiYunMFCZuJianPeiZhiLei::kRead) {
        if (find != findText()) setFindText(find);
        if (replacement != replacementText()) setReplacementText(replacement);
    } else if (!skipFlush) {
        saveConfigTellingFailure(config, window());
    }
}

void ChaZhaoTiHuanMianBanLei::ClosePanel() {
    hide();
    emit layoutRequested();
    PersistPanelSettings(QiYunMFCZuJianPeiZhiLei::kWrite, false);
}

void ChaZhaoTiHuanMianBanLei::takeSelectionAndFocus(bool replaceBox) {
    if (QiYunHuoHuaBianJiKuang1* editor = currentEditor()) {
        const std::u16string selected = editor->selectedTextOrEmpty();
        if (!selected.empty()) setFindText(selected);
    }
    focusBox(replaceBox);
}

void ChaZhaoTiHuanMianBanLei::focusBox(bool replaceBox) {
    QPlainTextEdit* box = replaceBox ? replaceBox_ : findBox_;
    box->setFocus();
    box->selectAll();
}

// ---- Operations ----------------------------------------------------------

void ChaZhaoTiHuanMianBanLei::message(const QString& text) {
    // The window that had the focus gets it back after the message.
    QPointer<QWidget> focused = QApplication::focusWidget();
    MessageRequest request;
    request.owner = this;
    request.text = text;
    request.caption = QStringLiteral("信息:");
    request.icon = MessageIcon::Warning;
    request.buttons = MessageButtons::Ok;
    modalUi().message(request);
    if (focused) focused->setFocus();
}

void ChaZhaoTiHuanMianBanLei::tellSearchReport(const SearchReport& report, bool upward) {
    // A pattern that does not compile, or a search that reached a bound,
    // is said as such, so that it is not taken for "nothing matches".
    if (!report.found && report.error.failed()) {
        message(QStringLiteral("查找失败：") + qStringFromU16(regexFailureText(report.error)));
        return;
    }
    if (!report.tellNotFound()) return;
    QString text = QStringLiteral("找不到：") + qStringFromU16(findText());
    if (upward) text = QStringLiteral("向上") + text;
    message(text);
}

void ChaZhaoTiHuanMianBanLei::FindInDirection(bool upward, bool quiet) {
    QiYunHuoHuaBianJiKuang1* editor = currentEditor();
    if (!editor) {
        // Without an editor there is nothing to search.
        SearchReport none;
        none.quiet = quiet;
        tellSearchReport(none, upward);
        return;
    }
    EditBoxSearchTarget target(*editor);
    tellSearchReport(operations_.FindInDirection(target, findText(), options(), upward, quiet), upward);
}

void ChaZhaoTiHuanMianBanLei::ReplaceOnce() {
    QiYunHuoHuaBianJiKuang1* editor = currentEditor();
    if (!editor) return;
    EditBoxSearchTarget target(*editor);
    tellSearchReport(operations_.ReplaceOnce(target, findText(), replacementText(), options()), false);
}

void ChaZhaoTiHuanMianBanLei::ReplaceOnceUpward() {
    QiYunHuoHuaBianJiKuang1* editor = currentEditor();
    if (!editor) return;
    EditBoxSearchTarget target(*editor);
    tellSearchReport(operations_.ReplaceOnceUpward(target, findText(), replacementText(), options()), true);
}

void ChaZhaoTiHuanMianBanLei::ReplaceAll() {
    QiYunHuoHuaBianJiKuang1* editor = currentEditor();
    if (!editor) return;
    EditBoxSearchTarget target(*editor);
    const auto result =
        operations_.ReplaceAll(target, findText(), replacementText(), button(MatchCaseBox)->isChecked());
    if (result == FindReplaceOperations::ReplaceAllResult::OutOfMemory)
        message(QStringLiteral("全部替换失败：内存不足，文档没有改变"));
}

void ChaZhaoTiHuanMianBanLei::RegexReplaceAll() {
    QiYunHuoHuaBianJiKuang1* editor = currentEditor();
    if (!editor) return;
    EditBoxSearchTarget target(*editor);
    const RegexError error =
        operations_.RegexReplaceAll(target, findText(), replacementText(), button(MatchCaseBox)->isChecked());
    // A failure is said, so that it is not taken for "nothing matched".
    if (error.failed()) message(QStringLiteral("正则替换失败：") + qStringFromU16(regexFailureText(error)));
}

// ---- Window events -------------------------------------------------------

void ChaZhaoTiHuanMianBanLei::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QiYunAnNiu1::toQColor(kPanelColour));
}

void ChaZhaoTiHuanMianBanLei::resizeEvent(QResizeEvent*) {
    if (QiYunAnNiu1* close = button(CloseButton)) close->move(width() - close->width(), 0);
}

void ChaZhaoTiHuanMianBanLei::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) ClosePanel();
}

}  // namespace yunjian
