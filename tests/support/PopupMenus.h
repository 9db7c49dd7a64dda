// Driving pop-up menus that a widget opens with QMenu::exec from inside an
// event handler: the test names what to do with the menu once it is open,
// then sends the event that opens it.
#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <functional>

namespace yunjian::test {

// Runs act on the next pop-up menu that opens (polling for up to 5 s), then
// closes it unless act already did. Without a menu nothing happens.
inline void whenPopupOpens(std::function<void(QMenu*)> act) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act = std::move(act)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu && clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (!menu) return;
        act(menu);
        if (menu->isVisible()) menu->close();
    });
    timer->start(1);
}

// Chooses an item of an open menu with the mouse: press and release on it.
inline void clickMenuItem(QMenu* menu, QAction* item) {
    const QPoint at = menu->actionGeometry(item).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, menu->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(menu, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, menu->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(menu, &release);
}

}  // namespace yunjian::test
