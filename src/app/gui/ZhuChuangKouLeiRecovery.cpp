// Bringing back the unsaved edits that a previous run of the program left in
// its recovery journals (it was killed, crashed or lost power).

#include "app/gui/ZhuChuangKouLei.h"

#include "documents/RecoveryJournal.h"
#include "documents/gui/DocumentJournal.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "documents/gui/QiYunXuanZeGa2.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/gui/QtText.h"
#include "textio/Paths.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace yunjian {
namespace {

// The tab icon of a text file.
constexpr int kTextFileIcon = 506;

bool sameChoice(const EncodingChoice& a, const EncodingChoice& b) { return a.name == b.name && a.hasBom == b.hasBom; }

// Whether the file still holds the bytes the journal's edits were made on.
bool fileUnchanged(const JournalContents& c) {
    const std::string path = nativePath(c.origin.path);
    // A fingerprint of the file's bytes, when the journal has one, decides on its own; file
    // identity is only the fallback.
    if (c.fingerprint) {
        const std::optional<FileFingerprint> now = fingerprintFile(path);
        return now && *now == *c.fingerprint;
    }
    // The identity test needs an identity that was recorded as known, a query that succeeds by
    // returning 0, and equality with the recorded one.
    FileIdentity now;
    return c.origin.identity.known && queryIdentity(path, now) == 0 && now == c.origin.identity;
}

}  // namespace

ZhuChuangKouLei::Recovery ZhuChuangKouLei::recoverJournal(const JournalContents& c) {
    Recovery r;
    const JournalOrigin& origin = c.origin;
    // A file already open in a tab is never reopened here, so its journal is replayed into a new
    // tab instead.
    const bool alreadyOpen = std::any_of(documents_.begin(), documents_.end(),
                                         [&](const auto& d) { return d->path() == origin.path; });
    const bool sameFile = origin.fromFile && !alreadyOpen && fileUnchanged(c);
    // A first step that replaces the whole text makes the starting text irrelevant.
    const bool startsAfresh = !c.steps.empty() && c.steps.front().kind == JournalStep::Replace;
    // A journal from a file that cannot be reopened unchanged goes on only with a saved base text
    // or a leading replace; a journal never tied to a file goes on even into an empty tab.
    if (origin.fromFile && !sameFile && !c.baseText && !startsAfresh) {
        // The edits were made on bytes that are no longer there.
        r.problem = QStringLiteral("文件已被改动，无法重做其中的编辑");
        return r;
    }

    int index = -1;
    if (sameFile) {
        // The file is reopened and then read in the journal's recorded encoding; if that read
        // fails, the problem is returned before any step is applied.
        index = openDocument(origin.path, true, false);
        // In the encoding it was read in, so that the positions fit.
        loadDocument(*documents_[static_cast<size_t>(index)], origin.encoding.name, false, true);
        if (documents_[static_cast<size_t>(index)]->state() == JiShiBenWenDang::NotLoaded) {
            r.problem = QStringLiteral("文件无法读取");
            return r;
        }
    } else {
        const std::u16string caption = origin.fromFile ? u"恢复：" + fileNameOf(origin.path) : origin.path;
        addDocument(caption);
        tabStrip_->addTab(qStringForDisplay(caption), true, kTextFileIcon);
        // The new tab's document is taken to be the last entry in documents_.
        index = static_cast<int>(documents_.size()) - 1;
    }
    showDocument(index, true);
    JiShiBenWenDang& doc = *documents_[static_cast<size_t>(index)];
    QiYunHuoHuaBianJiKuang1& box = *doc.editor();
    // A reopened file already holds its own text, so the base text is set only in a new tab.
    if (!sameFile && c.baseText) box.setTextForLoad(*c.baseText);

    const std::size_t fits = replayableSteps(static_cast<std::uint64_t>(box.getTextLength()), c.steps);
    // All replayed steps go into one edit group.
    box.beginEditGroup();
    for (std::size_t i = 0; i < fits; ++i) {
        const JournalStep& s = c.steps[i];
        switch (s.kind) {
        case JournalStep::Insert: box.insertAtUtf8(static_cast<long>(s.position), s.text); break;
        case JournalStep::Delete:
            box.deleteRangeUtf8(static_cast<long>(s.position), static_cast<long>(s.length));
            break;
        case JournalStep::Replace:
            box.deleteRangeUtf8(0, box.getTextLength());
            box.insertAtUtf8(0, s.text);
            break;
        }
    }
    box.endEditGroup();
    if (fits < c.steps.size()) r.problem = QStringLiteral("记录与文本不符，只恢复了其前面的部分");

    doc.markRecovered(!sameFile);
    if (!sameChoice(c.encoding, doc.encoding())) doc.chooseEncoding(c.encoding);
    if (c.lineBreakStyle != doc.lineBreakStyle()) doc.takeLineBreakStyle(c.lineBreakStyle);
    const long length = box.getTextLength();
    // The caret is clamped to the text, so a caret of 120 in a 100-character text becomes 100; a
    // journal with no caret puts it at 0.
    const long caret = c.caret ? static_cast<long>(std::min<std::uint64_t>(*c.caret, static_cast<std::uint64_t>(length))) : 0;
    box.setSelectionStart(caret);
    box.setSelectionEnd(caret);
    box.scrollRange(caret, caret);
    doc.refreshStatus();
    updateStatusBar(doc, false);
    refreshDocumentMenuChecks(doc);
    // The text is journaled again before the old journal goes.
    if (DocumentJournal* journal = doc.journal()) journal->flush();
    r.caption = sameFile ? fileNameOf(origin.path) : doc.path();
    r.recovered = true;
    return r;
}

void ZhuChuangKouLei::recoverJournals() {
    if (folders_.journalFolder.empty()) return;
    std::vector<LeftoverJournal> journals = findLeftoverJournals(folders_.journalFolder);
    if (journals.empty()) return;
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
    QStringList recovered;
    QStringList damaged;
    for (LeftoverJournal& journal : journals) {
        Recovery r;
        // A journal without a header is not replayed; it is kept aside, with its damage text as
        // the reason if there is any.
        if (journal.contents.hasHeader) r = recoverJournal(journal.contents);
        if (r.recovered) recovered << QStringLiteral("    ") + qStringForDisplay(r.caption);
        if (!journal.contents.damage.empty() && r.problem.isEmpty())
            r.problem = QString::fromStdString(journal.contents.damage);
        // Only a journal that was recovered with no problem is deleted; every other journal is
        // kept under the run's time stamp.
        if (r.recovered && r.problem.isEmpty()) {
            removeLeftoverJournal(journal);
            continue;
        }
        // Whatever could not be replayed stays on disk, out of the way of
        // the next start.
        const std::u16string aside = keepJournalAside(journal, stamp);
        damaged << QStringLiteral("    ") + qStringForDisplay(aside.empty() ? journal.displayPath : aside) +
                       QStringLiteral("（") + r.problem + QStringLiteral("）");
    }
    QString text;
    if (!recovered.isEmpty())
        text = QStringLiteral("已恢复上次未保存的内容：\n") + recovered.join(QLatin1Char('\n'));
    if (!damaged.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        text += QStringLiteral("以下恢复记录无法完整恢复，已保留：\n") + damaged.join(QLatin1Char('\n'));
    }
    // Every leftover journal lands in one of the two lists, so the stored message is non-empty
    // whenever any journal was found.
    recoveryMessage_ = text;
}

}  // namespace yunjian
