// 主窗口类 (main window class): the program's only top-level window. From top
// to bottom it stacks the tab strip, the editor of the current document and
// the status bar. It owns the document group and the menu object, runs the
// command dispatcher, lays its parts out and persists its options, placement
// and recent files.
#pragma once

#include "platform/gui/ModalUi.h"
#include "platform/gui/VirtualKeys.h"
#include "app/StatusColumns.h"
#include "instances/HandOffMessage.h"
#include "platform/FileSystem.h"
#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"
#include "textio/Paths.h"

#include <QRect>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace yunjian {

class ChaZhaoTiHuanMianBanLei;
struct JournalContents;
class OpenFileWatcher;
class JiShiBenWenDang;
class QiYunShuZhiBiaoDaShiYunSuanLei;
class QiYunXuanZeGa2;
struct FileReadError;
struct LineCalculatorOptions;
class StatusColumnsBar;
class YouJiBiaoQianCaiChanLei;

class ZhuChuangKouLei : public QWidget {
    Q_OBJECT
public:
    // The paths the program's data lives in, decided once at start-up.
    struct Folders {
        std::u16string programFolder;  // ends with "/"
        std::u16string configFile;     // "软件配置.ini" in the data folder
        // Where documents keep their recovery journals, and where journals
        // left behind are taken up at start; empty: no journals.
        std::u16string journalFolder;
    };

    ZhuChuangKouLei(std::vector<std::u16string> commandLineFiles, Folders folders);
    ~ZhuChuangKouLei() override;

    // The window-created sequence: the title's version, the persisted state,
    // then the first documents. Called once, before the window is shown.
    void windowCreated();
    // Whether the window is brought inside the free area of its screen when
    // it is placed (on by default). A picture taken for a script shows the
    // window at its own size, whatever the screen.
    void setKeepsOnScreen(bool keeps) { keepsOnScreen_ = keeps; }

    // Document group.
    // The documents in tab order; the window owns them.
    std::vector<JiShiBenWenDang*> documents() const;
    int currentIndex() const { return currentIndex_; }
    JiShiBenWenDang* currentDocument() const;
    int openDocument(const std::u16string& path, bool noRelayout, bool reuseUntouched);
    void showDocument(int index, bool selectTab);
    // The document's tab shows its file name, after a "*" while it is Modified.
    void setTabCaption(const JiShiBenWenDang& document);
    static QString tabCaption(const JiShiBenWenDang& document);
    // Reads the document's file into its editor; false only when a re-read
    // was asked for a file that no longer exists.
    bool loadDocument(JiShiBenWenDang& document, const std::u16string& requestedEncoding, bool reload, bool quiet);
    void updateStatusBar(JiShiBenWenDang& document, bool timingsOnly);
    // 0 could not be written, 1 saved or nothing to save, 2 the user cancelled.
    int saveDocument(JiShiBenWenDang& document, bool saveAs, bool batch, const std::u16string& targetFolder);
    // -1 cancelled, 0 closed without saving, 1 otherwise.
    int closeDocument(int index, bool batch, bool noRelayout, bool withCancel, bool relayoutOnPrompt);
    // 1 when the window may not close (cancelled while closing it), else 0.
    int closeAllDocuments(bool windowClosing);
    void reselectAfterGroupClose();

    // Layout.
    void layoutMainWindow();
    void layoutEditor(JiShiBenWenDang& document);
    // Where a document's editor goes: under the tab strip, above the status bar.
    QRect editorRect() const;

    // Options, placement and recent files, loaded or saved by one routine so
    // both visit the same keys in the same order.
    enum class Persist { Load, Save };
    void persistMainState(Persist direction);

    // A path that openPathList did not open, and what it names instead of a
    // regular file.
    struct SkippedPath {
        std::u16string path;  // absolute
        PathStatus status;
    };
    // What a path where nothing is yet gives: nothing (a drop, the recent
    // list), or a page for that file, as a name typed on a command line asks.
    enum class MissingPaths { Skip, OpenAsNewFile };
    // Opens the regular files among the paths (made absolute against the
    // current folder) as tabs; the others go to `skipped` when given.
    void openPathList(const std::vector<std::u16string>& paths, std::vector<SkippedPath>* skipped = nullptr,
                      MissingPaths missing = MissingPaths::Skip);

