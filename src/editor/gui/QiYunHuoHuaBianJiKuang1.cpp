#include "editor/gui/QiYunHuoHuaBianJiKuang1.h"

#include "editor/gui/GlyphPairs.h"
#include "editor/gui/HuoHuaBianJiKuangYouJianCaiChanLei.h"
#include "platform/AvailableMemory.h"
#include "platform/DisplayScale.h"
#include "platform/gui/VirtualKeys.h"
#include "util/TextUtil.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace yunjian {
namespace {

using Sci = QsciScintillaBase;

// Scintilla's find structure: the range to search, the zero-terminated text,
// and the match range it fills in.
struct TextToFind {
    long cpMin;
    long cpMax;
    const char* text;
    long foundMin;
    long foundMax;
};

// Room left behind a text handed over whole: reading the text as one block
// (utf8View) needs a spare byte, and without it Scintilla would copy the
// whole buffer into a larger one at the first search.
constexpr unsigned long kSpareBytes = 64;

// Runs calls into Scintilla that allocate for a whole text, where memory
// running out is an answer (the text does not fit), not a failure of the
// program. False when it ran out.
template <typename Calls>
bool withinMemory(Calls calls) {
    try {
        return calls();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// Entries of Scintilla's cache of measured runs in a box whose document keeps
// styles: most characters are runs of their own, in one of three styles,
// and Chinese text has thousands of different characters.
constexpr unsigned long kRunPositionCache = 1 << 14;

// How far past an edit the styles of a line are compared with the ones it
// had, until they agree again. Only characters that are never drawn apart
// (a long stretch of a script that needs shaping) take long to agree; past
// this, their styles are left to the next styling pass.
constexpr long kRestyleLookAhead = 4096;

// Scintilla's range structures (Sci_CharacterRange, Sci_TextRange).
struct CharacterRange {
    long cpMin;
    long cpMax;
};
struct TextRange {
    CharacterRange chrg;
    char* lpstrText;
};

constexpr int kLineNumberMargin = 1;
constexpr int kStyleLineNumber = 33;
constexpr int kStyleDefault = 32;
constexpr const char* kFontFace = "微软雅黑";
constexpr int kFontPoints = 11;

// The keys Scintilla acts on by itself: moving the caret and extending the
// selection, deleting, breaking the line, the clipboard, undo and redo, and
// select all, as in any plain text box. Everything else Scintilla would bind
// by default (cutting, duplicating or swapping lines, changing case, zoom,
// overtype, rectangular selection, ...) is left unbound: the program names
// none of it, and the keys of its own commands (Ctrl+S, Ctrl+N, Ctrl+F, ...)
// must reach the command-key table instead.
struct EditingKey {
    int key;        // SCK_* or the upper-case letter
    int modifiers;  // SCMOD_*
    int command;    // the SCI_* message the key runs
};
constexpr int kNorm = Sci::SCMOD_NORM;
constexpr int kShift = Sci::SCMOD_SHIFT;
constexpr int kCtrl = Sci::SCMOD_CTRL;
constexpr int kCtrlShift = Sci::SCMOD_CTRL | Sci::SCMOD_SHIFT;
constexpr EditingKey kEditingKeys[] = {
    {Sci::SCK_DOWN, kNorm, Sci::SCI_LINEDOWN},
    {Sci::SCK_DOWN, kShift, Sci::SCI_LINEDOWNEXTEND},
    {Sci::SCK_UP, kNorm, Sci::SCI_LINEUP},
    {Sci::SCK_UP, kShift, Sci::SCI_LINEUPEXTEND},
    {Sci::SCK_LEFT, kNorm, Sci::SCI_CHARLEFT},
    {Sci::SCK_LEFT, kShift, Sci::SCI_CHARLEFTEXTEND},
    {Sci::SCK_LEFT, kCtrl, Sci::SCI_WORDLEFT},
    {Sci::SCK_LEFT, kCtrlShift, Sci::SCI_WORDLEFTEXTEND},
    {Sci::SCK_RIGHT, kNorm, Sci::SCI_CHARRIGHT},
    {Sci::SCK_RIGHT, kShift, Sci::SCI_CHARRIGHTEXTEND},
    {Sci::SCK_RIGHT, kCtrl, Sci::SCI_WORDRIGHT},
    {Sci::SCK_RIGHT, kCtrlShift, Sci::SCI_WORDRIGHTEXTEND},
    {Sci::SCK_HOME, kNorm, Sci::SCI_VCHOME},
    {Sci::SCK_HOME, kShift, Sci::SCI_VCHOMEEXTEND},
    {Sci::SCK_HOME, kCtrl, Sci::SCI_DOCUMENTSTART},
    {Sci::SCK_HOME, kCtrlShift, Sci::SCI_DOCUMENTSTARTEXTEND},
    {Sci::SCK_END, kNorm, Sci::SCI_LINEEND},
    {Sci::SCK_END, kShift, Sci::SCI_LINEENDEXTEND},
    {Sci::SCK_END, kCtrl, Sci::SCI_DOCUMENTEND},
    {Sci::SCK_END, kCtrlShift, Sci::SCI_DOCUMENTENDEXTEND},
    {Sci::SCK_PRIOR, kNorm, Sci::SCI_PAGEUP},
    {Sci::SCK_PRIOR, kShift, Sci::SCI_PAGEUPEXTEND},
    {Sci::SCK_NEXT, kNorm, Sci::SCI_PAGEDOWN},
    {Sci::SCK_NEXT, kShift, Sci::SCI_PAGEDOWNEXTEND},
    {Sci::SCK_BACK, kNorm, Sci::SCI_DELETEBACK},
    {Sci::SCK_BACK, kShift, Sci::SCI_DELETEBACK},
    {Sci::SCK_BACK, kCtrl, Sci::SCI_DELWORDLEFT},
    {Sci::SCK_DELETE, kNorm, Sci::SCI_CLEAR},
    {Sci::SCK_DELETE, kCtrl, Sci::SCI_DELWORDRIGHT},
    {Sci::SCK_DELETE, kShift, Sci::SCI_CUT},
    {Sci::SCK_INSERT, kShift, Sci::SCI_PASTE},
    {Sci::SCK_INSERT, kCtrl, Sci::SCI_COPY},
    {Sci::SCK_RETURN, kNorm, Sci::SCI_NEWLINE},
    {Sci::SCK_RETURN, kShift, Sci::SCI_NEWLINE},
    // Ctrl+Enter breaks the line like Enter does; Scintilla's Qt binding
    // would otherwise drop it, since it types no printable character.
    {Sci::SCK_RETURN, kCtrl, Sci::SCI_NEWLINE},
    {Sci::SCK_TAB, kNorm, Sci::SCI_TAB},
    {'Z', kCtrl, Sci::SCI_UNDO},
    {'Y', kCtrl, Sci::SCI_REDO},
    {'X', kCtrl, Sci::SCI_CUT},
    {'C', kCtrl, Sci::SCI_COPY},
    {'V', kCtrl, Sci::SCI_PASTE},
    {'A', kCtrl, Sci::SCI_SELECTALL},
};

constexpr int kPerformedFlags = Sci::SC_PERFORMED_USER | Sci::SC_PERFORMED_UNDO |
                                Sci::SC_PERFORMED_REDO | Sci::SC_MULTISTEPUNDOREDO |
                                Sci::SC_LASTSTEPINUNDOREDO | Sci::SC_MULTILINEUNDOREDO |
                                Sci::SC_STARTACTION;

int decimalDigits(long value) {
    int digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

// Records, for the length of one operation, the bytes it is going to insert.
// Scopes nest: an inner scope (a handler calling back into the edit box)
// restores the outer record when it ends.
class QiYunHuoHuaBianJiKuang1::PendingInsertion {
public:
    PendingInsertion(const QiYunHuoHuaBianJiKuang1* box, std::string_view bytes, bool known)
        : box_(const_cast<QiYunHuoHuaBianJiKuang1*>(box)),
          savedBytes_(std::move(box_->pending_)),
          savedKnown_(box_->pendingKnown_) {
        box_->pending_.assign(bytes);
        box_->pendingKnown_ = known;
        ++box_->pendingDepth_;
    }
    explicit PendingInsertion(const QiYunHuoHuaBianJiKuang1* box) : PendingInsertion(box, {}, false) {}
    ~PendingInsertion() {
        --box_->pendingDepth_;
        box_->pending_ = std::move(savedBytes_);
        box_->pendingKnown_ = savedKnown_;
    }
    PendingInsertion(const PendingInsertion&) = delete;
    PendingInsertion& operator=(const PendingInsertion&) = delete;

private:
    QiYunHuoHuaBianJiKuang1* box_;
    std::string savedBytes_;
    bool savedKnown_;
};

QiYunHuoHuaBianJiKuang1::QiYunHuoHuaBianJiKuang1(QWidget* parent)
    : QsciScintillaBase(parent), contextMenu_(new HuoHuaBianJiKuangYouJianCaiChanLei(this)) {
    // All text is drawn in the default style, so the document keeps no style
    // byte per character: large files need a third less memory and hand over
    // faster. Code page and line-break mode belong to the document, so they
    // are set after the swap.
    if (const long document = send(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE)) {
        send(SCI_SETDOCPOINTER, 0, document);
        send(SCI_RELEASEDOCUMENT, 0, document);
    }
    send(SCI_SETCODEPAGE, SC_CP_UTF8);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &QiYunHuoHuaBianJiKuang1::onUpdateUi);
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this,
            &QiYunHuoHuaBianJiKuang1::savePointReached);
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this,
            &QiYunHuoHuaBianJiKuang1::savePointLeft);
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, &QiYunHuoHuaBianJiKuang1::charAdded);
    connect(this, &QsciScintillaBase::SCN_STYLENEEDED, this, &QiYunHuoHuaBianJiKuang1::onStyleNeeded);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char* text, int length, int, int, int, int, int,
                   int) { onModified(position, type, text, length); });
    applyInitialSettings();
}

