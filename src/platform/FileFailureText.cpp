/*
 * Words read, write and conversion failures in Chinese, appending the system error text from
 * fileErrorText, converted from UTF-8, where a failure carries an error number.
 */
#include "platform/FileFailureText.h"

#include "platform/FileSystem.h"
#include "util/TextUtil.h"

#include <cerrno>

namespace yunjian {

namespace {

std::u16string errorText(int error) {
    // fileErrorText falls back to strerror, so an unknown number still yields text.
    return utf16FromUtf8(fileErrorText(error));
}

}  // namespace

std::u16string readFailureText(ReadFailure failure, int error) {
    switch (failure) {
    case ReadFailure::None: return {};
    case ReadFailure::NotFound: return u"文件不存在";
    case ReadFailure::AccessDenied: return u"没有读取权限";
    case ReadFailure::NotAFile: return u"不是文件";
    case ReadFailure::TooLarge: return u"文件太大，内存不足";
    // I/O errors leave the switch for the shared text with the error number's description.
    case ReadFailure::IoError: break;
    }
    return u"读取出错：" + errorText(error);
}

std::u16string writeFailureText(const WriteResult& result) {
    std::u16string text;
    switch (result.failure) {
    case WriteFailure::None: return {};
    case WriteFailure::NoPath: text = u"没有给出文件路径"; break;
    case WriteFailure::FolderNotCreated: text = u"无法创建文件夹：" + errorText(result.error); break;
    case WriteFailure::IsFolder: text = u"这是一个文件夹，不是文件"; break;
    case WriteFailure::NotRegularFile: text = u"这不是普通文件"; break;
    case WriteFailure::NoSpace: text = u"磁盘空间不足"; break;
    case WriteFailure::TooLarge: text = u"文件过大"; break;
    case WriteFailure::NotPermitted: text = u"没有写入权限"; break;
    case WriteFailure::Locked: text = u"文件被锁定或只读"; break;
    case WriteFailure::ReadOnlyFileSystem: text = u"磁盘或文件夹是只读的"; break;
    case WriteFailure::OriginalUnreadable:
        // EACCES gets a reading wording here because fileErrorText words it as a missing write
        // permission.
        text = u"无法读取原文件以备份：" + (result.error == EACCES ? u"没有读取权限" : errorText(result.error));
        break;
    case WriteFailure::BackupFailed: text = u"无法备份原文件：" + errorText(result.error); break;
    case WriteFailure::Io: text = errorText(result.error); break;
    }
    // Any failure with a backup path, whatever its kind, gets a second line, after a CRLF, naming
    // the backup.
    if (!result.backupPath.empty())
        text += u"\r\n文件只写入了一部分，原内容的备份在：" + result.backupPath;
    return text;
}

std::u16string writeWarningText(const WriteResult& result) {
    switch (result.warning) {
    case WriteWarning::None: return {};
    case WriteWarning::FolderNotSynced:
        return u"文件已保存，但所在文件夹未能写入磁盘（" + errorText(result.warningError) +
               u"），断电后这次保存可能丢失。";
    }
    // Reached only by a warning value outside the enumeration.
    return {};
}

std::u16string noConverterText(std::u16string_view charset) { return u"无法转换此编码：" + std::u16string(charset); }

std::u16string conversionOutOfMemoryText() { return u"内存不足，无法转换这个文档的编码"; }

}  // namespace yunjian
