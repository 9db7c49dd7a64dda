#include "app/CommandLineArguments.h"

#include "util/Utf.h"

#include <cerrno>
#include <cstring>

namespace yunjian {

std::vector<std::u16string> splitCommandLine(std::u16string_view line) {
    const size_t n = line.size();
    size_t i = 0;
    while (i < n && (line[i] <= 32 || line[i] == u'\u3000')) ++i;

    if (i < n && line[i] == u'"') {
        const size_t close = line.find(u'"', i + 1);
        i = close == std::u16string_view::npos ? n : close + 1;
        if (i < n && line[i] == u' ') ++i;
    } else {
        const size_t space = line.find(u' ', i);
        i = space == std::u16string_view::npos ? n : space;
    }

    std::vector<std::u16string> args;
    while (i < n) {
        const char16_t c = line[i];
        if (c <= 32) {
            ++i;
        } else if (c == u'"') {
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

std::u16string fileArgumentPath(std::string_view argument, std::u16string_view currentFolder) {
    return absolutePath(utf16FromUtf8(argument, Utf8Form::Bytes), currentFolder);
}

std::string pathProblemText(const PathStatus& status) {
    switch (status.kind) {
    case PathKind::File: return {};
    case PathKind::Missing: return "文件不存在 (file not found)";
    case PathKind::Folder: return "是文件夹，不是文件 (a folder, not a file)";
    case PathKind::Other: return "不是普通文件，可能是管道或设备 (not a regular file: a pipe or a device)";
    case PathKind::Unreadable: break;
    }
    std::string text = "无法读取文件属性 (cannot read its attributes): ";
    switch (status.error) {
    case EACCES: return text + "没有访问权限 (permission denied)";
    case ELOOP: return text + "符号链接层数过多 (too many levels of symbolic links)";
    case ENAMETOOLONG: return text + "文件名过长 (file name too long)";
    default: return text + std::strerror(status.error);
    }
}

std::string escapedPathText(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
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
    std::string line = escapedPathText(utf8FromUtf16(path, Utf8Form::Bytes));
    line += ": ";
    line += text;
    line += '\n';
    return line;
}

}  // namespace yunjian