QiYunHuoHuaBianJiKuang1::~QiYunHuoHuaBianJiKuang1() = default;

long QiYunHuoHuaBianJiKuang1::send(unsigned int message, unsigned long wParam, long lParam) const {
    return SendScintilla(message, wParam, lParam);
}

long QiYunHuoHuaBianJiKuang1::sendBytes(unsigned int message, unsigned long wParam,
                                        const char* bytes) const {
    return SendScintilla(message, static_cast<uintptr_t>(wParam), bytes);
}

long QiYunHuoHuaBianJiKuang1::sendBuffer(unsigned int message, unsigned long wParam,
                                         char* buffer) const {
    return SendScintilla(message, wParam, static_cast<void*>(buffer));
}

void QiYunHuoHuaBianJiKuang1::applyInitialSettings() {
    send(SCI_SETMARGINTYPEN, kLineNumberMargin, SC_MARGIN_NUMBER);
    send(SCI_SETMARGINBACKN, kLineNumberMargin, 0x808080);
    send(SCI_SETMARGINMASKN, kLineNumberMargin, 1);

    // Yellow numbers on grey (Scintilla colours are 0xBBGGRR).
    send(SCI_STYLESETBACK, kStyleLineNumber, 0x808080);
    send(SCI_STYLESETFORE, kStyleLineNumber, 0x00FFFF);
    sendBytes(SCI_STYLESETFONT, kStyleLineNumber, kFontFace);
    send(SCI_STYLESETSIZE, kStyleLineNumber, kFontPoints);

    sendBytes(SCI_STYLESETFONT, kStyleDefault, kFontFace);
    send(SCI_STYLESETSIZE, kStyleDefault, kFontPoints);

    send(SCI_SETCARETLINEVISIBLE, 1);
    send(SCI_SETCARETLINEBACK, 0xECECEC);
    send(SCI_SETCARETLINEVISIBLEALWAYS, 1);

    send(SCI_SETSELFORE, 1, 0xECECEC);
    send(SCI_SETSELBACK, 1, 0xC06000);

    send(SCI_SETSCROLLWIDTHTRACKING, 1);

    // The caret's line keeps its layout while other lines are drawn, and
    // each line on the page keeps its own: a caret blinking in a very long
    // line would otherwise lay that line out again whenever another line
    // had been drawn in between.
    send(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);

    // Line breaks typed into a page that was never read from a file are
    // CR LF, matching the Win style such a document starts with (Scintilla
    // would otherwise take the host's LF).
    send(SCI_SETEOLMODE, SC_EOL_CRLF);

    send(SCI_CLEARALLCMDKEYS);
    for (const EditingKey& k : kEditingKeys)
        send(SCI_ASSIGNCMDKEY, static_cast<unsigned long>(k.key) | (static_cast<unsigned long>(k.modifiers) << 16),
             k.command);

    // The margin fits the empty document before the first update arrives.
    onUpdateUi(SC_UPDATE_CONTENT);
}

int QiYunHuoHuaBianJiKuang1::lineNumberMarginWidth(long lineCount, double scale) {
    return decimalDigits(lineCount) * static_cast<int>(9 * scale) + static_cast<int>(5 * scale);
}

