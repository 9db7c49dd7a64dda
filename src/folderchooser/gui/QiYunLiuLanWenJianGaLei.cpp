#include "folderchooser/gui/QiYunLiuLanWenJianGaLei.h"

#include "folderchooser/gui/FolderTreeList.h"
#include "folderchooser/gui/QiYunMuLuShuKuang1.h"
#include "platform/DisplayScale.h"
#include "platform/gui/QtText.h"
#include "textio/Paths.h"
#include "widgets/gui/FontFromDescription.h"
#include "widgets/gui/QiYunAnNiu1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace yunjian {
namespace {

constexpr const char16_t* kPathTip = u"可以直接粘贴文件夹地址，再点击确定";

QRect scaledRect(int left, int top, int width, int height) {
    return QRect(scaledRound(left), scaledRound(top), scaledRound(width), scaledRound(height));
}

void setUpButton(QiYunAnNiu1* button, const QString& caption, const char16_t* font, int icon, int iconSide) {
    button->setCaption(caption);
    button->setCaptionFont(QString::fromUtf16(font));
    button->setIconLoadSize(QSize(scaledRound(iconSide), scaledRound(iconSide)));
    button->setIcon(0, icon);
    button->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace

QiYunLiuLanWenJianGaLei::QiYunLiuLanWenJianGaLei(QWidget* owner)
    : QiYunLiuLanWenJianGaLei(nullptr, owner) {}

QiYunLiuLanWenJianGaLei::QiYunLiuLanWenJianGaLei(QiYunMuLuShuKuang1* tree, QWidget* owner)
    : QDialog(owner), tree_(tree ? tree : new QiYunMuLuShuKuang1) {
    tree_->setParent(this);
    createChildren();
}

QiYunLiuLanWenJianGaLei::~QiYunLiuLanWenJianGaLei() = default;

void QiYunLiuLanWenJianGaLei::createChildren() {
    setWindowTitle(QStringLiteral("选择文件夹"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    prompt_ = new QLabel(this);
    prompt_->setTextFormat(Qt::PlainText);
    prompt_->setWordWrap(true);
    prompt_->setFont(fontFromDescription(std::u16string_view(u"微软雅黑, 13, 0, 0, 0, 0, 0")));
    prompt_->setToolTip(QStringLiteral("选择文件夹后点击确定"));
    prompt_->setGeometry(scaledRect(7, 6, 544, 58));

    tree_->setGeometry(scaledRect(7, 64, 544, 424));

    pathBox_ = new QLineEdit(this);
    pathBox_->setFont(fontFromDescription(std::u16string_view(u"微软雅黑, 13, 0, 0, 0, 0, 0")));
    pathBox_->setToolTip(QString::fromUtf16(kPathTip));
    pathBox_->setGeometry(scaledRect(7, 497, 513, 32));

    paste_ = new QiYunAnNiu1(this);
    setUpButton(paste_, QString(), u"微软雅黑, 11, 0, 0, 0, 0, 0", 511, 16);
    paste_->setTooltip(QString::fromUtf16(kPathTip));
    paste_->setGeometry(scaledRect(519, 497, 32, 32));
    // Typed text stops short of the button that covers the box's right end.
    pathBox_->setTextMargins(0, 0, paste_->width() + std::max(1, scaledRound(6)), 0);

    new_ = new QiYunAnNiu1(this);
    setUpButton(new_, QStringLiteral("新建"), u"微软雅黑, 15, 0, 0, 0, 0, 0", 524, 32);
    new_->setGeometry(scaledRect(7, 542, 136, 48));
    ok_ = new QiYunAnNiu1(this);
    setUpButton(ok_, QStringLiteral("确定"), u"微软雅黑, 15, 0, 0, 0, 0, 0", 514, 28);
    ok_->setGeometry(scaledRect(263, 542, 136, 48));
    cancel_ = new QiYunAnNiu1(this);
    setUpButton(cancel_, QStringLiteral("取消"), u"微软雅黑, 15, 0, 0, 0, 0, 0", 515, 28);
    cancel_->setGeometry(scaledRect(415, 542, 136, 48));

    setFixedSize(scaledRound(558), scaledRound(597));

    connect(tree_, &QiYunMuLuShuKuang1::folderChosen, this,
            [this](int) {
                // Opening at the start folder is no choice of the user's.
                if (goingToStart_) return;
                chosenPath_ = tree_->currentPath();
                chosenShown_ = qStringForDisplay(chosenPath_);
                pathBox_->setText(chosenShown_);
            });
    connect(tree_, &QiYunMuLuShuKuang1::pathsDropped, this, [this](const QStringList& paths) {
        if (paths.isEmpty()) return;
        // A dropped folder leads to the folder that holds it, a file to its folder.
        tree_->goToPath(folderOf(u16FromQString(paths.first()), kPosixPathStyle));
    });
    connect(paste_, &QiYunAnNiu1::clicked, this, [this](int) {
        pathBox_->setText(QGuiApplication::clipboard()->text());
        tree_->goToPath(u16FromQString(pathBox_->text()));
    });
    connect(new_, &QiYunAnNiu1::clicked, this, [this](int) { tree_->createSubFolder(); });
    connect(ok_, &QiYunAnNiu1::clicked, this, [this](int) { accepted(); });
    connect(cancel_, &QiYunAnNiu1::clicked, this, [this](int) { reject(); });
    // Enter and Space on a focused button press it.
    for (QiYunAnNiu1* button : {paste_, new_, ok_, cancel_}) {
        connect(button, &QiYunAnNiu1::keyPressed, this, [button](int virtualKey, int modifiers) {
            if (virtualKey == 0x0D || virtualKey == 0x20) emit button->clicked(modifiers);
        });
    }
    connect(pathBox_, &QLineEdit::returnPressed, this, &QiYunLiuLanWenJianGaLei::accepted);
}

void QiYunLiuLanWenJianGaLei::accepted() {
    // The box shows a name that is not UTF-8 with stand-ins; untouched, it
    // still means the folder the tree chose, bytes and all.
    const QString text = pathBox_->text() == chosenShown_ ? qStringFromU16(chosenPath_) : pathBox_->text();
    const std::u16string typed = u16FromQString(text);
    // As typed, with or without its "/": a folder or a file that exists.
    result_ = pathExists(typed) ? text : QString();
    accept();
}

QString QiYunLiuLanWenJianGaLei::chooseFolder(const QString& prompt, const QString& startFolder) {
    prompt_->setText(prompt);
    result_.clear();
    startFolder_ = u16FromQString(startFolder);
    setWindowModality(Qt::ApplicationModal);
    exec();
    return result_;
}

void QiYunLiuLanWenJianGaLei::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!startFolder_.empty()) {
        const std::u16string start = std::move(startFolder_);
        startFolder_.clear();
        // The path box stays empty until the user picks or types a folder:
        // OK right away must not choose a folder nobody looked at.
        goingToStart_ = true;
        tree_->goToPath(start);
        goingToStart_ = false;
    }
}

}  // namespace yunjian
