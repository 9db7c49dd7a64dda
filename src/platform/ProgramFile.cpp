/*
 * Resolves paths through realpath, whose malloc'd result the unique_ptr frees, converting between
 * UTF-16 and native UTF-8 bytes; a failed resolution gives an empty string.
 */
#include "platform/ProgramFile.h"

#include "util/Utf.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace yunjian {
namespace {

std::string realPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::u16string runningProgramPath() { return utf16FromUtf8(realPath("/proc/self/exe"), Utf8Form::Bytes); }

std::u16string canonicalPath(std::u16string_view path) {
    if (path.empty()) return {};
    const std::string resolved = realPath(utf8FromUtf16(path, Utf8Form::Bytes));
    // A path realpath cannot resolve, such as a missing file, comes back unchanged.
    return resolved.empty() ? std::u16string(path) : utf16FromUtf8(resolved, Utf8Form::Bytes);
}

}  // namespace yunjian
