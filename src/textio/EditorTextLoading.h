// 编辑框文本读入 (reading a file for the edit box): reads a file and makes the
// UTF-8 text the edit box holds, with the decisions loading records: the
// encoding name, whether a byte-order mark was removed, the line-break style
// and the length in UTF-16 units. A UTF-8 file goes to the edit box as it is,
// without a round trip through UTF-16: the edit box shows a byte that does
// not decode as that byte. In any other encoding such bytes are kept as
// raw-byte units (util/Utf.h) in the edit box's form, so that saving in the
// same encoding writes them back unchanged.
#pragma once

#include "textio/EncodingGuess.h"
#include "textio/LineBreakStyle.h"
#include "textio/TextFileReading.h"
#include "util/Utf.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

struct EditorText {
    std::string utf8;             // the edit box's form (util/Utf.h)
    std::u16string encodingName;  // "ANSI" normalised to the system charset, "UTF8" to "UTF-8"
    bool hasBom = false;
    LineBreakStyle lineBreakStyle = LineBreakStyle::Win;
    std::size_t utf16Length = 0;  // length of the text in UTF-16 code units
    // The encoding that writes the text's raw bytes back as they were read
    // (see ConversionReport::rawBytesEncoding).
    std::u16string rawBytesEncoding;
    FileIdentity identity;        // the file as it was when it was read
    // The lines as the edit box counts them (CR, LF and CR LF end a line),
    // and the bytes of the longest one with its line break.
    std::uint64_t lineCount = 1;
    std::uint64_t longestLineBytes = 0;
    std::uint64_t editorBytes = 0;  // the size of the edit box's text
    // Bytes that did not decode in the encoding the text was read in (kept
    // as raw-byte units, or shown as such in UTF-8), and the line (from 1)
    // of the first of them; both 0 when every byte decoded.
    std::uint64_t undecodableBytes = 0;
    std::uint64_t firstUndecodableLine = 0;
    // For bytes without a mark that are not UTF-8: the ranked charsets they
    // may be in, best first; empty otherwise.
    std::vector<CharsetGuess> guesses;
};

// Where the edit box's text goes while it is made, piece by piece, so that
// a file is never held whole beside its text.
class EditorTextSink {
public:
    virtual ~EditorTextSink() = default;
    // Starts the text (again, dropping what was appended), with room for
    // about `bytes` bytes: a hint, more or fewer may come. False when there
    // is not enough memory.
    virtual bool start(std::size_t bytes) = 0;
    // Appends the next bytes. False when there is not enough memory.
    virtual bool append(std::string_view bytes) = 0;
    // Appends the first `size` bytes of `buffer` (a block of `capacity`
    // bytes), like append(), where the sink may keep the block instead of
    // copying it: `buffer` then receives another block of `capacity` bytes
    // for the next bytes, or null. This one copies and keeps nothing.
    virtual bool appendBuffer(std::unique_ptr<char[]>& buffer, std::size_t size, std::size_t capacity) {
        (void)capacity;
        return append(std::string_view(buffer.get(), size));
    }
};

// A sink that collects the edit box's text in a string.
class StringSink final : public EditorTextSink {
public:
    explicit StringSink(std::string& text) : text_(text) {}
    bool start(std::size_t bytes) override {
        text_.clear();
        text_.reserve(bytes);
        return true;
    }
    bool append(std::string_view bytes) override {
        text_.append(bytes);
        return true;
    }

private:
    std::string& text_;
};

// The size of the pieces a file is read in.
inline constexpr std::size_t kEditorTextPieceSize = std::size_t(1) << 20;

struct EditorTextLoadOptions {
    std::size_t pieceSize = kEditorTextPieceSize;
    // Files of this many bytes or more are read and decoded on a thread of
    // their own while the calling thread hands the text made so far to the
    // sink, which is only ever called on the calling thread.
    std::uint64_t overlapFrom = UINT64_MAX;
    // Bytes in memory only: the size they are said to have before they are
    // read, as a file that grows or shrinks while it is read would say it.
    std::optional<std::uint64_t> claimedSize;
    // The longest line, with its line break, that the text may hold: the
    // reading stops at the first longer one and fails as too large for the
    // edit box (FileReadError::longLine).
    std::uint64_t maxLineBytes = UINT64_MAX;
    // The memory that can still be had, asked before the text is started:
    // a text announced larger fails as too large for the memory before
    // anything of its size is allocated. Null: not asked. Called on the
    // thread that reads.
    std::function<std::uint64_t()> availableMemory;
};

// Reads the file at `path` and hands the edit box's text to `sink` as it is
// made; `out` receives everything else (its utf8 stays empty). An empty
// `requestedEncoding` detects the encoding. The file is read in pieces,
// twice when the text of bytes that turn out not to be UTF-8 has to be made
// again. False, with why in `error`, when the file cannot be read, does not
// fit in memory or its encoding has no converter; `out` is then left empty
// and the sink holds no usable text.
bool loadFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorTextSink& sink,
                       EditorText& out, FileReadError& error, const EditorTextLoadOptions& options = {});

// The same for a file's whole content in memory.
bool loadBytesForEditor(std::string_view bytes, std::u16string_view requestedEncoding, EditorTextSink& sink,
                        EditorText& out, FileReadError& error, const EditorTextLoadOptions& options = {});

// Decodes a file's whole content for the edit box into `out.utf8`; an empty
// `requestedEncoding` detects the encoding. False, with why in `error`,
// when the encoding has no converter; `out` is then left empty.
bool decodeForEditor(std::string bytes, std::u16string_view requestedEncoding, EditorText& out,
                     FileReadError& error);

// Reads and decodes the file at `path` as above. False, with why in
// `error`, when the file cannot be read, does not fit in memory or its
// encoding has no converter; `out` is then left empty.
bool readFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorText& out,
                       FileReadError& error);

// Whether ASCII text in this encoding is the same bytes as in UTF-8: true for
// the system charset (or "GBK") when the active code page is one of the
// ASCII-based Windows code pages.
bool asciiMapsToItself(std::u16string_view encodingName);

// The line-break style of UTF-8 (or any ASCII-compatible) text: Win as soon
// as a CR LF occurs, else Unix with an LF, else Mac with a CR, else Win.
LineBreakStyle detectLineBreakStyleUtf8(std::string_view text);

}  // namespace yunjian