void QiYunHuoHuaBianJiKuang1::onUpdateUi(int updated) {
    if (updated == SC_UPDATE_V_SCROLL || updated == SC_UPDATE_H_SCROLL) return;
    if (updated != SC_UPDATE_SELECTION) {
        if (scale_ == 0) scale_ = appScaleFactor();
        const int width = lineNumberMarginWidth(getLineCount(), scale_);
        if (width != marginWidth_) {
            marginWidth_ = width;
            send(SCI_SETMARGINWIDTHN, kLineNumberMargin, width);
        }
        emit contentUpdated();
    }
    emit caretUpdated();
}

// No lexer styles the text, so Scintilla asks the box for styles before it
// lays out what it shows. Without an answer it would keep asking, and take
// every line's layout for possibly outdated on every paint.
void QiYunHuoHuaBianJiKuang1::onStyleNeeded(int position) {
    const long end = position;
    const long endStyled = send(SCI_GETENDSTYLED);
    if (end <= endStyled) return;
    if (!keepsStyles()) {
        // Nothing to store: the styled range just moves on.
        send(SCI_STARTSTYLING, static_cast<unsigned long>(end));
        return;
    }
    styleRange(endStyled, end);
}

bool QiYunHuoHuaBianJiKuang1::keepsStyles() const {
    return (send(SCI_GETDOCUMENTOPTIONS) & SC_DOCUMENTOPTION_STYLES_NONE) == 0;
}

bool QiYunHuoHuaBianJiKuang1::isLongLine(long line) const {
    return send(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)) -
               send(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) >=
           static_cast<long>(kRunStylesBytes);
}

long QiYunHuoHuaBianJiKuang1::firstLongLine(long start, long end) const {
    // A long line with text in the range holds one of these positions: it
    // either reaches over an end of the range or lies inside it, where it
    // is longer than the step between them.
    if (start >= end) return -1;
    const long step = static_cast<long>(kRunStylesBytes);
    for (long at = start;; at = std::min(at + step, end - 1)) {
        const long line = send(SCI_LINEFROMPOSITION, static_cast<unsigned long>(at));
        if (isLongLine(line)) return line;
        if (at == end - 1) return -1;
    }
}

RunBreaks& QiYunHuoHuaBianJiKuang1::runBreaks() {
    if (!glyphPairs_) {
        // The font Scintilla draws the plain style in, made as its Qt layer
        // makes it. A style without a font of its own (the plain style here:
        // only the default style and the line numbers are given one) is
        // drawn in the default style's font.
        auto fontName = [this](unsigned long style) {
            const long length = sendBuffer(SCI_STYLEGETFONT, style, nullptr);
            std::string name(static_cast<size_t>(std::max(0L, length)) + 1, '\0');
            sendBuffer(SCI_STYLEGETFONT, style, name.data());
            name.resize(std::strlen(name.c_str()));
            return name;
        };
        unsigned long style = 0;
        std::string name = fontName(style);
        if (name.empty()) {
            style = STYLE_DEFAULT;
            name = fontName(style);
        }
        QFont font;
        switch (send(SCI_GETFONTQUALITY) & SC_EFF_QUALITY_MASK) {
        case SC_EFF_QUALITY_NON_ANTIALIASED: font.setStyleStrategy(QFont::NoAntialias); break;
        case SC_EFF_QUALITY_ANTIALIASED: font.setStyleStrategy(QFont::PreferAntialias); break;
        default: font.setStyleStrategy(QFont::PreferDefault); break;
        }
        font.setFamily(QString::fromUtf8(name.c_str()));
        font.setItalic(send(SCI_STYLEGETITALIC, style) != 0);
        font.setWeight(static_cast<QFont::Weight>(std::abs(send(SCI_STYLEGETWEIGHT, style))));
        glyphPairs_ = std::make_unique<GlyphPairs>(font);
    }
    return *glyphPairs_;
}

RunState QiYunHuoHuaBianJiKuang1::runStateAt(long position) const {
    if (position <= 0) return {};
    const auto style = static_cast<unsigned char>(send(SCI_GETSTYLEAT, static_cast<unsigned long>(position - 1)));
    const long lineStart =
        send(SCI_POSITIONFROMLINE, static_cast<unsigned long>(send(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position))));
    // The text before the position, back to the start of the line or far
    // enough to hold a letter, which is all the state depends on.
    for (long reach = 64;; reach *= 8) {
        long from = std::max(lineStart, position - reach);
        while (from > lineStart && (send(SCI_GETCHARAT, static_cast<unsigned long>(from)) & 0xC0) == 0x80) --from;
        const auto* text = reinterpret_cast<const char*>(
            send(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), position - from));
        const RunState state = runStateAfter({text, static_cast<size_t>(position - from)}, style);
        if (from == lineStart || state.letterSeen) return state;
    }
}

