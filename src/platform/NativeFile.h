// 本地文件 (native file): an open file handle that closes itself, with the
// complete-or-error reads and writes that safe saving is built on. A write
// that the system accepts only in part is continued; one that makes no
// progress counts as a full disk.
#pragma once

#include "platform/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yunjian {

class NativeFile {
public:
    NativeFile() = default;
    ~NativeFile();
    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    // Each returns 0 or the error number.
    int openForReading(const std::string& path);
    // Opens an existing file for writing without truncating it.
    int openForWriting(const std::string& path);
    // Creates a new file that did not exist; mode is reduced by the umask.
    int createNew(const std::string& path, std::uint32_t mode);

    bool isOpen() const { return fd_ >= 0; }

    int readAll(std::string& out);
    // Writes all bytes at the given offset.
    int writeAllAt(std::string_view bytes, std::uint64_t offset);
    // Writes all bytes at the current position; for devices and pipes,
    // which have no offsets.
    int writeAll(std::string_view bytes);
    // Claims disk room for size bytes without changing the file's size, so
    // a full disk shows before the old content is touched. A file system
    // that cannot claim room ahead gives 0.
    int reserve(std::uint64_t size);
    int truncate(std::uint64_t size);
    int sync();
    // Flushes the content and what is needed to read it back (the size),
    // without the times: cheaper than sync() for a file that only grows.
    int dataSync();
    // Starts writing the range's bytes to the disk without waiting, so that
    // a later sync() has less left to wait for. Only a hint: 0 where the
    // system cannot do it; a failure shows at sync().
    int startWriteback(std::uint64_t offset, std::uint64_t length);
    // Writes past the system's cache, straight to the disk (or back through
    // it): buffers, offsets and lengths must then be multiples of
    // kDirectAlignment, else a write fails with EINVAL. Fails where the
    // file system cannot.
    static constexpr std::size_t kDirectAlignment = 4096;
    int setDirect(bool direct);
    int setOwner(std::uint32_t owner, std::uint32_t group);
    int setMode(std::uint32_t mode);
    // An exclusive advisory lock; EWOULDBLOCK when another holder has it.
    int tryLock();
    // The same lock, waiting for another holder to let go.
    int lock();
    // Which file this is, its size and modification time, as now.
    int describe(FileIdentity& identity) const;
    // Closes and reports a failure the close itself found (some file
    // systems report a failed write only here).
    int close();

private:
    int fd_ = -1;
};

}  // namespace yunjian
