// 栖云浏览文件夹类 (folder browser window): a modal window in which the user
// picks one folder: in the directory tree, by pasting or typing a path, or
// by dropping a file or folder on the tree (which leads to the folder that
// holds it). Its title is always "选择文件夹"; the caller's text stands in
// the prompt above the tree.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class QLabel;
class QLineEdit;

namespace yunjian {

class QiYunAnNiu1;
class QiYunMuLuShuKuang1;
class QiYunPeiZhiLei;

class QiYunLiuLanWenJianGaLei : public QDialog {
    Q_OBJECT
public:
    // The tree keeps its favourites in `config` and finds the folders of
    // this computer (currentFolderPlaces).
    explicit QiYunLiuLanWenJianGaLei(QWidget* owner = nullptr);
    // A window over given places (tests).
    QiYunLiuLanWenJianGaLei(QiYunMuLuShuKuang1* tree, QWidget* owner);
    ~QiYunLiuLanWenJianGaLei() override;

    // Shows the window modally, opened at startFolder (ignored when it does
    // not exist), and returns the chosen path: the path box's text when a
    // file or folder exists there as typed, else the empty text (also for
    // Cancel and for closing the window).
    QString chooseFolder(const QString& prompt, const QString& startFolder);

    QiYunMuLuShuKuang1* tree() const { return tree_; }
    QLabel* promptLabel() const { return prompt_; }
    QLineEdit* pathBox() const { return pathBox_; }
    QiYunAnNiu1* pasteButton() const { return paste_; }
    QiYunAnNiu1* newButton() const { return new_; }
    QiYunAnNiu1* okButton() const { return ok_; }
    QiYunAnNiu1* cancelButton() const { return cancel_; }
    const QString& result() const { return result_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createChildren();
    void accepted();

    QiYunMuLuShuKuang1* tree_;
    QLabel* prompt_ = nullptr;
    QLineEdit* pathBox_ = nullptr;
    QiYunAnNiu1* paste_ = nullptr;
    QiYunAnNiu1* new_ = nullptr;
    QiYunAnNiu1* ok_ = nullptr;
    QiYunAnNiu1* cancel_ = nullptr;
    std::u16string startFolder_;
    bool goingToStart_ = false;  // the tree is opening at startFolder_
    std::u16string chosenPath_;  // the tree's path last put into the path box
    QString chosenShown_;        // ... as the box shows it
    QString result_;
};

}  // namespace yunjian