void QiYunHuoHuaBianJiKuang1::styleRange(long start, long end) {
    if (start >= end) return;
    RunState state = runStateAt(start);
    const auto* text = reinterpret_cast<const char*>(
        send(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    send(SCI_STARTSTYLING, static_cast<unsigned long>(start));
    // In pieces, each ending at a character, so a large range needs no
    // style buffer of its size.
    constexpr long kPiece = 1 << 20;
    std::string styles;
    for (long at = start; at < end;) {
        long pieceEnd = std::min(end, at + kPiece);
        while (pieceEnd < end && pieceEnd - at > 4 && (static_cast<unsigned char>(text[pieceEnd - start]) & 0xC0) == 0x80)
            --pieceEnd;
        styles.resize(static_cast<size_t>(pieceEnd - at));
        state = runStyles({text + (at - start), styles.size()}, state, runBreaks(),
                          reinterpret_cast<unsigned char*>(styles.data()));
        sendBytes(SCI_SETSTYLINGEX, styles.size(), styles.data());
        at = pieceEnd;
    }
}

void QiYunHuoHuaBianJiKuang1::noteEditAhead() { endStyledBeforeEdit_ = send(SCI_GETENDSTYLED); }

void QiYunHuoHuaBianJiKuang1::restyleEdit(long position, long inserted, long deleted) {
    // Scintilla has moved the end of the styled range back to the edit.
    long styledTo = send(SCI_GETENDSTYLED);
    const long styledBefore = endStyledBeforeEdit_;
    endStyledBeforeEdit_ = -1;
    const long editEnd = position + inserted;
    styleRange(position, editEnd);
    // The characters after the edit follow the ones before them: restyle
    // them until their new styles are the ones they have. A line starts
    // afresh, so its end is as far as it can go.
    const long line = send(SCI_LINEFROMPOSITION, static_cast<unsigned long>(editEnd));
    const long textEnd = send(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    long lookEnd = std::min(textEnd, editEnd + kRestyleLookAhead);
    while (lookEnd < textEnd && lookEnd > editEnd &&
           (send(SCI_GETCHARAT, static_cast<unsigned long>(lookEnd)) & 0xC0) == 0x80)
        --lookEnd;
    bool agreed = editEnd >= textEnd;
    if (editEnd < lookEnd) {
        const size_t count = static_cast<size_t>(lookEnd - editEnd);
        std::string stored(count * 2 + 2, '\0');
        TextRange range{{editEnd, lookEnd}, stored.data()};
        sendBuffer(SCI_GETSTYLEDTEXT, 0, reinterpret_cast<char*>(&range));
        const RunState state = runStateAt(editEnd);
        const auto* text = reinterpret_cast<const char*>(
            send(SCI_GETRANGEPOINTER, static_cast<unsigned long>(editEnd), lookEnd - editEnd));
        std::string styles(count, '\0');
        runStyles({text, count}, state, runBreaks(), reinterpret_cast<unsigned char*>(styles.data()));
        std::string old(count, '\0');
        for (size_t i = 0; i < count; ++i) old[i] = stored[i * 2 + 1];
        const size_t changed = runStylesToRewrite({text, count}, reinterpret_cast<const unsigned char*>(styles.data()),
                                                  reinterpret_cast<const unsigned char*>(old.data()));
        agreed = changed < count;
        if (changed > 0) {
            send(SCI_STARTSTYLING, static_cast<unsigned long>(editEnd));
            sendBytes(SCI_SETSTYLINGEX, changed, styles.data());
        }
    }
    // When the text was styled past the edit and the styles after it agree
    // again, the styled range reaches as far as it did before the edit.
    if (agreed && styledBefore >= position)
        styledTo = inserted > 0 ? styledBefore + inserted : std::max(position, styledBefore - deleted);
    send(SCI_STARTSTYLING, static_cast<unsigned long>(styledTo));
}

bool QiYunHuoHuaBianJiKuang1::keepStylesForFastLayout(std::uint64_t reserve) {
    const long options = send(SCI_GETDOCUMENTOPTIONS);
    if ((options & SC_DOCUMENTOPTION_STYLES_NONE) == 0) return false;
    if (send(SCI_CANUNDO) || send(SCI_CANREDO)) return false;
    const long length = getTextLength();
    if (length < static_cast<long>(kRunStylesBytes)) return false;
    if (wrapMode() == WrapMode::None && firstLongLine(0, length) < 0) return false;
    // The copy holds the text, a style per byte and its own line starts
    // while the old document still holds the text. Memory that is promised
    // but not there would be found missing only when the copy is written.
    const std::uint64_t copy = 2 * static_cast<std::uint64_t>(length) +
                               sizeof(std::ptrdiff_t) * static_cast<std::uint64_t>(getLineCount());
    if (copy + reserve > availableMemory()) return false;

    const std::string_view text = utf8View();
    const long eventMask = send(SCI_GETMODEVENTMASK);
    const long codePage = send(SCI_GETCODEPAGE);
    const long eolMode = send(SCI_GETEOLMODE);
    const bool wasReadOnly = readOnly();
    const bool modified = send(SCI_GETMODIFY) != 0;
    const long caret = send(SCI_GETCURRENTPOS);
    const long anchor = send(SCI_GETANCHOR);
    const long firstLine = send(SCI_GETFIRSTVISIBLELINE);
    const long xOffset = send(SCI_GETXOFFSET);

    const long old = send(SCI_GETDOCPOINTER);
    long document = 0;
    if (!withinMemory([&] {
            document = send(SCI_CREATEDOCUMENT, static_cast<unsigned long>(length) + kSpareBytes,
                            options & ~SC_DOCUMENTOPTION_STYLES_NONE);
            return document != 0;
        }))
        return false;

    // The old document lives on until its text is copied.
    send(SCI_ADDREFDOCUMENT, 0, old);
    send(SCI_SETMODEVENTMASK, 0);
    send(SCI_SETDOCPOINTER, 0, document);
    send(SCI_RELEASEDOCUMENT, 0, document);
    send(SCI_SETCODEPAGE, static_cast<unsigned long>(codePage));
    send(SCI_SETEOLMODE, static_cast<unsigned long>(eolMode));
    send(SCI_SETUNDOCOLLECTION, 0);
    send(SCI_SETSTATUS, SC_STATUS_OK);
    const bool stored = withinMemory([&] {
        sendBytes(SCI_APPENDTEXT, text.size(), text.data());
        return send(SCI_GETSTATUS) == SC_STATUS_OK;
    });
    send(SCI_SETSTATUS, SC_STATUS_OK);
    if (!stored) send(SCI_SETDOCPOINTER, 0, old);
    send(SCI_RELEASEDOCUMENT, 0, old);
    send(SCI_SETUNDOCOLLECTION, 1);
    if (stored) {
        send(SCI_EMPTYUNDOBUFFER);
        if (!modified) send(SCI_SETSAVEPOINT);
        setReadOnly(wasReadOnly);
        // Without scrolling to the caret: that would lay out its line
        // before the line has its styles.
        send(SCI_SETCURRENTPOS, static_cast<unsigned long>(caret));
        send(SCI_SETANCHOR, static_cast<unsigned long>(anchor));
        send(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine));
        send(SCI_SETXOFFSET, static_cast<unsigned long>(xOffset));
        send(SCI_SETPOSITIONCACHE, kRunPositionCache);
    }
    send(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
    return stored;
}

void QiYunHuoHuaBianJiKuang1::onModified(int position, int modificationType, const char* text,
                                          int length) {
    if ((modificationType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)) != 0) {
        if (keepsStyles()) noteEditAhead();
        emit aboutToEdit();
        return;
    }
    if ((modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) != 0) {
        const bool insert = (modificationType & SC_MOD_INSERTTEXT) != 0;
        if (keepsStyles()) restyleEdit(position, insert ? length : 0, insert ? 0 : length);
        if (insert)
            emit textInserted(position, text ? std::string_view(text, static_cast<size_t>(length)) : utf8View().substr(static_cast<size_t>(position), static_cast<size_t>(length)));
        else
            emit textDeleted(position, length);
        return;
    }
    if ((modificationType & ~kPerformedFlags) != SC_MOD_INSERTCHECK) return;
    static const std::string unknown;
    const bool known = pendingKnown_ && pending_.size() == static_cast<size_t>(length);
    emit insertCheck(position, length, known ? pending_ : unknown);
}

// ---- Whole text ----

void QiYunHuoHuaBianJiKuang1::setText(std::u16string_view text) { setTextUtf8(utf8FromUtf16(text, Utf8Form::Editor)); }

void QiYunHuoHuaBianJiKuang1::setTextUtf8(std::string_view utf8) {
    // Clearing and appending with a length keeps U+0000 characters; grouped,
    // it is one undo step and leaves the caret at 0.
    PendingInsertion scope(this, utf8, true);
    send(SCI_BEGINUNDOACTION);
    send(SCI_CLEARALL);
    sendBytes(SCI_APPENDTEXT, utf8.size(), utf8.data());
    send(SCI_ENDUNDOACTION);
}

bool QiYunHuoHuaBianJiKuang1::replaceWholeText(std::vector<std::string>& pieces) {
    size_t total = 0;
    for (const std::string& piece : pieces) total += piece.size();
    beginWholeText(total);
    for (std::string& piece : pieces)
        if (!appendToWholeText(piece)) break;
    return finishWholeText(true);
}

void QiYunHuoHuaBianJiKuang1::beginWholeText(size_t sizeHint) {
    wholeText_ = {};
    if (readOnly()) return;
    wholeText_.active = true;
    // Modification events would hand the old and the new text to every
    // listener (Qt's accessibility converts both); none of them concerns a
    // whole text, and the insert check only looks at single characters.
    wholeText_.eventMask = send(SCI_GETMODEVENTMASK);
    send(SCI_SETMODEVENTMASK, 0);
    send(SCI_SETSTATUS, SC_STATUS_OK);
    send(SCI_BEGINUNDOACTION);
    wholeText_.stored = withinMemory([&] {
        send(SCI_CLEARALL);
        // The whole buffer at once: no growing in steps.
        send(SCI_ALLOCATE, static_cast<unsigned long>(sizeHint + kSpareBytes));
        return send(SCI_GETSTATUS) == SC_STATUS_OK;
    });
}

bool QiYunHuoHuaBianJiKuang1::appendToWholeText(std::string& piece) {
    if (!wholeText_.stored) return false;
    wholeText_.stored = withinMemory([&] {
        sendBytes(SCI_APPENDTEXT, piece.size(), piece.data());
        return send(SCI_GETSTATUS) == SC_STATUS_OK;
    });
    std::string().swap(piece);
    return wholeText_.stored;
}

bool QiYunHuoHuaBianJiKuang1::finishWholeText(bool keep) {
    if (!wholeText_.active) return false;
    send(SCI_ENDUNDOACTION);
    keep = keep && wholeText_.stored;
    if (!keep) {
        // Undoing the step brings the old text back. It would then wait on
        // the redo list with a half-made text; a step that changes nothing,
        // added and undone at once, takes its place there.
        send(SCI_SETSTATUS, SC_STATUS_OK);
        send(SCI_UNDO);
        send(SCI_ADDUNDOACTION, 0, 0);
        send(SCI_UNDO);
        send(SCI_SETSTATUS, SC_STATUS_OK);
    }
    send(SCI_SETMODEVENTMASK, wholeText_.eventMask);
    wholeText_ = {};
    if (keep) emit wholeTextReplaced();
    return keep;
}

bool QiYunHuoHuaBianJiKuang1::setTextForLoad(std::string_view utf8) {
    if (readOnly()) return false;
    const long eventMask = send(SCI_GETMODEVENTMASK);
    send(SCI_SETMODEVENTMASK, 0);
    send(SCI_SETUNDOCOLLECTION, 0);
    send(SCI_CLEARALL);
    send(SCI_SETSTATUS, SC_STATUS_OK);
    const bool stored = withinMemory([&] {
        // The whole buffer at once: no growing in steps, and a text too
        // large for memory fails here, before anything is in the editor.
        send(SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + kSpareBytes));
        if (send(SCI_GETSTATUS) == SC_STATUS_OK) sendBytes(SCI_APPENDTEXT, utf8.size(), utf8.data());
        return send(SCI_GETSTATUS) == SC_STATUS_OK;
    });
    if (!stored) {
        send(SCI_CLEARALL);
        send(SCI_SETSTATUS, SC_STATUS_OK);
    }
    send(SCI_SETUNDOCOLLECTION, 1);
    send(SCI_EMPTYUNDOBUFFER);
    send(SCI_SETSAVEPOINT);
    send(SCI_SETMODEVENTMASK, eventMask);
    return stored;
}

// Scintilla's interface for filling a document that no view shows yet
// (SCI_CREATELOADER); its layout is Scintilla's ILoader.
struct QiYunHuoHuaBianJiKuang1::TextLoad::Loader {
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;
};

QiYunHuoHuaBianJiKuang1::TextLoad::TextLoad(QiYunHuoHuaBianJiKuang1& box) : box_(box) {
    caret_ = box_.send(SCI_GETCURRENTPOS);
    anchor_ = box_.send(SCI_GETANCHOR);
    firstLine_ = box_.send(SCI_GETFIRSTVISIBLELINE);
    xOffset_ = box_.send(SCI_GETXOFFSET);
}

QiYunHuoHuaBianJiKuang1::TextLoad::~TextLoad() {
    if (loader_ == nullptr && !failed_) return;
    release();
    // Making the loader gave the box's view a fresh line layout; setting the
    // box's own document again rebuilds it, and the view goes back to where
    // it stood.
    const long document = box_.send(SCI_GETDOCPOINTER);
    box_.send(SCI_ADDREFDOCUMENT, 0, document);
    box_.send(SCI_SETDOCPOINTER, 0, document);
    box_.send(SCI_RELEASEDOCUMENT, 0, document);
    box_.send(SCI_SETSEL, static_cast<unsigned long>(anchor_), caret_);
    box_.send(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(firstLine_));
    box_.send(SCI_SETXOFFSET, static_cast<unsigned long>(xOffset_));
}

void QiYunHuoHuaBianJiKuang1::TextLoad::release() {
    if (loader_ != nullptr) loader_->Release();
    loader_ = nullptr;
}

bool QiYunHuoHuaBianJiKuang1::TextLoad::start(std::size_t bytes) {
    release();
    failed_ = false;
    // Undo history and styles as the box's own document has them (none of
    // the latter); the whole buffer at once, and a text too large for memory
    // fails here, before any of it is copied.
    const long options = box_.send(SCI_GETDOCUMENTOPTIONS);
    withinMemory([&] {
        loader_ = reinterpret_cast<Loader*>(
            box_.send(SCI_CREATELOADER, static_cast<unsigned long>(bytes + kSpareBytes), options));
        return loader_ != nullptr;
    });
    failed_ = loader_ == nullptr;
    return !failed_;
}

bool QiYunHuoHuaBianJiKuang1::TextLoad::append(std::string_view bytes) {
    if (loader_ == nullptr) return false;
    const auto t0 = std::chrono::steady_clock::now();
    const int status = loader_->AddData(bytes.data(), static_cast<std::ptrdiff_t>(bytes.size()));
    appending_ += std::chrono::steady_clock::now() - t0;
    if (status == SC_STATUS_OK) return true;
    release();
    failed_ = true;
    return false;
}

bool QiYunHuoHuaBianJiKuang1::TextLoad::show() {
    if (loader_ == nullptr || box_.readOnly()) return false;
    const long eventMask = box_.send(SCI_GETMODEVENTMASK);
    const long eolMode = box_.send(SCI_GETEOLMODE);
    box_.send(SCI_SETMODEVENTMASK, 0);
    const long document = reinterpret_cast<long>(loader_->ConvertToDocument());
    loader_ = nullptr;
    box_.send(SCI_SETDOCPOINTER, 0, document);
    // The box holds the document now; the loader's own reference goes.
    box_.send(SCI_RELEASEDOCUMENT, 0, document);
    box_.send(SCI_SETCODEPAGE, SC_CP_UTF8);
    box_.send(SCI_SETEOLMODE, static_cast<unsigned long>(eolMode));
    box_.send(SCI_SETUNDOCOLLECTION, 1);
    box_.send(SCI_EMPTYUNDOBUFFER);
    box_.send(SCI_SETSAVEPOINT);
    box_.send(SCI_SETMODEVENTMASK, static_cast<unsigned long>(eventMask));
    return true;
}

std::string_view QiYunHuoHuaBianJiKuang1::utf8View() const {
    const long length = getTextLength();
    if (length <= 0) return {};
    const char* data = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    if (!data) return {};
    return {data, static_cast<size_t>(length)};
}

std::array<std::string_view, 2> QiYunHuoHuaBianJiKuang1::utf8Parts() const {
    const long length = getTextLength();
    if (length <= 0) return {};
    if constexpr (sizeof(long) < sizeof(void*)) {
        // Pointers do not fit the message's result: the text as one block.
        return {utf8View(), std::string_view()};
    } else {
        const long gap = std::clamp(send(SCI_GETGAPPOSITION), 0L, length);
        // A range on one side of the gap is read where it lies.
        const auto pointer = [&](long start, long count) {
            return count > 0 ? reinterpret_cast<const char*>(send(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), count))
                             : nullptr;
        };
        const char* before = pointer(0, gap);
        const char* after = pointer(gap, length - gap);
        if ((gap > 0 && !before) || (gap < length && !after)) return {utf8View(), std::string_view()};
        return {std::string_view(before, static_cast<size_t>(gap)),
                std::string_view(after, static_cast<size_t>(length - gap))};
    }
}

