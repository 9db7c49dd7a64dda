/*
 * Wraps the shared dropped-path expansion with hooks for the window: a Yes/No/Cancel question box
 * picks how folders are read, each sub-folder being read shows in the main window's title, and
 * waiting events other than the user's input run in between. setTitleHintWindow and showTitleHint
 * share one title-hint record. inputBoxDropText turns a drop on the input box into one path per
 * line, and installInputBoxDrops sets it as the input box class's file-drop handler.
 */
#include "instances/gui/DropExpansionUi.h"

#include "instances/DroppedPathExpansion.h"
#include "instances/gui/DroppedPaths.h"
#include "platform/gui/ModalUi.h"
#include "platform/gui/QtText.h"
#include "widgets/gui/QiYunShuRuKuangLei.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace yunjian {

const char16_t* const kDropFolderQuestion =
    u"你的拖放中存在目录，请选择操作：\r\n\r\n选【是】读取目录下的文件\r\n选【否】读取目录及子目录下文件\r\n选【取消】忽略目录";

namespace {

// Texts of the input box's drop, reserved ahead for each dropped item.
constexpr std::size_t kCharsPerDroppedItem = 100;

// The QPointer turns null when the window is destroyed, so a closed window is never written to;
// savedTitle is the title from before any hint.
struct TitleHint {
    QPointer<QWidget> window;
    std::optional<QString> savedTitle;
};

// One record shared by every call, created on first use.
TitleHint& titleHint() {
    static TitleHint hint;
    return hint;
}

}  // namespace

void expandDroppedPaths(int& mode, const std::vector<std::u16string>& paths, std::u16string& out,
                        std::u16string_view pattern, QWidget* parentWindow, bool baseNamesOnly) {
    DropExpansionHooks hooks;
    hooks.askMode = [parentWindow] {
        MessageRequest request;
        request.owner = parentWindow;
        request.text = QString::fromUtf16(kDropFolderQuestion);
        request.caption = QStringLiteral("信息:");
        request.icon = MessageIcon::Question;
        request.buttons = MessageButtons::YesNoCancel;
        switch (modalUi().message(request)) {
        // Yes reads the folder's own files and No the whole tree; Cancel or closing the box
        // ignores folders.
        case MessageAnswer::Yes: return int{kDropModeFolderFiles};
        case MessageAnswer::No: return int{kDropModeWholeTree};
        default: return int{kDropModeIgnoreFolders};
        }
    };
    hooks.readingSubFolders = [](const std::u16string& folder) {
        // Nothing is shown when no window is set.
        if (titleHint().window) showTitleHint(u"正在读取子目录：" + folder);
    };
    // The title paints while a large tree is read; the user's own input
    // waits, so no second drop starts inside this one.
    hooks.letEventsRun = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    expandDroppedPaths(mode, paths, out, pattern, baseNamesOnly, hooks);
}

void setTitleHintWindow(QWidget* window) {
    TitleHint& hint = titleHint();
    // The same window keeps its saved title; a different window drops it, so the old window's
    // title is never put on the new one.
    if (hint.window == window) return;
    hint.window = window;
    hint.savedTitle.reset();
}

void showTitleHint(const std::u16string& message) {
    TitleHint& hint = titleHint();
    if (!hint.window) return;
    // Saved only once, so later hints replace the suffix rather than adding " - " again.
    if (!hint.savedTitle) hint.savedTitle = hint.window->windowTitle();
    if (message.empty()) hint.window->setWindowTitle(*hint.savedTitle);
    else hint.window->setWindowTitle(*hint.savedTitle + QStringLiteral(" - ") + qStringForDisplay(message));
}

std::optional<QString> inputBoxDropText(const QList<QUrl>& urls, bool ctrlHeld, QWidget* box) {
    const std::vector<std::u16string> paths = localPathsOfUrls(urls);
    if (paths.empty()) return std::nullopt;
    // The expansion asks through askMode only while the mode is unasked, and hands back the chosen
    // mode here.
    int mode = kDropModeNotAsked;
    std::u16string out;
    // For example, 3 dropped items reserve 300 characters.
    out.reserve(kCharsPerDroppedItem * paths.size());
    // Ctrl held gives names without folder and extension.
    expandDroppedPaths(mode, paths, out, u"*.*", box, ctrlHeld);
    // A whole-tree read has left folder hints in the title; the empty hint puts the saved title
    // back.
    if (mode == kDropModeWholeTree) showTitleHint(u"");
    // The text area keeps one line per file; it shows line feeds only.
    QString text = qStringForDisplay(out);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void installInputBoxDrops() { QiYunShuRuKuangLei::setFileDropHandler(&inputBoxDropText); }

}  // namespace yunjian
