#include "settings/QiYunNeiCunPeiZhiJiLei.h"

#include "platform/FileFailureText.h"
#include "platform/FileSystem.h"
#include "platform/NativeFile.h"
#include "platform/WriteFileBytes.h"
#include "util/Sha1.h"
#include "util/DateTimeText.h"
#include "util/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace yunjian {

namespace {

enum class ReadOutcome { Read, Missing, Unreadable, TooLarge };

ReadOutcome readWholeFile(const std::filesystem::path& native, std::string& bytes, int& error) {
    bytes.clear();
    std::error_code ec;
    const auto status = std::filesystem::status(native, ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadOutcome::Missing;
    if (ec) {
        error = ec.value();
        return ReadOutcome::Unreadable;
    }
    // A folder, a pipe or a device is not a configuration file; reading a
    // pipe could also wait forever.
    if (!std::filesystem::is_regular_file(status)) {
        error = std::filesystem::is_directory(status) ? EISDIR : ConfigOpenReport::kNotRegularFile;
        return ReadOutcome::Unreadable;
    }
    const std::uintmax_t size = std::filesystem::file_size(native, ec);
    if (!ec && size > kMaxConfigFileSize) return ReadOutcome::TooLarge;
    NativeFile file;
    error = file.openForReading(native.string());
    if (error == 0) error = file.readAll(bytes);
    if (error != 0) {
        bytes.clear();
        return ReadOutcome::Unreadable;
    }
    // The file may have grown since its size was taken.
    if (bytes.size() > kMaxConfigFileSize) {
        bytes.clear();
        return ReadOutcome::TooLarge;
    }
    return ReadOutcome::Read;
}

std::u16string decodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string text;
    text.resize(bytes.size() / 2);
    const int high = bigEndian ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i + 1 - high]) |
                                        (static_cast<unsigned char>(bytes[2 * i + high]) << 8));
    }
    return text;
}

void appendUnit(std::string& out, char16_t c) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
}

// A CR LF inside a stored text would end its line early and let the rest be
// read as a line of its own (even a section header), so it goes out as
// U+001E, the character that stands for CR LF inside a stored value.
void appendStoredText(std::string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            appendUnit(out, u'\x1E');
            ++i;
        } else {
            appendUnit(out, text[i]);
        }
    }
}

void appendLineEnd(std::string& out) {
    appendUnit(out, u'\r');
    appendUnit(out, u'\n');
}

bool contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

std::u16string twoDigits(int n) {
    return {static_cast<char16_t>(u'0' + n / 10 % 10), static_cast<char16_t>(u'0' + n % 10)};
}

// Copies the file at path to the first free dated name beside it. Never
// replaces an existing file; the copy is on the disk before this returns, as
// the original may be replaced next.
int keepDamagedCopy(const std::u16string& path, std::u16string& copyPath) {
    const DateTimeFields now = fieldsFromOleDate(currentOleDate());
    constexpr int kAttempts = 100;
    int error = EEXIST;
    for (int attempt = 1; attempt <= kAttempts && error == EEXIST; ++attempt) {
        const std::u16string candidate = QiYunNeiCunPeiZhiJiLei::DamagedCopyPath(
            path, now.year, now.month, now.day, now.hour, now.minute, now.second, attempt);
        std::error_code ec;
        // Without overwrite the target is created exclusively, so a file
        // of that name that appears meanwhile is not replaced either.
        std::filesystem::copy_file(nativePath(path), nativePath(candidate), std::filesystem::copy_options::none, ec);
        if (ec == std::errc::file_exists) continue;
        if (ec) {
            error = ec.value();
            // A partial copy is no copy; a file that was already there is
            // never removed (file_exists above).
            std::filesystem::remove(nativePath(candidate), ec);
            break;
        }
        NativeFile copy;
        error = copy.openForReading(nativePath(candidate));
        if (error == 0) error = copy.sync();
        if (error == 0) error = syncFolder(std::filesystem::path(nativePath(candidate)).parent_path().string());
        if (error == 0) copyPath = candidate;
    }
    return error;
}

}  // namespace

std::u16string QiYunNeiCunPeiZhiJiLei::DamagedCopyPath(const std::u16string& path, int year, int month, int day,
                                                      int hour, int minute, int second, int attempt) {
    std::u16string name = path + u".损坏-" + u16FromAscii(std::to_string(year)) + twoDigits(month) +
                          twoDigits(day) + u"-" + twoDigits(hour) + twoDigits(minute) + twoDigits(second);
    if (attempt > 1) name += u"-" + u16FromAscii(std::to_string(attempt));
    return name;
}

ConfigOpenReport QiYunNeiCunPeiZhiJiLei::OpenBytes(std::string_view bytes) {
    ConfigOpenReport report = parse(bytes);
    // The digest describes no file now, so the next Save writes.
    digestPath_.clear();
    return report;
}

