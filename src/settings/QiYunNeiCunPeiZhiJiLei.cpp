#include "settings/QiYunNeiCunPeiZhiJiLei.h"

#include "platform/FileFailureText.h"
#include "platform/WriteFileBytes.h"
#include "settings/Sha1.h"
#include "util/TextUtil.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace yunjian {

namespace {

enum class ReadOutcome { Read, Missing, Unreadable };

ReadOutcome readWholeFile(const std::u16string& path, std::string& bytes, std::string& reason) {
    bytes.clear();
    // The narrow native form keeps the conversion the same as the writer's
    // and never throws on an unpaired surrogate.
    const std::filesystem::path native(utf8FromUtf16(path));
    std::error_code ec;
    const auto status = std::filesystem::status(native, ec);
    if (status.type() == std::filesystem::file_type::not_found) return ReadOutcome::Missing;
    if (ec) {
        reason = ec.message();
        return ReadOutcome::Unreadable;
    }
    // A folder, a pipe or a device is not a configuration file; reading a
    // pipe could also wait forever.
    if (!std::filesystem::is_regular_file(status)) {
        reason = std::filesystem::is_directory(status) ? "the path is a folder" : "the path is not a regular file";
        return ReadOutcome::Unreadable;
    }
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        reason = "the file cannot be opened for reading";
        return ReadOutcome::Unreadable;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        bytes.clear();
        reason = "the file cannot be read";
        return ReadOutcome::Unreadable;
    }
    return ReadOutcome::Read;
}

std::u16string decodeUtf16Le(std::string_view bytes) {
    std::u16string text;
    text.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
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

}  // namespace

bool QiYunNeiCunPeiZhiJiLei::Open(const std::u16string& path) {
    sections_.clear();
    filePath_ = path;
    unreadable_ = false;
    unreadableReason_.clear();

    std::string bytes;
    std::string reason;
    if (readWholeFile(path, bytes, reason) == ReadOutcome::Unreadable) {
        unreadable_ = true;
        unreadableReason_ = reason;
    }

    // The mark is dropped when the file starts with it, or with as much of it
    // as the file holds. A file without it is read as UTF-16LE all the same.
    static constexpr std::string_view kMark = "\xFF\xFE";
    std::string_view body = bytes;
    const std::size_t markLength = std::min(body.size(), kMark.size());
    if (body.substr(0, markLength) == kMark.substr(0, markLength)) body.remove_prefix(markLength);

    const std::u16string text = decodeUtf16Le(body);
    std::u16string_view separator = u"\n";
    if (contains(text, u"\r\n")) separator = u"\r\n";
    else if (contains(text, u"\r")) separator = u"\r";

    Section* current = nullptr;
    std::u16string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find(separator);
        const std::u16string_view line = rest.substr(0, end);
        rest = end == std::u16string_view::npos ? std::u16string_view{} : rest.substr(end + separator.size());
        if (line.empty()) continue;
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            current = &sections_[std::u16string(line.substr(1, line.size() - 2))];
            continue;
        }
        const std::size_t eq = line.find(u'=');
        if (current == nullptr || eq == std::u16string_view::npos) continue;
        (*current)[std::u16string(line.substr(0, eq))] = std::u16string(line.substr(eq + 1));
    }

    digest_ = Sha1::hexDigest(body);
    digestPath_ = path;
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

bool QiYunNeiCunPeiZhiJiLei::Save(const std::u16string& path, std::string* reason) {
    const std::string bytes = serialize(&pump_);
    const std::string digest = Sha1::hexDigest(bytes);
    const std::u16string& target = path.empty() ? filePath_ : path;
    if (target.empty()) {
        if (reason) *reason = "no configuration file path";
        return false;
    }
    if (target == digestPath_ && digest == digest_) return true;
    if (unreadable_ && target == filePath_) {
        if (reason) *reason = "the existing configuration file could not be read (" + unreadableReason_ +
                              "), so it is not overwritten";
        return false;
    }

    std::string fileBytes = "\xFF\xFE";
    fileBytes += bytes;
    const WriteResult written = writeFileBytes(target, fileBytes);
    if (!written) {
        if (reason) *reason = utf8FromUtf16(writeFailureText(written));
        return false;
    }
    // Only a completed write makes the file match; after a failure the next
    // Save of the same content tries again.
    digest_ = digest;
    digestPath_ = target;
    return true;
}

void QiYunNeiCunPeiZhiJiLei::SetValue(std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value) {
    auto sectionIt = sections_.find(section);
    if (sectionIt == sections_.end()) sectionIt = sections_.emplace(std::u16string(section), Section{}).first;
    auto keyIt = sectionIt->second.find(key);
    if (keyIt == sectionIt->second.end()) sectionIt->second.emplace(std::u16string(key), std::u16string(value));
    else keyIt->second.assign(value);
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
        return Deleted;
    }
    const auto keyIt = sectionIt->second.find(key);
    if (keyIt == sectionIt->second.end()) return NoSuchKey;
    sectionIt->second.erase(keyIt);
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
