// 记事本文档 (notepad document): one open text, a file read from disk or a
// page never saved, with its own edit box. The fields describe what the
// status bar shows and how the text is read and written; the handlers keep
// them up to date from the edit box's events.
#pragma once

#include "platform/FileSystem.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace yunjian {

class QiYunHuoHuaBianJiKuang1;
class ZhuChuangKouLei;

class JiShiBenWenDang : public QObject {
    Q_OBJECT
public:
    enum State { NotLoaded = 0, Clean = 1, Modified = 2 };

    // Creates the document's edit box as a hidden child of the main window,
    // wrapping at any character and converting the line ends of pasted text.
    explicit JiShiBenWenDang(ZhuChuangKouLei& mainWindow);
    ~JiShiBenWenDang() override;

    std::u16string path;
    int state = NotLoaded;
    std::u16string encodingName = u"UTF-8";
    bool hasBom = false;
    // The encoding the text was read in, whose encoder writes back the bytes
    // that could not be read as characters; empty for a page never read.
    std::u16string rawBytesEncoding;
    std::int64_t readMillis = -1;
    std::int64_t displayMillis = -1;
    long caretPosition = 0;
    long caretColumn = 0;
    long textLength = 0;
    long lineCount = 0;
    int lineBreakStyle = 0;
    bool cleanBeforeKey = false;
    bool controlCharRemoved = false;
    bool enterAtLineStart = false;
    // An encoding was chosen and not yet saved. The edit box knows nothing of
    // it, so returning to its save point (an undo) must not make the document
    // clean and drop the choice.
    bool encodingChoicePending = false;

    QiYunHuoHuaBianJiKuang1* editor() const { return editor_; }
    bool editorVisible() const;

    // The file at `path` as this document last read or wrote it, so a save
    // can tell whether another program has changed it since. Unknown for a
    // page never saved and after the path changed.
    const FileIdentity& fileIdentity() const { return fileIdentity_; }
    void rememberFileIdentity(const FileIdentity& identity) { fileIdentity_ = identity; }
    void forgetFileIdentity() { fileIdentity_ = FileIdentity{}; }

protected:
    // Files dragged over the editor belong to the main window, which opens
    // them as tabs; the edit box would otherwise take the drag itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSavePointReached();
    void onSavePointLeft();
    void onContentUpdated();
    void onCaretUpdated();
    void onKeyPressed(int virtualKey, int modifiers);
    void onKeyReleased(int virtualKey, int modifiers, bool* handled);
    void onInsertCheck(long position, long length, const std::string& utf8);
    void onCharAdded(int character);

    ZhuChuangKouLei& main_;
    QiYunHuoHuaBianJiKuang1* editor_;
    FileIdentity fileIdentity_;
};

}  // namespace yunjian