std::u16string QiYunHuoHuaBianJiKuang1::getText() const { return utf16FromUtf8(utf8View(), Utf8Form::Editor); }

std::uint64_t QiYunHuoHuaBianJiKuang1::layoutMemory(std::uint64_t lineBytes) {
    // Scintilla's line layout: a character, a style and a float position
    // per byte of the line, and two positions more.
    constexpr std::uint64_t kLayoutBytesPerByte = 1 + 1 + sizeof(float);
    return (lineBytes + 2) * kLayoutBytesPerByte;
}

long QiYunHuoHuaBianJiKuang1::getTextLength() const { return send(SCI_GETTEXTLENGTH); }

long QiYunHuoHuaBianJiKuang1::getLineCount() const { return send(SCI_GETLINECOUNT); }

std::u16string QiYunHuoHuaBianJiKuang1::getLine(long line) const {
    if (line < 0 || line >= getLineCount()) return {};
    const long length = sendBuffer(SCI_GETLINE, line, nullptr);
    if (length <= 0) return {};
    std::string bytes(static_cast<size_t>(length) + 1, '\0');
    const long copied = sendBuffer(SCI_GETLINE, line, bytes.data());
    bytes.resize(static_cast<size_t>(std::clamp(copied, 0L, length)));
    return utf16FromUtf8(bytes, Utf8Form::Editor);
}

