/*
 * Builds the text of a desktop entry and edits the text of a default-application list, then
 * applyTextFileAssociation finds both files through associationFiles, reads the list, and writes
 * back only what changed. The list edits split the text into lines that keep their own endings and
 * track whether each line lies in a [Default Applications] group. Only lines whose key is the MIME
 * type are rewritten, and at most one entry or group is added, so every other byte passes through.
 * Nothing is kept between calls.
 */
#include "platform/TextFileAssociation.h"

#include "platform/FileSystem.h"
#include "platform/WholeFileReader.h"
#include "platform/WriteFileBytes.h"
#include "util/TextUtil.h"

#include <vector>

namespace yunjian {

namespace {

// Matched against the bracketed name exactly, so case and inner blanks matter.
constexpr std::string_view kDefaultGroup = "Default Applications";

// Both views point into the text given to splitLines, so a Line is valid only while that text
// lives.
struct Line {
    std::string_view content;  // without the line end
    std::string_view ending;   // "\n", "\r\n" or empty for a last line without one
};

// An empty text gives no lines and a final line end gives no empty last line, so joining every
// content and ending rebuilds the text exactly.
std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({text.substr(start), {}});
            break;
        }
        std::size_t contentEnd = lf;
        // Only a carriage return right before the line feed joins the ending; the start check
        // keeps an empty line from looking back into the previous one.
        if (contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back({text.substr(start, contentEnd - start), text.substr(contentEnd, lf + 1 - contentEnd)});
        start = lf + 1;
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The group a header line opens, or nothing for any other line.
std::optional<std::string_view> groupOf(std::string_view content) {
    const std::string_view t = trim(content);
    // The brackets are checked after trimming but the name inside is not trimmed, so "[ Default
    // Applications ]" opens a different group.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
    return t.substr(1, t.size() - 2);
}

// Where the value of a "key=value" line for key starts; npos for comments,
// other keys and lines that are no entries.
std::size_t valueStartFor(std::string_view content, std::string_view key) {
    const std::string_view t = trim(content);
    if (t.empty() || t.front() == '#') return std::string_view::npos;
    // The equals sign is found in the untrimmed content so the returned index applies to content
    // directly; the key before it is compared trimmed, so " text/plain = a;" matches.
    const std::size_t eq = content.find('=');
    if (eq == std::string_view::npos || trim(content.substr(0, eq)) != key) return std::string_view::npos;
    // Blanks after "=" stay with the key, so a rewritten line keeps its look.
    std::size_t start = eq + 1;
    while (start < content.size() && (content[start] == ' ' || content[start] == '\t')) ++start;
    return start;
}

std::vector<std::string_view> applicationsOf(std::string_view value) {
    std::vector<std::string_view> apps;
    std::size_t start = 0;
    // The <= lets the piece after the last semicolon be read; empty pieces are dropped, so "a;;b"
    // gives a and b, and an empty value gives nothing.
    while (start <= value.size()) {
        std::size_t semi = value.find(';', start);
        if (semi == std::string_view::npos) semi = value.size();
        const std::string_view app = trim(value.substr(start, semi - start));
        if (!app.empty()) apps.push_back(app);
        start = semi + 1;
    }
    return apps;
}

// Every name, the last included, gets a trailing semicolon: a and b give "a;b;".
std::string joinApplications(const std::vector<std::string_view>& apps) {
    std::string value;
    for (std::string_view app : apps) {
        value += app;
        value += ';';
    }
    return value;
}

// New lines copy the first ending the text uses, so a CRLF list stays CRLF; a text without any
// gets LF.
std::string_view preferredEnding(const std::vector<Line>& lines) {
    for (const Line& line : lines)
        if (!line.ending.empty()) return line.ending;
    return "\n";
}

void append(std::string& out, const Line& line) {
    out += line.content;
    out += line.ending;
}

bool isAbsolute(const std::optional<std::u16string>& path) { return path && !path->empty() && path->front() == u'/'; }

}  // namespace

std::string desktopExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '%') {
            quoted += "%%";
            continue;
        }
        // For a$b the first pass gives "a\$b" and the second, doubling the backslash, "a\\$b"; 50%
        // becomes "50%%".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // A reader undoes the string-value escapes before it unquotes Exec.
    std::string value;
    for (char c : quoted) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        // Line breaks and tabs inside the quotes become two-character escapes, keeping Exec on one
        // line.
        case '\n': value += "\\n"; break;
        case '\r': value += "\\r"; break;
        case '\t': value += "\\t"; break;
        default: value += c; break;
        }
    }
    return value;
}

