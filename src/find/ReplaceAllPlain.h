// 纯文本全部替换 (plain replace-all): replaces every occurrence of a text in a
// document text and moves the caret with the change in length in front of it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// Replaces, in text, every occurrence of find by replacement, left to right
// without overlap; matchCase false treats ASCII A-Z as a-z. An empty find
// replaces nothing.
//
// caret is a byte offset into the text's UTF-8 form (the editor's position);
// the result is the caret in the new text's UTF-8 form: moved by the change
// in length of every match in front of it, and put just after the
// replacement when it stood inside a match. A caret of -1 (no caret) gives 0.
int64_t ReplaceAllPlain(std::u16string& text, std::u16string_view find, std::u16string_view replacement,
                        bool matchCase, int64_t caret);

// The same replacement over UTF-8 text in the edit box's form, as the find
// panel runs it on the edit box's own bytes: `pieces` receives the new text
// in pieces of a few MiB, so that whoever takes it can let each go in turn,
// and the caret, a byte offset, is moved by the same rule. ASCII A-Z fold to
// a-z unless matchCase; every other byte is compared as it is, and a match
// never begins or ends inside a character.
int64_t ReplaceAllPlainUtf8(std::string_view text, std::string_view find, std::string_view replacement,
                            bool matchCase, int64_t caret, std::vector<std::string>& pieces);

// Length in bytes of text in UTF-8, an unpaired surrogate counted as the
// three bytes of U+FFFD.
int64_t utf8Length(std::u16string_view text);

}  // namespace yunjian
