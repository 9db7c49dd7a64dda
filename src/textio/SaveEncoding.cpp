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

// How a text is saved in a choice.
struct SavePlan {
    std::u16string encodingName;  // as the document keeps it
    std::u16string target;        // the encoding the bytes are written in
    RawBytes raw = RawBytes::Substitute;
    std::string mark;
    bool toUtf8 = false;
};

SavePlan planSave(const EncodingChoice& choice, std::u16string_view rawBytesEncoding) {
    SavePlan plan;
    plan.target = normalisedEncodingName(choice.name);
    plan.encodingName = plan.target;
    plan.mark = byteOrderMark(plan.target, choice.hasBom);
    if (!rawBytesEncoding.empty() && isSameEncoding(plan.target, rawBytesEncoding)) {
        plan.raw = RawBytes::Write;
    } else if (asciiUpper(plan.target) == u"_AUTODETECT" && isJapaneseCandidate(rawBytesEncoding)) {
        // Written back in the charset that read it.
        plan.raw = RawBytes::Write;
        plan.target = std::u16string(rawBytesEncoding);
    }
    plan.toUtf8 = asciiUpper(plan.target) == u"UTF-8";
    return plan;
}

std::size_t substitutedIn(std::u16string_view piece, std::u16string_view name, RawBytes raw) {
    std::string bytes;
    ConversionReport report;
    encodeText(piece, name, raw, bytes, &report);
    return report.substituted;
}

// Appends the next units of a text to its argument; false at the end.
using MoreUnits = std::function<bool(std::u16string&)>;

// The first character the encoding cannot write, in a text handed over
// piece by piece from its start. The text is encoded in blocks and only the
// first block that substitutes is searched character by character, so a
// long text costs about one more encode.
UnwritableCharacter firstUnwritable(const MoreUnits& more, std::u16string_view name, RawBytes raw) {
    constexpr std::size_t kBlock = 1024;
    // The units from `start` on are the text from the current block on;
    // `line` is the line the block starts in.
    std::u16string units;
    std::size_t start = 0;
    std::size_t line = 1;
    bool ended = false;
    const auto have = [&](std::size_t count) {
        while (!ended && units.size() < count) ended = !more(units);
    };
    // Lines ended in [from, to); CR LF, CR and LF each end one.
    const auto linesIn = [&](std::size_t from, std::size_t to) {
        std::size_t count = 0;
        for (std::size_t i = from; i < to; ++i) {
            if (units[i] == u'\n') ++count;
            else if (units[i] == u'\r' && (i + 1 >= units.size() || units[i + 1] != u'\n')) ++count;
        }
        return count;
    };
    for (;;) {
        // A unit past the block too, to see a surrogate pair or a CR LF
        // that the block's end cuts.
        have(start + kBlock + 2);
        if (start >= units.size()) return {};
        std::size_t end = std::min(start + kBlock, units.size());
        if (end < units.size() && isHighSurrogate(units[end - 1]) && isLowSurrogate(units[end])) ++end;
        const std::u16string_view text(units);
        if (substitutedIn(text.substr(start, end - start), name, raw) > 0) {
            std::size_t found = start;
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
            // UTF-16 that more text follows): its first character stands
            // for it, as it does when no character fails alone.
            UnwritableCharacter first;
            first.line = line + linesIn(start, found);
            first.codePoint = codePointAt(text, found);
            if (isRawByteUnit(text[found])) {
                first.rawByte = true;
                first.byte = rawByteOf(text[found]);
            }
            return first;
        }
        line += linesIn(start, end);
        start = end;
        if (start >= kBlock * 64) {
            units.erase(0, start);
            start = 0;
        }
    }
}

// The edit box's text, from the parts that make it up, in pieces of about
// a given size cut only where a decoder of the edit box's form stops: never
// inside a character or a three-byte raw form. Every byte after the first
// of a multi-byte sequence is a continuation byte (10xxxxxx), so a position
// is such a cut when its byte is no continuation byte, or when none of the
// three bytes before it is (no sequence that could reach it starts there).
class EditorPieces {
public:
    EditorPieces(std::span<const std::string_view> parts, std::size_t pieceBytes)
        : parts_(parts), pieceBytes_(std::max<std::size_t>(pieceBytes, 1)) {
        for (std::string_view part : parts_) total_ += part.size();
    }

    // The next piece; empty at the end of the text.
    std::string_view next() {
        if (at_ >= total_) return {};
        std::size_t partStart = 0;
        std::size_t k = 0;
        while (at_ >= partStart + parts_[k].size()) partStart += parts_[k++].size();
        // A view of one part: up to the last cut that part holds.
        const std::size_t end = std::min(at_ + pieceBytes_, partStart + parts_[k].size());
        std::size_t cut = end;
        while (cut > at_ && !isCut(cut)) --cut;
        if (cut > at_) {
            const std::string_view piece = parts_[k].substr(at_ - partStart, cut - at_);
            at_ = cut;
            return piece;
        }
        // A character cut by the end of a part (or a piece smaller than a
        // character): gathered up to the next cut, a few bytes.
        cut = end + 1;
        while (!isCut(cut)) ++cut;
        gathered_.clear();
        for (std::size_t i = at_; i < cut; ++i) gathered_ += byteAt(i);
        at_ = cut;
        return gathered_;
    }

private:
    unsigned char byteAt(std::size_t position) const {
        for (std::string_view part : parts_) {
            if (position < part.size()) return static_cast<unsigned char>(part[position]);
            position -= part.size();
        }
        return 0;
    }

    static bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

    bool isCut(std::size_t position) const {
        if (position == 0 || position >= total_ || !isContinuation(byteAt(position))) return true;
        for (std::size_t back = 1; back <= 3 && back <= position; ++back) {
            if (!isContinuation(byteAt(position - back))) return false;
        }
        return true;
    }

