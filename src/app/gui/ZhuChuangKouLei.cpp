#include "app/gui/ZhuChuangKouLei.h"

#include "app/CharsetMenus.h"
#include "app/CommandIds.h"
#include "app/CommandLineArguments.h"
#include "app/CommandKeys.h"
#include "app/MainMenuRules.h"
#include "app/MenuTexts.h"
#include "app/StatusColumns.h"
#include "app/gui/StatusColumnsBar.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "documents/RecentFiles.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/QiYunShuZhiBiaoDaShiYunSuanLei.h"
#include "editor/gui/ChaZhaoTiHuanMianBanLei.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "instances/gui/DropExpansionUi.h"
#include "instances/gui/DroppedPaths.h"
#include "platform/ActiveCodePage.h"
#include "platform/DisplayScale.h"
#include "platform/WriteFileBytes.h"
#include "platform/gui/QtText.h"
#include "settings/AppConfig.h"
#include "settings/WindowPosition.h"
#include "settings/gui/ConfigFileNotices.h"
#include "textio/EncodingNames.h"
#include "textio/Paths.h"
#include "util/TextUtil.h"
#include "widgets/gui/FontFromDescription.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <cstdio>
#include <string>

namespace yunjian {
namespace {

constexpr const char* kMainFont = "微软雅黑, 11, 0, 0, 0, 0, 0";
constexpr std::u16string_view kMainSection = u"主界面";
constexpr std::u16string_view kVersionPlaceholder = u"[版本名称]";
constexpr std::u16string_view kVersionName = u"1.9.0.0";

QString leftoverBackupsText(const std::vector<LeftoverBackup>& backups) {
    QString text = QStringLiteral("上次保存没有完成，下列文件的原内容保留在备份中：");
    for (const LeftoverBackup& backup : backups) {
        text += QStringLiteral("\r\n\r\n文件：") + qStringFromU16(backup.targetPath) + QStringLiteral("\r\n备份：") +
                qStringFromU16(backup.backupPath);
    }
    text += QStringLiteral("\r\n\r\n请检查这些文件，需要时用备份恢复；确认不再需要后可删除备份。");
    return text;
}

// Image numbers of the tab icons.
constexpr int kIconHtml = 505;
constexpr int kIconText = 506;
constexpr int kIconIni = 507;
constexpr int kIconOther = 508;

int fileIconIndex(std::u16string_view path) {
    std::u16string ext = extensionOf(path);
    for (auto& c : ext)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (ext == u"html" || ext == u"htm") return kIconHtml;
    if (ext == u"txt") return kIconText;
    if (ext == u"ini") return kIconIni;
    return kIconOther;
}

bool pathExistsQ(const std::u16string& path) { return pathExists(path); }

}  // namespace

ZhuChuangKouLei::ZhuChuangKouLei(std::vector<std::u16string> commandLineFiles, Folders folders)
    : commandLineFiles_(std::move(commandLineFiles)),
      folders_(std::move(folders)),
      menu_(std::make_unique<YouJiBiaoQianCaiChanLei>(mainWindowMenuDefinition())) {
    setWindowTitle(qStringFromU16(u"栖云·云笺 v[版本名称]"));
    setAcceptDrops(true);
    // The progress of a drop that reads folders shows in this title.
    setTitleHintWindow(this);
    if (MenuTree* tree = menu_->tree()) {
        applyAnsiCaptions(*tree, systemCharset());
        buildCodePageMenu(*tree, activeCodePage(), behavesAsWindows());
        buildOtherCharsetMenu(*tree, cmd::RereadOtherMenu, {}, {});
        buildOtherCharsetMenu(*tree, cmd::SaveOtherMenu, {}, {});
        menu_->treeChanged();
    }
    connect(menu_.get(), &YouJiBiaoQianCaiChanLei::commandChosen, this, &ZhuChuangKouLei::dispatchCommand);
    createChildren();

    // The design client size, centred in the work area of the screen.
    resize(scaledRound(1200), scaledRound(720));
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void ZhuChuangKouLei::keepOnScreen() {
    if (isMaximized() || isFullScreen()) return;
    const QRect client = geometry();
    QScreen* screen = QGuiApplication::screenAt(client.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is known once it has framed the shown
    // window; before that, room is left for a generous title bar and border.
    FrameMargins frame{8, 40, 8, 8};
    const QRect framed = frameGeometry();
    if (isVisible() && framed != client) {
        frame = {client.left() - framed.left(), client.top() - framed.top(), framed.right() - client.right(),
                 framed.bottom() - client.bottom()};
    }
    const DesktopRect fitted = fitIntoArea({client.left(), client.top(), client.width(), client.height()},
                                           {area.left(), area.top(), area.width(), area.height()}, frame);
    if (fitted != DesktopRect{client.left(), client.top(), client.width(), client.height()})
        setGeometry(fitted.left, fitted.top, fitted.width, fitted.height);
}

ZhuChuangKouLei::~ZhuChuangKouLei() = default;

void ZhuChuangKouLei::createChildren() {
    tabStrip_ = new QiYunXuanZeGa2(this);
    tabStrip_->setLayoutEnabled(false);
    tabStrip_->setTabHeight(26);
    tabStrip_->setContentInset(5);
    tabStrip_->setHoverBrightening(0);
    tabStrip_->setIconTransparentColour(0);
    tabStrip_->setFont(QString::fromUtf8(kMainFont));
    tabStrip_->setColourStyle(2);
    tabStrip_->setMultiRow(true);
    tabStrip_->setGeometry(0, 0, scaledRound(1062), scaledRound(32));
    tabStrip_->setPreciseTextWidth(true);
    tabStrip_->setPerTabIcons(true);
    connect(tabStrip_, &QiYunXuanZeGa2::tabClicked, this, &ZhuChuangKouLei::onTabClicked);
    connect(tabStrip_, &QiYunXuanZeGa2::tabRightClicked, this, &ZhuChuangKouLei::onTabRightClicked);
    connect(tabStrip_, &QiYunXuanZeGa2::doubleClicked, this, &ZhuChuangKouLei::onTabDoubleClicked);
    connect(tabStrip_, &QiYunXuanZeGa2::heightChanged, this, &ZhuChuangKouLei::onStripHeightChanged);

    statusBar_ = new StatusColumnsBar(this);
    statusBar_->setFont(fontFromDescription(QString::fromUtf8(kMainFont)));
    statusBar_->setColumns(mainStatusColumnDefinition());
    statusBar_->setGiveWayOrder(mainStatusColumnGiveWayOrder());
    // Counting the line breaks reads the whole text: done when the tip shows.
    statusBar_->setColumnTipSource(static_cast<int>(MainStatusColumn::LineBreak), [this] { return lineBreakTip(); });
    statusBar_->setGeometry(0, scaledRound(691), scaledRound(1197), scaledRound(24));
    // The line-break and encoding columns, the two the bar keeps longest,
    // stay whole at the narrowest window.
    if (const auto columns = parseStatusColumns(mainStatusColumnDefinition())) {
        setMinimumWidth((*columns)[static_cast<size_t>(MainStatusColumn::LineBreak)].width +
                        (*columns)[static_cast<size_t>(MainStatusColumn::Encoding)].width);
    }
}

void ZhuChuangKouLei::windowCreated() {
    // Hand-off publication comes with the single-instance support.
    QString title = windowTitle();
    title.replace(qStringFromU16(kVersionPlaceholder), qStringFromU16(kVersionName));
    setWindowTitle(title);

    persistMainState(Persist::Load);
    // The design size on a small screen (or at a large scale factor), and a
    // placement stored on a larger or another monitor, would leave the
    // title bar out of reach.
    if (keepsOnScreen_) keepOnScreen();

    if (commandLineFiles_.empty()) {
        tabStrip_->setLayoutEnabled(true);
        // Unsaved edits of a run that ended without closing come back in
        // place of the empty page, then the files open at the last exit
        // when the user asked for them.
        recoverJournals();
        restoreSession();
        if (documents_.empty()) {
            openDocument({}, false, false);
            showDocument(0, false);
        }
    } else {
        tabStrip_->setLayoutEnabled(true);
        std::vector<SkippedPath> skipped;
        openPathList(commandLineFiles_, &skipped, MissingPaths::OpenAsNewFile);
        // The window says nothing about them; whoever started it from a
        // terminal learns why a file did not open.
        for (const SkippedPath& s : skipped)
            std::fputs(pathMessageLine(s.path, pathProblemText(s.status) + "，未打开 (not opened)").c_str(), stderr);
        // A window always has a document: when nothing named opened, the
        // new page a start without files shows.
        if (documents_.empty()) {
            openDocument({}, false, false);
            showDocument(0, false);
        }
        recoverJournals();
    }
    if (!recoveryMessage_.isEmpty()) {
        message(recoveryMessage_, QStringLiteral("信息:"), MessageIcon::Information, MessageButtons::Ok);
        recoveryMessage_.clear();
    }

    // Copies of old bytes that an interrupted save left: the user learns
    // where they are and which file each belongs to; nothing is restored or
    // deleted on their behalf.
    const std::vector<LeftoverBackup> backups = findLeftoverBackups();
    if (!backups.empty())
        message(leftoverBackupsText(backups), QStringLiteral("信息:"), MessageIcon::Information, MessageButtons::Ok);
}

JiShiBenWenDang* ZhuChuangKouLei::currentDocument() const {
    if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(documents_.size())) return nullptr;
    return documents_[static_cast<size_t>(currentIndex_)].get();
}

std::vector<JiShiBenWenDang*> ZhuChuangKouLei::documents() const {
    std::vector<JiShiBenWenDang*> all;
    all.reserve(documents_.size());
    for (const auto& doc : documents_) all.push_back(doc.get());
    return all;
}

MessageAnswer ZhuChuangKouLei::message(const QString& text, const QString& caption, MessageIcon icon,
                                       MessageButtons buttons, bool owned, std::optional<MessageAnswer> defaultAnswer) {
    MessageRequest request;
    request.owner = owned ? this : nullptr;
    request.text = text;
    request.caption = caption;
    request.icon = icon;
    request.buttons = buttons;
    request.defaultAnswer = defaultAnswer;
    return modalUi().message(request);
}

// ---- Document group -------------------------------------------------------

int ZhuChuangKouLei::openDocument(const std::u16string& path, bool noRelayout, bool reuseUntouched) {
    if (pathExists(path)) {
        recentFiles_.push_back(path);
        for (size_t i = 0; i < documents_.size(); ++i) {
            JiShiBenWenDang& doc = *documents_[i];
            if (doc.path() != path) continue;
            const int index = static_cast<int>(i);
            if (doc.state() == JiShiBenWenDang::Modified) {
                if (optionTicked(cmd::AutoSaveOnReopen)) {
                    // A save that failed or was declined keeps the edits and
                    // the modified mark: nothing else holds them.
                    if (saveDocument(doc, false, false, {}) != 1) return index;
                } else {
                    // The next display reads the file again; the edits are dropped.
                    doc.markForReread();
                }
                tabStrip_->setTab(index, tabCaption(doc), noRelayout);
            } else {
                doc.markForReread();
            }
            return index;
        }
        JiShiBenWenDang* current = currentDocument();
        if (reuseUntouched && current && isUntouchedNewPage(*current)) {
            // An untouched new page takes the file instead of a new tab.
            current->moveTo(path);
            current->markForReread();
            tabStrip_->setTab(currentIndex_, qStringForDisplay(fileNameOf(path)), noRelayout, fileIconIndex(path));
            return currentIndex_;
        }
        addDocument(path);
        tabStrip_->addTab(qStringForDisplay(fileNameOf(path)), noRelayout, fileIconIndex(path));
        return static_cast<int>(documents_.size()) - 1;
    }

    if (path.empty()) {
        addDocument(u"新页" + u16FromQString(QString::number(documents_.size() + 1)));
        tabStrip_->addTab(qStringFromU16(documents_.back()->path()), noRelayout, kIconText);
        return static_cast<int>(documents_.size()) - 1;
    }

    // A file that does not exist yet: an empty page named after it, which
    // its first save creates. Named twice, it is one page.
    for (size_t i = 0; i < documents_.size(); ++i)
        if (documents_[i]->path() == path) return static_cast<int>(i);
    JiShiBenWenDang* current = currentDocument();
    if (reuseUntouched && current && isUntouchedNewPage(*current)) {
        current->moveTo(path);
        current->markAsNewFile();
        tabStrip_->setTab(currentIndex_, qStringForDisplay(fileNameOf(path)), noRelayout, fileIconIndex(path));
        return currentIndex_;
    }
    addDocument(path).markAsNewFile();
    tabStrip_->addTab(qStringForDisplay(fileNameOf(path)), noRelayout, fileIconIndex(path));
    return static_cast<int>(documents_.size()) - 1;
}

bool ZhuChuangKouLei::isUntouchedNewPage(const JiShiBenWenDang& doc) const {
    // A new page's name is "新页" and a number, never a path; a page for a
    // file not yet created has the path it was given.
    return doc.state() == JiShiBenWenDang::Clean && !pathExists(doc.path()) &&
           doc.path().find(kNativePathStyle.separator) == std::u16string::npos;
}

JiShiBenWenDang& ZhuChuangKouLei::addDocument(const std::u16string& path) {
    auto doc = std::make_unique<JiShiBenWenDang>(path, *this, editorRect());
    JiShiBenWenDang* raw = doc.get();
    connect(raw, &JiShiBenWenDang::stateChanged, this, [this, raw] {
        setTabCaption(*raw);
        // A document saved in the background does not take over the status bar.
        if (raw->editorVisible()) updateStatusBar(*raw, false);
    });
    connect(raw, &JiShiBenWenDang::caretMoved, this, [this, raw] { updateStatusBar(*raw, false); });
    connect(raw, &JiShiBenWenDang::commandKeyReleased, this,
            [this](int virtualKey, int modifiers, bool* handled) { *handled = handleCommandKey(virtualKey, modifiers); });
    attachLineCalculator(*raw);
    if (!folders_.journalFolder.empty()) raw->keepJournal(folders_.journalFolder);
    connect(raw, &JiShiBenWenDang::stateChanged, this, [this] { watchOpenFiles(); });
    documents_.push_back(std::move(doc));
    return *raw;
}

void ZhuChuangKouLei::showDocument(int index, bool selectTab) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (index == -1) index = currentIndex_;
    else currentIndex_ = index;
    if (index < 0 || index >= static_cast<int>(documents_.size())) {
        message(QStringLiteral("异常！文档组索引超出范围！索引：%1").arg(index), QStringLiteral("信息:"),
                MessageIcon::Information, MessageButtons::Ok, false);
        return;
    }
    JiShiBenWenDang& doc = *documents_[static_cast<size_t>(index)];
    layoutEditor(doc);
    for (const auto& other : documents_)
        if (other.get() != &doc) other->editor()->hide();
    if (selectTab) {
        tabStrip_->setSelectedIndex(index);
        tabStrip_->layoutTabs();
    }
    loadDocument(doc, {}, false, false);
    emit documentDisplayed(index);
}

QString ZhuChuangKouLei::tabCaption(const JiShiBenWenDang& doc) {
    std::u16string caption = fileNameOf(doc.path());
    if (doc.state() == JiShiBenWenDang::Modified) caption = u"*" + caption;
    // The file on disk is no longer what the document was read from.
    if (doc.diskChange() != JiShiBenWenDang::DiskChange::None) caption += u" △";
    return qStringForDisplay(caption);
}

void ZhuChuangKouLei::setTabCaption(const JiShiBenWenDang& doc) {
    // The document's own tab, whichever is selected: a save in the
    // background or a choice made from the tab menu changes it too.
    const int index = indexOf(doc);
    if (index < 0 || index >= tabStrip_->tabCount()) return;
    tabStrip_->setTab(index, tabCaption(doc));
}

void ZhuChuangKouLei::updateStatusBar(JiShiBenWenDang& doc, bool timingsOnly) {
    setStatusColumn(MainStatusColumn::Other, diskChangeNotice(doc).value_or(
                                                 qStringForDisplay(otherColumnText(doc.readMillis(), doc.displayMillis(), doc.path()))));
    if (timingsOnly) return;
    setStatusColumn(MainStatusColumn::Position, qStringFromU16(positionColumnText(doc.caretPosition(), doc.caretColumn())));
    setStatusColumn(MainStatusColumn::State, qStringFromU16(stateColumnText(doc.state())));
    setStatusColumn(MainStatusColumn::LineBreak, qStringFromU16(lineBreakColumnText(doc.lineBreakStyle())));
    setStatusColumn(MainStatusColumn::Size, qStringFromU16(sizeColumnText(doc.textLength())));
    setStatusColumn(MainStatusColumn::Lines, qStringFromU16(lineCountColumnText(doc.lineCount())));
    setStatusColumn(MainStatusColumn::Encoding, qStringFromU16(encodingColumnText(doc.encodingName(), doc.hasBom(), systemCharset())));
    // Bytes the last read could not decode mark the encoding column (its
    // text stays the encoding's name); its tip says how many, where the
    // first is and what the file may be instead.
    const bool undecodable = doc.undecodableBytes() > 0;
    const int encodingColumn = static_cast<int>(MainStatusColumn::Encoding);
    statusBar_->setColumnMarked(encodingColumn, undecodable);
    statusBar_->setColumnTip(encodingColumn,
                             qStringFromU16(undecodableBytesTip(doc.undecodableBytes(), doc.firstUndecodableLine(),
                                                                encodingColumnText(doc.readEncoding(), false, systemCharset()),
                                                                doc.guesses())));
}

QString ZhuChuangKouLei::lineBreakTip() const {
    const JiShiBenWenDang* doc = currentDocument();
    if (!doc || doc->state() == JiShiBenWenDang::NotLoaded) return {};
    return qStringFromU16(lineBreakCountsTip(doc->editor()->lineBreakCounts()));
}

// ---- Layout ---------------------------------------------------------------

QRect ZhuChuangKouLei::editorRect() const {
    const int top = tabStrip_ ? tabStrip_->stripHeight() : 0;
    const int statusHeight = statusBar_ ? statusBar_->height() : 0;
    return QRect(0, top, width(), std::max(0, height() - statusHeight - top - findPanelHeight()));
}

void ZhuChuangKouLei::layoutMainWindow() {
    if (width() == 0 || height() == 0 || !tabStrip_->layoutEnabled()) return;
    tabStrip_->setGeometry(0, 0, width(), tabStrip_->height());
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<int>(documents_.size()))
        layoutEditor(*documents_[static_cast<size_t>(currentIndex_)]);
    placeFindPanel();
    statusBar_->setGeometry(0, height() - statusBar_->height(), width(), statusBar_->height());
}

