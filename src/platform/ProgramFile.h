// 程序文件 (program file): where the running program file lies, and the one
// name the system gives a path when links and "." or ".." are resolved. A
// copy of the program in another folder is another program file.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// The full path of the running program file with every symbolic link
// resolved; empty when the system cannot say.
std::u16string runningProgramPath();

// The path with every symbolic link, "." and ".." resolved, when it exists;
// otherwise the path as given.
std::u16string canonicalPath(std::u16string_view path);

}  // namespace yunjian
