// Loading arbitrary bytes as the program does on a Linux desktop: without
// YUNJIAN_ACP, where a confidently guessed charset is what a file opens in
// and, on a UTF-8 locale, ASCII is UTF-8.
//
// Input: byte 0 picks the legacy code page, byte 1 whether new text is
// UTF-8; the rest is the file's content. Read whole and read in small
// pieces, the bytes must give the same text and the same decisions (the
// encoding, the guesses, the bytes that did not decode and the line of the
// first); that line must be a line of the text; and saving the unchanged
// text in the encoding it was read in must give back the file's bytes
// exactly, with nothing counted as lost.

#include "FuzzSupport.h"

#include "platform/ActiveCodePage.h"
#include "textio/EditorTextLoading.h"
#include "textio/SaveEncoding.h"

#include <cstdint>
#include <cstdlib>

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {


bool sameGuesses(const std::vector<CharsetGuess>& a, const std::vector<CharsetGuess>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].charset != b[i].charset || a[i].confidence != b[i].confidence) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    unsetenv("YUNJIAN_ACP");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    setActiveCodePage(input.pick(kCodePages));
    setNewTextIsUtf8(input.byte() % 2);
    const std::string_view bytes = input.rest();

    std::string text;
    StringSink whole(text);
    EditorText loaded;
    FileReadError error;
    check(loadBytesForEditor(bytes, {}, whole, loaded, error), "loading bytes in memory failed");
    check(!loaded.encodingName.empty(), "the loaded document has no encoding name");
    check(loaded.utf8.empty(), "the text went elsewhere than to the sink");
    check(loaded.editorBytes == text.size(), "the recorded size is not the edit box's");
    check((loaded.undecodableBytes == 0) == (loaded.firstUndecodableLine == 0),
          "undecodable bytes without the line of the first, or a line without bytes");
    check(loaded.firstUndecodableLine <= loaded.lineCount, "the first undecodable byte is past the last line");
    for (const CharsetGuess& guess : loaded.guesses) {
        check(!guess.charset.empty() && guess.confidence >= 0 && guess.confidence <= 100, "a guess out of range");
    }

    std::string piecewiseText;
    StringSink pieces(piecewiseText);
    EditorText piecewise;
    EditorTextLoadOptions small;
    small.pieceSize = 1 + bytes.size() % 13;
    check(loadBytesForEditor(bytes, {}, pieces, piecewise, error, small), "loading in pieces failed");
    check(piecewiseText == text, "loading in pieces made another text");
    check(piecewise.encodingName == loaded.encodingName && piecewise.hasBom == loaded.hasBom &&
              piecewise.utf16Length == loaded.utf16Length && piecewise.lineBreakStyle == loaded.lineBreakStyle &&
              piecewise.rawBytesEncoding == loaded.rawBytesEncoding,
          "loading in pieces decided otherwise");
    check(piecewise.undecodableBytes == loaded.undecodableBytes &&
              piecewise.firstUndecodableLine == loaded.firstUndecodableLine,
          "loading in pieces counted other undecodable bytes");
    check(sameGuesses(piecewise.guesses, loaded.guesses), "loading in pieces guessed otherwise");

    // Saving the unchanged text gives back the file, whatever it was read in.
    const SaveBytes saved = encodeForSave(text, {loaded.encodingName, loaded.hasBom}, loaded.rawBytesEncoding);
    check(saved.ok(), "the loaded encoding cannot be saved");
    check(saved.unwritable() == 0, "saving the unchanged text counts characters as lost");
    check(saved.bytes() == bytes, "saving the unchanged text changed the file's bytes");

    setActiveCodePage(0);
    setNewTextIsUtf8(-1);
    return 0;
}