// ---- Selection and insertion ----

void QiYunHuoHuaBianJiKuang1::replaceSelectionUtf8(std::string_view utf8) {
    PendingInsertion scope(this, utf8, true);
    if (utf8.find('\0') == std::string_view::npos) {
        const std::string text(utf8);
        sendBytes(SCI_REPLACESEL, 0, text.c_str());
        return;
    }
    // SCI_REPLACESEL stops at a zero byte; clearing the selection and adding
    // the text with its length does the same in one undo step.
    send(SCI_BEGINUNDOACTION);
    sendBytes(SCI_REPLACESEL, 0, "");
    sendBytes(SCI_ADDTEXT, utf8.size(), utf8.data());
    send(SCI_ENDUNDOACTION);
}

void QiYunHuoHuaBianJiKuang1::replaceSelection(std::u16string_view text) {
    replaceSelectionUtf8(utf8FromUtf16(text, Utf8Form::Editor));
}

bool QiYunHuoHuaBianJiKuang1::hasSelection() const {
    return send(SCI_GETSELECTIONEND) > send(SCI_GETSELECTIONSTART);
}

std::u16string QiYunHuoHuaBianJiKuang1::selectedText() const {
    // A plain selection is read straight from the buffer: SCI_GETSELTEXT
    // turns zero bytes into spaces.
    if (send(SCI_GETSELECTIONS) == 1 && send(SCI_SELECTIONISRECTANGLE) == 0) {
        const std::string_view all = utf8View();
        const size_t start = static_cast<size_t>(std::max(0L, send(SCI_GETSELECTIONSTART)));
        const size_t end = static_cast<size_t>(std::max(0L, send(SCI_GETSELECTIONEND)));
        if (start >= end || end > all.size()) return {};
        return utf16FromUtf8(all.substr(start, end - start), Utf8Form::Editor);
    }
    const long size = sendBuffer(SCI_GETSELTEXT, 0, nullptr);
    if (size <= 0) return {};
    std::string bytes(static_cast<size_t>(size) + 1, '\0');
    sendBuffer(SCI_GETSELTEXT, 0, bytes.data());
    // This Scintilla counts the terminating zero in the size it reports.
    bytes.resize(static_cast<size_t>(size) - 1);
    return utf16FromUtf8(bytes, Utf8Form::Editor);
}

std::u16string QiYunHuoHuaBianJiKuang1::selectedTextOrEmpty() const {
    return hasSelection() ? selectedText() : std::u16string();
}

void QiYunHuoHuaBianJiKuang1::insertText(std::u16string_view text) {
    const std::string utf8 = utf8FromUtf16(text, Utf8Form::Editor);
    if (hasSelection()) {
        replaceSelectionUtf8(utf8);
        return;
    }
    PendingInsertion scope(this, utf8, true);
    const long position = currentPos();
    if (utf8.find('\0') == std::string::npos) {
        sendBytes(SCI_INSERTTEXT, position, utf8.c_str());
        return;
    }
    // SCI_INSERTTEXT stops at a zero byte; replacing an empty target at the
    // caret inserts the whole text and leaves the caret where it was.
    send(SCI_SETTARGETRANGE, position, position);
    sendBytes(SCI_REPLACETARGET, utf8.size(), utf8.data());
}

