/*
 * Turns command-line text into file paths and --convert options, and builds the terminal lines
 * that report paths. splitCommandLine works on a whole UTF-16 command line; parseFileUri and
 * fileArgumentPath turn one argument's bytes into an absolute path, decoding file: URIs first.
 * escapedPathText keeps raw path bytes on one terminal line, and pathMessageLine builds on it.
 * parseConvertArguments reads the arguments after --convert in one pass and keeps only the first
 * problem it meets.
 */
#include "app/CommandLineArguments.h"

#include "util/TextUtil.h"

#include <cerrno>
#include <cstring>

namespace yunjian {

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    const size_t n = line.size();
    size_t i = 0;
    while (i < n && (line[i] <= 32 || line[i] == u'\u3000')) ++i;

    // A quoted program path ends at its closing quote, and one following space is skipped; an
    // unquoted one ends at the first space character, so a tab does not end it.
    if (i < n && line[i] == u'"') {
        const size_t close = line.find(u'"', i + 1);
        i = close == std::u16string_view::npos ? n : close + 1;
        if (i < n && line[i] == u' ') ++i;
    } else {
        const size_t space = line.find(u' ', i);
        i = space == std::u16string_view::npos ? n : space;
    }

    std::vector<std::u16string> args;
    // Example: ab"c d"e gives "ab", "c d" and "e": a quote ends an unquoted argument and starts a
    // quoted one.
    while (i < n) {
        const char16_t c = line[i];
        if (c <= 32) {
            ++i;
        } else if (c == u'"') {
            // An unclosed quote runs to the end of the line.
            const size_t close = line.find(u'"', i + 1);
            const size_t end = close == std::u16string_view::npos ? n : close;
            args.emplace_back(line.substr(i + 1, end - i - 1));
            i = close == std::u16string_view::npos ? n : close + 1;
        } else {
            size_t end = i;
            while (end < n && line[end] > 32 && line[end] != u'"') ++end;
            args.emplace_back(line.substr(i, end - i));
            i = end;
        }
    }
    return args;
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only text is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != prefix[i]) return false;
    }
    return true;
}

// "%XX" becomes the byte XX; a "%" not followed by two hex digits stays.
std::string percentDecoded(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size requires both digits to be present: "%41" gives "A", while a trailing "%4"
        // stays as written.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

}  // namespace

FileUri parseFileUri(std::string_view argument) {
    FileUri uri;
    // The scheme is matched in any case; anything else is NotFileUri with no path.
    if (!startsWithNoCase(argument, "file:")) return uri;
    std::string_view rest = argument.substr(5);
    if (const size_t end = rest.find_first_of("?#"); end != std::string_view::npos) rest = rest.substr(0, end);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (!host.empty() && !(host.size() == 9 && startsWithNoCase(host, "localhost"))) {
            uri.kind = FileUri::OtherHost;
            return uri;
        }
    }
    uri.kind = FileUri::Local;
    uri.path = rest.empty() ? std::string("/") : percentDecoded(rest);
    return uri;
}

std::u16string fileArgumentPath(std::string_view argument, std::u16string_view currentFolder) {
    const FileUri uri = parseFileUri(argument);
    if (uri.kind == FileUri::OtherHost) return {};
    // A non-URI argument is used byte for byte.
    const std::string_view bytes = uri.kind == FileUri::Local ? std::string_view(uri.path) : argument;
    return absolutePath(utf16FromUtf8(bytes, Utf8Form::Bytes), currentFolder);
}

std::string pathProblemText(const PathStatus& status) {
    switch (status.kind) {
    case PathKind::File: return {};
    case PathKind::Missing: return "文件不存在 (file not found)";
    case PathKind::Folder: return "是文件夹，不是文件 (a folder, not a file)";
    case PathKind::Other: return "不是普通文件，可能是管道或设备 (not a regular file: a pipe or a device)";
    // Unreadable falls through to the errno-based text below.
    case PathKind::Unreadable: break;
    }
    std::string text = "无法读取文件属性 (cannot read its attributes): ";
    switch (status.error) {
    case EACCES: return text + "没有访问权限 (permission denied)";
    case ELOOP: return text + "符号链接层数过多 (too many levels of symbolic links)";
    case ENAMETOOLONG: return text + "文件名过长 (file name too long)";
    // Other errno values use the C library's message.
    default: return text + std::strerror(status.error);
    }
}

