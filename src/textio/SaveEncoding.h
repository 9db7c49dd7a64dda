// 保存编码 (save encoding): the bytes a save writes for the edit box's text in
// a document's encoding choice, and what the encoding cannot hold.
//
// Text that goes back to the encoding it was read in writes its raw bytes
// (util/Utf.h) as they were, so a file opened and saved unchanged keeps
// every byte. In another encoding raw bytes, like characters the encoding
// has no bytes for, are written as "?" and counted; the caller asks the user
// before such a save. UTF-8 that needs no conversion and pure ASCII in an
// ASCII-based code page are written straight from the edit box's buffer.
//
// encodeForSave gives the bytes whole; streamForSave gives the same bytes
// piece by piece, read straight from the edit box's buffer and converted a
// piece at a time, so a save of any size needs only a little memory.
#pragma once

#include "textio/EncodingConversion.h"
#include "textio/EncodingNames.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace yunjian {

// The first character a save cannot write.
struct UnwritableCharacter {
    std::size_t line = 0;      // 1-based; CR LF, CR and LF each end a line
    char32_t codePoint = 0;    // the character, when it is one
    bool rawByte = false;      // a byte that was not read as a character
    unsigned char byte = 0;    // that byte
};

// What a save of the text found, apart from its bytes.
class SaveOutcome {
public:
    // The normalised name the bytes are in ("ANSI" becomes the system
    // charset, "UTF8" "UTF-8").
    const std::u16string& encodingName() const { return encodingName_; }
    // Characters written as "?"; when not 0, `firstUnwritable` is set.
    std::size_t unwritable() const { return unwritable_; }
    const UnwritableCharacter& firstUnwritable() const { return first_; }
    // Set when the encoding has no converter; nothing is to be written.
    const ConversionReport& failure() const { return failure_; }
    bool ok() const { return failure_.error == ConversionError::None; }

private:
    friend class SaveEncoding;
    std::u16string encodingName_;
    std::size_t unwritable_ = 0;
    UnwritableCharacter first_;
    ConversionReport failure_;
};

class SaveBytes : public SaveOutcome {
public:
    // What to write: the mark and the content.
    std::string_view bytes() const { return owned_ ? std::string_view(bytes_) : view_; }

private:
    friend class SaveEncoding;
    std::string bytes_;
    std::string_view view_;
    bool owned_ = true;
};

// The bytes for the edit box's text `editorUtf8` (its form, util/Utf.h) in
// `choice`. `rawBytesEncoding` is the encoding the text was read in (see
// ConversionReport::rawBytesEncoding; empty for a text never read from a
// file). The result may point into `editorUtf8`, which must outlive it.
SaveBytes encodeForSave(std::string_view editorUtf8, const EncodingChoice& choice,
                        std::u16string_view rawBytesEncoding);

// Receives the bytes of a save in order.
using SaveSink = std::function<void(std::string_view bytes)>;

// How much of the text is converted at a time, and about how many bytes
// are handed to the sink at a time.
inline constexpr std::size_t kSavePieceBytes = std::size_t{1} << 20;

// The bytes encodeForSave gives for the text, handed to `sink` in order,
// with the same count and first unwritable character. The text comes as the
// parts that make it up, in order (the edit box's buffer before and after
// its gap); a part may end inside a character. Bytes that need no
// conversion are handed over as views of the parts. A failure (the encoding
// has no converter, or its converter fails) may come after some bytes were
// handed over: they are then to be thrown away. `pieceBytes` is for tests.
SaveOutcome streamForSave(std::span<const std::string_view> editorUtf8Parts, const EncodingChoice& choice,
                          std::u16string_view rawBytesEncoding, const SaveSink& sink,
                          std::size_t pieceBytes = kSavePieceBytes);

}  // namespace yunjian