void QiYunHuoHuaBianJiKuang1::selectRange(long start, long end) {
    const bool toEnd = end == 0;
    if (toEnd) end = getTextLength();
    send(SCI_SETSELECTIONSTART, start);
    send(SCI_SETSELECTIONEND, end);
    if (!toEnd) send(SCI_SCROLLRANGE, start, end);
}

void QiYunHuoHuaBianJiKuang1::scrollRange(long secondary, long primary) {
    send(SCI_SCROLLRANGE, static_cast<unsigned long>(secondary), primary);
}

long QiYunHuoHuaBianJiKuang1::currentPos() const { return send(SCI_GETCURRENTPOS); }
void QiYunHuoHuaBianJiKuang1::setCurrentPos(long position) { send(SCI_SETCURRENTPOS, position); }

long QiYunHuoHuaBianJiKuang1::firstVisibleLine() const { return send(SCI_GETFIRSTVISIBLELINE); }
void QiYunHuoHuaBianJiKuang1::setFirstVisibleLine(long line) {
    send(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(line));
}

void QiYunHuoHuaBianJiKuang1::insertAtUtf8(long position, std::string_view utf8) {
    // The target takes a length, so a U+0000 in the bytes stays.
    send(SCI_SETTARGETRANGE, static_cast<unsigned long>(position), position);
    sendBytes(SCI_REPLACETARGET, utf8.size(), utf8.data());
}

void QiYunHuoHuaBianJiKuang1::deleteRangeUtf8(long position, long length) {
    send(SCI_DELETERANGE, static_cast<unsigned long>(position), length);
}

void QiYunHuoHuaBianJiKuang1::beginEditGroup() { send(SCI_BEGINUNDOACTION); }
void QiYunHuoHuaBianJiKuang1::endEditGroup() { send(SCI_ENDUNDOACTION); }
long QiYunHuoHuaBianJiKuang1::selectionStart() const { return send(SCI_GETSELECTIONSTART); }
long QiYunHuoHuaBianJiKuang1::selectionEnd() const { return send(SCI_GETSELECTIONEND); }
void QiYunHuoHuaBianJiKuang1::setSelectionStart(long position) { send(SCI_SETSELECTIONSTART, position); }
void QiYunHuoHuaBianJiKuang1::setSelectionEnd(long position) { send(SCI_SETSELECTIONEND, position); }
long QiYunHuoHuaBianJiKuang1::currentLine() const { return send(SCI_LINEFROMPOSITION, currentPos()); }
long QiYunHuoHuaBianJiKuang1::positionFromLine(long line) const { return send(SCI_POSITIONFROMLINE, line); }
long QiYunHuoHuaBianJiKuang1::lineEndPosition(long line) const { return send(SCI_GETLINEENDPOSITION, line); }
long QiYunHuoHuaBianJiKuang1::getColumn(long position) const { return send(SCI_GETCOLUMN, position); }

// The one mapping between line-break styles and Scintilla's modes.
LineBreakStyle QiYunHuoHuaBianJiKuang1::lineBreakStyle() const {
    switch (send(SCI_GETEOLMODE)) {
    case SC_EOL_LF: return LineBreakStyle::Unix;
    case SC_EOL_CR: return LineBreakStyle::Mac;
    default: return LineBreakStyle::Win;
    }
}
void QiYunHuoHuaBianJiKuang1::setLineBreakStyle(LineBreakStyle style) {
    const int mode = style == LineBreakStyle::Unix ? SC_EOL_LF : style == LineBreakStyle::Mac ? SC_EOL_CR : SC_EOL_CRLF;
    send(SCI_SETEOLMODE, mode);
}
LineBreakCounts QiYunHuoHuaBianJiKuang1::lineBreakCounts() const {
    const std::array<std::string_view, 2> parts = utf8Parts();
    return countLineBreaks({parts[0], parts[1]});
}
void QiYunHuoHuaBianJiKuang1::convertLineBreaks() {
    PendingInsertion scope(this);
    send(SCI_CONVERTEOLS, send(SCI_GETEOLMODE));
}
QiYunHuoHuaBianJiKuang1::WrapMode QiYunHuoHuaBianJiKuang1::wrapMode() const {
    return static_cast<WrapMode>(send(SCI_GETWRAPMODE));
}
void QiYunHuoHuaBianJiKuang1::setWrapMode(WrapMode mode) { send(SCI_SETWRAPMODE, static_cast<unsigned long>(mode)); }
void QiYunHuoHuaBianJiKuang1::setPasteConvertEndings(bool convert) {
    send(SCI_SETPASTECONVERTENDINGS, convert ? 1 : 0);
}

void QiYunHuoHuaBianJiKuang1::setSavePoint() { send(SCI_SETSAVEPOINT); }
void QiYunHuoHuaBianJiKuang1::emptyUndoBuffer() { send(SCI_EMPTYUNDOBUFFER); }

long QiYunHuoHuaBianJiKuang1::findText(int searchFlags, long rangeStart, long rangeEnd,
                                       std::u16string_view text, long* matchEnd) const {
    const std::string utf8 = utf8FromUtf16(text, Utf8Form::Editor);
    long found = -1;
    long end = -1;
    if (utf8.find('\0') == std::string::npos) {
        TextToFind find{rangeStart, rangeEnd, utf8.c_str(), -1, -1};
        found = sendBuffer(SCI_FINDTEXT, static_cast<unsigned long>(searchFlags),
                           reinterpret_cast<char*>(&find));
        end = find.foundMax;
    } else {
        // SCI_FINDTEXT would search only for the part before the zero byte;
        // the target search takes the text with its length.
        send(SCI_SETTARGETRANGE, rangeStart, rangeEnd);
        send(SCI_SETSEARCHFLAGS, searchFlags);
        found = sendBytes(SCI_SEARCHINTARGET, utf8.size(), utf8.data());
        end = send(SCI_GETTARGETEND);
    }
    if (matchEnd) *matchEnd = found < 0 ? -1 : end;
    return found < 0 ? -1 : found;
}

bool QiYunHuoHuaBianJiKuang1::selectionEmpty() const { return send(SCI_GETSELECTIONEMPTY) != 0; }
bool QiYunHuoHuaBianJiKuang1::readOnly() const { return send(SCI_GETREADONLY) != 0; }
void QiYunHuoHuaBianJiKuang1::setReadOnly(bool readOnly) { send(SCI_SETREADONLY, readOnly ? 1 : 0); }
void QiYunHuoHuaBianJiKuang1::deleteBack() {
    PendingInsertion scope(this);
    send(SCI_DELETEBACK);
}

