// 图标集文件 (icon set file): the numbered SVG images of "qiyun.svgs", the
// program's icon set, read and written without any drawing.
//
// File format (all numbers in ASCII decimal, lines end in a single LF):
//
//   QIYUN-SVGS 1\n                  magic text and format version
//   <number> <length>\n              one header line per image ...
//   <length bytes of SVG>\n          ... followed by exactly that many bytes
//   ...                              and a LF after them
//   END\n                            trailer; its absence marks a cut file
//
// Image numbers are 0 to 999999999 and appear at most once; the images may
// come in any order and are written in ascending order. A length is counted
// in bytes, so an SVG may hold any byte, LF included. Nothing may follow the
// trailer. A file that breaks any of these rules is rejected as a whole: a
// damaged icon set shows no icons rather than wrong ones.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

class IconSetFile {
public:
    static constexpr std::string_view kMagic = "QIYUN-SVGS 1\n";
    static constexpr std::string_view kTrailer = "END\n";
    static constexpr int kMaxNumber = 999999999;
    // A larger file is refused before it is read: the program's own set is a
    // few dozen kilobytes.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u * 1024u;

    // Replaces the content with the images of `bytes`. On a malformed text
    // the set is left empty, false is returned and `reason` (when given)
    // says what is wrong and where.
    bool parse(std::string_view bytes, std::string* reason = nullptr);
    std::string serialise() const;

    // Reads and parses the file at `path` (UTF-16 path as everywhere in the
    // program). A missing, unreadable, oversized or malformed file gives
    // false with the reason and an empty set.
    bool load(const std::u16string& path, std::string* reason = nullptr);

    // Adds or replaces an image; a number outside 0..kMaxNumber is refused.
    bool set(int number, std::string svg);
    // The SVG bytes of an image, or nullptr when the set has no such number.
    const std::string* find(int number) const;
    std::vector<int> numbers() const;
    std::size_t size() const { return images_.size(); }
    bool empty() const { return images_.empty(); }
    void clear() { images_.clear(); }

private:
    std::map<int, std::string> images_;
};

}  // namespace yunjian
