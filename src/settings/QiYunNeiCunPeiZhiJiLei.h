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
//
// A file that cannot be read in full is never lost: Open keeps its bytes as a
// dated copy beside it (the only thing Open ever writes) before a Save may
// replace it, and a file that could not be read at all, or whose copy could
// not be made, is never overwritten.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yunjian {

// Why a configuration file could be read only in part, or not at all.
enum class ConfigDamage {
    None,
    // Larger than kMaxConfigFileSize: not read at all.
    TooLarge,
    // UTF-16 text with one byte left over: the file ends inside a character.
    OddLength,
    // Marked as UTF-8 but holding bytes that are not UTF-8.
    InvalidUtf8,
    // Text without a single line break: not in a form the settings are
    // written in (UTF-8 or UTF-16BE without a mark, zeros, other data).
    UnknownForm,
    // A line that is neither "[name]" nor "key=value" inside a section.
    UnparsedLine,
    // The last line has no line break: the file ends inside a line.
    UnfinishedLastLine,
};

// The forms in which a configuration file is read. Only the first is ever
// written; a file in another form is rewritten in it by the next Save.
enum class ConfigTextForm { Utf16LeWithMark, Utf16LeWithoutMark, Utf16BeWithMark, Utf8WithMark };

// What Open found at the configuration path.
struct ConfigOpenReport {
    enum class State {
        Missing,     // no file: every setting takes its default
        Read,        // read in full
        Unreadable,  // there but not readable (folder, pipe, no permission): never overwritten
        Damaged,     // read in part or not at all; see damage and copyPath
    };
    // error for a path that exists but is not a regular file.
    static constexpr int kNotRegularFile = -1;

    State state = State::Missing;
    ConfigTextForm form = ConfigTextForm::Utf16LeWithMark;
    ConfigDamage damage = ConfigDamage::None;
    // UnparsedLine: the first such line, counted from 1.
    int damagedLine = 0;
    // Damaged: the file that holds the damaged file's bytes; empty when no
    // copy could be made, and then the file is never overwritten.
    std::u16string copyPath;
    // Unreadable: why (an error number or kNotRegularFile). Damaged without
    // a copy: why the copy could not be made.
    int error = 0;
};

// Why the last Save did not bring the file up to date.
struct ConfigSaveFailure {
    enum class Kind {
        None,
        NoPath,              // neither a path given nor one opened
        FileUnreadable,      // the opened file exists but could not be read
        DamagedFileNotKept,  // the opened file is damaged and no copy of it could be made
        WriteFailed,         // the write itself failed; see writeReason
    };
    Kind kind = Kind::None;
    // WriteFailed: the writer's reason, in words for the user.
    std::string writeReason;

    bool failed() const { return kind != Kind::None; }
};

// A configuration file larger than this is not read: the program never
// writes one of even a small fraction of this size.
inline constexpr std::uint64_t kMaxConfigFileSize = 16u << 20;

class QiYunNeiCunPeiZhiJiLei {
public:
    QiYunNeiCunPeiZhiJiLei() = default;
    virtual ~QiYunNeiCunPeiZhiJiLei() = default;

    // Replaces the whole content by the file's content. A missing file gives
    // an empty configuration; a damaged one gives whatever lines could be
    // read, and its bytes are kept as a dated copy beside it (see
    // OpenReport). Always true, as callers start with whatever could be
    // loaded.
    bool Open(const std::u16string& path);

    // Replaces the whole content by what the file bytes hold, as Open does
    // with a file's bytes, and says what it found (state Read or Damaged,
    // never a copy). Touches no file; the path of the last Open stays, and
    // the next Save writes whatever the content is.
    ConfigOpenReport OpenBytes(std::string_view bytes);

    // What the last Open found.
    const ConfigOpenReport& OpenReport() const { return openReport_; }

    // Writes the content to path (empty: the path of the last Open) unless
    // that file already holds exactly this content. True when the file is up
    // to date afterwards; on false, LastSaveFailure says why.
    bool Save(const std::u16string& path = {});

    // Why the last Save failed; no failure after a successful Save and after
    // Open.
    const ConfigSaveFailure& LastSaveFailure() const { return lastSaveFailure_; }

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
    // keep its window responsive. The callback may change the configuration
    // and may even save it; the file then gets the content as it is once
    // the callback has returned. It is not called again while it runs.
    void SetSectionPump(std::function<void()> pump) { pump_ = std::move(pump); }

    // The name of the copy that keeps a damaged file's bytes: path +
    // ".损坏-" + YYYYMMDD-HHMMSS of the given local time, + "-" + attempt
    // from the second attempt on.
    static std::u16string DamagedCopyPath(const std::u16string& path, int year, int month, int day, int hour,
                                          int minute, int second, int attempt);

private:
    using Section = std::map<std::u16string, std::u16string, std::less<>>;

    // Replaces the content by what the bytes hold; sets digest_ to the
    // digest of the bytes after the mark and rewriteDue_ for a damaged
    // file or one in another form.
    ConfigOpenReport parse(std::string_view bytes);

    // pump, when given, runs before each section; sections are looked up by
    // name after it, as it may have changed them.
    std::string serialize(const std::function<void()>* pump) const;
    // The content to write: serialised with the pump, and once more without
    // it when the pump changed anything, so the bytes describe one moment.
    std::string serializeForSave();
    bool failSave(ConfigSaveFailure::Kind kind, std::string writeReason = {});

    std::u16string filePath_;
    std::string digest_;
    // The file that digest_ describes; Save skips writing only to that file.
    std::u16string digestPath_;
    ConfigOpenReport openReport_;
    // The opened file is damaged or in another form and is rewritten by the
    // next Save to it even when the content matches digest_.
    bool rewriteDue_ = false;
    ConfigSaveFailure lastSaveFailure_;
    // Counts changes of the content, so Save can tell whether the pump made any.
    std::uint64_t generation_ = 0;
    bool saving_ = false;
    std::map<std::u16string, Section, std::less<>> sections_;
    std::function<void()> pump_;
};

}  // namespace yunjian
