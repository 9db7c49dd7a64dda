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

// Decodes a charset's bytes piece by piece into the edit box's form of the
// text (util/Utf.h): the same text decodeToUtf16 gives for the bytes whole,
// without holding them whole. Only a charset that reads every line on its
// own (no state carried past a line feed, a line feed byte always a line
// feed) is decoded in pieces; pieces are cut after line feeds, so a line
// that does not come back exactly is read again on its own, as
// decodeToUtf16 reads it. Single- and double-byte charsets go through a
// table of the byte sequences that decode to one character encoding back
// to the same bytes; any other sequence sends its line through the
// converter.
class CodePageStreamDecoder {
public:
    CodePageStreamDecoder();
    ~CodePageStreamDecoder();
    CodePageStreamDecoder(const CodePageStreamDecoder&) = delete;
    CodePageStreamDecoder& operator=(const CodePageStreamDecoder&) = delete;

    // False when the converter cannot be opened or does not read its lines
    // on their own (the Japanese automatic choice never does); decodeToUtf16
    // then has to take the bytes whole.
    bool open(const std::string& converterName);

    // Decodes the next bytes. Returns the edit box's bytes of the text that
    // is complete so far and was not returned before (a line is held until
    // its line feed or the end), valid until the next call.
    std::string_view feed(std::string_view bytes);
    // The rest, after the last bytes.
    std::string_view finish();
    // False when the bytes showed that their text cannot be had in pieces
    // after all (the pieces' lines did not match the text's lines); what was
    // returned is then not the text, and decodeToUtf16 has to take the bytes
    // whole.
    bool ok() const { return ok_; }
    // UTF-16 units of the text returned so far.
    std::size_t units() const { return units_; }
    // Bytes of the text returned so far (or about to be) that did not
    // decode and are kept as raw-byte units.
    std::size_t rawBytes() const { return rawBytes_; }

    // Whether measure() works: the charset has a table.
    bool canMeasure() const;
    // The number of bytes feed() and finish() return for these bytes,
    // measured in pieces like feed(); `last` marks the last piece. Measuring
    // keeps its own place and does not disturb decoding. Exact for a
    // single-byte charset whose bytes are all in the table; for a
    // double-byte one every character of two bytes counts the most it can
    // take (3). More than enough unless a line holds byte sequences the
    // converter reads otherwise than the table.
    std::size_t measure(std::string_view bytes, bool last);

    struct Table;

private:
    std::size_t measureByCharacter(std::string_view bytes, bool last);
    std::size_t measureRuns(const unsigned char* p, std::size_t n);
    void decodeLines(std::string_view lines);
    bool decodeHzLine(std::string_view line);
    void decodeByConverter(std::string_view lines);
    char* reserve(std::size_t bytes);

    struct ConverterHandle;
    ConverterHandle* converter_ = nullptr;
    const Table* table_ = nullptr;
    const Table* hzTable_ = nullptr;  // GBK's, for HZ
    bool swaps_ = false;
    bool ok_ = true;
    std::size_t units_ = 0;
    std::size_t rawBytes_ = 0;
    std::string pending_;        // the start of a line whose line feed has not come
    std::string output_;         // what feed() or finish() returns
    std::size_t outputSize_ = 0;
    // measure(): a lead byte at the end of the last piece, and whether the
    // last piece ended inside a line that goes through the converter.
    int measureLead_ = -1;
    bool measureInLine_ = false;
    // measureRuns(): whether the last piece ended in a run of lead bytes,
    // whether the next byte is then on an even place in it, and whether
    // the next byte is the second of a character begun before.
    bool runCarry_ = false;
    bool runNextEven_ = false;
    bool trailCarry_ = false;
};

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
