#include "textio/EditorTextLoading.h"

#include "platform/ActiveCodePage.h"
#include "platform/WholeFileReader.h"
#include "textio/CharsetCatalogue.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/EncodingNames.h"
#include "textio/TextFileReading.h"
#include "textio/Utf8Scan.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace yunjian {

// Whether ASCII text in this encoding means the same characters as in
// UTF-8: true for the active code page when it is one of the ASCII-based
// Windows code pages (no shift states, every byte below 0x80 is itself).
bool asciiMapsToItself(std::u16string_view name) {
    const std::u16string upper = asciiUpper(name);
    if (upper != asciiUpper(systemCharset()) && upper != u"GBK") return false;
    switch (activeCodePage()) {
    case 874: case 932: case 936: case 949: case 950:
    case 1250: case 1251: case 1252: case 1253: case 1254: case 1255: case 1256: case 1257: case 1258:
        return true;
    default:
        return false;
    }
}

LineBreakStyle detectLineBreakStyleUtf8(std::string_view text) {
    // memchr over the CRs first: a text without CR LF has to be read whole,
    // and most such texts hold no CR at all.
    const char* begin = text.data();
    const char* end = begin + text.size();
    bool sawCr = false;
    for (const char* q = begin; q < end; ++q) {
        q = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(end - q)));
        if (!q) break;
        if (q + 1 < end && q[1] == '\n') return LineBreakStyle::Win;
        sawCr = true;
    }
    if (!text.empty() && std::memchr(begin, '\n', text.size())) return LineBreakStyle::Unix;
    return sawCr ? LineBreakStyle::Mac : LineBreakStyle::Win;
}

namespace {

// Where the bytes come from.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t sizeHint() const = 0;
    // Up to `capacity` bytes from `offset`, fewer only at the end.
    virtual ReadFailure read(std::uint64_t offset, char* buffer, std::size_t capacity, std::size_t& got,
                             int& error) = 0;
};

class FileSource final : public Source {
public:
    explicit FileSource(const FileReader& file) : file_(file) {}
    std::uint64_t sizeHint() const override { return file_.sizeHint(); }
    ReadFailure read(std::uint64_t offset, char* buffer, std::size_t capacity, std::size_t& got,
                     int& error) override {
        return file_.read(offset, buffer, capacity, got, error);
    }

private:
    const FileReader& file_;
};

class MemorySource final : public Source {
public:
    MemorySource(std::string_view bytes, std::optional<std::uint64_t> claimedSize)
        : bytes_(bytes), size_(claimedSize.value_or(bytes.size())) {}
    std::uint64_t sizeHint() const override { return size_; }
    ReadFailure read(std::uint64_t offset, char* buffer, std::size_t capacity, std::size_t& got, int& error) override {
        error = 0;
        got = offset < bytes_.size() ? std::min<std::size_t>(capacity, bytes_.size() - offset) : 0;
        if (got > 0) std::memcpy(buffer, bytes_.data() + offset, got);
        return ReadFailure::None;
    }

private:
    std::string_view bytes_;
    std::uint64_t size_;
};

// The line-break style of text that arrives in pieces, decided as
// detectLineBreakStyleUtf8 decides it for the whole.
class LineBreaks {
public:
    void feed(std::string_view text) {
        if (text.empty()) return;
        const char* begin = text.data();
        const char* end = begin + text.size();
        if (!crLf_) {
            if (lastCr_ && text.front() == '\n') crLf_ = true;
            for (const char* q = begin; !crLf_ && q < end; ++q) {
                q = static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(end - q)));
                if (!q) break;
                cr_ = true;
                if (q + 1 < end && q[1] == '\n') crLf_ = true;
            }
        }
        if (!lf_ && !crLf_) lf_ = std::memchr(begin, '\n', text.size()) != nullptr;
        lastCr_ = text.back() == '\r';
    }
    LineBreakStyle style() const {
        if (crLf_) return LineBreakStyle::Win;
        if (lf_) return LineBreakStyle::Unix;
        return cr_ ? LineBreakStyle::Mac : LineBreakStyle::Win;
    }

private:
    bool crLf_ = false;
    bool lf_ = false;
    bool cr_ = false;
    bool lastCr_ = false;
};

// The lines of text that arrives in pieces, as the edit box counts them: a
// line ends after an LF, after a CR LF, or after a CR that no LF follows;
// its length includes its line break.
class LineLengths {
public:
    void feed(std::string_view text) {
        const char* p = text.data();
        const char* const end = p + text.size();
        if (p == end) return;
        total_ += text.size();
        if (pendingCr_) {
            // The CR that ended the last piece: with an LF here it ends the
            // line one byte later.
            pendingCr_ = false;
            if (*p == '\n') {
                ++current_;
                ++p;
            }
            closeLine();
        }
        const auto next = [end](const char* from, char c) {
            const void* found = from < end ? std::memchr(from, c, static_cast<std::size_t>(end - from)) : nullptr;
            return found ? static_cast<const char*>(found) : end;
        };
        const char* lf = next(p, '\n');
        const char* cr = next(p, '\r');
        for (;;) {
            const char* brk = std::min(lf, cr);
            if (brk == end) {
                current_ += static_cast<std::uint64_t>(end - p);
                return;
            }
            current_ += static_cast<std::uint64_t>(brk - p) + 1;
            if (*brk == '\r') {
                if (brk + 1 == end) {
                    pendingCr_ = true;
                    return;
                }
                if (brk[1] == '\n') {
                    ++current_;
                    ++brk;
                    lf = next(brk + 1, '\n');
                }
                cr = next(brk + 1, '\r');
            } else {
                lf = next(brk + 1, '\n');
            }
            closeLine();
            p = brk + 1;
        }
    }
    // The longest line so far, the one still open included.
    std::uint64_t longest() const { return std::max(longest_, current_); }
    // The lines so far, the one still open included (counted from 1); a
    // CR at the end has ended its line, and an empty one follows.
    std::uint64_t lines() const { return closed_ + (pendingCr_ ? 2 : 1); }
    std::uint64_t bytes() const { return total_; }
    // The line that is longer than `limit` (counted from 1), or 0.
    std::uint64_t lineLongerThan(std::uint64_t limit) const {
        if (current_ > limit) return closed_ + 1;
        return longest_ > limit ? longestLine_ : 0;
    }

private:
    void closeLine() {
        if (current_ > longest_) {
            longest_ = current_;
            longestLine_ = closed_ + 1;
        }
        ++closed_;
        current_ = 0;
    }