void ZhuChuangKouLei::layoutEditor(JiShiBenWenDang& doc) {
    doc.editor()->setGeometry(editorRect());
    doc.editor()->show();
    visibleEditorDocument_ = &doc;
    // The find panel works on the editor of the active tab.
    if (findPanel_) findPanel_->setCurrentEditor(doc.editor());
}

void ZhuChuangKouLei::resizeEvent(QResizeEvent*) { layoutMainWindow(); }

void ZhuChuangKouLei::onStripHeightChanged() {
    if (tabStrip_->stripHeight() != 0 && currentDocument()) layoutEditor(*currentDocument());
}

// ---- Tab strip events -----------------------------------------------------

void ZhuChuangKouLei::onTabClicked(int index) { showDocument(index, false); }

void ZhuChuangKouLei::onTabRightClicked(int index) {
    const QPoint at = QCursor::pos() + QPoint(3, 3);
    if (index >= 0) {
        showDocument(index, false);
        showMenu(0, at);
    } else {
        if (MenuTree* tree = menu_->tree()) {
            buildRecentMenu(*tree, recentFiles_, recentMenuPaths_, pathExistsQ);
            menu_->treeChanged();
        }
        showMenu(1, at);
    }
}

void ZhuChuangKouLei::onTabDoubleClicked(int index) {
    if (index >= 0) dispatchCommand(cmd::Close);
    else dispatchCommand(cmd::NewPage);
}

