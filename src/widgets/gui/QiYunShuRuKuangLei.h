// 栖云输入框类 (input box window): the read-only text viewer the program
// shows help texts in: a title, a prompt line, the text in a read-only
// rich-edit box on light grey, and one "关闭" button. showAndWait returns
// only once the window has been closed, by the button, by Esc or by the
// window frame; meanwhile its owner stays usable and can be closed. Files
// dropped on its text area are listed in it, one a line (the program
// installs what a drop becomes: see setFileDropHandler).
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;

namespace yunjian {

class QiYunAnNiu1;
class QiYunChaoJiBianJiKuang1;

class QiYunShuRuKuangLei : public QDialog {
    Q_OBJECT
public:
    static constexpr const char16_t* kDefaultPrompt = u"信息：";
    static constexpr unsigned kTextBackground = 0xECECEC;  // 0xRRGGBB

    explicit QiYunShuRuKuangLei(QWidget* owner = nullptr);
    ~QiYunShuRuKuangLei() override;

    // An empty prompt shows the default "信息：".
    void setPrompt(const QString& prompt);
    QString prompt() const;
    void setText(const QString& text);
    QString text() const;

    // Shows the window, not modal, and returns when it has been closed;
    // events go on being processed meanwhile.
    void showAndWait();

    QLabel* promptLabel() const { return prompt_; }
    QiYunChaoJiBianJiKuang1* textBox() const { return text_; }
    QiYunAnNiu1* closeButton() const { return close_; }

    // Title, prompt and text in one call, shown until closed.
    static void showText(QWidget* owner, const QString& title, const QString& prompt, const QString& text);

    // What a drop of files on the text area becomes: given the dropped
    // items, whether Ctrl was held at the drop and the box, the text for the
    // text area, or nothing to leave it as it is. Without a handler the text
    // area takes no drops.
    using FileDropHandler = std::function<std::optional<QString>(const QList<QUrl>& urls, bool ctrlHeld, QWidget* box)>;
    static void setFileDropHandler(FileDropHandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* prompt_;
    QiYunChaoJiBianJiKuang1* text_;
    QiYunAnNiu1* close_;
    bool takingDrop_ = false;
};

}  // namespace yunjian
