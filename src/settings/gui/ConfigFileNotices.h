// 设置文件提示 (settings file notices): the front end of the configuration
// file. It opens the file with the pump that keeps the windows painting
// while the file is serialised, tells the user once when the file was found
// damaged and where its old bytes are kept, and tells the user when the
// settings cannot be saved: once, and again only after a save has worked.
#pragma once

#include "settings/QiYunNeiCunPeiZhiJiLei.h"

#include <QString>

#include <string>

class QWidget;

namespace yunjian {

// Opens path into config and installs the save pump.
void openConfigFile(QiYunNeiCunPeiZhiJiLei& config, const std::u16string& path);

// Lets Save process the pending events of the windows (painting, resizing,
// timers) before each section, leaving user input queued so no command can
// start while the configuration is being written.
void installConfigSavePump(QiYunNeiCunPeiZhiJiLei& config);

// When the last Open found the file damaged and kept a copy of it: tells the
// user which file, why, and where the copy is (caption "信息:"). Returns
// whether it told. A damaged file that could not be copied is not written
// either, and the first save that fails tells about it.
bool tellAboutDamagedConfigFile(const QiYunNeiCunPeiZhiJiLei& config, QWidget* owner);

// Saves config to its file. A failure is told (caption "信息:") unless the
// save before failed as well, so option toggles in a read-only place do not
// raise one message each. Returns what Save returned.
bool saveConfigTellingFailure(QiYunNeiCunPeiZhiJiLei& config, QWidget* owner);

// The texts of the two messages, and the reason for a damaged file.
QString damagedConfigFileText(const QiYunNeiCunPeiZhiJiLei& config);
QString configSaveFailureText(const QiYunNeiCunPeiZhiJiLei& config);
QString configDamageReason(const ConfigOpenReport& report);

}  // namespace yunjian
