/*
 * Builds and shows the messages about the settings file: why an opened file counts as damaged,
 * where its copy was kept, and why a save failed. The texts are assembled from the configuration
 * object's OpenReport and LastSaveFailure records. The two tell functions decide whether to show
 * them. Opening sets the save pump on the object right after Open.
 */
#include "settings/gui/ConfigFileNotices.h"

#include "platform/FileSystem.h"
#include "platform/gui/ModalUi.h"
#include "platform/gui/QtText.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cerrno>

namespace yunjian {

namespace {

// The system's words for error, which name the writing side; reading has
// its own words for a missing permission.
QString errorText(int error, bool reading) {
    // A path that exists but is not a regular file gets its own text before any system error
    // lookup.
    if (error == ConfigOpenReport::kNotRegularFile) return QStringLiteral("这不是普通文件");
    // EACCES is worded as a missing read permission only on the reading side; otherwise the
    // system's text is used.
    if (reading && error == EACCES) return QStringLiteral("没有读取权限");
    return QString::fromStdString(fileErrorText(error));
}

void tell(const QString& text, QWidget* owner) { showInformation(owner, text, MessageIcon::Warning); }

}  // namespace

void openConfigFile(QiYunNeiCunPeiZhiJiLei& config, const std::u16string& path) {
    config.Open(path);
    installConfigSavePump(config);
}

void installConfigSavePump(QiYunNeiCunPeiZhiJiLei& config) {
    config.SetSectionPump([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

QString configDamageReason(const ConfigOpenReport& report) {
    switch (report.damage) {
    case ConfigDamage::None: break;
    case ConfigDamage::TooLarge:
        // The limit is kept in bytes; shifting by 20 divides it by 1,048,576 to give whole
        // megabytes.
        return QStringLiteral("文件大于 %1 MB，远大于任何设置文件").arg(kMaxConfigFileSize >> 20);
    case ConfigDamage::OddLength: return QStringLiteral("文件在一个字符的中间结束，可能被截断了");
    case ConfigDamage::InvalidUtf8: return QStringLiteral("文件标明为 UTF-8，却含有不是 UTF-8 的字节");
    case ConfigDamage::UnknownForm:
        return QStringLiteral("文件中没有一个换行，不是设置文件的格式（带 BOM 的 UTF-16LE 文本）");
    case ConfigDamage::UnparsedLine:
        return QStringLiteral("第 %1 行既不是“[节名]”，也不是节内的“键=值”").arg(report.damagedLine);
    case ConfigDamage::UnfinishedLastLine: return QStringLiteral("最后一行没有换行结尾，文件可能被截断了");
    }
    // None, and any value the switch does not list, give an empty reason.
    return {};
}

QString damagedConfigFileText(const QiYunNeiCunPeiZhiJiLei& config) {
    const ConfigOpenReport& report = config.OpenReport();
    return QStringLiteral("设置文件已损坏，其中的设置只读出了一部分或完全没有读出：\r\n") +
           qStringFromU16(config.FilePath()) + QStringLiteral("\r\n\r\n原因：") + configDamageReason(report) +
           QStringLiteral("。\r\n\r\n原文件已原样保留为：\r\n") + qStringFromU16(report.copyPath) +
           QStringLiteral("\r\n\r\n读出的设置照常使用，其余设置恢复为默认值；设置文件将按正确的格式重新写出。");
}

QString configSaveFailureText(const QiYunNeiCunPeiZhiJiLei& config) {
    const ConfigSaveFailure& failure = config.LastSaveFailure();
    const ConfigOpenReport& report = config.OpenReport();
    QString reason;
    switch (failure.kind) {
    // With no recorded failure there is nothing to tell, and the text is empty.
    case ConfigSaveFailure::Kind::None: return {};
    case ConfigSaveFailure::Kind::NoPath: reason = QStringLiteral("没有设置文件的路径"); break;
    case ConfigSaveFailure::Kind::FileUnreadable:
        // The error belongs to reading the old file, so the reading-side wording applies.
        reason = QStringLiteral("原有的设置文件无法读取（") + errorText(report.error, true) +
                 QStringLiteral("），为免丢失其中的设置，不会改写它");
        break;
    case ConfigSaveFailure::Kind::DamagedFileNotKept:
        reason = QStringLiteral("原有的设置文件已损坏（") + configDamageReason(report) +
                 QStringLiteral("），又无法在它旁边保留一份副本（") + errorText(report.error, false) +
                 QStringLiteral("），为免丢失其中的设置，不会改写它");
        break;
    case ConfigSaveFailure::Kind::WriteFailed: reason = QString::fromStdString(failure.writeReason); break;
    }
    return QStringLiteral("设置未能保存：") + qStringFromU16(config.FilePath()) + QStringLiteral("\r\n\r\n") +
           reason + QStringLiteral("。\r\n\r\n在设置重新保存成功之前，不再重复提示。");
}

bool tellAboutDamagedConfigFile(const QiYunNeiCunPeiZhiJiLei& config, QWidget* owner) {
    const ConfigOpenReport& report = config.OpenReport();
    // A damaged file without a copy is not told here; the first failing save reports it as
    // DamagedFileNotKept.
    if (report.state != ConfigOpenReport::State::Damaged || report.copyPath.empty()) return false;
    tell(damagedConfigFileText(config), owner);
    return true;
}

bool saveConfigTellingFailure(QiYunNeiCunPeiZhiJiLei& config, QWidget* owner) {
    // This is read before Save, so it describes the previous save; a run of failures shows only
    // the first message.
    const bool failedBefore = config.LastSaveFailure().failed();
    if (config.Save()) return true;
    if (!failedBefore) tell(configSaveFailureText(config), owner);
    return false;
}

}  // namespace yunjian
