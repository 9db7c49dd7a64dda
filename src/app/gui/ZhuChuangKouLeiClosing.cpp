// The main window's saving and closing of documents.
#include "app/CommandIds.h"
#include "app/MainMenuRules.h"
#include "app/gui/YouJiBiaoQianCaiChanLei.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/FileFailureText.h"
#include "platform/FileSystem.h"
#include "platform/WriteFileBytes.h"
#include "platform/gui/QtText.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingNames.h"
#include "textio/Paths.h"
#include "textio/SaveEncoding.h"
#include "util/TextUtil.h"

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>

namespace yunjian {
namespace {

bool isUtf8Name(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    return upper == u"UTF-8" || upper == u"UTF8";
}

QString unwritableMessage(const SaveOutcome& encoded, const std::u16string& path) {
    QString message = QStringLiteral("文档【") + qStringForDisplay(fileNameOf(path)) +
                      QStringLiteral("】中有 %1 个字符无法用 ").arg(encoded.unwritable()) +
                      qStringFromU16(encoded.encodingName()) + QStringLiteral(" 编码写入");
    const UnwritableCharacter& first = encoded.firstUnwritable();
    if (first.line > 0) {
        message += QStringLiteral("，第一个是第 %1 行").arg(first.line);
        if (first.rawByte) {
            message += QStringLiteral("读入时无法识别的字节 0x") +
                       QStringLiteral("%1").arg(first.byte, 2, 16, QLatin1Char('0')).toUpper();
        } else {
            const char32_t code = first.codePoint;
            message += QStringLiteral("的“") + QString::fromUcs4(&code, 1) +
                       QStringLiteral("”（U+%1）").arg(static_cast<uint>(code), 4, 16, QLatin1Char('0')).toUpper();
        }
    }
    message += QStringLiteral("。\r\n\r\n是：仍然保存，这些字符写成“?”\r\n否：改用 UTF-8 保存\r\n取消：不保存");
    return message;
}

}  // namespace

int ZhuChuangKouLei::saveDocument(JiShiBenWenDang& doc, bool saveAs, bool batch, const std::u16string& targetFolder) {
    if (saveAs && doc.state() == JiShiBenWenDang::NotLoaded) loadDocument(doc, {}, false, true);
    if (doc.state() == JiShiBenWenDang::NotLoaded) return 1;
    if (!saveAs && doc.state() == JiShiBenWenDang::Clean && pathExists(doc.path())) return 1;
    const int index = indexOf(doc);

    // A page opened for a file not yet there is written to that file, as
    // long as its folder is there to take it.
    const bool createsNamedFile =
        !saveAs && doc.isNewFile() && pathStatus(folderOf(doc.path())).kind == PathKind::Folder;
    if (saveAs || (!pathExists(doc.path()) && !createsNamedFile)) {
        std::u16string newPath;
        if (!saveAs || targetFolder.empty()) {
            if (index != currentIndex_ && index >= 0) showDocument(index, true);
            FileDialogRequest request;
            request.owner = this;
            request.title = (saveAs ? QStringLiteral("另存为") : QStringLiteral("保存")) + QStringLiteral("文档：") +
                            qStringForDisplay(fileNameOf(doc.path()));
            request.filter = QStringLiteral("txt文件|*.txt|html文件|*.html|全部文件|*.*");
            request.defaultSuffix = QStringLiteral("txt");
            request.initialPath = qStringFromU16(doc.path());
            const QString chosen = modalUi().saveFile(request);
            if (chosen.isEmpty()) return 2;
            newPath = u16FromQString(chosen);
        } else {
            newPath = saveAllAsTargetPath(doc.path(), targetFolder);
        }
        // Whatever is at the new path is not the file this document read.
        doc.moveTo(newPath);
        recentFiles_.push_back(newPath);
    }
    EncodingChoice choice = doc.encoding();
    if (choice.name.empty()) choice.name = u"ANSI";

    // Another program's change to the file, or a link put in its place,
    // is never written over without asking; nor is a file another program
    // made where this page's new file was to be. No leaves everything as a
    // cancel does: nothing written, the edits kept.
    const bool madeMeanwhile = doc.isNewFile() && pathExists(doc.path());
    if (madeMeanwhile || fileChangedSince(nativePath(doc.path()), doc.fileIdentity())) {
        const MessageAnswer answer = message(QStringLiteral("该文件在打开后已被其他程序修改：") + qStringFromU16(doc.path()) +
                                                 QStringLiteral("\r\n\r\n是否覆盖保存？"),
                                             QStringLiteral("信息:"), MessageIcon::Warning, MessageButtons::YesNo,
                                             true, MessageAnswer::No);
        if (answer != MessageAnswer::Yes) return 2;
    }

    WrittenFile written;
    const int result = writeDocument(doc, choice, written);
    if (result != 1) return result;
    const bool nowUtf8 = doc.encodingName() != written.choice.name && isUtf8Name(written.choice.name);
    if (createsNamedFile) recentFiles_.push_back(doc.path());
    // Written with stand-ins, the document still holds what the file lacks:
    // it stays modified, so no close lets those characters go unasked.
    doc.markSaved(written.choice, written.identity, !written.substituted);
    watchOpenFiles();
    if (index >= 0) tabStrip_->setTab(index, tabCaption(doc), batch);
    if (nowUtf8 && &doc == currentDocument()) {
        refreshDocumentMenuChecks(doc);
        updateStatusBar(doc, false);
    }
    return 1;
}

int ZhuChuangKouLei::writeDocument(const JiShiBenWenDang& doc, const EncodingChoice& choice, WrittenFile& out) {
    QiYunHuoHuaBianJiKuang1& editor = *doc.editor();
    QString reason;
    auto failed = [&] {
        // The edits stay in the editor and the document stays modified.
        message(QStringLiteral("保存失败：") + qStringForDisplay(doc.path()) + QStringLiteral("\n") + reason,
                QStringLiteral("信息:"), MessageIcon::Information, MessageButtons::Ok);
        return 0;
    };

    // The bytes go to the safe writer piece by piece as they are encoded,
    // read straight from the editor's buffer; the writer makes nothing of
    // them visible before commit(), which comes after the question below.
    // The writer is made at the first bytes, so an encoding without a
    // converter touches no file. The buffer is read again only after the
    // question, which is modal.
    std::optional<SafeFileWriter> writer;
    SaveOutcome encoded;
    auto encode = [&](const EncodingChoice& choice) {
        writer.reset();
        try {
            // The text's length stands for the file's size.
            const auto expectedSize = static_cast<std::uint64_t>(std::max(0L, editor.getTextLength()));
            const auto sink = [&](std::string_view bytes) {
                if (!writer) writer.emplace(doc.path(), expectedSize);
                writer->write(bytes);
            };
            encoded = streamForSave(editor.utf8Parts(), choice, doc.rawBytesEncoding(), sink);
            if (encoded.ok()) {
                if (!writer) writer.emplace(doc.path(), expectedSize);
                return true;
            }
            reason = qStringFromU16(noConverterText(encoded.failure().charset));
        } catch (const std::bad_alloc&) {
            // A file written in place is held whole until it is written.
            reason = qStringFromU16(conversionOutOfMemoryText());
        } catch (const std::length_error&) {
            reason = qStringFromU16(conversionOutOfMemoryText());
        }
        writer.reset();
        return false;
    };
    if (!encode(choice)) return failed();
    bool hasBom = choice.hasBom;
    if (encoded.unwritable() > 0) {
        // Characters the encoding cannot hold are never replaced without
        // the user's consent: Enter, like Escape, saves nothing, and only a
        // deliberate Yes writes the stand-ins.
        const MessageAnswer answer = message(unwritableMessage(encoded, doc.path()), QStringLiteral("信息:"),
                                             MessageIcon::Warning, MessageButtons::YesNoCancel, true,
                                             MessageAnswer::Cancel);
        if (answer == MessageAnswer::Cancel) return 2;
        out.substituted = answer == MessageAnswer::Yes;
        if (answer == MessageAnswer::No) {
            // UTF-8 holds every character; the document keeps that choice.
            hasBom = false;
            if (!encode({u"UTF-8", false})) return failed();
        }
    }

    // The document keeps the identity of what it wrote, so the next save
    // can tell another program's change from its own.
    const WriteResult written = writer->commit();
    writer.reset();
    if (!written) {
        reason = qStringFromU16(writeFailureText(written));
        return failed();
    }
    if (written.warning != WriteWarning::None)
        message(qStringFromU16(writeWarningText(written)), QStringLiteral("信息:"), MessageIcon::Warning,
                MessageButtons::Ok);
    out.choice = {encoded.encodingName(), hasBom};
    out.identity = written.identity;
    return 1;
}

int ZhuChuangKouLei::closeDocument(int index, bool batch, bool noRelayout, bool withCancel, bool relayoutOnPrompt) {
    if (index == -1) index = currentIndex_;
    if (index < 0 || index >= static_cast<int>(documents_.size())) return 1;
    JiShiBenWenDang* doc = documents_[static_cast<size_t>(index)].get();
    int result = 1;
    if (optionTicked(cmd::AskSaveOnClose) && doc->state() == JiShiBenWenDang::Modified) {
        // The user sees what the question is about: the document's tab
        // selected, its editor and its status bar on screen. After an earlier
        // close of the same group the current index can name a document
        // whose editor was never put back, so being current is not enough.
        const bool onScreen = index == currentIndex_ && visibleEditorDocument_ == doc && doc->editorVisible() &&
                              tabStrip_->selectedIndex() == index;
        if (!onScreen) showDocument(index, true);
        else if (relayoutOnPrompt) tabStrip_->layoutTabs();
        QString text = QStringLiteral("即将关闭的文档【") + qStringForDisplay(fileNameOf(doc->path())) + QStringLiteral("】已修改，是否保存？");
        if (withCancel) text += QStringLiteral("\r\n\r\n单击 [取消] 按钮的话关闭动作全部取消");
        QWidget* focus = QApplication::focusWidget();
        const MessageAnswer answer = message(text, QStringLiteral("关闭文档"), MessageIcon::Question,
                                             withCancel ? MessageButtons::YesNoCancel : MessageButtons::YesNo,
                                             true, MessageAnswer::Yes);
        if (focus) focus->setFocus();
        // Escape or the close button leaves the question without an answer,
        // even where Cancel is not offered: the document stays open, edits
        // and all.
        if (answer == MessageAnswer::Cancel) return -1;
        if (answer == MessageAnswer::Yes) {
            // A document whose save failed or was cancelled stays open: its
            // edits would otherwise be lost. A group close stops there.
            if (saveDocument(*doc, false, noRelayout, {}) != 1) return -1;
        } else {
            result = 0;
        }
    }

    if (visibleEditorDocument_ == doc) visibleEditorDocument_ = nullptr;
    if (reselectAfterClose_ == doc) reselectAfterClose_ = nullptr;
    const bool wasCurrent = index == currentIndex_;
    // The document goes with its edit box.
    if (rereadNoticeDocument_ == doc) rereadNoticeDocument_ = nullptr;
    restoredCarets_.erase(doc);
    documents_.erase(documents_.begin() + index);
    watchOpenFiles();
    if (index < tabStrip_->tabCount()) {
        tabStrip_->removeTab(index);
        if (!noRelayout) tabStrip_->layoutTabs();
    }
    if (!batch) {
        if (index < static_cast<int>(documents_.size())) {
            showDocument(index, true);
        } else if (index - 1 >= 0) {
            showDocument(index - 1, true);
        } else {
            showDocument(openDocument({}, false, false), true);
        }
    } else if (wasCurrent || currentIndex_ >= static_cast<int>(documents_.size())) {
        // The current document is gone; the group close selects afterwards.
        currentIndex_ = documents_.empty() ? -1 : std::min(index, static_cast<int>(documents_.size()) - 1);
    } else if (index < currentIndex_) {
        --currentIndex_;
    }
    return result;
}

void ZhuChuangKouLei::closeGroup(int commandId) {
    if (!currentDocument()) return;
    reselectAfterClose_ = currentDocument();
    const int count = static_cast<int>(documents_.size());
    const int current = currentIndex_;
    auto closeAt = [&](int i) { return closeDocument(i, true, true, true, false) != -1; };
    if (commandId == cmd::CloseLeft) {
        for (int i = current - 1; i >= 0; --i)
            if (!closeAt(i)) break;
    } else if (commandId == cmd::CloseRight) {
        for (int i = count - 1; i > current; --i)
            if (!closeAt(i)) break;
    } else {
        for (int i = count - 1; i >= 0; --i) {
            if (i == current) continue;
            if (!closeAt(i)) break;
        }
    }
    reselectAfterGroupClose();
}

int ZhuChuangKouLei::closeAllDocuments(bool windowClosing) {
    reselectAfterClose_ = currentDocument();
    for (int i = static_cast<int>(documents_.size()) - 1; i >= 0; --i) {
        if (closeDocument(i, true, true, true, true) == -1) {
            if (windowClosing) return 1;
            break;
        }
    }
    if (!documents_.empty()) {
        reselectAfterGroupClose();
    } else {
        showDocument(openDocument({}, false, false), true);
    }
    return 0;
}

void ZhuChuangKouLei::reselectAfterGroupClose() {
    const int index = reselectAfterClose_ ? indexOf(*reselectAfterClose_) : -1;
    if (index >= 0) showDocument(index, true);
    else tabStrip_->layoutTabs();
}

}  // namespace yunjian
