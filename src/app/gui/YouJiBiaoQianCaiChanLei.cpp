/*
 * Builds the main window's menu object by handing a menu definition to its base class, either the
 * main window's own or one supplied by the caller.
 */
#include "app/gui/YouJiBiaoQianCaiChanLei.h"

#include "app/MenuTexts.h"

namespace yunjian {

YouJiBiaoQianCaiChanLei::YouJiBiaoQianCaiChanLei(QObject* parent)
    : QiYunCaiChanLei(mainWindowMenuDefinition(), parent) {}

// The caller's definition goes to the base class in place of the main window's.
YouJiBiaoQianCaiChanLei::YouJiBiaoQianCaiChanLei(std::u16string_view definition, QObject* parent)
    : QiYunCaiChanLei(definition, parent) {}

}  // namespace yunjian
