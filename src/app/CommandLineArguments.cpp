#include "app/CommandLineArguments.h"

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

}  // namespace yunjian