ConfigOpenReport QiYunNeiCunPeiZhiJiLei::parse(std::string_view bytes) {
    sections_.clear();
    ++generation_;
    ConfigOpenReport report;
    report.state = ConfigOpenReport::State::Read;
    auto damaged = [&](ConfigDamage damage, int line = 0) {
        if (report.damage != ConfigDamage::None) return;
        report.state = ConfigOpenReport::State::Damaged;
        report.damage = damage;
        report.damagedLine = line;
    };

    // The settings file is UTF-16LE and starts with its mark FF FE, or with
    // as much of the mark as the file holds. A file with no mark at all is
    // read as UTF-16LE too, and UTF-16BE and UTF-8 files that say so by
    // their mark are read in their form.
    static constexpr std::string_view kLeMark = "\xFF\xFE";
    static constexpr std::string_view kBeMark = "\xFE\xFF";
    static constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    std::string_view body = bytes;
    std::u16string text;
    const std::size_t leMarkLength = std::min(body.size(), kLeMark.size());
    if (body.size() >= kUtf8Mark.size() && body.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
        report.form = ConfigTextForm::Utf8WithMark;
        body.remove_prefix(kUtf8Mark.size());
        if (!isValidUtf8(body)) damaged(ConfigDamage::InvalidUtf8);
        text = utf16FromUtf8(body);
    } else {
        bool bigEndian = false;
        if (leMarkLength > 0 && body.substr(0, leMarkLength) == kLeMark.substr(0, leMarkLength)) {
            body.remove_prefix(leMarkLength);
        } else if (body.substr(0, kBeMark.size()) == kBeMark) {
            report.form = ConfigTextForm::Utf16BeWithMark;
            bigEndian = true;
            body.remove_prefix(kBeMark.size());
        } else {
            report.form = ConfigTextForm::Utf16LeWithoutMark;
        }
        if (body.size() % 2 != 0) damaged(ConfigDamage::OddLength);
        text = decodeUtf16(body, bigEndian);
    }

    std::u16string_view separator = u"\n";
    if (contains(text, u"\r\n")) separator = u"\r\n";
    else if (contains(text, u"\r")) separator = u"\r";

    Section* current = nullptr;
    std::u16string_view rest = text;
    int lineNumber = 0;
    while (!rest.empty()) {
        ++lineNumber;
        const std::size_t end = rest.find(separator);
        const std::u16string_view line = rest.substr(0, end);
        if (end == std::u16string_view::npos) {
            // Every line the program writes ends with a line break; a line
            // without one is cut short, and its value may be too.
            damaged(lineNumber == 1 ? ConfigDamage::UnknownForm : ConfigDamage::UnfinishedLastLine);
            break;
        }
        rest = rest.substr(end + separator.size());
        if (line.empty()) continue;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            current = &sections_[std::u16string(line.substr(1, line.size() - 2))];
            continue;
        }
        const std::size_t eq = line.find(u'=');
        if (current == nullptr || eq == std::u16string_view::npos) {
            damaged(ConfigDamage::UnparsedLine, lineNumber);
            continue;
        }
        (*current)[std::u16string(line.substr(0, eq))] = std::u16string(line.substr(eq + 1));
    }

    digest_ = Sha1::hexDigest(body);
    rewriteDue_ = report.state == ConfigOpenReport::State::Damaged || report.form == ConfigTextForm::Utf16BeWithMark ||
                  report.form == ConfigTextForm::Utf8WithMark;
    return report;
}

bool QiYunNeiCunPeiZhiJiLei::Open(const std::u16string& path) {
    filePath_ = path;
    digestPath_ = path;
    lastSaveFailure_ = {};

    std::string bytes;
    int error = 0;
    // The narrow native form keeps the conversion the same as the writer's
    // and never throws on an unpaired surrogate.
    const ReadOutcome outcome = readWholeFile(nativePath(path), bytes, error);
    openReport_ = parse(bytes);
    switch (outcome) {
    case ReadOutcome::Read: break;
    case ReadOutcome::Missing: openReport_.state = ConfigOpenReport::State::Missing; break;
    case ReadOutcome::Unreadable:
        openReport_.state = ConfigOpenReport::State::Unreadable;
        openReport_.error = error;
        break;
    case ReadOutcome::TooLarge:
        openReport_.state = ConfigOpenReport::State::Damaged;
        openReport_.damage = ConfigDamage::TooLarge;
        rewriteDue_ = true;
        break;
    }
    if (openReport_.state == ConfigOpenReport::State::Damaged)
        openReport_.error = keepDamagedCopy(path, openReport_.copyPath);
    return true;
}

std::string QiYunNeiCunPeiZhiJiLei::serialize(const std::function<void()>* pump) const {
    std::vector<std::u16string> names;
    names.reserve(sections_.size());
    for (const auto& entry : sections_) names.push_back(entry.first);

    std::string out;
    for (const std::u16string& name : names) {
        if (pump != nullptr && *pump) (*pump)();
        const auto found = sections_.find(name);
        if (found == sections_.end() || found->second.empty()) continue;
        appendUnit(out, u'[');
        appendStoredText(out, name);
        appendUnit(out, u']');
        appendLineEnd(out);
        for (const auto& [key, value] : found->second) {
            appendStoredText(out, key);
            appendUnit(out, u'=');
            appendStoredText(out, value);
            appendLineEnd(out);
        }
    }
    return out;
}

