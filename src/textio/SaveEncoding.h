// 保存编码 (save encoding): the bytes a save writes for the edit box's text in
// a document's encoding choice, and what the encoding cannot hold.
//
// Text that goes back to the encoding it was read in writes its raw bytes
// (util/Utf.h) as they were, so a file opened and saved unchanged keeps
// every byte. In another encoding raw bytes, like characters the encoding
// has no bytes for, are written as "?" and counted; the caller asks the user
// before such a save. UTF-8 that needs no conversion and pure ASCII in an
// ASCII-based code page are written straight from the edit box's buffer.
#pragma once

#include "textio/EncodingConversion.h"
#include "textio/EncodingNames.h"

#include <cstddef>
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

class SaveBytes {
public:
    // What to write: the mark and the content.
    std::string_view bytes() const { return owned_ ? std::string_view(bytes_) : view_; }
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
    friend SaveBytes encodeForSave(std::string_view, const EncodingChoice&, std::u16string_view);
    std::string bytes_;
    std::string_view view_;
    bool owned_ = true;
    std::u16string encodingName_;
    std::size_t unwritable_ = 0;
    UnwritableCharacter first_;
    ConversionReport failure_;
};

// The bytes for the edit box's text `editorUtf8` (its form, util/Utf.h) in
// `choice`. `rawBytesEncoding` is the encoding the text was read in (see
// ConversionReport::rawBytesEncoding; empty for a text never read from a
// file). The result may point into `editorUtf8`, which must outlive it.
SaveBytes encodeForSave(std::string_view editorUtf8, const EncodingChoice& choice,
                        std::u16string_view rawBytesEncoding);

}  // namespace yunjian