    std::uint64_t total_ = 0;
    std::uint64_t current_ = 0;
    std::uint64_t longest_ = 0;
    std::uint64_t longestLine_ = 0;
    std::uint64_t closed_ = 0;
    bool pendingCr_ = false;
};

// UTF-16 bytes in pieces to the edit box's form, as utf16TextFromBytes and
// utf8FromUtf16 make it of the whole: an unpaired surrogate and an odd last
// byte are raw bytes.
class Utf16Pieces {
public:
    explicit Utf16Pieces(bool bigEndian) : bigEndian_(bigEndian) {}

    std::string_view feed(std::string_view bytes, bool last) {
        units_.swap(held_);
        held_.clear();
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        std::size_t from = 0;
        if (carryLength_ > 0) {
            // The bytes held back and the start of this piece, together.
            unsigned char joined[8];
            const std::size_t k = std::min<std::size_t>(n, 4);
            std::memcpy(joined, carry_, carryLength_);
            if (k > 0) std::memcpy(joined + carryLength_, p, k);
            const std::size_t total = carryLength_ + k;
            const std::size_t done = take(joined, total, last && k == n);
            if (done < carryLength_) {
                carryLength_ = total - done;
                std::memmove(carry_, joined + done, carryLength_);
                return finishPiece(last);
            }
            from = done - carryLength_;
        }
        if (n == 0) {
            // The end: what is held back is taken as it is.
            carryLength_ = 0;
            return finishPiece(last);
        }
        const std::size_t done = from + take(p + from, n - from, last);
        carryLength_ = n - done;
        if (carryLength_ > 0) std::memcpy(carry_, p + done, carryLength_);
        return finishPiece(last);
    }
    std::size_t units() const { return count_; }
    // Bytes taken as raw-byte units so far.
    std::size_t rawBytes() const { return rawBytes_; }

private:
    char16_t unitAt(const unsigned char* p) const {
        return bigEndian_ ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>(p[0] | (p[1] << 8));
    }
    // Takes the units of the bytes; without `last` it stops before a high
    // surrogate whose other half may come in the next piece, and before an
    // odd byte. Returns the number of bytes taken.
    std::size_t take(const unsigned char* p, std::size_t n, bool last) {
        std::size_t i = 0;
        while (i + 2 <= n) {
            const char16_t unit = unitAt(p + i);
            if (!isSurrogate(unit)) {
                units_.push_back(unit);
                i += 2;
                continue;
            }
            if (isHighSurrogate(unit)) {
                if (i + 4 <= n) {
                    const char16_t low = unitAt(p + i + 2);
                    if (isLowSurrogate(low)) {
                        units_.push_back(unit);
                        units_.push_back(low);
                        i += 4;
                        continue;
                    }
                } else if (!last) {
                    break;
                }
            }
            units_.push_back(rawByteUnit(p[i]));
            units_.push_back(rawByteUnit(p[i + 1]));
            rawBytes_ += 2;
            i += 2;
        }
        if (last && i < n) {
            units_.push_back(rawByteUnit(p[i]));
            ++rawBytes_;
            i = n;
        }
        return i;
    }
    std::string_view finishPiece(bool last) {
        // A raw byte's form in the edit box depends on the unit after it:
        // raw bytes at the end wait for what follows them.
        if (!last) {
            std::size_t keep = units_.size();
            while (keep > 0 && isRawByteUnit(units_[keep - 1])) --keep;
            // The low half of a surrogate pair looks like a raw byte; the
            // pair stays together.
            if (keep > 0 && keep < units_.size() && isHighSurrogate(units_[keep - 1])) --keep;
            held_.assign(units_, keep);
            units_.resize(keep);
        }
        count_ += units_.size();
        text_.resize(3 * units_.size());
        text_.resize(utf8FromUtf16(units_, text_.data(), Utf8Form::Editor));
        return text_;
    }

    bool bigEndian_;
    unsigned char carry_[4] = {};
    std::size_t carryLength_ = 0;
    std::u16string held_;
    std::size_t count_ = 0;
    std::size_t rawBytes_ = 0;
    std::u16string units_;
    std::string text_;
};

std::string streamConverterFor(const std::u16string& name);

// Where the first byte sits that starts no well-formed sequence in the edit
// box's text (a raw-byte unit in either of its forms, see util/Utf.h); npos
// when there is none. `from` skips continuation bytes at the start that
// belong to a sequence of the piece before.
// The length of the sequence at `p` as UTF-8 detection counts it (see
// looksLikeUtf8: overlong two- and three-byte forms and encoded surrogates
// pass), 0 for a byte it counts as invalid.
std::size_t detectedSequenceLength(const unsigned char* p, std::size_t n) {
    const auto continues = [&](std::size_t k) { return k < n && (p[k] & 0xC0) == 0x80; };
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0 && continues(1)) return 2;
    if ((lead & 0xF0) == 0xE0 && continues(1) && continues(2)) return 3;
    if (lead >= 0xF0 && lead <= 0xF4 && continues(1) && continues(2) && continues(3) &&
        !(lead == 0xF0 && p[1] < 0x90) && !(lead == 0xF4 && p[1] > 0x8F))
        return 4;
    return 0;
}

