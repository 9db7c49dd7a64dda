// Loading arbitrary bytes as a file and saving the text again unchanged.
//
// Input: byte 0 picks the requested encoding (the first choice detects it),
// byte 1 the active code page; the rest is the file's content. The bytes are
// decoded the way the edit box gets them and the way `--detect` decides
// them; both must agree, the edit box's text must have the recorded length
// and line-break style, and saving the unchanged text in the loaded encoding
// must give back the file's bytes exactly, with nothing counted as lost. The
// save streamed in small pieces must be the whole save, in that encoding and
// in another.
//
// Both readers decide as the program does when it behaves as on Windows
// (YUNJIAN_ACP set): ASCII in the code page, no guessed charset applied;
// the reference decoder knows only those rules.

#include "FuzzSupport.h"

#include "platform/ActiveCodePage.h"
#include "textio/EditorTextLoading.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"
#include "textio/SaveEncoding.h"
#include "textio/TextFileReading.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {

// An empty name detects; the others are encodings a user can ask a file to be
// read in, in the spellings the program and its users write.
const std::u16string_view kRequested[] = {
    u"",         u"ANSI",      u"UTF-8",       u"utf-8",      u"UTF-16",       u"UTF-16LE",
    u"UTF-16BE", u"utf-16be",  u"gbk",         u"big5",       u"shift_jis",    u"_autodetect",
    u"euc-jp",   u"hz-gb-2312", u"koi8-r",     u"iso-8859-8-i", u"windows-1252", u"ks_c_5601-1987",
    u"UTF8",
};

