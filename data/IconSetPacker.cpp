// 图标集打包 (icon set packer): the build step that packs data/icons/<number>.svg
// into the program's icon set file. Usage:
//   yunjian_iconpack OUTPUT.svgs ICON.svg...
// Each icon's number is its file name without ".svg"; a name that is not a
// number, an unreadable file or a number given twice stops the build.
#include "platform/FileFailureText.h"
#include "widgets/IconSetFile.h"
#include "platform/WriteFileBytes.h"
#include "util/TextUtil.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.svgs ICON.svg...\n", argv[0]);
        return 2;
    }
    yunjian::IconSetFile set;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        const std::string stem = path.stem().string();
        const bool numeric = !stem.empty() && stem.size() <= 9 &&
                             stem.find_first_not_of("0123456789") == std::string::npos;
        if (!numeric || path.extension() != ".svg") {
            std::fprintf(stderr, "%s: the name must be <number>.svg\n", argv[i]);
            return 1;
        }
        const int number = std::stoi(stem);
        if (set.find(number)) {
            std::fprintf(stderr, "%s: image %d given twice\n", argv[i], number);
            return 1;
        }
        std::ifstream in(path, std::ios::binary);
        std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        if (svg.find("<svg") == std::string::npos) {
            std::fprintf(stderr, "%s: not an SVG image\n", argv[i]);
            return 1;
        }
        set.set(number, std::move(svg));
    }
    const yunjian::WriteResult written = yunjian::writeFileBytes(yunjian::utf16FromUtf8(argv[1]), set.serialise());
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", argv[1], yunjian::utf8FromUtf16(yunjian::writeFailureText(written)).c_str());
        return 1;
    }
    return 0;
}
