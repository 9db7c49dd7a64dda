/*
 * Builds the one configuration object on first call, then returns it.
 */
#include "settings/AppConfig.h"

namespace yunjian {

QiYunMFCZuJianPeiZhiLei& appConfig() {
    static QiYunMFCZuJianPeiZhiLei config;
    return config;
}

}  // namespace yunjian
