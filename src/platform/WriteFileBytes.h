// 写入文件字节 (write file bytes): replaces a file's content safely. The old
// bytes stay on disk until the new bytes are complete and flushed; a failure
// returns false with the reason and leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

namespace yunjian {

// Writes `bytes` as the whole content of the file at `path`, creating missing
// folders. On failure returns false and, when `reason` is given, a short
// human-readable reason (for the "保存失败：" message).
bool writeFileBytes(const std::u16string& path, std::string_view bytes, std::string* reason = nullptr);

// The folder where a verified copy of a file's old bytes is kept while that
// file has to be overwritten in place (several hard links, or a folder where
// no temporary file can be made). Decided once at start-up; empty means the
// system's temporary folder.
void setSafeWriteBackupFolder(const std::u16string& folder);

}  // namespace yunjian
