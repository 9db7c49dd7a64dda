#include "documents/gui/JiShiBenWenDang.h"

#include "app/gui/ZhuChuangKouLei.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace yunjian {
namespace {

constexpr int kVkEnter = 13;

// Control characters other than CR and LF must not enter the text: the insert
// check turns them into a space, and the character-added step removes it.
bool isFilteredControl(int c) { return c >= 0 && c < 0x20 && c != '\r' && c != '\n'; }

bool carriesLocalFiles(const QMimeData* mime) {
    if (mime == nullptr) return false;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile()) return true;
    return false;
}

}  // namespace

JiShiBenWenDang::JiShiBenWenDang(ZhuChuangKouLei& mainWindow)
    : QObject(&mainWindow), main_(mainWindow), editor_(new QiYunHuoHuaBianJiKuang1(&mainWindow)) {
    editor_->hide();
    editor_->setGeometry(mainWindow.editorRect());
    connect(editor_, &QiYunHuoHuaBianJiKuang1::savePointReached, this, &JiShiBenWenDang::onSavePointReached);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::savePointLeft, this, &JiShiBenWenDang::onSavePointLeft);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::contentUpdated, this, &JiShiBenWenDang::onContentUpdated);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::caretUpdated, this, &JiShiBenWenDang::onCaretUpdated);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::keyPressed, this, &JiShiBenWenDang::onKeyPressed);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::keyReleased, this, &JiShiBenWenDang::onKeyReleased);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::insertCheck, this, &JiShiBenWenDang::onInsertCheck);
    connect(editor_, &QiYunHuoHuaBianJiKuang1::charAdded, this, &JiShiBenWenDang::onCharAdded);
    editor_->setWrapMode(2);
    editor_->setPasteConvertEndings(true);
    editor_->viewport()->installEventFilter(this);
}

JiShiBenWenDang::~JiShiBenWenDang() { delete editor_; }

bool JiShiBenWenDang::eventFilter(QObject* watched, QEvent* event) {
    // Refusing the drag here passes it on to the parents, up to the main
    // window, which then also receives the drop.
    if (event->type() == QEvent::DragEnter && carriesLocalFiles(static_cast<QDragEnterEvent*>(event)->mimeData())) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool JiShiBenWenDang::editorVisible() const { return editor_->isVisible(); }

void JiShiBenWenDang::onSavePointReached() {
    if (state == NotLoaded || !editorVisible() || state != Modified || encodingChoicePending) return;
    state = Clean;
    main_.setTabCaption(path, state);
    main_.updateStatusBar(*this, false);
}

void JiShiBenWenDang::onSavePointLeft() {
    if (state == NotLoaded || !editorVisible() || state != Clean) return;
    state = Modified;
    main_.setTabCaption(path, state);
    main_.updateStatusBar(*this, false);
}

void JiShiBenWenDang::onContentUpdated() {
    if (state == NotLoaded || !editorVisible()) return;
    lineCount = editor_->getLineCount();
    textLength = editor_->getTextLength();
}

void JiShiBenWenDang::onCaretUpdated() {
    if (state == NotLoaded || !editorVisible()) return;
    caretPosition = editor_->currentPos();
    caretColumn = editor_->getColumn(caretPosition);
    main_.updateStatusBar(*this, false);
}

void JiShiBenWenDang::onKeyPressed(int virtualKey, int) {
    cleanBeforeKey = state == Clean;
    if (virtualKey == kVkEnter)
        enterAtLineStart = editor_->positionFromLine(editor_->currentLine()) == editor_->currentPos();
}

void JiShiBenWenDang::onInsertCheck(long, long length, const std::string& utf8) {
    if (length == 1 && utf8.size() == 1 && isFilteredControl(static_cast<unsigned char>(utf8[0])))
        editor_->changeInsertion(u" ");
}

void JiShiBenWenDang::onCharAdded(int character) {
    controlCharRemoved = isFilteredControl(character);
    if (controlCharRemoved) editor_->deleteBack();
}

void JiShiBenWenDang::onKeyReleased(int virtualKey, int modifiers, bool* handled) {
    if (cleanBeforeKey && state == Modified && controlCharRemoved) {
        controlCharRemoved = false;
        editor_->setSavePoint();
    }
    const bool taken = main_.handleCommandKey(virtualKey, modifiers);
    if (handled) *handled = taken;
}

}  // namespace yunjian
