/*
 * Reads or writes the stored state of edit boxes, check boxes, menu checks and window positions,
 * the direction set by the object's mode. Each control's stored key comes from controlKey,
 * prefixed by a text for its kind.
 */
#include "settings/QiYunMFCZuJianPeiZhiLei.h"

#include "platform/DisplayScale.h"

namespace yunjian {

std::u16string QiYunMFCZuJianPeiZhiLei::controlKey(Kind kind, std::uintptr_t identity, std::u16string_view key,
                                                   std::u16string_view derived) {
    // A key given explicitly is used as it is and never cached. Otherwise the first derived name
    // seen for a kind and identity is kept (try_emplace leaves an existing entry alone), so the
    // control keeps its key even if its caption changes later.
    if (!key.empty()) return std::u16string(key);
    return keyCache_.try_emplace({kind, identity}, derived).first->second;
}

bool QiYunMFCZuJianPeiZhiLei::persistBool(const std::u16string& storedKey, bool& checked) {
    // In write mode the value is stored and reported as unchanged.
    if (mode == kWrite) {
        WriteBool(storedKey, checked);
        return false;
    }
    // The current value is the fallback when nothing is stored; the result tells the caller
    // whether reading changed it.
    const bool stored = ReadBool(storedKey, checked);
    const bool changed = stored != checked;
    checked = stored;
    return changed;
}

void QiYunMFCZuJianPeiZhiLei::PersistEditBox(std::uintptr_t box, std::u16string_view key,
                                             std::u16string_view boxName, std::u16string& text) {
    const std::u16string storedKey = u"编辑框" + controlKey(Kind::EditBox, box, key, boxName);
    if (mode == kWrite) WriteText(storedKey, text);
    else text = ReadText(storedKey, text);
}

bool QiYunMFCZuJianPeiZhiLei::PersistCheckBox(std::uintptr_t checkBox, std::u16string_view key,
                                              std::u16string_view caption, bool& checked) {
    return persistBool(u"栖云选中框" + controlKey(Kind::CheckBox, checkBox, key, caption), checked);
}

bool QiYunMFCZuJianPeiZhiLei::PersistMenuCheck(int commandId, std::u16string_view key, std::u16string_view caption,
                                               bool& checked) {
    return persistBool(u"菜单" + controlKey(Kind::MenuItem, static_cast<std::uintptr_t>(commandId), key, caption),
                       checked);
}

WindowRestore QiYunMFCZuJianPeiZhiLei::PersistWindowPosition(std::uintptr_t window, std::u16string_view key,
                                                             std::u16string_view title, WindowPosition& position,
                                                             bool ctrlHeld) {
    // The display scale, taken from the object's displayScale when set and from the application
    // otherwise, goes into the key along with the control's name.
    const std::u16string storedKey = windowPositionKey(displayScale.value_or(appScaleFactor()), controlKey(Kind::Window, window, key, title));
    if (mode == kWrite) {
        WriteText(storedKey, formatWindowPosition(position));
        return WindowRestore::Nothing;
    }
    // Holding Ctrl while reading restores nothing and leaves position as the caller set it.
    if (ctrlHeld) return WindowRestore::Nothing;
    const std::optional<WindowPosition> stored = parseWindowPosition(ReadText(storedKey));
    const WindowRestore restore = windowRestoreFor(stored);
    // position is overwritten only when a restore is called for.
    if (restore != WindowRestore::Nothing) position = *stored;
    return restore;
}

}  // namespace yunjian
