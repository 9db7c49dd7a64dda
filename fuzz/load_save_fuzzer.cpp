// Loading arbitrary bytes as a file and saving the text again unchanged.
//
// Input: byte 0 picks the requested encoding (the first choice detects it),
// byte 1 the active code page; the rest is the file's content. The file is
// read the way the edit box gets it, and the way `--detect` decides it; both
// must agree, the edit box must get well-formed UTF-8 of a sane size, and
// saving the unchanged text in the loaded encoding must succeed and read back
// as the same text. Whether the saved bytes must equal the file's is the
// round-trip switch kLosslessLoadAndSave below.

#include "FuzzSupport.h"

#include "textio/EditorTextLoading.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "textio/LineBreakStyle.h"
#include "textio/TextFileReading.h"
#include "textio/TextFileWriting.h"

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {

// THE ROUND-TRIP SWITCH. Turn on once loading and saving an unchanged text
// keeps every byte in every encoding. It then also requires that the edit
// box's shortcuts (UTF-8 and ASCII taken as they are) agree byte for byte
// with the full decoder and encoder, which today they do not for every code
// page.
constexpr bool kLosslessLoadAndSave = false;

// An empty name detects; the others are encodings a user can ask a file to be
// read in, in the spellings the program and its users write.
const std::u16string_view kRequested[] = {
    u"",         u"ANSI",      u"UTF-8",       u"utf-8",      u"UTF-16",       u"UTF-16LE",
    u"UTF-16BE", u"utf-16be",  u"gbk",         u"big5",       u"shift_jis",    u"_autodetect",
    u"euc-jp",   u"hz-gb-2312", u"koi8-r",     u"iso-8859-8-i", u"windows-1252", u"ks_c_5601-1987",
    u"UTF8",
};

// Loading decides the byte-order mark with the requested name but decodes
// with the normalised one; the two differ for "UTF8" and for "ANSI" under
// code page 65001 (both become "UTF-8"). A marked file then keeps its mark
// as a character when it is valid UTF-8 and loses it unrecorded when it is
// not, so `--detect` and the edit box disagree. Remove this exception once
// that is mended.
bool markDecidedByAnotherName(std::u16string_view requested) {
    const std::u16string upper = asciiUpper(requested);
    return upper == u"UTF8" || (upper == u"ANSI" && activeCodePage() == 65001);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile file("file.txt");
    Input input(data, size);
    const std::u16string_view requested = input.pick(kRequested);
    setActiveCodePage(input.pick(kCodePages));
    const std::string_view bytes = input.rest();
    file.write(bytes);

    EditorText loaded;
    std::string reason;
    if (!readFileForEditor(file.pathText(), requested, loaded, reason)) {
        std::fprintf(stderr, "load failed: %s\n", reason.c_str());
        fail("a file in an encoding the program offers could not be loaded");
    }

    // What the edit box holds.
    check(isValidUtf8(loaded.utf8), "the edit box got ill-formed UTF-8");
    check(loaded.utf8.size() <= 3 * bytes.size(), "the decoded text is larger than three bytes per input byte");
    const std::u16string text = utf16FromUtf8(loaded.utf8);
    check(loaded.utf16Length == text.size(), "the recorded UTF-16 length is not the text's");
    check(loaded.lineBreakStyle == detectLineBreakStyle(text), "the recorded line-break style is not the text's");
    check(!loaded.encodingName.empty(), "the loaded document has no encoding name");
    if (!requested.empty()) check(!loaded.hasBom || requestedBomLength(bytes, requested) > 0, "a mark was removed that is not there");

    // `--detect` decides the same file the same way.
    std::string decoded(bytes);
    std::u16string name(requested);
    bool hasBom = false;
    std::string error;
    check(decodeFileBytes(decoded, name, hasBom, {}, &error), "the detect path could not decode what loading did");
    check(name == loaded.encodingName, "the detect path names another encoding than loading");
    check(hasBom == loaded.hasBom, "the detect path and loading disagree about the mark");
    if (!markDecidedByAnotherName(requested))
        check(decoded.size() / 2 == loaded.utf16Length, "the detect path decodes a text of another length than loading");
    if constexpr (kLosslessLoadAndSave)
        check(utf16ToUtf8Bytes(decoded) == loaded.utf8, "the detect path decodes another text than loading");

    // Saving the unchanged text.
    std::u16string saveName = loaded.encodingName;
    std::string saved;
    TextWriteReport report;
    check(encodeTextFile(text, saveName, loaded.hasBom, {}, saved, &report), "the loaded encoding cannot be saved");
    check(report.reason.empty(), "a successful save has a failure reason");
    check(saved.size() <= 8 * text.size() + 8, "the saved file is far larger than the text");
    // Read again in the encoding it was saved in, the file gives the same
    // text, unless characters were reported lost.
    if (report.substituted == 0 && !markDecidedByAnotherName(requested)) {
        std::string reread = saved;
        std::u16string rereadName = saveName;
        bool rereadBom = false;
        check(decodeFileBytes(reread, rereadName, rereadBom, {}), "the saved file cannot be read in its encoding");
        check(rereadBom == loaded.hasBom, "the saved file reads back with another mark");
        check(textFromUtf16LeBytes(reread) == text, "the saved file reads back as another text");
    }

    if constexpr (kLosslessLoadAndSave) {
        check(saved == bytes, "saving the unchanged text changed the file's bytes");
        // The editor's two shortcuts write its UTF-8 as it is; the general
        // encoder must write the same bytes.
        if (asciiUpper(saveName) == u"UTF-8")
            check(saved == byteOrderMark(u"UTF-8", loaded.hasBom) + loaded.utf8,
                  "UTF-8 is saved differently from the edit box's bytes");
        if (asciiMapsToItself(saveName) && isAscii(loaded.utf8))
            check(saved == loaded.utf8, "ASCII in an ASCII-based code page is saved differently from the edit box's bytes");
    }
    return 0;
}
