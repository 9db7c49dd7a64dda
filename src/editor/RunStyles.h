// Styles that let the edit box lay text out quickly.
//
// Scintilla lays a line out in runs of characters that share a style. It
// measures a run of fewer than 30 bytes once and takes its widths from a
// cache afterwards, while a longer run is measured again, 100 bytes at a
// time, whenever its line is laid out. Wrapping a large text lays out every
// line, and every keystroke in a line of ten million characters lays out
// all of it. Giving neighbouring characters different styles (three styles,
// all drawn exactly like the plain style) makes each character a run of its
// own, measured once for the whole text.
//
// A run must be drawn exactly as it is drawn within its line. So a run only
// starts at a letter (a character of a script of its own), never at a
// digit, punctuation or space: those are drawn in the font chosen for the
// script of the letters before them (or, at the start of a line, after
// them), so they stay in the run of those letters. A letter is only set
// apart from the character before it when the two are drawn exactly as
// they would be on their own: no kerning between them, no ligature, no
// shaping that joins them. Characters outside the simple Latin, Greek,
// Cyrillic, punctuation and CJK ranges (combining marks, joiners, scripts
// that need shaping) always stay in the run of the character before them,
// and so does the character after them. Whether two characters are drawn
// apart is asked of a RunBreaks (which measures them in the font), except
// beside a CJK ideograph or Hangul syllable, which never kern.
//
// A character's style depends only on the characters and style before it
// in its line, so restyling from an edit onwards gives the old styles back
// a few characters later, and each line starts afresh.
//
// One place can still differ by about a pixel: the continuation of a wrapped
// line that starts with a space or punctuation standing between letters of
// two scripts whose fonts give it different widths. Scintilla draws a
// continuation that is one run as one piece, and the space then takes the
// width of the font of the letters after it rather than the width it was
// measured with, so the letters drawn after it stray from the caret
// positions; with a run per character each letter stands where the caret
// positions say.
#pragma once

#include <cstddef>
#include <string_view>

namespace yunjian {

// Texts from this size on are worth styles when they are wrapped; lines from
// this size on are worth them in any case.
inline constexpr std::size_t kRunStylesBytes = std::size_t(1) << 16;

// The styles used: 0 (the plain style) and the two that look like it.
inline constexpr int kRunStyleCount = 3;

class RunBreaks {
public:
    virtual ~RunBreaks() = default;
    // Whether `second`, right after `first`, is drawn exactly as if each
    // were drawn on its own, the second after the first's advance.
    virtual bool apart(char32_t first, char32_t second) = 0;
};

// Where the styling of a line stands after a character.
struct RunState {
    static constexpr unsigned char kLineStart = 0xFF;
    unsigned char style = kLineStart;  // of the last character, or kLineStart
    char32_t last = 0;                 // the last character
    bool letterSeen = false;           // a letter came before in the line
};

// Whether the character may be drawn apart from its neighbours (see above).
bool isSimpleCharacter(char32_t codePoint);
// Whether the character belongs to a script of its own (not common to all
// scripts, like digits and punctuation, nor inherited, like marks).
bool isLetter(char32_t codePoint);
// CJK ideographs and Hangul syllables, which are set apart from any
// simple neighbour without asking.
bool isSolidCharacter(char32_t codePoint);

// The state after `before`, the text up to a position, whose last character
// has the style `style`. It starts at a character, and at the start of its
// line or after a letter of it: whether a letter came before is part of the
// state. An empty text, or one that ends in a line break, gives the state at
// the start of a line.
RunState runStateAfter(std::string_view before, unsigned char style);

// Writes the style of every byte of `bytes` (starting at a character) to
// `styles`, which has room for bytes.size() values, and returns the state
// after them. All bytes of a character get its style; line breaks get the
// plain style and start the next line afresh. A byte that does not begin a
// well-formed UTF-8 sequence counts as a character of its own.
RunState runStyles(std::string_view bytes, RunState state, RunBreaks& breaks, unsigned char* styles);

// After an edit: `fresh` holds the styles computed for `text`, the text
// after the edit, from the edit on; `stored` the styles that text had
// before. Returns how many of the fresh styles have to be written: up to
// the character from which the two agree for good (its style agrees and a
// letter has passed since the edit, so the text, the style and whether a
// letter came before are all the same from there on), or all of them.
std::size_t runStylesToRewrite(std::string_view text, const unsigned char* fresh, const unsigned char* stored);

}  // namespace yunjian
