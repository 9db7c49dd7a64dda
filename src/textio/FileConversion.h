// 文件转换 (file conversion): rewrites a file in place in another encoding,
// byte-order mark and line-break style. The file is read as the window reads
// it and written through the same safe writer as a save, so a conversion
// loses nothing a save would not: a text the target cannot hold is refused
// unless substitutes are asked for, and a file already in the target form
// is left alone (its inode and times unchanged).
#pragma once

#include "platform/WriteFileBytes.h"
#include "textio/LineBreakStyle.h"
#include "textio/SaveEncoding.h"
#include "textio/TextFileReading.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace yunjian {

// The encoding a conversion writes, named as a user names it: "UTF-8",
// "UTF-16LE" or "UTF-16BE", a charset of the catalogue (its name or its
// converter's, ASCII letters in any case), or "ANSI" for the legacy code
// page (its charset, upper-cased, as a save in ANSI stores it). Empty when
// the name is none of these, or when this system has no converter for it.
std::u16string conversionEncodingName(std::u16string_view name);

// Whether the encoding has a byte-order mark: UTF-8 and both UTF-16 orders.
bool encodingHasMark(std::u16string_view encodingName);

struct ConversionRequest {
    std::u16string encodingName;  // as conversionEncodingName gives it
    // Every line break becomes this one; without it the file's own breaks
    // stay as they are, mixed ones included.
    std::optional<LineBreakStyle> lineBreaks;
    // Whether to write a mark; without it a mark the file had is kept when
    // the target has marks. A mark for a target without one is never written.
    std::optional<bool> bom;
    // Characters the target cannot hold are written as "?" instead of
    // refusing the file.
    bool lossy = false;
    // Decides everything and writes nothing.
    bool dryRun = false;
};

enum class ConversionResult {
    Converted,  // written (with dryRun: would be written)
    Unchanged,  // the file already holds the bytes a conversion would write
    Refused,    // the target cannot hold the text; the file is untouched
    Failed,     // the file could not be read or written; see the report
};

struct ConversionOutcome {
    ConversionResult result = ConversionResult::Failed;
    // The file as it was read: its encoding as the window names it, its
    // mark, its line-break style (the window's rule for mixed breaks).
    std::u16string fromEncoding;
    bool fromBom = false;
    LineBreakStyle fromLineBreaks = LineBreakStyle::Win;
    // What the file holds afterwards (or would hold).
    std::u16string toEncoding;
    bool toBom = false;
    LineBreakStyle toLineBreaks = LineBreakStyle::Win;
    // Characters the target cannot hold, bytes the source could not decode
    // among them; written as "?" when lossy, else the reason for refusing.
    std::size_t unwritable = 0;
    UnwritableCharacter firstUnwritable;
    // Why it failed: reading (readError), the target's converter
    // (noConverter), the file changed by another program while it was
    // converted (changedMeanwhile), or writing (written).
    FileReadError readError;
    std::u16string noConverter;
    bool changedMeanwhile = false;
    WriteResult written;
};

ConversionOutcome convertFile(const std::u16string& path, const ConversionRequest& request);

// The text with every line break (CR LF, lone CR, lone LF) made `style`'s.
// The text is UTF-8 in the edit box's form, where a CR or LF byte is always
// a line break.
std::string withLineBreaks(std::string_view text, LineBreakStyle style);

}  // namespace yunjian
