// Entry of the GUI test programs: one QApplication for all tests, on the
// offscreen platform unless the caller chose another.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The tests expect the Chinese system code page whoever starts them.
    if (!std::getenv("YUNJIAN_ACP")) setenv("YUNJIAN_ACP", "936", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
