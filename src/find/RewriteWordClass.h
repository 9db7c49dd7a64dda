// 改写\w (word-class rewriting): turns "\w" in a search pattern into the
// ASCII class a-z0-9A-Z_, for the editor's regular-expression search whose
// own \w also takes Chinese characters.
#pragma once

#include <string>

namespace yunjian {

// In place: inside a bracket expression the first "\w" becomes
// "a-z0-9A-Z_" ("[\w.]+" gives "[a-z0-9A-Z_.]+"); every other "\w" becomes
// "[a-z0-9A-Z_]" ("\w+" gives "[a-z0-9A-Z_]+"). Upper-case "\W" is kept.
void RewriteWordClass(std::u16string& text);

}  // namespace yunjian
