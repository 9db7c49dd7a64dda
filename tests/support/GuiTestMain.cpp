// Entry of the GUI test programs: one QApplication for all tests, on the
// offscreen platform unless the caller chose another.
#include "app/gui/QtModalUi.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The offscreen platform's own screen is 800 x 600, smaller than the main
// window's design size, which the window would then shrink to fit. The
// tests get one screen of a common desktop size instead.
constexpr const char* kScreenConfiguration =
    R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": true, "screens": [)"
    R"({"name": "test", "x": 0, "y": 0, "width": 1920, "height": 1200,)"
    R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";

std::string writeScreenConfiguration() {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/yunjian-test-screens-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return {};
    const std::string text = kScreenConfiguration;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::string screens;
    if (!std::getenv("QT_QPA_PLATFORM")) {
        screens = writeScreenConfiguration();
        const std::string platform = screens.empty() ? "offscreen" : "offscreen:configfile=" + screens;
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    }
    // The tests expect the Chinese system code page whoever starts them.
    if (!std::getenv("YUNJIAN_ACP")) setenv("YUNJIAN_ACP", "936", 1);
    QApplication app(argc, argv);
    // The platform has read its screens; programs the tests start get the
    // plain offscreen platform.
    if (!screens.empty()) {
        ::unlink(screens.c_str());
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The program's own dialogs, as start-up installs them; tests script
    // them where they need answers.
    yunjian::setModalUi(std::make_unique<yunjian::QtModalUi>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
