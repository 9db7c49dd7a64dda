// The main window's saving and closing of documents.
#include "app/CommandIds.h"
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
#include "textio/TextFileWriting.h"
#include "util/TextUtil.h"

#include <QApplication>

#include <algorithm>

namespace yunjian {
namespace {

bool isUtf8Name(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    return upper == u"UTF-8" || upper == u"UTF8";
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

bool encodingSubstitutes(std::u16string_view piece, const std::u16string& encodingName) {
    std::u16string name = encodingName;
    std::string bytes;
    TextWriteReport report;
    return encodeTextFile(piece, name, false, {}, bytes, &report) && report.substituted > 0;
}

// The index of the first character the encoding cannot hold, or npos. The
// text is encoded in blocks and only the first block that substitutes is
// searched character by character, so a long text costs about one encode.
std::size_t firstUnrepresentable(std::u16string_view text, const std::u16string& encodingName) {
    constexpr std::size_t kBlock = 1024;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(start + kBlock, text.size());
        if (end < text.size() && isHighSurrogate(text[end - 1]) && isLowSurrogate(text[end])) ++end;
        if (encodingSubstitutes(text.substr(start, end - start), encodingName)) {
            for (std::size_t i = start; i < end;) {
                const std::size_t length = i + 1 < end && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1]) ? 2 : 1;
                if (encodingSubstitutes(text.substr(i, length), encodingName)) return i;
                i += length;
            }
        }
        start = end;
    }
    return std::u16string_view::npos;
}

// 1-based line of a text position; CR LF, CR and LF each end a line.
std::size_t lineOfPosition(std::u16string_view text, std::size_t position) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == u'\n') ++line;
        else if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ++line;
    }
    return line;
}

QString unrepresentableMessage(std::u16string_view text, const std::u16string& encodingName,
                               const std::u16string& path, std::size_t count) {
    QString message = QStringLiteral("文档【") + qStringFromU16(fileNameOf(path)) + QStringLiteral("】中有 %1 个字符无法用 ")
                          .arg(count) +
                      qStringFromU16(encodingName) + QStringLiteral(" 编码写入");
    const std::size_t first = firstUnrepresentable(text, encodingName);
    if (first != std::u16string_view::npos) {
        const std::size_t length = first + 1 < text.size() && isHighSurrogate(text[first]) ? 2 : 1;
        const char32_t codePoint =
            length == 2 ? 0x10000 + ((char32_t(text[first]) - 0xD800) << 10) + (char32_t(text[first + 1]) - 0xDC00)
                        : char32_t(text[first]);
        message += QStringLiteral("，第一个是第 %1 行的“").arg(lineOfPosition(text, first)) +
                   qStringFromU16(text.substr(first, length)) +
                   QStringLiteral("”（U+%1）").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    }
    message += QStringLiteral("。\r\n\r\n是：仍然保存，这些字符写成“?”\r\n否：改用 UTF-8 保存\r\n取消：不保存");
    return message;
}

}  // namespace

int ZhuChuangKouLei::saveDocument(JiShiBenWenDang& doc, bool saveAs, bool batch, const std::u16string& targetFolder) {
    if (saveAs && doc.state == JiShiBenWenDang::NotLoaded) loadDocument(doc, {}, false, true);
    if (doc.state == JiShiBenWenDang::NotLoaded) return 1;
    if (!saveAs && doc.state == JiShiBenWenDang::Clean && pathExists(doc.path)) return 1;
    const int index = indexOf(doc);

    if (saveAs || !pathExists(doc.path)) {
        std::u16string newPath;
        if (!saveAs || targetFolder.empty()) {
            if (index != currentIndex_ && index >= 0) showDocument(index, true);
            FileDialogRequest request;
            request.owner = this;
            request.title = (saveAs ? QStringLiteral("另存为") : QStringLiteral("保存")) + QStringLiteral("文档：") +
                            qStringFromU16(fileNameOf(doc.path));
            request.filter = QStringLiteral("txt文件|*.txt|html文件|*.html|全部文件|*.*");
            request.defaultSuffix = QStringLiteral("txt");
            request.initialPath = qStringFromU16(doc.path);
            const QString chosen = modalUi().saveFile(request);
            if (chosen.isEmpty()) return 2;
            newPath = u16FromQString(chosen);
        } else {
            std::u16string name = fileNameOf(doc.path);
            if (name.find(u'.') == std::u16string::npos) name += u".txt";
            newPath = targetFolder;
            if (newPath.empty() || newPath.back() != kNativePathStyle.separator) newPath += kNativePathStyle.separator;
            newPath += name;
        }
        doc.path = newPath;
        // Whatever is at the new path is not the file this document read.
        doc.forgetFileIdentity();
        recentFiles_.push_back(newPath);
    }
    if (doc.encodingName.empty()) doc.encodingName = u"ANSI";

    // Another program's change to the file, or a link put in its place,
    // is never written over without asking. No leaves everything as a
    // cancel does: nothing written, the edits kept.
    if (fileChangedSince(nativePath(doc.path), doc.fileIdentity())) {
        const MessageAnswer answer = message(QStringLiteral("该文件在打开后已被其他程序修改：") + qStringFromU16(doc.path) +
                                                 QStringLiteral("\r\n\r\n是否覆盖保存？"),
                                             QStringLiteral("信息:"), MessageIcon::Warning, MessageButtons::YesNo);
        if (answer != MessageAnswer::Yes) return 2;
    }

    const int written = writeDocument(doc);
    if (written != 1) return written;
    doc.encodingChoicePending = false;
    if (!doc.editorVisible()) doc.state = JiShiBenWenDang::Clean;
    if (index >= 0) tabStrip_->setTab(index, qStringFromU16(fileNameOf(doc.path)), batch);
    doc.editor()->setSavePoint();
    return 1;
}

