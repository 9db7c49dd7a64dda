// 程序配置 (application configuration): the one configuration object of the
// process, loaded at start-up and written by the windows that persist their
// state.
#pragma once

#include "settings/QiYunMFCZuJianPeiZhiLei.h"

namespace yunjian {

QiYunMFCZuJianPeiZhiLei& appConfig();

}  // namespace yunjian