std::string desktopEntryText(std::u16string_view programPath) {
    std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=栖云·云笺\n"
        "GenericName=Text Editor\n"
        "GenericName[zh_CN]=文本编辑器\n"
        "Comment=Tabbed text editor that keeps every file's encoding and line breaks\n"
        "Comment[zh_CN]=按原编码与换行格式读写文件的多标签文本编辑器\n"
        "Exec=";
    // The path goes in quoted and escaped, and %F after it lets the launcher append any number of
    // files.
    text += desktopExecArgument(utf8FromUtf16(programPath));
    text +=
        " %F\n"
        "Icon=yunjian\n"
        "Terminal=false\n"
        "Categories=Utility;TextEditor;\n"
        "MimeType=text/plain;\n"
        "StartupNotify=true\n";
    return text;
}

std::string withDefaultApplication(std::string_view listText, std::string_view mimeType, std::string_view desktopId) {
    const std::vector<Line> lines = splitLines(listText);
    const std::string_view ending = preferredEnding(lines);

    // The last non-blank line of the first default group, after which a
    // missing key goes; -1 when there is no such group.
    long insertAfter = -1;
    bool keyFound = false;
    {
        bool inDefaults = false;
        // Only the first default group places a missing key, but a key in any default group counts
        // as found.
        int groupsSeen = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (auto group = groupOf(lines[i].content)) {
                inDefaults = *group == kDefaultGroup;
                // The header is the insertion point until a non-blank line of the group moves it
                // down, so an empty group gets the key right after its header.
                if (inDefaults && ++groupsSeen == 1) insertAfter = static_cast<long>(i);
                continue;
            }
            if (!inDefaults) continue;
            if (valueStartFor(lines[i].content, mimeType) != std::string_view::npos) keyFound = true;
            // Skipping blank lines puts a new key before the blank lines that separate this group
            // from the next.
            if (groupsSeen == 1 && !trim(lines[i].content).empty()) insertAfter = static_cast<long>(i);
        }
    }

    std::string newEntry(mimeType);
    newEntry += '=';
    newEntry += desktopId;
    newEntry += ';';

    std::string out;
    out.reserve(listText.size() + newEntry.size() + 32);
    bool inDefaults = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (auto group = groupOf(line.content)) inDefaults = *group == kDefaultGroup;
        const std::size_t valueStart =
            inDefaults ? valueStartFor(line.content, mimeType) : std::string_view::npos;
        if (valueStart == std::string_view::npos) {
            append(out, line);
        } else {
            // The id goes first, then the old names in order without copies of it:
            // text/plain=a.desktop;yunjian.desktop; becomes text/plain=yunjian.desktop;a.desktop;.
            std::vector<std::string_view> apps{desktopId};
            for (std::string_view app : applicationsOf(line.content.substr(valueStart)))
                if (app != desktopId) apps.push_back(app);
            out += line.content.substr(0, valueStart);
            out += joinApplications(apps);
            // A rewritten last line that had no ending gets the preferred one.
            out += line.ending.empty() ? ending : line.ending;
        }
        if (!keyFound && static_cast<long>(i) == insertAfter) {
            // For a group whose last line image/png=b.desktop; has no ending, insertAfter points
            // at it, so an ending goes before text/plain=yunjian.desktop; to keep it on its own
            // line.
            if (line.ending.empty() && valueStart == std::string_view::npos) out += ending;
            out += newEntry;
            out += ending;
        }
    }
    // With no default group, one is appended: after a line end if the text lacks a final one, and
    // after a blank line unless the text is empty, so an empty list becomes only the header and
    // the entry.
    if (insertAfter < 0) {
        if (!out.empty() && out.back() != '\n') out += ending;
        if (!out.empty()) out += ending;
        out += '[';
        out += kDefaultGroup;
        out += ']';
        out += ending;
        out += newEntry;
        out += ending;
    }
    return out;
}

