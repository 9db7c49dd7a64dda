// The main window's command dispatcher, the command-key table hook, loading
// and the re-read commands.
#include "app/CharsetMenus.h"
#include "app/CommandIds.h"
#include "app/EncodingCommands.h"
#include "app/CommandKeys.h"
#include "app/MainMenuRules.h"
#include "app/gui/ShellCommands.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/RecentFiles.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"
#include "editor/gui/LineCalculatorKeys.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/ActiveCodePage.h"
#include "platform/AvailableMemory.h"
#include "platform/FileSystem.h"
#include "platform/gui/QtText.h"
#include "settings/FontDescription.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingNames.h"
#include "textio/Paths.h"
#include "textio/TextFileReading.h"
#include "util/DateTimeText.h"
#include "util/TextUtil.h"
#include "widgets/gui/FontFromDescription.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QPrinter>
#include <QTextDocument>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

namespace yunjian {
namespace {

// Texts above this many characters are not wrapped when they are loaded:
// wrapping them at any character would make the first display very slow.
constexpr std::size_t kWrapLimit = 10485760;

constexpr const char* kPrintFont = "微软雅黑, 11, 0, 0, 0, 0, 0";

// Files from this size on are read on a thread of their own while loading.
constexpr std::uint64_t kOverlapFrom = std::uint64_t(4) << 20;


}  // namespace

int ZhuChuangKouLei::indexOf(const JiShiBenWenDang& document) const {
    for (size_t i = 0; i < documents_.size(); ++i)
        if (documents_[i].get() == &document) return static_cast<int>(i);
    return -1;
}

void ZhuChuangKouLei::refreshDocumentMenuChecks(const JiShiBenWenDang& doc) {
    for (LineBreakStyle style : {LineBreakStyle::Win, LineBreakStyle::Unix, LineBreakStyle::Mac})
        menu_->setTicked(lineBreakCommandOf(style), doc.lineBreakStyle() == style);
    for (const EncodingCommand& command : kEncodingCommands)
        menu_->setTicked(command.id, encodingItemChecked(doc.encodingName(), doc.hasBom(), command.id));
    // A charset of "其他编码" other than the legacy code page's is ticked
    // there, not as "ANSI".
    if (isOtherCharset(doc.encodingName())) menu_->setTicked(cmd::EncodingAnsi, false);
    if (MenuTree* tree = menu_->tree()) {
        if (const MenuItem* popup = tree->find(cmd::SaveOtherMenu)) {
            std::vector<int> charsetIds;
            for (const MenuItem& script : popup->children)
                for (const MenuItem& item : script.children) charsetIds.push_back(item.id);
            for (int id : charsetIds) {
                const auto command = otherCharsetOfCommand(id, {});
                menu_->setTicked(id, command && isOtherCharset(doc.encodingName()) &&
                                         isSameEncoding(command->charset, doc.encodingName()));
            }
        }
    }
}

void ZhuChuangKouLei::buildOtherCharsetMenus(const JiShiBenWenDang& doc) {
    MenuTree* tree = menu_->tree();
    if (!tree) return;
    buildOtherCharsetMenu(*tree, cmd::RereadOtherMenu, doc.guesses(), {});
    buildOtherCharsetMenu(*tree, cmd::SaveOtherMenu, doc.guesses(), {});
    menu_->treeChanged();
    refreshDocumentMenuChecks(doc);
}

void ZhuChuangKouLei::refreshCodePage() {
    if (MenuTree* tree = menu_->tree()) {
        applyAnsiCaptions(*tree, systemCharset());
        buildCodePageMenu(*tree, activeCodePage(), behavesAsWindows());
        menu_->treeChanged();
    }
    if (JiShiBenWenDang* doc = currentDocument()) {
        if (doc->state() != JiShiBenWenDang::NotLoaded) refreshDocumentMenuChecks(*doc);
        updateStatusBar(*doc, false);
    }
}

void ZhuChuangKouLei::chooseCodePage(int codePage) {
    if (behavesAsWindows() || codePage == 0) return;
    setCodePageSetting(codePage);
    refreshCodePage();
    persistMainState(Persist::Save);
}

void ZhuChuangKouLei::showLoadFailure(const std::u16string& path, const std::string& reason) {
    message(QStringLiteral("读取失败：") + qStringForDisplay(path) + QStringLiteral("\n") + QString::fromStdString(reason),
            QStringLiteral("信息:"), MessageIcon::Information, MessageButtons::Ok);
}

void ZhuChuangKouLei::leaveUnread(JiShiBenWenDang& doc, const std::string& reason, bool quiet) {
    doc.markUnread();
    if (!quiet) {
        updateStatusBar(doc, false);
        showLoadFailure(doc.path(), reason);
    }
}

bool ZhuChuangKouLei::readIntoEditor(JiShiBenWenDang& doc, const std::u16string& requestedEncoding, bool exists,
                                     bool quiet) {
    if (!exists) {
        // New text on a UTF-8 system breaks lines as its other files do.
        doc.markEmptyPageShown(newTextIsUtf8() ? LineBreakStyle::Unix : LineBreakStyle::Win);
        return true;
    }
    FileReadError failure;
    bool read = false;
    try {
        read = readFileIntoEditor(doc, requestedEncoding, quiet, failure);
    } catch (const std::bad_alloc&) {
        failure = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
    } catch (const std::length_error&) {
        failure = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
    }
    if (read) return true;
    if (failure.failure == ReadFailure::TooLarge && failure.fileBytes == 0) {
        FileInfo info;
        if (queryPath(nativePath(doc.path()), info) == 0 && info.exists) failure.fileBytes = info.size;
    }
    const std::string reason = utf8FromUtf16(fileReadErrorText(failure));
    if (doc.state() != JiShiBenWenDang::NotLoaded) {
        // A re-read that cannot read the file (or finds no memory for its
        // text) has nothing to put in place of the editor's text: the
        // text, its edits and the state stay as they were.
        if (!quiet) showLoadFailure(doc.path(), reason);
        return false;
    }
    leaveUnread(doc, reason, quiet);
    return false;
}

bool ZhuChuangKouLei::readFileIntoEditor(JiShiBenWenDang& doc, const std::u16string& requestedEncoding, bool quiet,
                                         FileReadError& failure) {
    QiYunHuoHuaBianJiKuang1& editor = *doc.editor();
    // The text goes into a document of the edit box's own while the file is
    // read, and takes the place of the shown one only when it is complete.
    const auto t0 = std::chrono::steady_clock::now();
    EditorText text;
    std::optional<QiYunHuoHuaBianJiKuang1::TextLoad> load(std::in_place, editor);
    // A large file is read and decoded on a thread of its own while the
    // edit box takes the text made so far. What the edit box cannot show
    // (a line longer than it lays out, a text larger than the memory left)
    // stops the reading before it is allocated.
    EditorTextLoadOptions options;
    options.overlapFrom = kOverlapFrom;
    options.maxLineBytes = QiYunHuoHuaBianJiKuang1::kMaxLineBytes;
    options.availableMemory = [] { return availableMemory(); };
    if (!loadFileForEditor(doc.path(), requestedEncoding, *load, text, failure, options)) return false;
    // Drawing any part of a line lays all of it out: memory that must be
    // there before the text is shown, since running out while drawing
    // leaves no way back.
    if (QiYunHuoHuaBianJiKuang1::layoutMemory(text.longestLineBytes) > availableMemory()) {
        failure = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
        failure.fileBytes = text.identity.size;
        return false;
    }
    // Unread while its text changes, so the edit box's save point says
    // nothing to the tab in between.
    doc.markForReread();
    // Reading counts up to the complete text; the time the edit box spent
    // taking the pieces belongs to displaying it.
    const double handOver = load->appendMillis();
    const double reading = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    doc.recordReadTime(std::llround(std::max(0.0, reading - handOver)));
    if (!quiet) updateStatusBar(doc, true);

    const auto t1 = std::chrono::steady_clock::now();
    if (editor.wrapMode() == QiYunHuoHuaBianJiKuang1::WrapMode::Character && text.utf16Length > kWrapLimit) {
        editor.setWrapMode(QiYunHuoHuaBianJiKuang1::WrapMode::None);
        menu_->setTicked(cmd::WordWrap, false);
    }
    editor.setReadOnly(false);
    if (!load->show()) {
        // The edit box could not take the text; like a file that could not
        // be read, the document stays unread.
        load.reset();
        failure = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
        return false;
    }
    load.reset();
    // A read in a charset the user named makes no guesses of its own: the
    // ones of the read that detected the encoding still stand.
    if (!requestedEncoding.empty() && text.guesses.empty()) text.guesses = doc.guesses();
    doc.markRead(text);
    const double showing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
    doc.recordDisplayTime(std::llround(showing + handOver));
    return true;
}

bool ZhuChuangKouLei::loadDocument(JiShiBenWenDang& doc, const std::u16string& requestedEncoding, bool reload,
                                   bool quiet) {
    QiYunHuoHuaBianJiKuang1& editor = *doc.editor();
    if (!quiet) {
        menu_->setTicked(cmd::WordWrap, editor.wrapMode() == QiYunHuoHuaBianJiKuang1::WrapMode::Character);
        editor.setFocus();
    }
    const bool exists = pathExists(doc.path());
    if (doc.state() != JiShiBenWenDang::NotLoaded && reload && !exists) return false;
    if (doc.state() == JiShiBenWenDang::NotLoaded || reload) {
        if (!readIntoEditor(doc, requestedEncoding, exists, quiet)) return true;
        if (reload) setTabCaption(doc);
        watchOpenFiles();
        placeRestoredCaret(doc);
    }
    if (!quiet) {
        // The editor reports counts and caret on its next update; take them
        // now so the status bar is right at once.
        doc.refreshStatus();
        updateStatusBar(doc, false);
        refreshDocumentMenuChecks(doc);
    }
    return true;
}

void ZhuChuangKouLei::reread(int commandId) {
    JiShiBenWenDang* doc = currentDocument();
    if (!doc) return;
    std::u16string requested;
    switch (commandId) {
    case cmd::RereadAnsi: requested = u"ANSI"; break;
    case cmd::RereadUtf8: requested = u"UTF-8"; break;
    case cmd::RereadUtf16Le: requested = u"UTF-16LE"; break;
    case cmd::RereadUtf16Be: requested = u"UTF-16BE"; break;
    default: break;
    }
    if (commandId == cmd::Reread) {
        const long caret = doc->editor()->currentPos();
        loadDocument(*doc, requested, true, false);
        doc->editor()->selectRange(caret, caret);
    } else {
        loadDocument(*doc, requested, true, false);
    }
}

void ZhuChuangKouLei::newPages(int count) {
    int first = -1;
    for (int i = 0; i < count; ++i) {
        const int index = openDocument({}, count > 1, false);
        if (first < 0) first = index;
    }
    showDocument(first, true);
}

void ZhuChuangKouLei::toggleOption(int id) {
    menu_->setTicked(id, !menu_->isTicked(id));
    persistMainState(Persist::Save);
    if (id == cmd::AlwaysOnTop) applyAlwaysOnTop();
}

void ZhuChuangKouLei::chooseEncoding(JiShiBenWenDang& doc, int commandId) {
    if (const std::optional<EncodingChoice> choice = encodingChoiceOfCommand(commandId)) chooseEncoding(doc, *choice);
}

void ZhuChuangKouLei::chooseEncoding(JiShiBenWenDang& doc, const EncodingChoice& choice) {
    // An unread document shows an empty editor; marking it modified would
    // let a save write that emptiness over the file.
    if (doc.state() == JiShiBenWenDang::NotLoaded) return;
    doc.chooseEncoding(choice);
    refreshDocumentMenuChecks(doc);
    updateStatusBar(doc, false);
}

void ZhuChuangKouLei::chooseLineBreak(JiShiBenWenDang& doc, LineBreakStyle style) {
    if (doc.state() == JiShiBenWenDang::NotLoaded) return;
    // The style of a text with mixed breaks names only one kind of them:
    // choosing it again converts the others.
    if (doc.lineBreakStyle() == style) {
        const LineBreakCounts counts = doc.editor()->lineBreakCounts();
        const std::uint64_t ofStyle =
            style == LineBreakStyle::Win ? counts.win : style == LineBreakStyle::Unix ? counts.unix : counts.mac;
        if (counts.win + counts.unix + counts.mac == ofStyle) return;
    }
    for (LineBreakStyle other : {LineBreakStyle::Win, LineBreakStyle::Unix, LineBreakStyle::Mac})
        menu_->setTicked(lineBreakCommandOf(other), other == style);
    doc.chooseLineBreakStyle(style);
    updateStatusBar(doc, false);
}

void ZhuChuangKouLei::saveAll() {
    const std::vector<JiShiBenWenDang*> inTabOrder = documents();
    for (JiShiBenWenDang* doc : inTabOrder)
        if (saveDocument(*doc, false, true, {}) == 2) break;
    tabStrip_->layoutTabs();
}

void ZhuChuangKouLei::insertContent(JiShiBenWenDang& doc, int commandId) {
    QiYunHuoHuaBianJiKuang1& editor = *doc.editor();
    std::u16string text;
    switch (commandId) {
    case cmd::InsertDate: text = FillDateTemplate(u"[年]/[月]/[日]", 0); break;
    case cmd::InsertTime: text = FillDateTemplate(u"[时]:[分]:[秒]", 0); break;
    case cmd::InsertDateTime: text = FillDateTemplate(u"[年]/[月]/[日] [时]:[分]:[秒]", 0); break;
    default: text = insertedCodeText(commandId, editor.selectedTextOrEmpty()); break;
    }
    if (!text.empty()) editor.insertText(text);
}

void ZhuChuangKouLei::printDocument(JiShiBenWenDang& doc) {
    QPrinter printer(QPrinter::HighResolution);
    if (!modalUi().print(this, printer)) return;
    // The description's size is in points; on paper it must stay points,
    // not the screen pixels the widgets use.
    const std::u16string description = u16FromQString(QString::fromUtf8(kPrintFont));
    QFont font = fontFromDescription(description);
    const FontDescription parsed = parseFontDescription(description);
    if (parsed.pointSize > 0) font.setPointSizeF(parsed.pointSize);
    QTextDocument pages;
    pages.setDefaultFont(font);
    pages.setPlainText(qStringFromU16(doc.editor()->getText()));
    pages.print(&printer);
    if (printer.printerState() == QPrinter::Error)
        message(QStringLiteral("打印失败：") + qStringForDisplay(fileNameOf(doc.path())), QStringLiteral("信息:"),
                MessageIcon::Information, MessageButtons::Ok);
}

void ZhuChuangKouLei::openWithDialog() {
    FileDialogRequest request;
    request.owner = this;
    request.title = qStringFromU16(openDialogTitle());
    request.filter = qStringFromU16(openDialogFilter());
    request.multiple = true;
    const QStringList chosen = modalUi().openFiles(request);
    if (chosen.isEmpty()) return;
    std::vector<std::u16string> paths;
    for (const QString& path : chosen) paths.push_back(u16FromQString(path));
    openPathList(paths);
}

bool ZhuChuangKouLei::handleCommandKey(int virtualKey, int modifiers) {
    const KeyCommand key = commandForKey(virtualKey, modifiers, findPanelVisible());
    if (key.command != 0) dispatchCommand(key.command);
    if (key.focusEditor)
        if (JiShiBenWenDang* doc = currentDocument()) doc->editor()->setFocus();
    return key.handled;
}

namespace {

// Whether a key event at the window is the window's own: nothing inside it
// has the focus. Keys a child let through arrive here too, and are that
// child's to act on.
bool windowHasTheKeys(const QWidget* window) {
    const QWidget* focused = QApplication::focusWidget();
    return focused == nullptr || focused == window;
}

}  // namespace

void ZhuChuangKouLei::keyPressEvent(QKeyEvent* event) {
    if (windowHasTheKeys(this)) windowKeys_.pressed(*event);
    QWidget::keyPressEvent(event);
}

void ZhuChuangKouLei::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && windowHasTheKeys(this)) {
        bool pressedHere = false;
        const VirtualKeyEvent key = windowKeys_.released(*event, &pressedHere);
        if (pressedHere && handleCommandKey(key.virtualKey, key.modifiers)) {
            event->accept();
            return;
        }
    }
    QWidget::keyReleaseEvent(event);
}