    std::span<const std::string_view> parts_;
    std::size_t pieceBytes_;
    std::size_t total_ = 0;
    std::size_t at_ = 0;
    std::string gathered_;
};

// True when no byte of the parts is 0x80 or above; stops at the first.
bool allAscii(std::span<const std::string_view> parts) {
    constexpr std::size_t kBlock = 64 * 1024;
    for (std::string_view part : parts) {
        for (std::size_t at = 0; at < part.size(); at += kBlock) {
            if (!isAscii(part.substr(at, kBlock))) return false;
        }
    }
    return true;
}

}  // namespace

// Fills the results, which only the save functions set.
class SaveEncoding {
public:
    static SaveBytes encode(std::string_view editorUtf8, const EncodingChoice& choice,
                            std::u16string_view rawBytesEncoding);
    static SaveOutcome stream(std::span<const std::string_view> parts, const EncodingChoice& choice,
                              std::u16string_view rawBytesEncoding, const SaveSink& sink, std::size_t pieceBytes);
};

SaveBytes SaveEncoding::encode(std::string_view editorUtf8, const EncodingChoice& choice,
                               std::u16string_view rawBytesEncoding) {
    SaveBytes out;
    const SavePlan plan = planSave(choice, rawBytesEncoding);
    out.encodingName_ = plan.encodingName;
    const bool straight = plan.toUtf8 ? plan.raw == RawBytes::Write || isValidUtf8(editorUtf8)
                                      : asciiMapsToItself(plan.target) && isAscii(editorUtf8);
    if (straight) {
        if (plan.mark.empty()) {
            out.owned_ = false;
            out.view_ = editorUtf8;
        } else {
            out.bytes_.reserve(plan.mark.size() + editorUtf8.size());
            out.bytes_ = plan.mark;
            out.bytes_.append(editorUtf8);
        }
        return out;
    }

    const std::u16string text = utf16FromUtf8(editorUtf8, Utf8Form::Editor);
    std::string content;
    ConversionReport report;
    if (!encodeText(text, plan.target, plan.raw, content, &report)) {
        out.failure_ = std::move(report);
        return out;
    }
    out.unwritable_ = report.substituted;
    if (out.unwritable_ > 0) {
        bool given = false;
        const MoreUnits whole = [&](std::u16string& units) {
            if (given) return false;
            units.append(text);
            given = true;
            return true;
        };
        out.first_ = firstUnwritable(whole, plan.target, plan.raw);
    }
    if (plan.mark.empty()) {
        out.bytes_ = std::move(content);
    } else {
        out.bytes_ = plan.mark + content;
    }
    return out;
}

SaveOutcome SaveEncoding::stream(std::span<const std::string_view> parts, const EncodingChoice& choice,
                                 std::u16string_view rawBytesEncoding, const SaveSink& sink,
                                 std::size_t pieceBytes) {
    SaveOutcome out;
    const SavePlan plan = planSave(choice, rawBytesEncoding);
    out.encodingName_ = plan.encodingName;
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    const auto handOver = [&](std::string_view bytes) {
        if (!bytes.empty()) sink(bytes);
    };

    // The edit box's own bytes, when they are what the file holds.
    if ((plan.toUtf8 && plan.raw == RawBytes::Write) || (!plan.toUtf8 && asciiMapsToItself(plan.target) && allAscii(parts))) {
        handOver(plan.mark);
        for (std::string_view part : parts) {
            for (std::size_t at = 0; at < part.size(); at += pieceBytes) handOver(part.substr(at, pieceBytes));
        }
        return out;
    }

    TextEncoder encoder;
    ConversionReport report;
    if (!encoder.open(plan.target, plan.raw, &report)) {
        out.failure_ = std::move(report);
        return out;
    }
    std::string bytes = plan.mark;
    bytes.reserve(pieceBytes + pieceBytes / 2 + 64);
    EditorPieces pieces(parts, pieceBytes);
    for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
        if (plan.toUtf8 && isValidUtf8(piece)) {
            // Well-formed UTF-8 is its own encoding: the piece itself.
            handOver(bytes);
            bytes.clear();
            handOver(piece);
            continue;
        }
        if (!encoder.encodeEditorUtf8(piece, bytes)) {
            out.failure_ = encoder.failure();
            return out;
        }
        if (bytes.size() >= pieceBytes) {
            handOver(bytes);
            bytes.clear();
        }
    }
    if (!encoder.encode({}, true, bytes)) {
        out.failure_ = encoder.failure();
        return out;
    }
    handOver(bytes);

    out.unwritable_ = encoder.substituted();
    if (out.unwritable_ > 0) {
        EditorPieces again(parts, pieceBytes);
        const MoreUnits more = [&](std::u16string& text) {
            const std::string_view piece = again.next();
            if (piece.empty()) return false;
            const std::size_t size = text.size();
            text.resize(size + piece.size());
            text.resize(size + utf16FromUtf8(piece, text.data() + size, Utf8Form::Editor));
            return true;
        };
        out.first_ = firstUnwritable(more, plan.target, plan.raw);
    }
    return out;
}

SaveBytes encodeForSave(std::string_view editorUtf8, const EncodingChoice& choice,
                        std::u16string_view rawBytesEncoding) {
    return SaveEncoding::encode(editorUtf8, choice, rawBytesEncoding);
}

SaveOutcome streamForSave(std::span<const std::string_view> editorUtf8Parts, const EncodingChoice& choice,
                          std::u16string_view rawBytesEncoding, const SaveSink& sink, std::size_t pieceBytes) {
    return SaveEncoding::stream(editorUtf8Parts, choice, rawBytesEncoding, sink, pieceBytes);
}

}  // namespace yunjian
