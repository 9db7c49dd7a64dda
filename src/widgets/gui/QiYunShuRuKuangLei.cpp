/*
 * Provides a non-modal text window with a plain-text prompt label, a grey read-only text box and a
 * fixed-size close button. showText builds one on the stack, fills it and blocks in showAndWait,
 * which runs a local event loop until the dialog finishes. The text viewport is filtered so that
 * local files dropped on it go to one process-wide handler. The text that handler returns replaces
 * the shown text, and without a handler every drop is refused.
 */
#include "widgets/gui/QiYunShuRuKuangLei.h"

#include "platform/DisplayScale.h"
#include "widgets/gui/FontFromDescription.h"
#include "widgets/gui/QiYunAnNiu1.h"
#include "widgets/gui/QiYunChaoJiBianJiKuang1.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPalette>
#include <QVBoxLayout>

#include <utility>

namespace yunjian {
namespace {

// Virtual-key codes as reported through keyPressed.
constexpr int kVkEnter = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;

// One handler shared by every window of this class; it is empty until setFileDropHandler, and
// while empty all drops are refused.
QiYunShuRuKuangLei::FileDropHandler& fileDropHandler() {
    static QiYunShuRuKuangLei::FileDropHandler handler;
    return handler;
}

// True when at least one URL is a local file; the handler then receives the full URL list,
// non-local entries included.
bool offersLocalFiles(const QMimeData* mime) {
    if (!mime || !mime->hasUrls()) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

QiYunShuRuKuangLei::QiYunShuRuKuangLei(QWidget* owner)
    : QDialog(owner),
      prompt_(new QLabel(QString::fromUtf16(kDefaultPrompt), this)),
      text_(new QiYunChaoJiBianJiKuang1(this)),
      close_(new QiYunAnNiu1(this)) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    prompt_->setFont(fontFromDescription(std::u16string_view(QiYunChaoJiBianJiKuang1::kFontDescription)));
    // Plain-text format keeps the prompt from being read as markup.
    prompt_->setTextFormat(Qt::PlainText);

    text_->setReadOnly(true);
    // Keyboard selection and copying still work in the read-only text.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette palette = text_->palette();
    const QColor grey = QColor::fromRgb(kTextBackground);
    palette.setColor(QPalette::Base, grey);
    palette.setColor(QPalette::Window, grey);
    text_->setPalette(palette);
    // Drops reach the text area's viewport; the read-only box would ignore them.
    text_->viewport()->setAcceptDrops(true);
    text_->viewport()->installEventFilter(this);

    close_->setCaption(QStringLiteral("关闭"));
    close_->setFixedSize(scaledRound(90), scaledRound(30));
    close_->setFocusPolicy(Qt::StrongFocus);
    // clicked fires on the press, so the window closes without waiting for the release.
    connect(close_, &QiYunAnNiu1::clicked, this, &QDialog::accept);
    // The button, which has the focus, takes every key: Esc closes the
    // window from it as from anywhere else in it.
    connect(close_, &QiYunAnNiu1::keyPressed, this, [this](int virtualKey, int) {
        // Enter and Space accept, Escape rejects, and other keys are dropped.
        if (virtualKey == kVkEnter || virtualKey == kVkSpace) accept();
        else if (virtualKey == kVkEscape) reject();
    });

    const int margin = scaledRound(10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(scaledRound(6));
    layout->addWidget(prompt_);
    // A stretch of 1 gives the text box all the extra height.
    layout->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close_);
    layout->addLayout(row);

    resize(scaledRound(640), scaledRound(480));
    // Focus starts on the button so its key handling applies at once.
    close_->setFocus();
}

QiYunShuRuKuangLei::~QiYunShuRuKuangLei() = default;

void QiYunShuRuKuangLei::setPrompt(const QString& prompt) {
    // An empty prompt brings back the default one.
    prompt_->setText(prompt.isEmpty() ? QString::fromUtf16(kDefaultPrompt) : prompt);
}

QString QiYunShuRuKuangLei::prompt() const { return prompt_->text(); }

void QiYunShuRuKuangLei::setText(const QString& text) { text_->setPlainText(text); }

QString QiYunShuRuKuangLei::text() const { return text_->toPlainText(); }

void QiYunShuRuKuangLei::showAndWait() {
    // Not modal: a text to read must not hold the main window, which the
    // user may go on working in or close. Quitting the program ends the
    // loop too.
    setWindowModality(Qt::NonModal);
    QEventLoop loop;
    // finished comes from accept, reject or closing the window; the loop's return is what lets
    // showText destroy its stack window.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    loop.exec();
}

void QiYunShuRuKuangLei::setFileDropHandler(FileDropHandler handler) { fileDropHandler() = std::move(handler); }

bool QiYunShuRuKuangLei::eventFilter(QObject* watched, QEvent* event) {
    // Only the text viewport is handled here; drag events on it are always consumed, so the
    // read-only box's own drag handling never runs.
    if (watched != text_->viewport()) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (fileDropHandler() && !takingDrop_ && offersLocalFiles(drag->mimeData())) drag->acceptProposedAction();
        else drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (!fileDropHandler() || takingDrop_ || !offersLocalFiles(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Reading folders lets events run; a drop arriving meanwhile waits
        // for none and is refused.
        takingDrop_ = true;
        const bool ctrlHeld = drop->modifiers().testFlag(Qt::ControlModifier);
        // The handler receives the URLs, whether Ctrl was held, and this window; an empty optional
        // leaves the text as it is.
        const std::optional<QString> text = fileDropHandler()(drop->mimeData()->urls(), ctrlHeld, this);
        takingDrop_ = false;
        if (text) setText(*text);
        return true;
    }
    default: return QDialog::eventFilter(watched, event);
    }
}

void QiYunShuRuKuangLei::showText(QWidget* owner, const QString& title, const QString& prompt,
                                  const QString& text) {
    // The window lives on this stack frame and is destroyed once showAndWait returns.
    QiYunShuRuKuangLei window(owner);
    window.setWindowTitle(title);
    window.setPrompt(prompt);
    window.setText(text);
    window.showAndWait();
}

}  // namespace yunjian
