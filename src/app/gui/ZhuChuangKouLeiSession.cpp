// The files open at exit, opened again at the next start without files.

#include "app/gui/ZhuChuangKouLei.h"

#include "app/CommandIds.h"
#include "documents/SessionFiles.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "settings/AppConfig.h"
#include "textio/Paths.h"

#include <algorithm>

namespace yunjian {

// Load only copies the stored text into storedSession_ for restoreSession to parse, so it has to
// run first. Saving always writes, and with the option unticked the session stays empty, so no
// files are stored in place of the previous list.
void ZhuChuangKouLei::persistSession(Persist direction) {
    QiYunMFCZuJianPeiZhiLei& config = appConfig();
    if (direction == Persist::Load) {
        storedSession_ = config.GetValue(kSessionSection, kSessionKey);
        return;
    }
    Session session;
    if (optionTicked(cmd::RestoreSession)) {
        for (const auto& doc : documents_) {
            // Files only: a page never saved comes back through its journal.
            if (!doc->fileIdentity().known && !pathExists(doc->path())) continue;
            // current is an index among the stored files, taken before the push: with an unsaved
            // page first and the current file second, current is 0.
            if (doc.get() == currentDocument()) session.current = static_cast<int>(session.files.size());
            long caret = doc->state() == JiShiBenWenDang::NotLoaded ? 0 : doc->editor()->currentPos();
            // A file restored but not yet loaded still holds its restored caret, and that wins
            // over the 0 it would otherwise get.
            if (const auto it = restoredCarets_.find(doc.get()); it != restoredCarets_.end()) caret = it->second;
            session.files.push_back({doc->path(), caret});
        }
    }
    config.SetValue(kSessionSection, kSessionKey, sessionStoredText(session));
}

void ZhuChuangKouLei::restoreSession() {
    if (!optionTicked(cmd::RestoreSession)) return;
    const Session session = sessionFromStoredText(storedSession_);
    int show = -1;
    for (size_t i = 0; i < session.files.size(); ++i) {
        const SessionFile& f = session.files[i];
        // A file that came back with its unsaved edits keeps them.
        const bool open = std::any_of(documents_.begin(), documents_.end(),
                                      [&](const auto& d) { return d->path() == f.path; });
        if (open || pathStatus(f.path).kind != PathKind::File) continue;
        const int index = openDocument(f.path, true, false);
        restoredCarets_[documents_[static_cast<size_t>(index)].get()] = static_cast<long>(f.caret);
        // The first file opened is shown unless the stored current file opens too; if that one was
        // skipped, the first file stays.
        if (show < 0 || static_cast<int>(i) == session.current) show = index;
    }
    if (show >= 0) showDocument(show, true);
}

void ZhuChuangKouLei::placeRestoredCaret(JiShiBenWenDang& doc) {
    const auto it = restoredCarets_.find(&doc);
    if (it == restoredCarets_.end()) return;
    // The file may have shrunk since: a stored caret of 500 in a text of 120 goes to 120. The
    // entry is erased so the caret is placed only once.
    const long caret = std::min(it->second, doc.editor()->getTextLength());
    restoredCarets_.erase(it);
    QiYunHuoHuaBianJiKuang1& box = *doc.editor();
    box.setSelectionStart(caret);
    box.setSelectionEnd(caret);
    box.scrollRange(caret, caret);
    doc.refreshStatus();
}

}  // namespace yunjian
