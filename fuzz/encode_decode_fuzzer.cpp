// Saving a text in each encoding a document can be saved in and reading the
// file back in that encoding.
//
// Input: byte 0 picks the encoding and whether a byte-order mark is written,
// byte 1 the active code page, byte 2 how the rest becomes the text (read as
// UTF-8, or taken as UTF-16LE units with unpaired surrogates made U+FFFD).
// The UTF encodings must give back the text exactly; a code page gives back
// every character it can hold and a "?" for each one it reported it could
// not.

#include "FuzzSupport.h"

#include "textio/EncodingNames.h"
#include "textio/TextFileReading.h"
#include "textio/TextFileWriting.h"

#include <algorithm>

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {

struct Choice {
    std::u16string_view name;
    bool withBom;
};

const Choice kChoices[] = {
    {u"ANSI", false},     {u"ANSI", true},     {u"UTF-8", false},    {u"UTF-8", true},
    {u"UTF-16", false},   {u"UTF-16", true},   {u"UTF-16LE", false}, {u"UTF-16LE", true},
    {u"UTF-16BE", false}, {u"UTF-16BE", true},
};

std::size_t codePointCount(std::u16string_view text) {
    std::size_t count = 0;
    for (char16_t c : text) count += (c < 0xDC00 || c > 0xDFFF) ? 1 : 0;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const Choice& choice = input.pick(kChoices);
    setActiveCodePage(input.pick(kCodePages));
    const bool asUnits = (input.byte() & 1) != 0;
    const std::u16string text = wellFormed(textOf(input.rest(), asUnits));

    // The name as the document keeps it after the save ("ANSI" becomes the
    // code page's charset).
    std::u16string name(choice.name);
    std::string bytes;
    TextWriteReport report;
    check(encodeTextFile(text, name, choice.withBom, {}, bytes, &report), "a saveable encoding could not be encoded");
    check(report.reason.empty(), "a successful encoding has a failure reason");
    check(bytes.size() <= 3 * text.size() + 3, "the encoded text is larger than three bytes per unit");
    const std::string mark = byteOrderMark(name, choice.withBom);
    check(bytes.compare(0, mark.size(), mark) == 0, "the byte-order mark is missing");

    // Read back in the encoding the document keeps.
    std::string decoded = bytes;
    std::u16string readName = name;
    bool hasBom = false;
    check(decodeFileBytes(decoded, readName, hasBom, {}), "the saved file could not be read in its encoding");
    const std::u16string back = textFromUtf16LeBytes(decoded);

    const std::u16string upper = asciiUpper(name);
    const bool utf = upper == u"UTF-8" || upper == u"UTF-16" || upper == u"UTF-16LE" || upper == u"UTF-16BE";
    if (utf) {
        check(report.substituted == 0, "a UTF encoding reported a character it cannot hold");
        // A text that starts with U+FEFF and is written without a mark starts
        // with the mark's bytes, and reads back as a marked file.
        const bool leadingMark = !choice.withBom && !text.empty() && text[0] == u'\uFEFF';
        check(hasBom == (choice.withBom || leadingMark), "the mark was not read back as written");
        check(back == (leadingMark ? text.substr(1) : text), "a UTF encoding did not give back the text");
        if (!mark.empty()) {
            // With a mark, detection names the encoding and reads the same text.
            std::string detected = bytes;
            std::u16string detectedName;
            bool detectedBom = false;
            check(decodeFileBytes(detected, detectedName, detectedBom, {}), "a marked file could not be detected");
            check(detectedBom, "detection missed a byte-order mark");
            check(asciiUpper(detectedName) == (upper == u"UTF-16LE" ? u"UTF-16" : upper),
                  "detection named another encoding than the mark's");
            check(textFromUtf16LeBytes(detected) == text, "detection read another text than was written");
        }
    } else {
        check(!hasBom, "a code page was read back with a byte-order mark");
        check(report.substituted <= codePointCount(text), "more substitutions than characters");
        const auto questionMarks = static_cast<std::size_t>(std::count(back.begin(), back.end(), u'?'));
        // Every character it cannot hold is a "?", default-ignorable ones
        // (U+FEFF, U+200B, variation selectors) included.
        check(questionMarks >= report.substituted, "fewer \"?\" read back than characters reported lost");
        if (report.substituted == 0) check(back == text, "a code page lost a character it did not report");
    }
    return 0;
}
