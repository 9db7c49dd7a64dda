// 栖云选中框单选类 (check-box option group): a list of owner-drawn check
// boxes of which at most one is checked. The host adds the members and
// applies the rule when a member reports a click: the clicked member, when
// it is now checked, unchecks every other one; unchecking a member leaves
// the group without a checked member.
#pragma once

#include <QPointer>

#include <vector>

namespace yunjian {

class QiYunAnNiu1;

class QiYunXuanZhongKuangChanXuanLei {
public:
    QiYunXuanZhongKuangChanXuanLei() = default;
    ~QiYunXuanZhongKuangChanXuanLei();
    QiYunXuanZhongKuangChanXuanLei(const QiYunXuanZhongKuangChanXuanLei&) = delete;
    QiYunXuanZhongKuangChanXuanLei& operator=(const QiYunXuanZhongKuangChanXuanLei&) = delete;

    // Adds a member (once) and makes this its group.
    void addMember(QiYunAnNiu1* box);
    // Drops a member; its group becomes none.
    void removeMember(QiYunAnNiu1* box);
    std::vector<QiYunAnNiu1*> members() const;

    // Applies the rule after `box` changed its checked flag: when it is
    // checked, every other member is unchecked and repainted.
    void memberToggled(QiYunAnNiu1* box);
    // The first checked member, or nullptr.
    QiYunAnNiu1* checkedMember() const;

private:
    std::vector<QPointer<QiYunAnNiu1>> members_;
};

}  // namespace yunjian
