#include "documents/gui/JiShiBenWenDang.h"

#include "documents/gui/DocumentJournal.h"
#include "editor/gui/LineCalculatorKeys.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "textio/EditorTextLoading.h"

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

JiShiBenWenDang::JiShiBenWenDang(std::u16string path, QWidget& editorParent, const QRect& geometry)
    : path_(std::move(path)), editor_(std::make_unique<QiYunHuoHuaBianJiKuang1>(&editorParent)) {
    editor_->hide();
    editor_->setGeometry(geometry);
    QiYunHuoHuaBianJiKuang1* box = editor_.get();
    connect(box, &QiYunHuoHuaBianJiKuang1::savePointReached, this, &JiShiBenWenDang::onSavePointReached);
    connect(box, &QiYunHuoHuaBianJiKuang1::savePointLeft, this, &JiShiBenWenDang::onSavePointLeft);
    connect(box, &QiYunHuoHuaBianJiKuang1::contentUpdated, this, &JiShiBenWenDang::onContentUpdated);
    connect(box, &QiYunHuoHuaBianJiKuang1::caretUpdated, this, &JiShiBenWenDang::onCaretUpdated);
    connect(box, &QiYunHuoHuaBianJiKuang1::keyPressed, this, &JiShiBenWenDang::onKeyPressed);
    connect(box, &QiYunHuoHuaBianJiKuang1::keyReleased, this, &JiShiBenWenDang::onKeyReleased);
    connect(box, &QiYunHuoHuaBianJiKuang1::insertCheck, this, &JiShiBenWenDang::onInsertCheck);
    connect(box, &QiYunHuoHuaBianJiKuang1::charAdded, this, &JiShiBenWenDang::onCharAdded);
    box->setWrapMode(QiYunHuoHuaBianJiKuang1::WrapMode::Character);
    box->setPasteConvertEndings(true);
    box->viewport()->installEventFilter(this);
}

JiShiBenWenDang::~JiShiBenWenDang() = default;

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

// ---- What happens to the document ----------------------------------------

void JiShiBenWenDang::markRead(const EditorText& text) {
    // Before the text is first drawn: a large wrapped text, or one with a
    // very long line, goes into a document that keeps styles, so that its
    // lines are laid out quickly.
    // The copy leaves room for laying the longest line out.
    editor_->keepStylesForFastLayout(QiYunHuoHuaBianJiKuang1::layoutMemory(text.longestLineBytes));
    encoding_ = {text.encodingName, text.hasBom};
    rawBytesEncoding_ = text.rawBytesEncoding;
    undecodableBytes_ = text.undecodableBytes;
    firstUndecodableLine_ = text.firstUndecodableLine;
    readEncoding_ = text.encodingName;
    guesses_ = text.guesses;
    lineBreakStyle_ = text.lineBreakStyle;
    fileIdentity_ = text.identity;
    editor_->setLineBreakStyle(lineBreakStyle_);
    editor_->setReadOnly(false);
    state_ = Clean;
    modifiedBeyondEdits_ = false;
    editor_->setSavePoint();
    editor_->emptyUndoBuffer();
    diskChange_ = DiskChange::None;
    restartJournal();
}

void JiShiBenWenDang::markEmptyPageShown(LineBreakStyle style) {
    lineBreakStyle_ = style;
    editor_->setLineBreakStyle(style);
    undecodableBytes_ = firstUndecodableLine_ = 0;
    readEncoding_.clear();
    guesses_.clear();
    editor_->setReadOnly(false);
    state_ = Clean;
    modifiedBeyondEdits_ = false;
    editor_->setSavePoint();
    editor_->emptyUndoBuffer();
    restartJournal();
}

void JiShiBenWenDang::markUnread() {
    editor_->setReadOnly(false);
    editor_->setTextForLoad({});
    editor_->setReadOnly(true);
    state_ = NotLoaded;
    undecodableBytes_ = firstUndecodableLine_ = 0;
    guesses_.clear();
    readMillis_ = displayMillis_ = -1;
    fileIdentity_ = FileIdentity{};
    restartJournal();
}

void JiShiBenWenDang::markForReread() {
    // The edits are given up for the file's text.
    state_ = NotLoaded;
    restartJournal();
}

void JiShiBenWenDang::chooseEncoding(const EncodingChoice& choice) {
    encoding_ = choice;
    state_ = Modified;
    modifiedBeyondEdits_ = true;
    if (journal_) journal_->encodingChosen(choice);
    emit stateChanged();
}

void JiShiBenWenDang::takeLineBreakStyle(LineBreakStyle style) {
    lineBreakStyle_ = style;
    editor_->setLineBreakStyle(style);
    modifiedBeyondEdits_ = true;
    if (journal_) journal_->lineBreakChosen(style);
    if (state_ != Modified) {
        state_ = Modified;
        emit stateChanged();
    }
}

