// Styles that let the edit box lay out very long lines quickly.
//
// Scintilla lays a line out in runs of characters that share a style. It
// measures a run of fewer than 30 bytes once and takes its widths from a
// cache afterwards, while a longer run is measured again, 100 bytes at a
// time, whenever the line changes. Every keystroke in a line of ten million
// characters would measure all of them. A long line is therefore given one
// of three styles per character, all three drawn exactly like the plain
// style, chosen so that neighbouring characters differ: each character is its
// own run, and laying the whole line out again costs one cache look-up per
// character.
//
// Characters that are drawn together with the one before them (combining
// marks, joiners, scripts that need shaping, everything outside the simple
// Latin, Greek, Cyrillic and CJK ranges) keep the style of that character,
// so they stay in its run.
//
// A character's style depends only on itself and the style before it, so
// restyling from an edit onwards gives the old styles back a few characters
// after the edit.
#pragma once

#include <cstddef>
#include <string_view>

namespace yunjian {

// Lines of at least this many bytes get the per-character styles; shorter
// lines keep the plain style (and with it kerning between characters).
inline constexpr std::size_t kLongLineBytes = std::size_t(1) << 16;

// The styles used: 0 (the plain style) and the two that look like it.
inline constexpr int kLongLineStyleCount = 3;

// The style before the first character of a line.
inline constexpr unsigned char kNoStyleBefore = 0xFF;

// Whether the character starts a run of its own in a long line.
bool startsLongLineRun(char32_t codePoint);

// Writes the style of every byte of `bytes` (part of one long line, starting
// at a character) to `styles`, which has room for bytes.size() values; all
// bytes of a character get its style. `before` is the style of the character
// before the first one, or kNoStyleBefore at the start of the line. Returns
// the style of the last character (`before` when `bytes` is empty).
unsigned char longLineStyles(std::string_view bytes, unsigned char before, unsigned char* styles);

}  // namespace yunjian