void ZhuChuangKouLei::showMenu(int index, const QPoint& globalPos) {
    if (index == 0)
        if (const JiShiBenWenDang* doc = currentDocument()) buildOtherCharsetMenus(*doc);
    menu_->showPopup(index, globalPos);
}

// ---- Drops and paths ------------------------------------------------------

void ZhuChuangKouLei::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void ZhuChuangKouLei::dropEvent(QDropEvent* event) {
    const std::vector<std::u16string> paths = localPathsOfUrls(event->mimeData()->urls());
    event->acceptProposedAction();
    openPathList(paths);
}

void ZhuChuangKouLei::openPathList(const std::vector<std::u16string>& paths, std::vector<SkippedPath>* skipped,
                                   MissingPaths missing) {
    // Every open document has an absolute path: one file is one tab however
    // it was named, and the recent list names it from any folder.
    const std::u16string here = currentFolderPath();
    const bool hadCurrent = currentDocument() != nullptr;
    int first = -1;
    int firstOpened = -1;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::u16string path = absolutePath(paths[i], here);
        // Only regular files open. Folders and missing paths are skipped, and
        // so are pipes and devices: opening a pipe waits for a writer and a
        // device may never end, either of which would freeze the window.
        const PathStatus status = pathStatus(path);
        const bool newFile =
            missing == MissingPaths::OpenAsNewFile && status.kind == PathKind::Missing && !path.empty();
        if (status.kind != PathKind::File && !newFile) {
            if (skipped) skipped->push_back({path, status});
            continue;
        }
        const int index = openDocument(path, true, i == 0);
        if (i == 0) first = index;
        if (firstOpened < 0) firstOpened = index;
    }
    // Without a current document (at start-up after a folder) the first
    // file that opened is shown, not a strip of tabs over
    // an empty window.
    if (first < 0 && !hadCurrent) first = firstOpened;
    if (first >= 0) showDocument(first, true);
    else tabStrip_->layoutTabs();
    persistMainState(Persist::Save);
}

