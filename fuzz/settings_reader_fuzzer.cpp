// Reading a configuration file ("软件配置.ini") of arbitrary content.
//
// Input: byte 0 says how the rest becomes the file: bit 0 set takes the
// bytes as they are; clear reads them as UTF-8 text and writes that as
// UTF-16LE, with the mark unless bit 1 is set (mutations build lines and
// sections far more easily in that form). The file is read, its content
// written to a second file and read again: the second reading must give the
// same content. Every stored value also goes through the readers of the
// typed values (texts, yes/no, fonts, window positions).

#include "FuzzSupport.h"

#include "settings/FontDescription.h"
#include "settings/QiYunPeiZhiLei.h"
#include "settings/WindowPosition.h"

#include <vector>

using namespace yunjian;
using namespace yunjian::fuzz;

namespace {

// The section names of serialised content: the lines "[name]". A stored
// key or value line always holds a "=" outside such a frame, so it never
// looks like one.
std::vector<std::u16string> sectionNames(std::u16string_view content) {
    std::vector<std::u16string> names;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find(u"\r\n", start);
        if (end == std::u16string_view::npos) end = content.size();
        const std::u16string_view line = content.substr(start, end - start);
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']')
            names.emplace_back(line.substr(1, line.size() - 2));
        start = end + 2;
    }
    return names;
}

void readTypedValues(QiYunPeiZhiLei& config, const std::u16string& section) {
    config.currentSection = section;
    std::vector<std::u16string> keys;
    config.ListKeys(keys, {}, {}, section);
    for (const std::u16string& key : keys) {
        const std::u16string value = config.GetValue(section, key);
        const std::u16string text = config.ReadText(key);
        check(text.size() >= value.size(), "reading a text lost characters");
        check(config.ReadBool(key, false) == (value == kStoredTrue), "a yes/no value read wrongly");

        // Written again, a parsed value parses to the same thing.
        const FontDescription font = parseFontDescription(value);
        check(font.face.size() <= FontDescription::kMaxFaceLength, "a font face is longer than allowed");
        check(font.angle >= 0 && font.angle <= 3599, "a font angle is outside 0 to 3599");
        const std::u16string fontText = formatFontDescription(font);
        check(formatFontDescription(parseFontDescription(fontText)) == fontText,
              "a written font description does not read back");
        font.pixelHeight(96);

        if (const std::optional<WindowPosition> position = parseWindowPosition(value)) {
            check(parseWindowPosition(formatWindowPosition(*position)) == position,
                  "a written window position does not read back");
        }
        windowRestoreFor(parseWindowPosition(value));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile first("软件配置.ini");
    static const ScratchFile second("软件配置.ini");
    Input input(data, size);
    const std::uint8_t options = input.byte();
    std::string fileBytes;
    if (options & 1) {
        fileBytes = input.rest();
    } else {
        if (!(options & 2)) fileBytes = "\xFF\xFE";
        fileBytes += utf16LeBytes(utf16FromUtf8(input.rest()));
    }
    first.write(fileBytes);

    QiYunPeiZhiLei config;
    config.Open(first.pathText());
    const std::string content = config.SerializedBytes();
    check(content.size() % 2 == 0, "the content is not whole UTF-16 units");
    check(content.size() <= 2 * fileBytes.size() + 8, "the content grew beyond the file's size");

    // The file Save would write (the mark and the content), written directly:
    // the safe writer's flush to disk would make each input take milliseconds.
    second.write("\xFF\xFE" + content);
    QiYunPeiZhiLei reread;
    reread.Open(second.pathText());
    check(reread.SerializedBytes() == content, "the saved content reads back differently");

    for (const std::u16string& section : sectionNames(textFromUtf16LeBytes(content))) readTypedValues(config, section);
    return 0;
}
