// 栖云组件配置类 (component-state configuration): lets a window store and
// restore the state of its controls with one routine that runs in both
// directions. The caller sets currentSection and mode, then calls one Persist
// operation per control in a fixed order; in read mode each loads the
// control's state from the configuration, in write mode it stores it, and the
// write pass ends with Save. The operations here work on the control's state
// as plain values (its text, its check mark, its placement); the front end
// passes the control's state in and applies what comes back.
//
// Stored keys are a prefix for the kind of control followed by the given key,
// or, when that is empty, by a text derived from the control (its name,
// caption or title). A derived key is cached per control, so it stays the same
// even if the caption changes later.
#pragma once

#include "settings/QiYunPeiZhiLei.h"
#include "settings/WindowPosition.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace yunjian {

class QiYunMFCZuJianPeiZhiLei : public QiYunPeiZhiLei {
public:
    static constexpr std::int32_t kRead = 0;
    static constexpr std::int32_t kWrite = 1;

    // kRead loads into the controls, kWrite stores from them. Every user sets
    // it before a series of Persist calls.
    std::int32_t mode = kRead;
    // The display scale that window-position keys carry; unset means the
    // process-wide factor fixed at start-up.
    std::optional<double> displayScale;

    // Edit box: writes text, or reads the stored text into it (its current
    // text is the default). Key prefix "编辑框"; derived from the box's name.
    void PersistEditBox(std::uintptr_t box, std::u16string_view key, std::u16string_view boxName,
                        std::u16string& text);

    // Check box: writes checked, or reads the stored state into it (its
    // current state is the default). Returns true when reading changed it, so
    // the caller redraws the box. Key prefix "栖云选中框"; derived from the
    // caption.
    bool PersistCheckBox(std::uintptr_t checkBox, std::u16string_view key, std::u16string_view caption,
                         bool& checked);

    // Menu item check mark, as for a check box. Key prefix "菜单"; derived from
    // the caption of the item with commandId.
    bool PersistMenuCheck(int commandId, std::u16string_view key, std::u16string_view caption, bool& checked);

    // Window placement. Write mode stores position and returns Nothing. Read
    // mode fills position from the stored value and says what to do with it;
    // nothing is restored while ctrlHeld (the user's way to start with the
    // default placement). Key "窗口位置<DPI" + displayScale + ">" + key, or +
    // the window's title when key is empty.
    WindowRestore PersistWindowPosition(std::uintptr_t window, std::u16string_view key, std::u16string_view title,
                                        WindowPosition& position, bool ctrlHeld);

private:
    enum class Kind { EditBox, CheckBox, MenuItem, Window };

    // key when it is not empty, else the text derived for the control,
    // fixed at its first use.
    std::u16string controlKey(Kind kind, std::uintptr_t identity, std::u16string_view key,
                              std::u16string_view derived);

    // Writes checked, or reads into it; true when reading changed it.
    bool persistBool(const std::u16string& storedKey, bool& checked);

    // Keyed by kind as well, so a command number cannot meet a control's
    // address.
    std::map<std::pair<Kind, std::uintptr_t>, std::u16string> keyCache_;
};

}  // namespace yunjian