    // Lists of paths handed over by later starts of the program. While the
    // window has not begun to close it takes every list: it comes to the
    // front at once and opens the paths once no dialog is open and no
    // command is running, in the order the lists came.
    bool acceptsHandOffs() const { return !closing_; }
    void receiveHandOff(HandOffRequest request);
    bool hasPendingHandOffs() const { return !pendingHandOffs_.empty(); }

    // Commands.
    void dispatchCommand(int id);
    // The command-key table for a key released in an editor; true when handled.
    bool handleCommandKey(int virtualKey, int modifiers);
    bool optionTicked(int id) const;

    QiYunXuanZeGa2& tabStrip() const { return *tabStrip_; }
    StatusColumnsBar& statusBar() const { return *statusBar_; }
    YouJiBiaoQianCaiChanLei& menu() const { return *menu_; }
    const Folders& folders() const { return folders_; }
    const std::vector<std::u16string>& recentFiles() const { return recentFiles_; }

    // Shows pop-up 0 (document menu) or 1 (application menu) at a global position.
    void showMenu(int index, const QPoint& globalPos);

    // The find and replace panel, once a command has created it.
    ChaZhaoTiHuanMianBanLei* findPanel() const { return findPanel_; }
    bool findPanelVisible() const;

signals:
    // Raised after a document has been displayed and the status bar filled.
    void documentDisplayed(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Keys that reach the window itself, with nothing in it focused (no
    // document open): its command keys act when they are released.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createChildren();
    // Moves and, where it must, shrinks the window so that it lies wholly
    // inside the free area of its screen, title bar included.
    void keepOnScreen();
    void setStatusColumn(MainStatusColumn column, const QString& text);
    // Appends a document for the path, its events connected to the window.
    JiShiBenWenDang& addDocument(const std::u16string& path);
    // A new page nobody has typed in, which a file opened next replaces.
    bool isUntouchedNewPage(const JiShiBenWenDang& document) const;
    void onTabClicked(int index);
    void onTabRightClicked(int index);
    void onTabDoubleClicked(int index);
    void onStripHeightChanged();
    void reread(int commandId);
    // Reads the file (when it exists) into the editor; false when it could
    // not be read: a document read before keeps its text and state, one never
    // read stays NotLoaded behind an empty read-only editor.
    bool readIntoEditor(JiShiBenWenDang& document, const std::u16string& requestedEncoding, bool exists, bool quiet);
    // Reads the file and shows its text; false with why in `failure`.
    bool readFileIntoEditor(JiShiBenWenDang& document, const std::u16string& requestedEncoding, bool quiet,
                            FileReadError& failure);
    // Leaves the document unread, its editor empty and read-only, and says why.
    void leaveUnread(JiShiBenWenDang& document, const std::string& reason, bool quiet);
    void toggleOption(int id);
    void applyAlwaysOnTop();
    void refreshDocumentMenuChecks(const JiShiBenWenDang& document);
    // The other-charset pop-ups of the document menu for this document: its
    // guesses first, its charset ticked.
    void buildOtherCharsetMenus(const JiShiBenWenDang& document);
    // The legacy code page changed: the ANSI captions, the code-page pop-up
    // and the status bar follow.
    void refreshCodePage();
    void chooseCodePage(int codePage);
    // The line-break counts of the current document, as the line-break
    // column's tip shows them.
    QString lineBreakTip() const;
    void showLoadFailure(const std::u16string& path, const std::string& reason);
    void newPages(int count);
    void closeGroup(int commandId);
    // Document commands: encoding and line-break choices, save all, the
    // insertions, printing and the open dialog.
    void chooseEncoding(JiShiBenWenDang& document, int commandId);
    void chooseEncoding(JiShiBenWenDang& document, const EncodingChoice& choice);
    void chooseLineBreak(JiShiBenWenDang& document, LineBreakStyle style);
    void saveAll();
    // 20022: every document into one folder the user chooses.
    void saveAllAs();
    void insertContent(JiShiBenWenDang& document, int commandId);
    void printDocument(JiShiBenWenDang& document);
    void openWithDialog();
    // Writes the document's text to its path in `choice`: 1 written, with
    // what was written in `written`; 0 failed (reported); 2 the user declined
    // to write characters the encoding cannot hold.
    struct WrittenFile {
        EncodingChoice choice;  // as written: "ANSI" normalised
        FileIdentity identity;
        // Characters the encoding cannot hold were written as "?": the file
        // is not what the edit box holds.
        bool substituted = false;
    };
    int writeDocument(const JiShiBenWenDang& document, const EncodingChoice& choice, WrittenFile& written);
    int indexOf(const JiShiBenWenDang& document) const;
    void openPendingHandOffs();
    // Takes up the journals a previous run left behind (ZhuChuangKouLeiRecovery.cpp):
    // each brings its document back in a tab; what was recovered and what
    // could not be is kept for one message.
    struct Recovery {
        bool recovered = false;
        std::u16string caption;
        QString problem;  // empty when the journal was replayed whole
    };
    void recoverJournals();
    Recovery recoverJournal(const JournalContents& contents);
    QString recoveryMessage_;

    // Open files changed by other programs (ZhuChuangKouLeiDiskChanges.cpp).
    // Watches the files of the documents that were read from one.
    void watchOpenFiles();
    void onFilesChangedOnDisk(const std::vector<std::u16string>& paths);
    // What the status bar's last column says about the document's file
    // instead of the timings, when anything.
    std::optional<QString> diskChangeNotice(const JiShiBenWenDang& doc) const;
    OpenFileWatcher* fileWatcher_ = nullptr;

    // The files open at exit (ZhuChuangKouLeiSession.cpp): stored while the
    // option "启动时恢复上次打开的文件" is ticked, and opened again, each
    // read when first shown, at a start without files.
    void persistSession(Persist direction);
    void restoreSession();
    // Where the caret goes when a reopened document is first read.
    void placeRestoredCaret(JiShiBenWenDang& doc);
    std::u16string storedSession_;
    std::map<const JiShiBenWenDang*, long> restoredCarets_;
    // A clean document re-read because its file changed, and until when
    // the status bar says so.
    const JiShiBenWenDang* rereadNoticeDocument_ = nullptr;
    qint64 rereadNoticeUntil_ = 0;
    MessageAnswer message(const QString& text, const QString& caption, MessageIcon icon, MessageButtons buttons,
                          bool owned = true, std::optional<MessageAnswer> defaultAnswer = std::nullopt);

    // The find panel and the line calculator (ZhuChuangKouLeiFind.cpp).
    ChaZhaoTiHuanMianBanLei& ensureFindPanel();
    void runFindCommand(int commandId);
    // A key pressed in the panel: true when the command-key table ran a command.
    bool findPanelKey(int virtualKey, int modifiers);
    int findPanelHeight() const;
    void placeFindPanel();
    // Closing the window keeps the panel's options and texts.
    void storeFindPanelSettings();
    LineCalculatorOptions calculatorOptions() const;
    void attachLineCalculator(JiShiBenWenDang& document);

    std::vector<std::u16string> commandLineFiles_;
    Folders folders_;
    std::vector<std::unique_ptr<JiShiBenWenDang>> documents_;
    int currentIndex_ = -1;
    QiYunXuanZeGa2* tabStrip_ = nullptr;
    StatusColumnsBar* statusBar_ = nullptr;
    std::unique_ptr<YouJiBiaoQianCaiChanLei> menu_;
    JiShiBenWenDang* visibleEditorDocument_ = nullptr;
    JiShiBenWenDang* reselectAfterClose_ = nullptr;
    std::vector<std::u16string> recentFiles_;
    std::map<int, std::u16string> recentMenuPaths_;
    std::vector<std::vector<std::u16string>> pendingHandOffs_;
    QMetaObject::Connection pendingHandOffsWatch_;
    bool closing_ = false;
    bool keepsOnScreen_ = true;
    ChaZhaoTiHuanMianBanLei* findPanel_ = nullptr;  // a child window, made on first use
    ShortcutRelease windowKeys_;  // keys pressed with the window itself focused
    std::unique_ptr<QiYunShuZhiBiaoDaShiYunSuanLei> calculator_;
};

}  // namespace yunjian
