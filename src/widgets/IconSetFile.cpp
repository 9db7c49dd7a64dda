/*
 * Reads and writes the icon set format. parse walks the bytes one header line at a time with
 * readDecimal and builds the images in a local map. That map is moved into images_ only at the
 * end, so a failure anywhere leaves the set empty. load checks the file size, reads the whole file
 * and passes it to parse. serialise writes the map in ascending number order, in the layout parse
 * reads.
 */
#include "widgets/IconSetFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace yunjian {
namespace {

// Reads an unsigned decimal of 1 to 9 digits without sign or leading zero
// at `pos`, advancing it; false when there is none.
bool readDecimal(std::string_view text, std::size_t& pos, long long& value) {
    std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // Nine digits bound the value by 999999999, which fits an int and equals kMaxNumber; a
        // tenth digit fails instead of overflowing.
        if (pos - start == 9) return false;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return false;
    // "0" alone is accepted but "07" is not, so each number has exactly one spelling.
    if (text[start] == '0' && pos - start > 1) return false;
    return true;
}

bool fail(std::string* reason, std::string text, std::size_t offset) {
    // For example, "bad image length at byte 17".
    if (reason) *reason = text + " at byte " + std::to_string(offset);
    return false;
}

}  // namespace

bool IconSetFile::parse(std::string_view bytes, std::string* reason) {
    images_.clear();
    if (bytes.substr(0, kMagic.size()) != kMagic) {
        if (reason) *reason = "not an icon set (missing header \"QIYUN-SVGS 1\")";
        return false;
    }
    std::map<int, std::string> images;
    std::size_t pos = kMagic.size();
    for (;;) {
        // A cut file ends here: every image so far was complete, but the trailer is missing.
        if (pos == bytes.size()) return fail(reason, "file ends without the END line", pos);
        // The trailer is tested before a header line can be read; a header starts with a digit, so
        // "END" can never be one.
        if (bytes.substr(pos, kTrailer.size()) == kTrailer) {
            if (pos + kTrailer.size() != bytes.size())
                return fail(reason, "bytes after the END line", pos + kTrailer.size());
            break;
        }
        const std::size_t lineStart = pos;
        long long number = 0;
        long long length = 0;
        if (!readDecimal(bytes, pos, number))
            return fail(reason, "bad image number", lineStart);
        if (pos >= bytes.size() || bytes[pos] != ' ')
            return fail(reason, "expected a space after the image number", pos);
        ++pos;
        if (!readDecimal(bytes, pos, length))
            return fail(reason, "bad image length", pos);
        if (pos >= bytes.size() || bytes[pos] != '\n')
            return fail(reason, "expected the end of the image header line", pos);
        ++pos;
        // Compared with the bytes left instead of added to pos, so no sum can overflow. The length
        // is never negative, since readDecimal reads no sign.
        if (static_cast<unsigned long long>(length) > bytes.size() - pos)
            return fail(reason, "image " + std::to_string(number) + " is cut short", pos);
        std::string_view svg = bytes.substr(pos, static_cast<std::size_t>(length));
        pos += static_cast<std::size_t>(length);
        if (pos >= bytes.size() || bytes[pos] != '\n')
            return fail(reason, "expected a line feed after image " + std::to_string(number), pos);
        ++pos;
        // emplace keeps an existing entry and reports false, which catches a repeated number.
        if (!images.emplace(static_cast<int>(number), std::string(svg)).second)
            return fail(reason, "image " + std::to_string(number) + " appears twice", lineStart);
    }
    images_ = std::move(images);
    return true;
}

std::string IconSetFile::serialise() const {
    std::string out(kMagic);
    for (const auto& [number, svg] : images_) {
        out += std::to_string(number);
        out += ' ';
        out += std::to_string(svg.size());
        out += '\n';
        out += svg;
        out += '\n';
    }
    out += kTrailer;
    return out;
}

bool IconSetFile::load(const std::u16string& path, std::string* reason) {
    images_.clear();
    const std::filesystem::path p(path);
    std::error_code ec;
    // The size is checked before anything is read, so an oversized file is never loaded into
    // memory.
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) {
        if (reason) *reason = ec.message();
        return false;
    }
    if (size > kMaxFileBytes) {
        if (reason) *reason = "file too large for an icon set";
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    // Sized exactly to the file; if the file shrinks before it is read, the read fails.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        if (reason) *reason = "cannot read the file";
        return false;
    }
    return parse(bytes, reason);
}

bool IconSetFile::set(int number, std::string svg) {
    if (number < 0 || number > kMaxNumber) return false;
    // For an existing number the SVG is replaced.
    images_[number] = std::move(svg);
    return true;
}

const std::string* IconSetFile::find(int number) const {
    auto it = images_.find(number);
    // The pointer stays usable until the entry is replaced or the set is cleared, parsed or
    // loaded.
    return it == images_.end() ? nullptr : &it->second;
}

std::vector<int> IconSetFile::numbers() const {
    std::vector<int> out;
    out.reserve(images_.size());
    // Comes out in ascending order, because the map keeps its keys sorted.
    for (const auto& entry : images_) out.push_back(entry.first);
    return out;
}

}  // namespace yunjian