// Which bytes count as undecodable: those of no well-formed sequence (text
// decoded from a charset, whose raw-byte units are such bytes), or those
// UTF-8 detection counts as invalid (a file read as UTF-8 as it is).
enum class IllFormed { Strictly, AsDetected };

std::size_t sequenceLength(const unsigned char* p, std::size_t n, IllFormed rule) {
    if (p[0] < 0x80) return 1;
    return rule == IllFormed::Strictly ? utf8SequenceLength(p, n) : detectedSequenceLength(p, n);
}

std::size_t firstIllFormed(std::string_view text, std::size_t from = 0, IllFormed rule = IllFormed::Strictly) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = from;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(p + i, n - i, rule);
        if (length == 0) return i;
        i += length;
    }
    return std::string_view::npos;
}

// The continuation bytes (at most three) a piece starts with.
std::size_t leadingContinuations(std::string_view piece) {
    std::size_t n = 0;
    while (n < 3 && n < piece.size() && (static_cast<unsigned char>(piece[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Whether the ASCII bytes hold the escapes of a 7-bit charset: ISO-2022-JP's
// ESC $ (a terminal's colours, ESC [, are not one), HZ's "~{" with "~}".
bool hasSevenBitEscapes(std::string_view bytes) {
    return bytes.find("\x1B$") != std::string_view::npos ||
           (bytes.find("~{") != std::string_view::npos && bytes.find("~}") != std::string_view::npos);
}

// Decoded text is larger than its bytes (up to three times) and waits in the
// hand-over queue of a loading on a thread of its own: it is made from
// smaller pieces, which keeps the memory in flight small. Decoding costs the
// same per byte in any piece size, while text that goes to the edit box as
// it is keeps the larger pieces, each of which costs a hand-over.
constexpr std::size_t kDecodedPieceSize = std::size_t(256) << 10;

class Loading {
public:
    Loading(Source& source, EditorTextSink& sink, EditorText& out, FileReadError& error,
            const EditorTextLoadOptions& options)
        : source_(source),
          sink_(sink),
          out_(out),
          error_(error),
          options_(options),
          pieceSize_(std::max<std::size_t>(options.pieceSize, 1)),
          readSize_(pieceSize_) {}

    bool run(std::u16string_view requested);

private:
    // Calls `take(piece)` for each piece from `offset` to the end of the
    // bytes; the first piece of the bytes is read at least four bytes long.
    // Stops early when `take` returns false. False on a read failure.
    template <class Take>
    bool eachPiece(std::uint64_t offset, Take take);
    std::size_t sizeFrom(std::uint64_t offset) const {
        const std::uint64_t size = source_.sizeHint();
        return size > offset ? static_cast<std::size_t>(size - offset) : 0;
    }
    bool start(std::size_t bytes) {
        started_ = true;
        lines_ = LineLengths();
        linesBeforeTail_ = LineLengths();
        tail_.clear();
        undecodable_ = 0;
        firstUndecodableLine_ = 0;
        // Memory is asked for before the sink allocates the text's room.
        if (options_.availableMemory && bytes > options_.availableMemory()) return outOfMemory();
        return sink_.start(bytes) || outOfMemory();
    }
    bool append(std::string_view bytes);
    bool outOfMemory() {
        memoryShort_ = true;
        return false;
    }
    bool fail() {
        if (longLine_ > 0) {
            error_ = FileReadError{ReadFailure::TooLarge, EFBIG, {}};
            error_.longLine = longLine_;
            error_.maxLineBytes = options_.maxLineBytes;
            error_.fileBytes = source_.sizeHint();
        } else if (memoryShort_) {
            error_ = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
            error_.fileBytes = source_.sizeHint();
        }
        return false;
    }
    bool finished(const std::u16string& name, std::size_t bom, std::size_t units, std::u16string rawBytesEncoding) {
        if (!started_ && !start(0)) return false;
        out_.lineCount = lines_.lines();
        out_.longestLineBytes = lines_.longest();
        out_.editorBytes = lines_.bytes();
        out_.encodingName = name;
        out_.hasBom = bom != 0;
        out_.lineBreakStyle = lineBreaks_.style();
        out_.utf16Length = units;
        out_.rawBytesEncoding = std::move(rawBytesEncoding);
        out_.undecodableBytes = undecodable_;
        out_.firstUndecodableLine = undecodable_ > 0 ? firstUndecodableLine_ : 0;
        return true;
    }
    // `count` more bytes did not decode; they are in `text`, the edit box's
    // text about to be appended, or in the last bytes appended before it
    // (a scan holds the last few bytes of a piece back until it sees what
    // follows), where the first one's line is found. Continuation bytes at
    // the start belong to a sequence begun before.
    void noteUndecodable(std::size_t count, std::string_view text, IllFormed rule = IllFormed::Strictly) {
        if (count == 0) return;
        if (undecodable_ == 0) firstUndecodableLine_ = lineOfFirstIllFormed(text, rule);
        undecodable_ += count;
    }
    // The line of the first ill-formed sequence in the last bytes appended
    // and `text` after them (the end of the text when there is none).
    std::uint64_t lineOfFirstIllFormed(std::string_view text, IllFormed rule) const {
        // The held-back bytes with enough of the text to end any sequence
        // that starts among them. Continuation bytes at their start end a
        // sequence the scan found whole, else it would have counted them.
        std::string head = tail_;
        head.append(text.substr(0, std::min<std::size_t>(text.size(), 8)));
        const auto* p = reinterpret_cast<const unsigned char*>(head.data());
        std::size_t i = linesBeforeTail_.bytes() == 0 ? 0 : leadingContinuations(head);
        while (i < tail_.size()) {
            const std::size_t length = sequenceLength(p + i, head.size() - i, rule);
            if (length == 0) {
                LineLengths before = linesBeforeTail_;
                before.feed(std::string_view(tail_).substr(0, i));
                return before.lines();
            }
            i += length;
        }
        LineLengths before = lines_;
        const std::size_t at = firstIllFormed(text, i - tail_.size(), rule);
        before.feed(text.substr(0, at == std::string_view::npos ? text.size() : at));
        return before.lines();
    }
    // The charset a confident guess reads the bytes in, when the legacy code
    // page would read them otherwise; empty when the guess is not applied.
    std::u16string appliedGuess() const;
    // The ranked guesses for the start of the bytes.
    void rankGuesses() { out_.guesses = rankCharsets(head_, activeCodePage()); }

    bool detectThenLoad(const std::u16string& fallback);
    bool loadAsIs(const std::u16string& name, std::size_t from);
    // Hands the bytes from `from` on to the sink as they are, measuring them
    // with `scan` and taking their line breaks.
    bool appendAsIs(std::size_t from, Utf8Scan& scan);
    // The edit box's size of a text, measured by a pass that was made anyway.
    struct Measured {
        std::string converter;
        std::size_t bytes = 0;
    };
    bool loadDecoded(const std::u16string& name, std::size_t from, bool asciiShortcut, Measured* measured = nullptr);
    bool loadConverted(const std::u16string& name, std::size_t from, const std::string& converter, bool asciiShortcut,
                       Measured* measured);
    bool loadUtf16(const std::u16string& name, std::size_t from, bool bigEndian);
    bool loadWhole(const std::u16string& name, std::size_t from);

    Source& source_;
    EditorTextSink& sink_;
    EditorText& out_;
    FileReadError& error_;
    const EditorTextLoadOptions& options_;
    std::size_t pieceSize_;
    // The size eachPiece reads in: pieceSize_, or less for decoded text.
    std::size_t readSize_;
    std::unique_ptr<char[]> buffer_;
    std::size_t bufferCapacity_ = 0;
    // What the buffer holds: the bytes from bufferOffset_, and whether they
    // reach the end.
    std::uint64_t bufferOffset_ = 0;
    std::size_t bufferSize_ = 0;
    bool bufferValid_ = false;
    bool bufferLast_ = false;
    bool memoryShort_ = false;
    bool started_ = false;
    // The start of the bytes (at most kGuessSampleBytes), for the guess.
    std::string head_;
    // Bytes that did not decode in the text made, and the line of the first.
    std::uint64_t undecodable_ = 0;
    std::uint64_t firstUndecodableLine_ = 0;
    LineBreaks lineBreaks_;
    LineLengths lines_;
    // The last bytes appended (up to kHeldBack) and the lines before them.
    // A scan holds the last three bytes back; the three before those were
    // judged already, so a sequence boundary is found among them.
    static constexpr std::size_t kHeldBack = 6;
    std::string tail_;
    LineLengths linesBeforeTail_;
    // The first line found longer than the edit box takes, or 0.
    std::uint64_t longLine_ = 0;
};

// The bytes go to the sink. A piece that is the whole of what the buffer
// holds goes as the buffer itself, which a sink on another thread keeps
// instead of copying it; the buffer is then another one, read afresh.
bool Loading::append(std::string_view bytes) {
    if (bytes.empty()) return true;
    // A line too long for the edit box ends the reading before its bytes go
    // to the sink. The lines before the last few bytes are kept aside for
    // noteUndecodable.
    if (bytes.size() >= kHeldBack) {
        lines_.feed(bytes.substr(0, bytes.size() - kHeldBack));
        linesBeforeTail_ = lines_;
        tail_.assign(bytes.substr(bytes.size() - kHeldBack));
        lines_.feed(bytes.substr(bytes.size() - kHeldBack));
    } else {
        lines_.feed(bytes);
        tail_.append(bytes);
        if (tail_.size() > kHeldBack) {
            linesBeforeTail_.feed(std::string_view(tail_).substr(0, tail_.size() - kHeldBack));
            tail_.erase(0, tail_.size() - kHeldBack);
        }
    }
    if (options_.maxLineBytes != UINT64_MAX) {
        longLine_ = lines_.lineLongerThan(options_.maxLineBytes);
        if (longLine_ > 0) return false;
    }
    if (!bufferValid_ || bytes.data() != buffer_.get() || bytes.size() != bufferSize_)
        return sink_.append(bytes) || outOfMemory();
    const char* const held = buffer_.get();
    const bool appended = sink_.appendBuffer(buffer_, bufferSize_, bufferCapacity_);
    if (buffer_.get() != held) bufferValid_ = false;
    if (buffer_ == nullptr) buffer_.reset(new char[bufferCapacity_]);
    return appended || outOfMemory();
}

template <class Take>
bool Loading::eachPiece(std::uint64_t offset, Take take) {
    for (;;) {
        const bool held = bufferValid_ && offset >= bufferOffset_ &&
                          (offset < bufferOffset_ + bufferSize_ || (bufferLast_ && offset == bufferOffset_ + bufferSize_));
        if (!held) {
            const std::size_t capacity = offset == 0 ? std::max<std::size_t>(readSize_, 4) : readSize_;
            std::size_t got = 0;
            const ReadFailure read = source_.read(offset, buffer_.get(), capacity, got, error_.error);
            if (read != ReadFailure::None) {
                bufferValid_ = false;
                error_.failure = read;
                return false;
            }
            bufferOffset_ = offset;
            bufferSize_ = got;
            bufferLast_ = got < capacity;
            bufferValid_ = true;
        }
        const std::size_t skip = static_cast<std::size_t>(offset - bufferOffset_);
        const std::string_view piece(buffer_.get() + skip, bufferSize_ - skip);
        if (!piece.empty() && !take(piece)) return true;
        if (bufferLast_ || bufferSize_ == 0) return true;
        offset = bufferOffset_ + bufferSize_;
    }
}

bool Loading::run(std::u16string_view requested) {
    bufferCapacity_ = std::max<std::size_t>(pieceSize_, 4);
    buffer_.reset(new char[bufferCapacity_]);
    if (!eachPiece(0, [&](std::string_view piece) {
            head_.append(piece.substr(0, kGuessSampleBytes - head_.size()));
            return head_.size() < kGuessSampleBytes;
        })) {
        return fail();
    }
    const std::string headBytes(std::string_view(head_).substr(0, 3));
    std::u16string name(requested);
    std::size_t bom = 0;
    if (!name.empty()) {
        bom = static_cast<std::size_t>(requestedBomLength(headBytes, name));
    } else {
        DetectedEncoding byMark = detectEncodingByMark(headBytes);
        if (byMark.name.empty()) return detectThenLoad(normalisedEncodingName(detectionFallback({}))) || fail();
        name = std::move(byMark.name);
        bom = static_cast<std::size_t>(byMark.bomLength);
    }
    name = normalisedEncodingName(name);
    const bool loaded = asciiUpper(name) == u"UTF-8" ? loadAsIs(name, bom) : loadDecoded(name, bom, asciiMapsToItself(name));
    if (!loaded) return fail();
    // Bytes without a mark that did not decode in the charset asked for:
    // what they may be in instead.
    if (undecodable_ > 0 && bom == 0 && detectEncodingByMark(headBytes).name.empty() && !looksLikeUtf8(head_))
        rankGuesses();
    return true;
}

std::u16string Loading::appliedGuess() const {
    if (behavesAsWindows() || out_.guesses.empty()) return {};
    const CharsetGuess& best = out_.guesses.front();
    const CatalogueCharset* charset = findCatalogueCharset(best.charset);
    if (!isConfidentGuess(best) || charset == nullptr) return {};
    const int codePage = activeCodePage();
    if (best.charset == legacyCharsetName(codePage)) return {};
    // A guess that reads the start of the bytes as the legacy code page does
    // changes nothing but the name.
    const std::string legacy = converterNameForCodePage(codePage);
    std::u16string asGuessed;
    std::u16string asLegacy;
    CodePageDecoding guessed;
    CodePageDecoding legacyDecoding;
    if (!legacy.empty() && decodeToUtf16(legacy, head_, asLegacy, &legacyDecoding) &&
        decodeToUtf16(charset->converter, head_, asGuessed, &guessed) && asGuessed == asLegacy)
        return {};
    return best.charset;
}

// Bytes that name no encoding: UTF-8 when they look like it. They go to the
// edit box as they are while they may still be, and counting goes on alone
// once they look otherwise; if they are UTF-8 after all, the rest follows.
bool Loading::detectThenLoad(const std::u16string& fallback) {
    Utf8Scan scan;
    Utf8Scan resume;
    bool appending = true;
    bool started = false;
    std::uint64_t offset = 0;
    std::uint64_t stoppedAt = 0;
    bool sinkFailed = false;
    // Once the bytes look like the fallback's, that decoder measures them in
    // the same pass.
    CodePageStreamDecoder measurer;
    Measured measured;
    bool measuring = false;
    // Scanning stops once the invalid bytes are more than the rest could
    // outweigh even as valid sequences of two bytes (and goes on from there
    // if the file turns out longer than it was).
    bool decided = false;
    std::uint64_t decidedAt = 0;
    std::uint64_t decidedSize = 0;
    const bool read = eachPiece(0, [&](std::string_view piece) {
        const std::uint64_t at = offset;
        offset += piece.size();
        if (!appending) {
            if (!decided) {
                scan.feed(piece);
                const std::uint64_t size = source_.sizeHint();
                const std::uint64_t rest = size > offset ? size - offset : 0;
                if (scan.invalidBytes() >= scan.validSequences() + (rest + 3) / 2 + 1) {
                    decided = true;
                    decidedAt = offset;
                    decidedSize = size;
                }
            }
            if (measuring) measured.bytes += measurer.measure(piece, false);
            return true;
        }
        const Utf8Scan before = scan;
        scan.feed(piece);
        if (scan.validSequences() > scan.invalidBytes() || scan.ascii()) {
            if (!started) {
                started = true;
                if (!start(sizeFrom(0))) return !(sinkFailed = true);
            }
            noteUndecodable(scan.invalidBytes() - before.invalidBytes(), piece, IllFormed::AsDetected);
            lineBreaks_.feed(piece);
            return append(piece) || !(sinkFailed = true);
        }
        appending = false;
        stoppedAt = at;
        resume = before;
        scan.drop(Utf8Scan::Length);
        // The bytes before this piece went to the edit box; measuring them
        // is left for when they turn out to be needed.
        measured.converter = streamConverterFor(fallback);
        measuring = at == 0 && !measured.converter.empty() && measurer.open(measured.converter) && measurer.canMeasure();
        if (measuring) measured.bytes += measurer.measure(piece, false);
        return true;
    });
    if (!read || sinkFailed) return false;
    if (decided && offset > decidedSize) {
        decided = false;
        if (!eachPiece(decidedAt, [&](std::string_view piece) {
                scan.feed(piece);
                return true;
            })) {
            return false;
        }
    }
    if (!decided) scan.finish();
    std::u16string name = !decided && scan.looksLikeUtf8() ? std::u16string(u"UTF-8") : fallback;
    // Under YUNJIAN_ACP the guesses are only reported: they are ranked on a
    // thread of their own while the text is made.
    std::thread guessing;
    std::vector<CharsetGuess> reported;
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) thread.join();
        }
    } join{guessing};
    if (name != u"UTF-8") {
        const bool ascii = !decided && scan.ascii();
        // Bytes that are not UTF-8 (or ASCII that may be a 7-bit charset):
        // ranked guesses; without YUNJIAN_ACP a confident one that reads
        // them otherwise than the legacy code page is what they are read in.
        if (!ascii || hasSevenBitEscapes(head_)) {
            if (behavesAsWindows()) {
                try {
                    guessing = std::thread([this, &reported, codePage = activeCodePage()] {
                        try {
                            reported = rankCharsets(head_, codePage);
                        } catch (const std::bad_alloc&) {
                        }
                    });
                } catch (const std::system_error&) {
                    rankGuesses();
                }
            } else {
                rankGuesses();
                std::u16string guessed = appliedGuess();
                if (!guessed.empty()) name = std::move(guessed);
            }
        }
        // ASCII is UTF-8 where new text is.
        if (ascii && name == fallback && newTextIsUtf8()) name = u"UTF-8";
    }
    const auto withGuesses = [&](bool loaded) {
        if (guessing.joinable()) {
            guessing.join();
            out_.guesses = std::move(reported);
        }
        return loaded;
    };
    const bool asIs = asciiUpper(name) == u"UTF-8" || (asciiMapsToItself(name) && scan.ascii());
    if (!asIs) {
        if (!measuring) return withGuesses(loadDecoded(name, 0, false));
        measured.bytes += measurer.measure({}, true);
        return withGuesses(loadDecoded(name, 0, false, &measured));
    }
    if (appending) {
        // Bytes held back at the end, counted by finish(): the last line's.
        noteUndecodable(scan.invalidBytes() - undecodable_, {}, IllFormed::AsDetected);
        return withGuesses(finished(name, 0, scan.utf16Length(), asciiUpper(name)));
    }
    if (!started && !start(sizeFrom(0))) return false;
    if (!appendAsIs(stoppedAt, resume)) return false;
    return withGuesses(finished(name, 0, resume.utf16Length(), asciiUpper(name)));
}

// The bytes are what the edit box holds.
bool Loading::loadAsIs(const std::u16string& name, std::size_t from) {
    readSize_ = pieceSize_;
    if (!start(sizeFrom(from))) return false;
    Utf8Scan scan;
    if (!appendAsIs(from, scan)) return false;
    return finished(name, from, scan.utf16Length(), asciiUpper(name));
}

bool Loading::appendAsIs(std::size_t from, Utf8Scan& scan) {
    bool sinkFailed = false;
    if (!eachPiece(from, [&](std::string_view piece) {
            const std::size_t invalid = scan.invalidBytes();
            scan.feed(piece);
            noteUndecodable(scan.invalidBytes() - invalid, piece, IllFormed::AsDetected);
            lineBreaks_.feed(piece);
            return append(piece) || !(sinkFailed = true);
        }) ||
        sinkFailed) {
        return false;
    }
    const std::size_t invalid = scan.invalidBytes();
    scan.finish();
    noteUndecodable(scan.invalidBytes() - invalid, {}, IllFormed::AsDetected);
    return true;
}

// The converter that decodes a code page or charset as decodeText does,
// when it is one that decodes in pieces; empty for UTF-16 and for the names
// decodeText has decoded whole.
std::string streamConverterFor(const std::u16string& name) {
    const std::u16string upper = asciiUpper(name);
    if (upper == u"UTF-16" || upper == u"UTF-16LE" || upper == u"UTF-16BE") return {};
    std::string converter;
    if (upper == asciiUpper(systemCharset())) {
        converter = converterNameForCodePage(activeCodePage());
    } else {
        converter = converterNameForCharset(utf8FromUtf16(name));
        // The data stream's own readers, which also drop a second mark.
        if (converter == "UTF-16LE" || converter == "UTF-16BE" || converter == "UTF-8") converter.clear();
    }
    return converter;
}

bool Loading::loadDecoded(const std::u16string& name, std::size_t from, bool asciiShortcut, Measured* measured) {
    lineBreaks_ = LineBreaks();
    readSize_ = std::min(pieceSize_, kDecodedPieceSize);
    const std::u16string upper = asciiUpper(name);
    if (upper == u"UTF-16" || upper == u"UTF-16LE") return loadUtf16(name, from, false);
    if (upper == u"UTF-16BE") return loadUtf16(name, from, true);
    const std::string converter = streamConverterFor(name);
    if (converter.empty()) return loadWhole(name, from);
    return loadConverted(name, from, converter, asciiShortcut, measured);
}

bool Loading::loadConverted(const std::u16string& name, std::size_t from, const std::string& converter,
                            bool asciiShortcut, Measured* premeasured) {
    CodePageStreamDecoder decoder;
    if (!decoder.open(converter)) return loadWhole(name, from);
    // A first pass measures the text (the edit box then takes it without
    // growing) and tells whether it is ASCII, which needs no decoding;
    // detection may have measured it already.
    std::size_t expected = 0;
    bool measured = false;
    if (premeasured != nullptr && premeasured->converter == converter) {
        expected = premeasured->bytes;
        measured = true;
    } else if (decoder.canMeasure() || asciiShortcut) {
        bool ascii = asciiShortcut;
        if (!eachPiece(from, [&](std::string_view piece) {
                if (ascii) ascii = isAscii(piece);
                if (decoder.canMeasure()) expected += decoder.measure(piece, false);
                return ascii || decoder.canMeasure();
            })) {
            return false;
        }
        if (ascii) return loadAsIs(name, from);
        if (decoder.canMeasure()) {
            expected += decoder.measure({}, true);
            measured = true;
        }
    }
    bool started = false;
    bool sinkFailed = false;
    std::uint64_t read = 0;
    auto put = [&](std::string_view text) {
        if (!decoder.ok()) return false;
        if (!started) {
            // Without a measure, the text so far tells how large the rest is.
            if (!measured) {
                const double ratio = read > 0 ? static_cast<double>(text.size()) / static_cast<double>(read) : 1.0;
                expected = text.size() + static_cast<std::size_t>(static_cast<double>(sizeFrom(from + read)) * ratio * 1.05);
            }
            started = true;
            if (!start(expected)) return !(sinkFailed = true);
        }
        noteUndecodable(decoder.rawBytes() - undecodable_, text);
        lineBreaks_.feed(text);
        return append(text) || !(sinkFailed = true);
    };
    if (!eachPiece(from, [&](std::string_view piece) {
            read += piece.size();
            return put(decoder.feed(piece));
        })) {
        return false;
    }
    if (sinkFailed) return false;
    if (decoder.ok()) put(decoder.finish());
    if (sinkFailed) return false;
    if (!decoder.ok()) {
        // Its lines did not match the bytes' lines: the text is made whole.
        lineBreaks_ = LineBreaks();
        return loadWhole(name, from);
    }
    return finished(name, from, decoder.units(), asciiUpper(name));
}

bool Loading::loadUtf16(const std::u16string& name, std::size_t from, bool bigEndian) {
    Utf16Pieces decoder(bigEndian);
    // Each unit of two bytes is one to three bytes in the edit box; a first
    // estimate from the start of the text, the rest grows.
    bool started = false;
    bool sinkFailed = false;
    std::uint64_t read = 0;
    auto put = [&](std::string_view text) {
        if (!started) {
            const double ratio = read > 0 ? static_cast<double>(text.size()) / static_cast<double>(read) : 1.0;
            started = true;
            if (!start(text.size() + static_cast<std::size_t>(static_cast<double>(sizeFrom(from + read)) * ratio * 1.05)))
                return !(sinkFailed = true);
        }
        noteUndecodable(decoder.rawBytes() - undecodable_, text);
        lineBreaks_.feed(text);
        return append(text) || !(sinkFailed = true);
    };
    if (!eachPiece(from, [&](std::string_view piece) {
            read += piece.size();
            return put(decoder.feed(piece, false));
        }) ||
        sinkFailed) {
        return false;
    }
    if (!put(decoder.feed({}, true)) && sinkFailed) return false;
    return finished(name, from, decoder.units(), bigEndian ? u"UTF-16BE" : u"UTF-16LE");
}

// Charsets that do not read their lines on their own are decoded whole.
bool Loading::loadWhole(const std::u16string& name, std::size_t from) {
    // The bytes and their text are held whole here, which a file larger
    // than the memory left must not attempt.
    if (options_.availableMemory && sizeFrom(from) > options_.availableMemory()) return outOfMemory();
    std::string bytes;
    bytes.reserve(sizeFrom(from));
    if (!eachPiece(from, [&](std::string_view piece) {
            bytes.append(piece);
            return true;
        })) {
        return false;
    }
    std::u16string text;
    ConversionReport report;
    if (!decodeText(bytes, name, text, &report)) {
        error_.encodingWithoutConverter = report.charset;
        return false;
    }
    bytes = std::string();
    const std::string utf8 = utf8FromUtf16(text, Utf8Form::Editor);
    if (!start(utf8.size())) return false;
    noteUndecodable(report.rawBytes, utf8);
    lineBreaks_.feed(utf8);
    if (!append(utf8)) return false;
    return finished(name, from, text.size(), std::move(report.rawBytesEncoding));
}

bool loadHere(Source& source, std::u16string_view requested, EditorTextSink& sink, EditorText& out,
              FileReadError& error, const EditorTextLoadOptions& options) {
    bool loaded = false;
    try {
        Loading loading(source, sink, out, error, options);
        loaded = loading.run(requested);
    } catch (const std::bad_alloc&) {
        error = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
    } catch (const std::length_error&) {
        error = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
    }
    return loaded;
}

// The sink of a loading on a thread of its own: what it is given waits in a
// short queue (the loading waits when it is full) until the calling thread
// hands it to the real sink.
class PipedSink final : public EditorTextSink {
public:
    bool start(std::size_t bytes) override {
        Item item;
        item.start = true;
        item.size = bytes;
        return push(std::move(item));
    }
    bool append(std::string_view bytes) override {
        Item item;
        item.bytes = takeString();
        item.bytes.assign(bytes);
        return push(std::move(item));
    }
    // The loading's read buffer is kept as it is, and a spare one of the
    // same size takes its place: the bytes are not copied on their way.
    bool appendBuffer(std::unique_ptr<char[]>& buffer, std::size_t size, std::size_t capacity) override {
        Item item;
        item.block = std::move(buffer);
        item.size = size;
        item.capacity = capacity;
        buffer = takeBlock(capacity);
        return push(std::move(item));
    }
    // The loading has ended: nothing more comes.
    void close() {
        const std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    // On the calling thread: hands everything to `target` until the loading
    // has ended. False when the target was short of memory; the loading then
    // stops at its next piece.
    bool drain(EditorTextSink& target) {
        bool failed = false;
        for (;;) {
            Item item;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
                if (queue_.empty()) return !failed;
                item = std::move(queue_.front());
                queue_.pop_front();
                changed_.notify_all();
            }
            if (!failed) {
                bool handed = false;
                try {
                    handed = item.start   ? target.start(item.size)
                             : item.block ? target.append(std::string_view(item.block.get(), item.size))
                                          : target.append(item.bytes);
                } catch (const std::bad_alloc&) {
                } catch (const std::length_error&) {
                }
                if (!handed) {
                    failed = true;
                    const std::lock_guard<std::mutex> lock(mutex_);
                    failed_ = true;
                    changed_.notify_all();
                }
            }
            if (item.block)
                giveBlock(std::move(item.block), item.capacity);
            else if (!item.start)
                giveString(std::move(item.bytes));
        }
    }

private:
    struct Item {
        bool start = false;
        std::size_t size = 0;  // the text's size for start, the block's bytes
        std::string bytes;
        std::unique_ptr<char[]> block;
        std::size_t capacity = 0;  // the block's
    };
    static constexpr std::size_t kWaiting = 3;
    bool push(Item item) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < kWaiting || failed_; });
        if (failed_) return false;
        queue_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }
    std::string takeString() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.empty()) return {};
        std::string buffer = std::move(spare_.back());
        spare_.pop_back();
        return buffer;
    }
    void giveString(std::string buffer) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spare_.size() < kWaiting + 1) spare_.push_back(std::move(buffer));
    }
    // A spare block of `capacity` bytes; null when there is none.
    std::unique_ptr<char[]> takeBlock(std::size_t capacity) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (spareBlocks_.empty() || spareCapacity_ != capacity) return nullptr;
        std::unique_ptr<char[]> block = std::move(spareBlocks_.back());
        spareBlocks_.pop_back();
        return block;
    }
    void giveBlock(std::unique_ptr<char[]> block, std::size_t capacity) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (capacity != spareCapacity_) {
            spareBlocks_.clear();
            spareCapacity_ = capacity;
        }
        if (spareBlocks_.size() < kWaiting + 1) spareBlocks_.push_back(std::move(block));
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    std::vector<std::string> spare_;
    std::vector<std::unique_ptr<char[]>> spareBlocks_;
    std::size_t spareCapacity_ = 0;
    bool closed_ = false;
    bool failed_ = false;
};