// ---- Persisted state ------------------------------------------------------

bool ZhuChuangKouLei::optionTicked(int id) const { return menu_->isTicked(id); }

void ZhuChuangKouLei::setStatusColumn(MainStatusColumn column, const QString& text) {
    statusBar_->setColumnText(static_cast<int>(column), text);
}

void ZhuChuangKouLei::persistMainState(Persist direction) {
    const int mode = direction == Persist::Load ? QiYunMFCZuJianPeiZhiLei::kRead : QiYunMFCZuJianPeiZhiLei::kWrite;
    QiYunMFCZuJianPeiZhiLei& config = appConfig();
    config.currentSection = std::u16string(kMainSection);
    config.mode = mode;
    auto persistCheck = [&](int id) {
        bool checked = menu_->isTicked(id);
        if (config.PersistMenuCheck(id, {}, menu_->caption(id), checked)) menu_->setTicked(id, checked);
    };
    // The legacy code page comes first: the files opened after this read
    // their "ANSI" in it.
    if (mode == QiYunMFCZuJianPeiZhiLei::kRead) {
        const int codePage = codePageFromStoredText(config.GetValue(kMainSection, kCodePageSettingKey));
        if (codePage != codePageSetting()) {
            setCodePageSetting(codePage);
            refreshCodePage();
        }
    } else if (codePageSetting() != 0) {
        config.SetValue(kMainSection, kCodePageSettingKey, u16FromAscii(std::to_string(codePageSetting())));
    }
    persistCheck(cmd::AlwaysOnTop);
    if (mode == QiYunMFCZuJianPeiZhiLei::kRead) applyAlwaysOnTop();
    persistCheck(cmd::EvaluateOnEnter);
    persistCheck(cmd::EvaluateOnEquals);
    const bool enterOn = menu_->isTicked(cmd::EvaluateOnEnter);
    menu_->setDisabled(cmd::EnterAtLineEndNoBreak, !enterOn);
    menu_->setDisabled(cmd::CtrlEnterNoEvaluate, !enterOn);
    for (int id : {cmd::EnterAtLineEndNoBreak, cmd::CtrlEnterNoEvaluate, cmd::AskSaveOnClose, cmd::AutoSaveOnReopen,
                   cmd::RestoreSession, cmd::DefaultForTxt})
        persistCheck(id);
    persistSession(mode == QiYunMFCZuJianPeiZhiLei::kRead ? Persist::Load : Persist::Save);

    // The stored rectangle is the client area's, origin and size alike, and
    // comes back through setGeometry: the frame's size is known only once a
    // window manager has framed the shown window, and X11 places a client
    // rectangle set before showing exactly where it was.
    WindowPosition position;
    if (mode == QiYunMFCZuJianPeiZhiLei::kWrite) {
        const QRect client = geometry();
        position.left = client.left();
        position.top = client.top();
        position.width = client.width();
        position.height = client.height();
        position.showState = isMinimized() ? WindowPosition::kMinimized
                             : isMaximized() ? WindowPosition::kMaximized
                                             : WindowPosition::kNormal;
    }
    const bool ctrlHeld = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    const WindowRestore restore = config.PersistWindowPosition(reinterpret_cast<std::uintptr_t>(this), u"主窗口",
                                                               u16FromQString(windowTitle()), position, ctrlHeld);
    if (mode == QiYunMFCZuJianPeiZhiLei::kRead) {
        if (restore == WindowRestore::Maximize) {
            setWindowState(windowState() | Qt::WindowMaximized);
        } else if (restore == WindowRestore::Place && position.width > 0 && position.height > 0) {
            setGeometry(position.left, position.top, position.width, position.height);
        }
    }

    if (mode == QiYunMFCZuJianPeiZhiLei::kWrite) {
        config.SetValue(kRecentFilesSection, kRecentFilesKey, recentFilesStoredText(recentFiles_, pathExistsQ));
        saveConfigTellingFailure(config, this);
    } else {
        auto stored = recentFilesFromStoredText(config.GetValue(kRecentFilesSection, kRecentFilesKey));
        recentFiles_.insert(recentFiles_.end(), stored.begin(), stored.end());
    }
}

void ZhuChuangKouLei::applyAlwaysOnTop() {
    const bool onTop = menu_->isTicked(cmd::AlwaysOnTop);
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a window flag hides the window; show it again without activating it.
    if (wasVisible) {
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

// ---- Closing --------------------------------------------------------------

void ZhuChuangKouLei::closeEvent(QCloseEvent* event) {
    // The panel's settings go into the configuration the next step writes.
    storeFindPanelSettings();
    persistMainState(Persist::Save);
    if (closeAllDocuments(true) == 1) {
        event->ignore();
        return;
    }
    // Files another start handed over while the save prompts were open are
    // this window's to open: it stays open with them.
    if (hasPendingHandOffs()) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
}

}  // namespace yunjian
