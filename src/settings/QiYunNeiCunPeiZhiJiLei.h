// 栖云内存配置集类 (in-memory configuration set): named sections of key/value
// texts kept in memory, loaded from and saved to the configuration file.
//
// File format: UTF-16 little-endian with the mark FF FE; for each section
// that has keys, in code-unit order of the names, the line "[name]" and then
// one line "key=value" per key in code-unit order; every line ends with CR LF.
// No blank lines, comments or spaces around "=".
//
// Every read and write works on memory; only Save touches the file, and only
// when the serialised content differs from what was last loaded from or
// written to that file, so calling Save often is cheap.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

class QiYunNeiCunPeiZhiJiLei {
public:
    QiYunNeiCunPeiZhiJiLei() = default;
    virtual ~QiYunNeiCunPeiZhiJiLei() = default;

    // Replaces the whole content by the file's content. A missing file gives
    // an empty configuration; lines that do not parse are skipped. Always
    // true, as callers start with whatever could be loaded.
    bool Open(const std::u16string& path);

    // Writes the content to path (empty: the path of the last Open) unless
    // that file already holds exactly this content. True when the file is up
    // to date afterwards; on false, reason (when given) says why.
    bool Save(const std::u16string& path = {}, std::string* reason = nullptr);

    void SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    std::u16string GetValue(std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue = {}) const;

    enum DeleteResult { Deleted = 0, NoSuchSection = 1, NoSuchKey = 2 };
    // An empty key deletes the whole section.
    int DeleteValue(std::u16string_view section, std::u16string_view key);

    // Clears list, then appends every key that passes all filters, section by
    // section and key by key in stored order. An empty filter passes all;
    // sectionName must equal the section's name; the others are
    // case-sensitive substring tests. Returns the size of list.
    int ListKeys(std::vector<std::u16string>& list, std::u16string_view keyMustContain = {},
                 std::u16string_view keyMustNotContain = {}, std::u16string_view sectionName = {},
                 std::u16string_view sectionMustContain = {},
                 std::u16string_view sectionMustNotContain = {}) const;

    // The content in file form without the byte-order mark, as UTF-16LE bytes.
    std::string SerializedBytes() const;

    // The path of the last Open.
    const std::u16string& FilePath() const { return filePath_; }
    // SHA-1 (40 lower-case hex digits) of the content last loaded from or
    // written to the file; empty before the first Open.
    const std::string& ContentDigest() const { return digest_; }

    // Called before each section while Save serialises, so the front end can
    // keep its window responsive. The callback may change the configuration;
    // serialisation then goes on with the sections as they are at that moment.
    void SetSectionPump(std::function<void()> pump) { pump_ = std::move(pump); }

private:
    using Section = std::map<std::u16string, std::u16string, std::less<>>;

    // pump, when given, runs before each section; sections are looked up by
    // name after it, as it may have changed them.
    std::string serialize(const std::function<void()>* pump) const;

    std::u16string filePath_;
    std::string digest_;
    // The file that digest_ describes; Save skips writing only to that file.
    std::u16string digestPath_;
    // Set when Open found the file but could not read it: Save then refuses
    // to overwrite it with a near-empty configuration.
    bool unreadable_ = false;
    std::string unreadableReason_;
    std::map<std::u16string, Section, std::less<>> sections_;
    std::function<void()> pump_;
};

}  // namespace yunjian
