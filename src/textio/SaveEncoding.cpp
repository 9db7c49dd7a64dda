#include "textio/SaveEncoding.h"

#include "textio/EditorTextLoading.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <array>

namespace yunjian {
namespace {

// The charsets the Japanese automatic choice reads with; each writes back
// exactly what it read.
bool isJapaneseCandidate(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    return upper == u"ISO-2022-JP" || upper == u"EUC-JP" || upper == u"SHIFT_JIS";
}

std::size_t substitutedIn(std::u16string_view piece, std::u16string_view name, RawBytes raw) {
    std::string bytes;
    ConversionReport report;
    encodeText(piece, name, raw, bytes, &report);
    return report.substituted;
}

// 1-based line of a text position; CR LF, CR and LF each end a line.
std::size_t lineOfPosition(std::u16string_view text, std::size_t position) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == u'\n') ++line;
        else if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')) ++line;
    }
    return line;
}

// The first character the encoding cannot write. The text is encoded in
// blocks and only the first block that substitutes is searched character by
// character, so a long text costs about one more encode.
UnwritableCharacter firstUnwritable(std::u16string_view text, std::u16string_view name, RawBytes raw) {
    constexpr std::size_t kBlock = 1024;
    std::size_t found = std::u16string_view::npos;
    for (std::size_t start = 0; start < text.size() && found == std::u16string_view::npos;) {
        std::size_t end = std::min(start + kBlock, text.size());
        if (end < text.size() && isHighSurrogate(text[end - 1]) && isLowSurrogate(text[end])) ++end;
        if (substitutedIn(text.substr(start, end - start), name, raw) > 0) {
            for (std::size_t i = start; i < end;) {
                std::size_t length = 1;
                codePointAt(text, i, &length);
                if (substitutedIn(text.substr(i, length), name, raw) > 0) {
                    found = i;
                    break;
                }
                i += length;
            }
            // A block can fail only as a whole (an odd run of raw bytes in
            // UTF-16 that more text follows): its first character stands for it.
            if (found == std::u16string_view::npos) found = start;
        }
        start = end;
    }
    UnwritableCharacter first;
    if (found == std::u16string_view::npos) return first;
    first.line = lineOfPosition(text, found);
    first.codePoint = codePointAt(text, found);
    if (isRawByteUnit(text[found])) {
        first.rawByte = true;
        first.byte = rawByteOf(text[found]);
    }
    return first;
}

}  // namespace

SaveBytes encodeForSave(std::string_view editorUtf8, const EncodingChoice& choice,
                        std::u16string_view rawBytesEncoding) {
    SaveBytes out;
    std::u16string target = normalisedEncodingName(choice.name);
    out.encodingName_ = target;
    const std::string mark = byteOrderMark(target, choice.hasBom);

    RawBytes raw = RawBytes::Substitute;
    if (!rawBytesEncoding.empty() && isSameEncoding(target, rawBytesEncoding)) {
        raw = RawBytes::Write;
    } else if (asciiUpper(target) == u"_AUTODETECT" && isJapaneseCandidate(rawBytesEncoding)) {
        // Written back in the charset that read it.
        raw = RawBytes::Write;
        target = std::u16string(rawBytesEncoding);
    }

    const bool toUtf8 = asciiUpper(target) == u"UTF-8";
    const bool straight = toUtf8 ? raw == RawBytes::Write || isValidUtf8(editorUtf8)
                                 : asciiMapsToItself(target) && isAscii(editorUtf8);
    if (straight) {
        if (mark.empty()) {
            out.owned_ = false;
            out.view_ = editorUtf8;
        } else {
            out.bytes_.reserve(mark.size() + editorUtf8.size());
            out.bytes_ = mark;
            out.bytes_.append(editorUtf8);
        }
        return out;
    }

    const std::u16string text = utf16FromUtf8(editorUtf8, Utf8Form::Editor);
    std::string content;
    ConversionReport report;
    if (!encodeText(text, target, raw, content, &report)) {
        out.failure_ = std::move(report);
        return out;
    }
    out.unwritable_ = report.substituted;
    if (out.unwritable_ > 0) out.first_ = firstUnwritable(text, target, raw);
    if (mark.empty()) {
        out.bytes_ = std::move(content);
    } else {
        out.bytes_ = mark + content;
    }
    return out;
}

}  // namespace yunjian
