// Entry of the GUI test programs: one QApplication for all tests, on the
// offscreen platform unless the caller chose another.
#include "app/gui/QtModalUi.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The tests expect the Chinese system code page whoever starts them.
    if (!std::getenv("YUNJIAN_ACP")) setenv("YUNJIAN_ACP", "936", 1);
    QApplication app(argc, argv);
    // The program's own dialogs, as start-up installs them; tests script
    // them where they need answers.
    yunjian::setModalUi(std::make_unique<yunjian::QtModalUi>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
