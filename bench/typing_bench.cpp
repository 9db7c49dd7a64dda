// Typing with and without the recovery journal: keys typed into the middle
// of a large document (100 MB of mixed Chinese and ASCII text by default),
// each key pressed and released through the edit box and the event loop run
// after it, as the window runs it: the journal's hand-over to the system
// after each key and its flushes to the disk (a second after a pause, every
// two seconds while keys go on) fall inside the measured time. The two
// documents are typed into in turns, in rounds of equal length, so that both
// meet the same machine; the ratio of the median times per key is reported.
//
//   typing_bench [--mb N] [--rounds N] [--keys N]
//
// Flags of Google Benchmark, which the common bench script may pass, are
// ignored.
#include "documents/gui/DocumentJournal.h"
#include "documents/gui/JiShiBenWenDang.h"
#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"
#include "platform/DisplayScale.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace yunjian;
using Clock = std::chrono::steady_clock;

std::string mixedText(std::size_t bytes) {
    const std::string line = "栖云·云笺 keeps every byte: 中文与 ASCII mixed text, line after line.\r\n";
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes) text += line;
    return text;
}

// Microseconds per key over `keys` keys typed at the document's caret, its
// edit box the one shown (as the current tab's is).
double typeKeys(JiShiBenWenDang& doc, JiShiBenWenDang& other, int keys) {
    other.editor()->hide();
    QWidget* box = doc.editor();
    box->show();
    box->setFocus();
    QApplication::processEvents();
    const auto start = Clock::now();
    for (int i = 0; i < keys; ++i) {
        const QChar c = QLatin1Char(static_cast<char>('a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
        QApplication::processEvents();
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / keys;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int mb = 100, rounds = 9, keys = 400;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0) mb = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--keys") == 0) keys = std::atoi(argv[++i]);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    setAppScaleFactor(1.0);
    QTemporaryDir folder;
    const std::u16string journals = folder.path().toStdU16String() + u"/journal";

    const std::string text = mixedText(static_cast<std::size_t>(mb) << 20);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    JiShiBenWenDang plain(u"新页1", window, QRect(0, 0, 1000, 700));
    JiShiBenWenDang journaled(u"新页2", window, QRect(0, 0, 1000, 700));
    journaled.keepJournal(journals);
    for (JiShiBenWenDang* doc : {&plain, &journaled}) {
        // As the window shows a text this large: not wrapped.
        doc->editor()->setWrapMode(QiYunHuoHuaBianJiKuang1::WrapMode::None);
        if (!doc->editor()->setTextForLoad(text)) {
            std::fprintf(stderr, "typing_bench: no memory for %d MB\n", mb);
            return 1;
        }
        // As the window hands a read file over: laid out from measured runs.
        doc->editor()->keepStylesForFastLayout();
        doc->markEmptyPageShown();
        // At the start of the middle line, so the keys go in between whole
        // characters, with the whole text on both sides of the gap.
        const long middle = doc->editor()->positionFromLine(doc->editor()->getLineCount() / 2);
        doc->editor()->setSelectionStart(middle);
        doc->editor()->setSelectionEnd(middle);
    }
    // The first key starts the journal; it is not part of typing on.
    typeKeys(plain, journaled, 1);
    typeKeys(journaled, plain, 1);
    if (!journaled.journal() || !journaled.journal()->active()) {
        std::fprintf(stderr, "typing_bench: the journal did not start\n");
        return 1;
    }
    std::vector<double> without, with;
    for (int r = 0; r < rounds; ++r) {
        // The order turns from round to round.
        if (r % 2 == 0) {
            without.push_back(typeKeys(plain, journaled, keys));
            with.push_back(typeKeys(journaled, plain, keys));
        } else {
            with.push_back(typeKeys(journaled, plain, keys));
            without.push_back(typeKeys(plain, journaled, keys));
        }
    }
    journaled.journal()->flush();
    const double a = median(without), b = median(with);
    std::printf("typing into %d MB, %d rounds of %d keys: %.1f us/key without the journal, %.1f us/key with it, "
                "ratio %.3f\n",
                mb, rounds, keys, a, b, b / a);
    return 0;
}