std::string withoutDefaultApplication(std::string_view listText, std::string_view mimeType,
                                      std::string_view desktopId) {
    std::string out;
    out.reserve(listText.size());
    bool inDefaults = false;
    for (const Line& line : splitLines(listText)) {
        if (auto group = groupOf(line.content)) inDefaults = *group == kDefaultGroup;
        const std::size_t valueStart =
            inDefaults ? valueStartFor(line.content, mimeType) : std::string_view::npos;
        if (valueStart == std::string_view::npos) {
            append(out, line);
            continue;
        }
        std::vector<std::string_view> apps = applicationsOf(line.content.substr(valueStart));
        const std::size_t before = apps.size();
        // Every copy of the id goes; when none was there the line is copied byte for byte.
        std::erase(apps, desktopId);
        if (apps.size() == before) {
            append(out, line);
        } else if (!apps.empty()) {
            out += line.content.substr(0, valueStart);
            out += joinApplications(apps);
            out += line.ending;
        }
    }
    return out;
}

std::optional<AssociationFiles> associationFiles(const ConfigEnvironment& env) {
    auto variable = [&](std::string_view name) { return env.variable ? env.variable(name) : std::nullopt; };
    std::optional<std::u16string> home = variable("HOME");
    // A HOME that is unset or relative gives way to the account's home folder when the environment
    // can provide it.
    if (!isAbsolute(home) && env.accountHome) home = env.accountHome();
    const bool haveHome = isAbsolute(home);

    AssociationFiles files;
    const auto dataHome = variable("XDG_DATA_HOME");
    // Each base falls back to the home folder on its own; nothing is returned unless both are
    // found.
    if (isAbsolute(dataHome)) files.desktopEntry = *dataHome;
    else if (haveHome) files.desktopEntry = *home + u"/.local/share";
    else return std::nullopt;
    const auto configHome = variable("XDG_CONFIG_HOME");
    if (isAbsolute(configHome)) files.mimeAppsList = *configHome;
    else if (haveHome) files.mimeAppsList = *home + u"/.config";
    else return std::nullopt;

    // With HOME=/home/u and no XDG variables this gives
    // /home/u/.local/share/applications/yunjian.desktop and /home/u/.config/mimeapps.list.
    files.desktopEntry += u"/applications/";
    files.desktopEntry += utf16FromUtf8(kDesktopEntryId);
    files.mimeAppsList += u"/mimeapps.list";
    return files;
}

bool applyTextFileAssociation(bool makeDefault, std::u16string_view programPath, const ConfigEnvironment& env) {
    const std::optional<AssociationFiles> files = associationFiles(env);
    if (!files) return false;

    std::string listText;
    // A missing list reads as empty text, which withDefaultApplication turns into a new default
    // group.
    const ReadFailure read = readWholeFile(nativePath(files->mimeAppsList), listText);
    // A list that exists but cannot be read is left alone rather than
    // replaced by one holding only our entry.
    if (read != ReadFailure::None && read != ReadFailure::NotFound) return false;

    if (makeDefault) {
        // Without a program path nothing is written, neither the entry nor the list.
        if (programPath.empty()) return false;
        // The entry is written on every call and before the list, so a failed entry write leaves
        // the list untouched.
        if (!writeFileBytes(files->desktopEntry, desktopEntryText(programPath))) return false;
        const std::string updated = withDefaultApplication(listText, kPlainTextMimeType, kDesktopEntryId);
        // An existing list already naming the entry first is not rewritten; a missing list is
        // always written.
        if (read == ReadFailure::None && updated == listText) return true;
        return writeFileBytes(files->mimeAppsList, updated).ok();
    }
    // No list means no default to remove; the desktop entry stays either way.
    if (read == ReadFailure::NotFound) return true;
    const std::string updated = withoutDefaultApplication(listText, kPlainTextMimeType, kDesktopEntryId);
    // Unchanged text, such as a list that never named the entry, is not written back.
    return updated == listText || writeFileBytes(files->mimeAppsList, updated);
}

}  // namespace yunjian