void ZhuChuangKouLei::dispatchCommand(int id) {
    for (int option : cmd::kOptions) {
        if (option == id) {
            toggleOption(id);
            if (id == cmd::DefaultForTxt) runShellCommand(*this, id);
            return;
        }
    }
    switch (id) {
    case cmd::NewPage: newPages(1); return;
    case cmd::TenNewPages: newPages(10); return;
    case cmd::Close: closeDocument(-1, false, false, false, false); return;
    case cmd::CloseLeft:
    case cmd::CloseRight:
    case cmd::CloseOthers: closeGroup(id); return;
    case cmd::CloseAll: closeAllDocuments(false); return;
    case cmd::SaveAll: saveAll(); return;
    case cmd::SaveAllAs: saveAllAs(); return;
    case cmd::Open: openWithDialog(); return;
    case cmd::Find:
    case cmd::Replace:
    case cmd::ToggleFindPanel:
    case cmd::FindNext:
    case cmd::FindPrevious: runFindCommand(id); return;
    case cmd::OpenFolder:
    case cmd::ViewInBrowser:
    case cmd::HomePage:
    case cmd::Notes:
    case cmd::CalculatorHelp: runShellCommand(*this, id); return;
    default: break;
    }
    if (const int codePage = codePageOfCommand(id)) {
        chooseCodePage(codePage);
        return;
    }
    if (isRecentFileCommand(id)) {
        if (auto path = recentFileForCommand(recentMenuPaths_, id, [](const std::u16string& p) { return pathExists(p); }))
            openPathList({*path});
        return;
    }

    // The rest act on the current document, when there is one.
    JiShiBenWenDang* doc = currentDocument();
    if (!doc) return;
    switch (id) {
    case cmd::Reread:
    case cmd::RereadAnsi:
    case cmd::RereadUtf8:
    case cmd::RereadUtf16Le:
    case cmd::RereadUtf16Be: reread(id); break;
    case cmd::WordWrap: {
        const bool wrap = !menu_->isTicked(cmd::WordWrap);
        menu_->setTicked(cmd::WordWrap, wrap);
        doc->editor()->setWrapMode(wrap ? QiYunHuoHuaBianJiKuang1::WrapMode::Character
                                        : QiYunHuoHuaBianJiKuang1::WrapMode::None);
        break;
    }
    case cmd::Save: saveDocument(*doc, false, false, {}); break;
    case cmd::SaveAs: saveDocument(*doc, true, false, {}); break;
    case cmd::EncodingAnsi:
    case cmd::EncodingUtf8:
    case cmd::EncodingUtf8Bom:
    case cmd::EncodingUtf16Le:
    case cmd::EncodingUtf16LeBom:
    case cmd::EncodingUtf16Be:
    case cmd::EncodingUtf16BeBom: chooseEncoding(*doc, id); break;
    case cmd::LineBreakWin:
    case cmd::LineBreakUnix:
    case cmd::LineBreakMac: chooseLineBreak(*doc, *lineBreakStyleOfCommand(id)); break;
    case cmd::InsertDate:
    case cmd::InsertTime:
    case cmd::InsertDateTime:
    case cmd::InsertImageCode:
    case cmd::InsertLinkCode:
    case cmd::InsertParagraphCode:
    case cmd::InsertLineBreakCode: insertContent(*doc, id); break;
    case cmd::Print: printDocument(*doc); break;
    case cmd::EvaluateSelection:
        if (calculator_) CalculateSelection(*doc->editor(), *calculator_);
        break;
    case cmd::CopyPath: QGuiApplication::clipboard()->setText(qStringForDisplay(doc->path())); break;
    case cmd::CountCharacters:
        message(qStringFromU16(characterCountMessage(static_cast<int64_t>(doc->editor()->getText().size()))),
                QStringLiteral("信息:"),
                MessageIcon::Information, MessageButtons::Ok);
        break;
    default:
        if (const auto other = otherCharsetOfCommand(id, doc->guesses())) {
            if (other->reread) loadDocument(*doc, other->charset, true, false);
            else chooseEncoding(*doc, EncodingChoice{other->charset, false});
        }
        break;
    }
}

}  // namespace yunjian