void JiShiBenWenDang::noteDiskChange(DiskChange change) {
    diskChange_ = change;
    if (change == DiskChange::None) return;
    // A save writes a deleted file back where it was, without asking for a
    // name, unless another program has made a file there meanwhile.
    if (change == DiskChange::Deleted) newFile_ = true;
    modifiedBeyondEdits_ = true;
    if (state_ != Modified) state_ = Modified;
    emit stateChanged();
}

void JiShiBenWenDang::markRecovered(bool beyondEdits) {
    if (beyondEdits) modifiedBeyondEdits_ = true;
    if (state_ != Modified) {
        state_ = Modified;
        emit stateChanged();
    }
}

void JiShiBenWenDang::keepJournal(const std::u16string& folder) {
    journal_ = std::make_unique<DocumentJournal>(*this, folder);
}

void JiShiBenWenDang::restartJournal() {
    if (journal_) journal_->restart();
}

void JiShiBenWenDang::chooseLineBreakStyle(LineBreakStyle style) {
    lineBreakStyle_ = style;
    editor_->setLineBreakStyle(style);
    if (journal_) journal_->lineBreakChosen(style);
    // Converting edits the text: the edit box leaves its save point and the
    // document becomes modified through its notification.
    editor_->convertLineBreaks();
    refreshStatus();
}

void JiShiBenWenDang::markSaved(const EncodingChoice& written, const FileIdentity& identity, bool textAsWritten) {
    diskChange_ = DiskChange::None;
    encoding_ = written;
    fileIdentity_ = identity;
    newFile_ = false;
    if (!textAsWritten) {
        modifiedBeyondEdits_ = true;
        if (state_ != Modified) {
            state_ = Modified;
            emit stateChanged();
        }
        return;
    }
    modifiedBeyondEdits_ = false;
    // A hidden edit box reports no save point; a shown one does, and its
    // notification makes the document clean and updates the tab.
    if (!editorVisible()) state_ = Clean;
    editor_->setSavePoint();
    restartJournal();
}

void JiShiBenWenDang::moveTo(std::u16string path) {
    path_ = std::move(path);
    fileIdentity_ = FileIdentity{};
    newFile_ = false;
}

void JiShiBenWenDang::refreshStatus() {
    lineCount_ = editor_->getLineCount();
    textLength_ = editor_->getTextLength();
    caretPosition_ = editor_->currentPos();
    caretColumn_ = editor_->getColumn(caretPosition_);
}

// ---- The edit box's events -----------------------------------------------

void JiShiBenWenDang::onSavePointReached() {
    if (state_ != Modified || !editorVisible() || modifiedBeyondEdits_) return;
    state_ = Clean;
    emit stateChanged();
}

void JiShiBenWenDang::onSavePointLeft() {
    if (state_ != Clean || !editorVisible()) return;
    state_ = Modified;
    emit stateChanged();
}

void JiShiBenWenDang::onContentUpdated() {
    if (state_ == NotLoaded || !editorVisible()) return;
    lineCount_ = editor_->getLineCount();
    textLength_ = editor_->getTextLength();
}

void JiShiBenWenDang::onCaretUpdated() {
    if (state_ == NotLoaded || !editorVisible()) return;
    caretPosition_ = editor_->currentPos();
    caretColumn_ = editor_->getColumn(caretPosition_);
    emit caretMoved();
}

void JiShiBenWenDang::onKeyPressed(int virtualKey, int) {
    cleanBeforeKey_ = state_ == Clean;
    if (virtualKey == kVkEnter)
        enterAtLineStart_ = editor_->positionFromLine(editor_->currentLine()) == editor_->currentPos();
}

void JiShiBenWenDang::onInsertCheck(long, long length, const std::string& utf8) {
    if (length == 1 && utf8.size() == 1 && isFilteredControl(static_cast<unsigned char>(utf8[0])))
        editor_->changeInsertion(u" ");
}

void JiShiBenWenDang::attachLineCalculator(QiYunShuZhiBiaoDaShiYunSuanLei& calculator,
                                           std::function<LineCalculatorOptions()> options) {
    delete lineCalculator_;
    lineCalculator_ = new LineCalculatorKeys(*editor_, calculator, std::move(options));
}

void JiShiBenWenDang::onCharAdded(int character) {
    // The calculator sees the character before the control-character filter.
    if (lineCalculator_) lineCalculator_->CalculateLineOnKey(character, enterAtLineStart_);
    controlCharRemoved_ = isFilteredControl(character);
    if (controlCharRemoved_) editor_->deleteBack();
}

void JiShiBenWenDang::onKeyReleased(int virtualKey, int modifiers, bool* handled) {
    if (cleanBeforeKey_ && state_ == Modified && controlCharRemoved_) {
        controlCharRemoved_ = false;
        editor_->setSavePoint();
    }
    bool taken = false;
    emit commandKeyReleased(virtualKey, modifiers, &taken);
    if (handled) *handled = taken;
}

}  // namespace yunjian