std::string escapedPathText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass unchanged, so UTF-8 names stay readable; byte 0x1B becomes
        // "\x1B" and DEL "\x7F".
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                text += "\\x";
                text += kHex[b >> 4];
                text += kHex[b & 0xF];
            } else {
                text += c;
            }
        }
    }
    return text;
}

std::string pathMessageLine(std::u16string_view path, std::string_view text) {
    // Bytes form turns raw-byte units back into the bytes they came from, so the line shows the
    // name as the file system has it.
    std::string line = escapedPathText(utf8FromUtf16(path, Utf8Form::Bytes));
    line += ": ";
    line += text;
    line += '\n';
    return line;
}

namespace {

std::optional<LineBreakStyle> lineBreakStyleNamed(std::string_view name) {
    // Matched in any case: "Unix", "unix" and "UNIX" all give Unix.
    const std::string upper = asciiUpper(name);
    if (upper == "WIN") return LineBreakStyle::Win;
    if (upper == "UNIX") return LineBreakStyle::Unix;
    if (upper == "MAC") return LineBreakStyle::Mac;
    return std::nullopt;
}

}  // namespace

ConvertArguments parseConvertArguments(const std::vector<std::string>& arguments) {
    ConvertArguments parsed;
    // Only the first problem is kept; parsing goes on, so a later -h still sets help.
    const auto fail = [&](std::string text) {
        if (parsed.error.empty()) parsed.error = std::move(text);
    };
    bool charsetSeen = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Empty arguments and a lone "-" count as names; the first name is the charset, every
        // later one a file.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            if (!charsetSeen) {
                parsed.charset = a;
                charsetSeen = true;
            } else {
                parsed.files.push_back(a);
            }
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--eol" || a.rfind("--eol=", 0) == 0) {
            std::string value;
            if (a == "--eol") {
                if (i + 1 >= arguments.size()) {
                    fail("--eol 后面缺少 win、unix 或 mac (--eol needs win, unix or mac)");
                    continue;
                }
                // The separate form takes the next argument as its value even when it starts with
                // "-".
                value = arguments[++i];
            } else {
                value = a.substr(6);
            }
            const std::optional<LineBreakStyle> style = lineBreakStyleNamed(value);
            if (!style) {
                fail("--eol 只接受 win、unix 或 mac，不接受 \"" + escapedPathText(value) +
                     "\" (--eol takes win, unix or mac)");
            } else if (parsed.lineBreaks && *parsed.lineBreaks != *style) {
                // Repeating --eol with the same value is accepted; only a conflicting value fails.
                fail("--eol 给了两个不同的值 (--eol given twice with different values)");
            } else {
                parsed.lineBreaks = style;
            }
        } else if (a == "--bom" || a == "--no-bom") {
            const bool bom = a == "--bom";
            // The same rule holds for --bom and --no-bom: repeats agree, a mix fails.
            if (parsed.bom && *parsed.bom != bom) fail("--bom 与 --no-bom 不能同时使用 (--bom and --no-bom exclude each other)");
            parsed.bom = bom;
        } else if (a == "--lossy") {
            parsed.lossy = true;
        } else if (a == "--dry-run") {
            parsed.dryRun = true;
        } else if (a == "-h" || a == "--help") {
            parsed.help = true;
        } else {
            fail("不认识的选项 \"" + escapedPathText(a) + "\" (unknown option)");
        }
    }
    // A missing charset is reported before missing files. Example: ["--eol=unix", "utf-8",
    // "a.txt"] gives the charset "utf-8", one file and Unix line breaks.
    if (!charsetSeen) fail("缺少目标字符集 (no target charset given)");
    else if (parsed.files.empty()) fail("缺少要转换的文件 (no files given)");
    return parsed;
}

}  // namespace yunjian
