// 编码猜测 (encoding guess): ranks the charsets that bytes without a
// byte-order mark, which are not UTF-8, may be in. A statistical detector
// gives the candidates; what only the editor knows weighs them: a charset
// that leaves bytes undecodable ranks lower, the legacy code page is the
// prior, and a text whose decoded form is mostly unassigned or private-use
// characters ranks last. Reads a bounded sample, never a whole file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

struct CharsetGuess {
    std::u16string charset;  // a name of the charset catalogue, "UTF-8", "UTF-16LE", "UTF-16BE"
    int confidence = 0;      // 0..100
};

// The most bytes a guess looks at.
inline constexpr std::size_t kGuessSampleBytes = std::size_t(64) << 10;

// The candidates for a sample of bytes that have no mark and are not UTF-8
// (the start of a file, at most kGuessSampleBytes), best first, at most
// `limit`. `legacyCodePage` is the prior.
std::vector<CharsetGuess> rankCharsets(std::string_view sample, int legacyCodePage, std::size_t limit = 5);

// Whether a guess is sure enough to read a file in without asking.
bool isConfidentGuess(const CharsetGuess& guess);

// The best guess for the start of a file's bytes (`wholeFile`: they are the
// whole file, so the last character is not cut): as guessFileCharset.
CharsetGuess guessBytesCharset(std::string_view sample, bool wholeFile, int legacyCodePage);

// The catalogue's name of the charset a legacy code page reads ("GBK" for
// 936, "Big5" for 950, "windows-1251" for 1251); empty when it has none.
std::u16string legacyCharsetName(int codePage);

// The best guess for a file's bytes: 100 for a byte-order mark and for
// valid UTF-8, else the best of rankCharsets. Reads a bounded sample. False,
// with the reason in `error`, when the file cannot be read.
bool guessFileCharset(const std::string& path, int legacyCodePage, CharsetGuess& out, std::string& error);

}  // namespace yunjian