bool load(Source& source, std::u16string_view requested, EditorTextSink& sink, EditorText& out, FileReadError& error,
          const EditorTextLoadOptions& options) {
    out = EditorText{};
    error = FileReadError{};
    bool loaded = false;
    std::optional<PipedSink> pipe;
    std::thread reader;
    if (source.sizeHint() >= options.overlapFrom) {
        try {
            pipe.emplace();
            reader = std::thread([&] {
                loaded = loadHere(source, requested, *pipe, out, error, options);
                pipe->close();
            });
        } catch (const std::system_error&) {
            // No thread to be had: the loading runs here.
        } catch (const std::bad_alloc&) {
        }
    }
    if (!reader.joinable()) {
        loaded = loadHere(source, requested, sink, out, error, options);
    } else {
        const bool handed = pipe->drain(sink);
        reader.join();
        if (!handed) {
            loaded = false;
            error = FileReadError{ReadFailure::TooLarge, ENOMEM, {}};
        }
    }
    if (!loaded && error.failure == ReadFailure::TooLarge && error.fileBytes == 0) error.fileBytes = source.sizeHint();
    if (!loaded) out = EditorText{};
    return loaded;
}

}  // namespace

bool loadFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorTextSink& sink,
                       EditorText& out, FileReadError& error, const EditorTextLoadOptions& options) {
    out = EditorText{};
    error = FileReadError{};
    FileReader file;
    const ReadFailure opened = file.open(utf8FromUtf16(path), error.error);
    if (opened != ReadFailure::None) {
        error.failure = opened;
        return false;
    }
    FileSource source(file);
    if (!load(source, requestedEncoding, sink, out, error, options)) return false;
    out.identity = file.identity();
    return true;
}

bool loadBytesForEditor(std::string_view bytes, std::u16string_view requestedEncoding, EditorTextSink& sink,
                        EditorText& out, FileReadError& error, const EditorTextLoadOptions& options) {
    MemorySource source(bytes, options.claimedSize);
    return load(source, requestedEncoding, sink, out, error, options);
}

bool decodeForEditor(std::string bytes, std::u16string_view requestedEncoding, EditorText& out,
                     FileReadError& error) {
    std::string text;
    StringSink sink(text);
    if (!loadBytesForEditor(bytes, requestedEncoding, sink, out, error)) return false;
    out.utf8 = std::move(text);
    return true;
}

bool readFileForEditor(const std::u16string& path, std::u16string_view requestedEncoding, EditorText& out,
                       FileReadError& error) {
    std::string text;
    StringSink sink(text);
    if (!loadFileForEditor(path, requestedEncoding, sink, out, error)) return false;
    out.utf8 = std::move(text);
    return true;
}

}  // namespace yunjian