int ZhuChuangKouLei::writeDocument(JiShiBenWenDang& doc) {
    QiYunHuoHuaBianJiKuang1& editor = *doc.editor();
    QString reason;
    auto failed = [&] {
        // The edits stay in the editor and the document stays modified.
        message(QStringLiteral("保存失败：") + qStringFromU16(doc.path) + QStringLiteral("\n") + reason,
                QStringLiteral("信息:"), MessageIcon::Information, MessageButtons::Ok);
        return 0;
    };
    // Writes the file; the document keeps the identity of what it wrote, so
    // the next save can tell another program's change from its own.
    auto writeBytes = [&](std::string_view bytes) {
        const WriteResult written = writeFileBytes(doc.path, bytes);
        if (!written) {
            reason = qStringFromU16(writeFailureText(written));
            return false;
        }
        doc.rememberFileIdentity(written.identity);
        if (written.warning != WriteWarning::None)
            message(qStringFromU16(writeWarningText(written)), QStringLiteral("信息:"), MessageIcon::Warning,
                    MessageButtons::Ok);
        return true;
    };
    auto writeUtf8 = [&](bool withBom) {
        // UTF-8 goes straight from the editor's buffer, without a copy when
        // there is no byte-order mark.
        const std::string_view utf8 = editor.utf8View();
        bool ok;
        if (withBom) {
            std::string bytes = byteOrderMark(u"UTF-8", true);
            bytes.append(utf8);
            ok = writeBytes(bytes);
        } else {
            ok = writeBytes(utf8);
        }
        if (!ok) return failed();
        doc.encodingName = u"UTF-8";
        doc.hasBom = withBom;
        return 1;
    };

    if (isUtf8Name(doc.encodingName) && isValidUtf8(editor.utf8View())) return writeUtf8(doc.hasBom);

    // Pure ASCII in an ASCII-based code page is the editor's bytes as they
    // are: no conversion and no copy.
    const std::u16string codePageName =
        asciiUpper(doc.encodingName) == u"ANSI" ? asciiUpper(systemCharset()) : doc.encodingName;
    if (!codePageName.empty() && asciiMapsToItself(codePageName) && isAscii(editor.utf8View())) {
        if (!writeBytes(editor.utf8View())) return failed();
        doc.encodingName = codePageName;
        return 1;
    }

    const std::u16string text = editor.getText();
    std::u16string name = doc.encodingName;
    std::string bytes;
    TextWriteReport report;
    if (!encodeTextFile(text, name, doc.hasBom, {}, bytes, &report)) {
        reason = QString::fromStdString(report.reason);
        return failed();
    }
    if (report.substituted > 0) {
        // Characters the encoding cannot hold are never replaced without
        // the user's consent.
        const MessageAnswer answer =
            message(unrepresentableMessage(text, name, doc.path, report.substituted), QStringLiteral("信息:"),
                    MessageIcon::Warning, MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return 2;
        if (answer == MessageAnswer::No) {
            // UTF-8 holds every character; the document keeps that choice.
            name = u"UTF-8";
            bytes = utf8FromUtf16(text);
            doc.hasBom = false;
        }
    }
    if (!writeBytes(bytes)) return failed();
    const bool changed = doc.encodingName != name && isUtf8Name(name);
    doc.encodingName = name;
    if (changed && &doc == currentDocument()) {
        refreshDocumentMenuChecks(doc);
        updateStatusBar(doc, false);
    }
    return 1;
}

int ZhuChuangKouLei::closeDocument(int index, bool batch, bool noRelayout, bool withCancel, bool relayoutOnPrompt) {
    if (index == -1) index = currentIndex_;
    if (index < 0 || index >= static_cast<int>(documents_.size())) return 1;
    JiShiBenWenDang* doc = documents_[static_cast<size_t>(index)];
    int result = 1;
    if (optionTicked(cmd::AskSaveOnClose) && doc->state == JiShiBenWenDang::Modified) {
        if (index != currentIndex_) showDocument(index, true);
        else if (relayoutOnPrompt) tabStrip_->layoutTabs();
        QString text = QStringLiteral("即将关闭的文档【") + qStringFromU16(fileNameOf(doc->path)) + QStringLiteral("】已修改，是否保存？");
        if (withCancel) text += QStringLiteral("\r\n\r\n单击 [取消] 按钮的话关闭动作全部取消");
        QWidget* focus = QApplication::focusWidget();
        const MessageAnswer answer = message(text, QStringLiteral("关闭文档"), MessageIcon::Question,
                                             withCancel ? MessageButtons::YesNoCancel : MessageButtons::YesNo);
        if (focus) focus->setFocus();
        if (answer == MessageAnswer::Cancel && withCancel) return -1;
        if (answer == MessageAnswer::Yes) {
            // A document whose save failed or was cancelled stays open: its
            // edits would otherwise be lost. A group close stops there.
            if (saveDocument(*doc, false, noRelayout, {}) != 1) return -1;
        } else {
            result = 0;
        }
    }

    documents_.erase(documents_.begin() + index);
    if (visibleEditorDocument_ == doc) visibleEditorDocument_ = nullptr;
    if (reselectAfterClose_ == doc) reselectAfterClose_ = nullptr;
    const bool wasCurrent = index == currentIndex_;
    delete doc;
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
