// 代码页转换 (code-page conversion): bytes in a code page or named charset to
// UTF-16 and back, on ICU converters.
//
// Decoding never loses a byte. A byte sequence the charset does not define,
// or one whose character would not encode back to the same bytes (a
// one-way mapping of the charset's table), is kept as raw-byte units
// (util/Utf.h), so encoding the text again with RawBytes::Write gives back
// the input exactly. Charsets with shift states (HZ, ISO-2022-JP) are read
// and written line by line, each line starting in the initial state as
// their standards require; a line that does not come back exactly is kept
// whole as raw bytes.
//
// Encoding writes "?" for a character the charset cannot hold, as Windows
// does, and counts it so a caller can warn.
#pragma once

#include "util/Utf.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace yunjian {

// The charset name under which Japanese text is decoded by trying
// ISO-2022-JP, EUC-JP and Shift_JIS in turn and taking the first that
// decodes completely; it encodes as ISO-2022-JP.
inline constexpr std::string_view kJapaneseAutoDetect = "_autodetect";

// The ICU converter name for a Windows code page number; empty when there
// is none. 50932 gives kJapaneseAutoDetect.
std::string converterNameForCodePage(int codePage);

// The ICU converter name for a charset name as Windows programs spell them
// ("gbk", "ks_c_5601-1987", "koi8-ru", "_autodetect", ...); empty when ICU
// has no converter for it.
std::string converterNameForCharset(std::string_view charset);

struct CodePageDecoding {
    // Bytes kept as raw-byte units.
    std::size_t rawBytes = 0;
    // The converter that read the text; for kJapaneseAutoDetect the one of
    // the three that was taken, which is also the one that writes the text
    // back unchanged.
    std::string converter;
};

// Decodes bytes with the named converter (a name from the two functions
// above) into `text`. False when the converter cannot be opened (`text` is
// then left as it was).
bool decodeToUtf16(const std::string& converterName, std::string_view bytes, std::u16string& text,
                   CodePageDecoding* decoding = nullptr);

// Encodes text with the named converter into `bytes`. False when the
// converter cannot be opened (`bytes` is then left as it was).
// `substituted`, when given, is increased by the number of characters
// written as "?".
bool encodeFromUtf16(const std::string& converterName, std::u16string_view text, std::string& bytes,
                     RawBytes raw = RawBytes::Substitute,
                     std::size_t* substituted = nullptr);

// Encodes a text handed over in pieces with the named converter, giving the
// bytes and the count encodeFromUtf16 gives for the whole text. The pieces
// may be cut anywhere, inside a surrogate pair or a line included.
// Stateless table charsets (GBK, Big5, the Windows pages, ...) are encoded
// through a table of every BMP character's bytes read from the converter
// once; what the table does not hold goes through the converter itself.
class CodePageEncoder {
public:
    CodePageEncoder();
    ~CodePageEncoder();
    CodePageEncoder(CodePageEncoder&&) noexcept;
    CodePageEncoder& operator=(CodePageEncoder&&) noexcept;

    // False when the converter cannot be opened.
    bool open(const std::string& converterName, RawBytes raw = RawBytes::Substitute);
    // Appends the bytes of the next piece to `bytes`; `last` ends the text
    // (the piece may then be empty). False when the converter fails, as the
    // whole-text encoding would.
    bool encode(std::u16string_view piece, bool last, std::string& bytes);
    // The same for a piece of text in the edit box's form of UTF-8
    // (util/Utf.h), cut where utf16FromUtf8 can read it alone (between
    // characters); never the last piece. Table charsets encode it without
    // going through UTF-16.
    bool encodeEditorUtf8(std::string_view piece, std::string& bytes);
    // Characters written as "?" so far.
    std::size_t substituted() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The Windows calls on the code page itself (not on a charset name).
bool multiByteToWideChar(int codePage, std::string_view bytes, std::u16string& text, std::size_t* rawBytes = nullptr);
bool wideCharToMultiByte(int codePage, std::u16string_view text, std::string& bytes, RawBytes raw,
                         std::size_t* substituted = nullptr);

}  // namespace yunjian