std::string QiYunNeiCunPeiZhiJiLei::SerializedBytes() const {
    return serialize(nullptr);
}

std::string QiYunNeiCunPeiZhiJiLei::serializeForSave() {
    // A Save from inside the pump serialises without it: no pump inside the
    // pump, and its bytes describe the content as it is at that moment.
    if (saving_ || !pump_) return serialize(nullptr);
    struct Saving {
        bool& flag;
        explicit Saving(bool& f) : flag(f) { flag = true; }
        ~Saving() { flag = false; }
    } saving(saving_);
    const std::uint64_t before = generation_;
    std::string bytes = serialize(&pump_);
    // Sections serialised before the pump changed something would be
    // stale; take the content once more as it now is.
    if (generation_ != before) bytes = serialize(nullptr);
    return bytes;
}

bool QiYunNeiCunPeiZhiJiLei::failSave(ConfigSaveFailure::Kind kind, std::string writeReason) {
    lastSaveFailure_.kind = kind;
    lastSaveFailure_.writeReason = std::move(writeReason);
    return false;
}

bool QiYunNeiCunPeiZhiJiLei::Save(const std::u16string& path) {
    const std::string bytes = serializeForSave();
    const std::string digest = Sha1::hexDigest(bytes);
    const std::u16string& target = path.empty() ? filePath_ : path;
    if (target.empty()) return failSave(ConfigSaveFailure::Kind::NoPath);
    const bool openedFile = target == filePath_;
    if (target == digestPath_ && digest == digest_ && !(openedFile && rewriteDue_)) {
        lastSaveFailure_ = {};
        return true;
    }
    if (openedFile && openReport_.state == ConfigOpenReport::State::Unreadable)
        return failSave(ConfigSaveFailure::Kind::FileUnreadable);
    if (openedFile && openReport_.state == ConfigOpenReport::State::Damaged && openReport_.copyPath.empty())
        return failSave(ConfigSaveFailure::Kind::DamagedFileNotKept);

    std::string fileBytes = "\xFF\xFE";
    fileBytes += bytes;
    const WriteResult written = writeFileBytes(target, fileBytes);
    if (!written) return failSave(ConfigSaveFailure::Kind::WriteFailed, utf8FromUtf16(writeFailureText(written)));
    // Only a completed write makes the file match; after a failure the next
    // Save of the same content tries again.
    digest_ = digest;
    digestPath_ = target;
    if (openedFile) rewriteDue_ = false;
    lastSaveFailure_ = {};
    return true;
}

void QiYunNeiCunPeiZhiJiLei::SetValue(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value) {
    auto sectionIt = sections_.find(section);
    if (sectionIt == sections_.end()) sectionIt = sections_.emplace(std::u16string(section), Section{}).first;
    auto keyIt = sectionIt->second.find(key);
    if (keyIt == sectionIt->second.end()) {
        sectionIt->second.emplace(std::u16string(key), std::u16string(value));
        ++generation_;
    } else if (keyIt->second != value) {
        keyIt->second.assign(value);
        ++generation_;
    }
}

std::u16string QiYunNeiCunPeiZhiJiLei::GetValue(std::u16string_view section, std::u16string_view key,
                                                std::u16string_view defaultValue) const {
    const auto sectionIt = sections_.find(section);
    if (sectionIt == sections_.end()) return std::u16string(defaultValue);
    const auto keyIt = sectionIt->second.find(key);
    if (keyIt == sectionIt->second.end()) return std::u16string(defaultValue);
    return keyIt->second;
}

int QiYunNeiCunPeiZhiJiLei::DeleteValue(std::u16string_view section, std::u16string_view key) {
    const auto sectionIt = sections_.find(section);
    if (sectionIt == sections_.end()) return NoSuchSection;
    if (key.empty()) {
        sections_.erase(sectionIt);
        ++generation_;
        return Deleted;
    }
    const auto keyIt = sectionIt->second.find(key);
    if (keyIt == sectionIt->second.end()) return NoSuchKey;
    sectionIt->second.erase(keyIt);
    ++generation_;
    return Deleted;
}

int QiYunNeiCunPeiZhiJiLei::ListKeys(std::vector<std::u16string>& list, std::u16string_view keyMustContain,
                                     std::u16string_view keyMustNotContain, std::u16string_view sectionName,
                                     std::u16string_view sectionMustContain,
                                     std::u16string_view sectionMustNotContain) const {
    list.clear();
    for (const auto& [name, keys] : sections_) {
        if (!sectionName.empty() && name != sectionName) continue;
        if (!sectionMustContain.empty() && !contains(name, sectionMustContain)) continue;
        if (!sectionMustNotContain.empty() && contains(name, sectionMustNotContain)) continue;
        for (const auto& entry : keys) {
            const std::u16string& key = entry.first;
            if (!keyMustContain.empty() && !contains(key, keyMustContain)) continue;
            if (!keyMustNotContain.empty() && contains(key, keyMustNotContain)) continue;
            list.push_back(key);
        }
    }
    return static_cast<int>(list.size());
}

}  // namespace yunjian