void QiYunHuoHuaBianJiKuang1::changeInsertion(std::u16string_view text) {
    changeInsertionUtf8(utf8FromUtf16(text, Utf8Form::Editor));
}

void QiYunHuoHuaBianJiKuang1::changeInsertionUtf8(std::string_view utf8) {
    sendBytes(SCI_CHANGEINSERTION, utf8.size(), utf8.data());
}

// Editing commands. Any text they insert is only known to Scintilla (cut and
// clear insert nothing; paste reports its bytes through fromMimeData).
void QiYunHuoHuaBianJiKuang1::undo() {
    PendingInsertion scope(this);
    send(SCI_UNDO);
}
void QiYunHuoHuaBianJiKuang1::cut() {
    PendingInsertion scope(this);
    send(SCI_CUT);
}
void QiYunHuoHuaBianJiKuang1::copy() { send(SCI_COPY); }
void QiYunHuoHuaBianJiKuang1::paste() {
    PendingInsertion scope(this);
    send(SCI_PASTE);
}
void QiYunHuoHuaBianJiKuang1::clear() {
    PendingInsertion scope(this);
    send(SCI_CLEAR);
}
void QiYunHuoHuaBianJiKuang1::selectAll() { send(SCI_SELECTALL); }

// ---- Window events ----

void QiYunHuoHuaBianJiKuang1::keyPressEvent(QKeyEvent* event) {
    const VirtualKeyEvent key = virtualKeyFromEvent(*event);
    shortcutRelease_.pressed(*event);
    emit keyPressed(key.virtualKey, key.modifiers);

    const Qt::KeyboardModifiers mods = event->modifiers();
    // A chord with Ctrl or Alt (or the logo key) is a command or nothing:
    // Scintilla runs it when it is one of the editing keys, and otherwise
    // the character it carries ("=" for Ctrl+=) must not be typed.
    const bool chord = (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;

    // What Scintilla is about to insert for this key, as far as it is known:
    // a line break for Enter, a tab for Tab, or the printable text typed.
    std::string expected;
    bool known = false;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        expected = utf8FromUtf16(lineBreakOf(lineBreakStyle()));
        known = true;
    } else if (event->key() == Qt::Key_Tab && !chord) {
        expected = "\t";
        known = true;
    } else if (!chord) {
        const QString text = event->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            expected = text.toStdString();
            known = true;
        }
    }
    PendingInsertion scope(this, expected, known);
    if (!chord || event->text().isEmpty()) {
        QsciScintillaBase::keyPressEvent(event);
        return;
    }
    QKeyEvent withoutText(event->type(), event->key(), mods, event->nativeScanCode(), event->nativeVirtualKey(),
                          event->nativeModifiers(), QString(), event->isAutoRepeat(), event->count(),
                          event->device());
    QsciScintillaBase::keyPressEvent(&withoutText);
    // Taken either way: a chord that is not an editing key does nothing here
    // and goes no further (its command, if any, runs when it is released).
    event->accept();
}

void QiYunHuoHuaBianJiKuang1::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat delivers a release with every repeated press; only the
    // physical release counts, so a held shortcut acts once. A key whose
    // press went elsewhere is not this box's either: the focus came here
    // while it was down (a dialog closed on it, or its command moved the
    // focus), and whatever it does has been done already.
    if (event->isAutoRepeat()) {
        QsciScintillaBase::keyReleaseEvent(event);
        return;
    }
    bool pressedHere = false;
    const VirtualKeyEvent key = shortcutRelease_.released(*event, &pressedHere);
    if (!pressedHere) {
        QsciScintillaBase::keyReleaseEvent(event);
        return;
    }
    bool handled = false;
    emit keyReleased(key.virtualKey, key.modifiers, &handled);
    if (handled)
        event->accept();
    else
        QsciScintillaBase::keyReleaseEvent(event);
}

void QiYunHuoHuaBianJiKuang1::focusOutEvent(QFocusEvent* event) {
    // The keys held now come up wherever the focus went.
    shortcutRelease_.forget();
    QsciScintillaBase::focusOutEvent(event);
}

void QiYunHuoHuaBianJiKuang1::inputMethodEvent(QInputMethodEvent* event) {
    // A composition in progress inserts and removes preview text; only a
    // plain commit inserts exactly the committed text.
    const bool plainCommit = event->preeditString().isEmpty();
    PendingInsertion scope(this, event->commitString().toStdString(), plainCommit);
    QsciScintillaBase::inputMethodEvent(event);
}

void QiYunHuoHuaBianJiKuang1::mousePressEvent(QMouseEvent* event) {
    PendingInsertion scope(this);
    QsciScintillaBase::mousePressEvent(event);
    if (event->button() != Qt::RightButton) return;
    // A right click outside the selection moves the caret there first, so
    // that the menu's commands act where the user clicked.
    const QPoint at = event->position().toPoint();
    const long position = send(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(at.x(), 0)),
                               std::max(at.y(), 0));
    if (position < send(SCI_GETSELECTIONSTART) || position > send(SCI_GETSELECTIONEND))
        send(SCI_SETEMPTYSELECTION, position);
    emit rightButtonPressed();
    contextMenu_->popUp(event->globalPosition().toPoint());
}

void QiYunHuoHuaBianJiKuang1::mouseReleaseEvent(QMouseEvent* event) {
    PendingInsertion scope(this);
    QsciScintillaBase::mouseReleaseEvent(event);
}

void QiYunHuoHuaBianJiKuang1::dropEvent(QDropEvent* event) {
    PendingInsertion scope(this);
    QsciScintillaBase::dropEvent(event);
}

void QiYunHuoHuaBianJiKuang1::contextMenuEvent(QContextMenuEvent* event) {
    // The box shows its own menu on a right button press; Scintilla's
    // built-in one must not appear as well. The menu key and Shift+F10 open
    // the box's menu at the caret.
    if (event->reason() != QContextMenuEvent::Mouse) contextMenu_->popUp(event->globalPos());
    event->accept();
}

QByteArray QiYunHuoHuaBianJiKuang1::fromMimeData(const QMimeData* source, bool& rectangular) const {
    QByteArray bytes = QsciScintillaBase::fromMimeData(source, rectangular);
    // Paste and drop run inside a scope opened by the operation or event
    // that started them; outside one there is nobody to clear the record.
    if (pendingDepth_ > 0) {
        pending_.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
        pendingKnown_ = true;
    }
    return bytes;
}

}  // namespace yunjian
