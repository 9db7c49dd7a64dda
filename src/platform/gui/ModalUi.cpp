/*
 * Keeps the process's one ModalUi in a function-local static, hands it out or swaps it, and builds
 * the small pieces every implementation shares: the Escape answer, the information box and the Qt
 * name filter.
 */
#include "platform/gui/ModalUi.h"

#include <cstdio>
#include <cstdlib>

namespace yunjian {
namespace {
// A function-local static is made on first use whatever the static start-up order; modalUi and
// setModalUi reach the object only through here.
std::unique_ptr<ModalUi>& current() {
    static std::unique_ptr<ModalUi> ui;
    return ui;
}
}  // namespace

ModalUi& modalUi() {
    if (!current()) {
        // The application installs its dialogs before any window exists.
        std::fputs("no modal interaction installed\n", stderr);
        std::abort();
    }
    return *current();
}

std::unique_ptr<ModalUi> setModalUi(std::unique_ptr<ModalUi> ui) {
    // Moving the old object out before the new one goes in lets the caller take it back and decide
    // when it is destroyed.
    auto previous = std::move(current());
    current() = std::move(ui);
    return previous;
}

MessageAnswer escapeAnswer(MessageButtons buttons) {
    // Only an Ok-only box gives Ok; OkCancel, YesNo and YesNoCancel all give Cancel.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void showInformation(QWidget* owner, const QString& text, MessageIcon icon) {
    MessageRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = QStringLiteral("信息:");
    request.icon = icon;
    request.buttons = MessageButtons::Ok;
    modalUi().message(request);
}

QString qtNameFilter(const QString& pairs) {
    const QStringList parts = pairs.split(u'|');
    QStringList filters;
    // For "txt文件|*.txt;*.md|全部文件|*.*" this gives "txt文件 (*.txt *.md);;全部文件 (*)"; a last
    // description with no pattern list after it is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (auto& p : patterns)
            if (p == u"*.*") p = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace yunjian