// Encodings the text is also saved in.
const std::u16string_view kSavedIn[] = {
    u"UTF-8",  u"UTF-16LE",  u"UTF-16BE",     u"ANSI",    u"gbk",        u"big5",        u"shift_jis",
    u"euc-jp", u"_autodetect", u"hz-gb-2312", u"koi8-r",  u"windows-1252", u"ISO-2022-JP", u"unicode",
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("YUNJIAN_ACP", "936", 0);
    setNewTextIsUtf8(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::u16string_view requested = input.pick(kRequested);
    setActiveCodePage(input.pick(kCodePages));
    const std::string_view bytes = input.rest();

    EditorText loaded;
    FileReadError error;
    if (!decodeForEditor(std::string(bytes), requested, loaded, error)) {
        std::fprintf(stderr, "load failed: %s\n", utf8FromUtf16(fileReadErrorText(error)).c_str());
        fail("a file in an encoding the program offers could not be loaded");
    }

    // What the edit box holds: a UTF-8 file as its bytes, any other text in
    // the edit box's form.
    const bool asBytes = asciiUpper(loaded.encodingName) == u"UTF-8";
    const std::u16string text = utf16FromUtf8(loaded.utf8, asBytes ? Utf8Form::Bytes : Utf8Form::Editor);
    check(loaded.utf8.size() <= 3 * bytes.size(), "the edit box's text is larger than three bytes per input byte");
    check(utf16LengthOfUtf8(loaded.utf8, Utf8Form::Editor) == loaded.utf16Length,
          "the recorded UTF-16 length is not the edit box's");
    check(loaded.lineBreakStyle == detectLineBreakStyle(text), "the recorded line-break style is not the text's");
    check(!loaded.encodingName.empty(), "the loaded document has no encoding name");
    check(!loaded.rawBytesEncoding.empty(), "the loaded document does not say what its raw bytes are in");

    // Read in small pieces, cut anywhere (inside a character, a CR LF pair,
    // a mark, a line that goes through the converter), the text is the same.
    std::string piecewiseText;
    StringSink pieces(piecewiseText);
    EditorText piecewise;
    EditorTextLoadOptions small;
    small.pieceSize = 1 + bytes.size() % 13;
    check(loadBytesForEditor(bytes, requested, pieces, piecewise, error, small), "loading in pieces failed");
    check(piecewiseText == loaded.utf8, "loading in pieces made another text");
    check(piecewise.encodingName == loaded.encodingName && piecewise.hasBom == loaded.hasBom &&
              piecewise.utf16Length == loaded.utf16Length && piecewise.lineBreakStyle == loaded.lineBreakStyle &&
              piecewise.rawBytesEncoding == loaded.rawBytesEncoding,
          "loading in pieces decided otherwise");
    // The lines as the edit box counts them: a line ends after LF, after
    // CR LF and after a CR without LF, its line break counted in it.
    std::uint64_t lines = 1;
    std::uint64_t longest = 0;
    std::uint64_t current = 0;
    for (std::size_t i = 0; i < loaded.utf8.size(); ++i) {
        ++current;
        const char c = loaded.utf8[i];
        if (c == '\n' || (c == '\r' && (i + 1 == loaded.utf8.size() || loaded.utf8[i + 1] != '\n'))) {
            longest = std::max(longest, current);
            current = 0;
            ++lines;
        }
    }
    longest = std::max(longest, current);
    check(loaded.lineCount == lines && piecewise.lineCount == lines, "the recorded line count is not the text's");
    check(loaded.longestLineBytes == longest && piecewise.longestLineBytes == longest,
          "the recorded longest line is not the text's");
    check(loaded.editorBytes == loaded.utf8.size() && piecewise.editorBytes == loaded.utf8.size(),
          "the recorded size is not the edit box's");

    // `--detect` decides the same bytes the same way.
    std::string decoded(bytes);
    std::u16string name(requested);
    bool hasBom = false;
    check(decodeFileBytes(decoded, name, hasBom, {}), "the detect path could not decode what loading did");
    check(name == loaded.encodingName, "the detect path names another encoding than loading");
    check(hasBom == loaded.hasBom, "the detect path and loading disagree about the mark");
    check(textFromUtf16LeBytes(decoded) == text, "the detect path decodes another text than loading");

    // Saving the unchanged text gives back the file.
    const SaveBytes saved = encodeForSave(loaded.utf8, {loaded.encodingName, loaded.hasBom}, loaded.rawBytesEncoding);
    check(saved.ok(), "the loaded encoding cannot be saved");
    check(saved.unwritable() == 0, "saving the unchanged text counts characters as lost");
    check(saved.bytes() == bytes, "saving the unchanged text changed the file's bytes");

    // The save streamed in small pieces from the edit box's buffer cut by its
    // gap, in the loaded encoding and in another, is the whole save.
    const std::size_t piece = 1 + bytes.size() % 13;
    const std::size_t gap = loaded.utf8.size() / 3;
    const std::string_view parts[] = {std::string_view(loaded.utf8).substr(0, gap),
                                      std::string_view(loaded.utf8).substr(gap)};
    const EncodingChoice choices[] = {{loaded.encodingName, loaded.hasBom},
                                      {std::u16string(kSavedIn[bytes.size() % std::size(kSavedIn)]), bytes.size() % 2 == 0}};
    for (const EncodingChoice& choice : choices) {
        const SaveBytes whole = encodeForSave(loaded.utf8, choice, loaded.rawBytesEncoding);
        std::string streamed;
        const SaveOutcome outcome = streamForSave(
            parts, choice, loaded.rawBytesEncoding, [&](std::string_view part) { streamed += part; }, piece);
        check(outcome.ok() == whole.ok(), "the streamed save and the whole one disagree about the converter");
        if (!whole.ok()) continue;
        check(streamed == whole.bytes(), "the streamed save wrote other bytes than the whole one");
        check(outcome.unwritable() == whole.unwritable(), "the streamed save counts other unwritable characters");
        check(outcome.firstUnwritable().line == whole.firstUnwritable().line &&
                  outcome.firstUnwritable().codePoint == whole.firstUnwritable().codePoint &&
                  outcome.firstUnwritable().rawByte == whole.firstUnwritable().rawByte &&
                  outcome.firstUnwritable().byte == whole.firstUnwritable().byte,
              "the streamed save names another first unwritable character");
    }
    return 0;
}
