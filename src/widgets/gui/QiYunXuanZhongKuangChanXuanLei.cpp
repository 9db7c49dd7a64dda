/*
 * Keeps members as QPointers, so boxes destroyed elsewhere read as null and are skipped or pruned.
 * Each box's group pointer is kept in step with membership, and memberToggled applies the
 * one-checked rule.
 */
#include "widgets/gui/QiYunXuanZhongKuangChanXuanLei.h"

#include "widgets/gui/QiYunAnNiu1.h"

#include <algorithm>

namespace yunjian {

QiYunXuanZhongKuangChanXuanLei::~QiYunXuanZhongKuangChanXuanLei() {
    // Detaches only members still pointing here, so a box that has moved to another group keeps
    // that group.
    for (const auto& member : members_)
        if (member && member->group() == this) member->setGroup(nullptr);
}

void QiYunXuanZhongKuangChanXuanLei::addMember(QiYunAnNiu1* box) {
    if (!box) return;
    // A box is in one group at a time: its old group drops it first, then this group takes it.
    if (box->group() && box->group() != this) box->group()->removeMember(box);
    // Adding a box twice keeps a single entry.
    if (std::find(members_.begin(), members_.end(), box) == members_.end()) members_.emplace_back(box);
    box->setGroup(this);
}

void QiYunXuanZhongKuangChanXuanLei::removeMember(QiYunAnNiu1* box) {
    // Compares addresses only: this runs from the member's destructor too.
    std::erase_if(members_, [box](const QPointer<QiYunAnNiu1>& m) { return m.isNull() || m.data() == box; });
    if (box && box->group() == this) box->setGroup(nullptr);
}

std::vector<QiYunAnNiu1*> QiYunXuanZhongKuangChanXuanLei::members() const {
    std::vector<QiYunAnNiu1*> out;
    for (const auto& member : members_)
        if (member) out.push_back(member.data());
    return out;
}

void QiYunXuanZhongKuangChanXuanLei::memberToggled(QiYunAnNiu1* box) {
    // Unchecking calls nothing here.
    if (!box || !box->isChecked()) return;
    for (const auto& member : members_)
        if (member && member.data() != box && member->isChecked()) member->setChecked(false);
}

QiYunAnNiu1* QiYunXuanZhongKuangChanXuanLei::checkedMember() const {
    for (const auto& member : members_)
        if (member && member->isChecked()) return member.data();
    return nullptr;
}

}  // namespace yunjian
