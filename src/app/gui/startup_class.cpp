#include "app/gui/startup_class.h"
#include "platform/gui/QtText.h"

#include "app/CommandLineArguments.h"
#include "app/gui/ZhuChuangKouLei.h"
#include "instances/SingleInstance.h"
#include "instances/gui/DropExpansionUi.h"
#include "instances/gui/InstanceServer.h"
#include "platform/ConfigFileLocation.h"
#include "platform/DisplayScale.h"
#include "platform/ProgramFile.h"
#include "platform/WriteFileBytes.h"
#include "platform/gui/ModalUi.h"
#include "app/gui/QtModalUi.h"
#include "settings/AppConfig.h"
#include "settings/gui/ConfigFileNotices.h"
#include "textio/Paths.h"
#include "util/Utf.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace yunjian {
namespace {

// An allocation that fails inside an event handler (a command on a huge
// text) would otherwise end the program and every tab's unsaved edits with
// it: the event is abandoned and the user told, and the program goes on.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
        } catch (const std::length_error&) {
        }
        MessageRequest r;
        r.text = QStringLiteral("内存不足，刚才的操作没有完成。");
        r.caption = QStringLiteral("信息:");
        r.icon = MessageIcon::Warning;
        modalUi().message(r);
        return false;
    }
};

struct Options {
    std::u16string configDir;
    QString screenshot;
    std::vector<std::u16string> files;
    QString error;
};

// The arguments' own bytes, not QCoreApplication::arguments(): Qt decodes a
// name that is not UTF-8 to U+FFFD, which names no file.
Options parseOptions(int argc, char** argv) {
    Options o;
    const std::u16string here = currentFolderPath();
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--config-dir" || a == "--screenshot") {
            if (i + 1 >= argc) {
                o.error = QString::fromUtf8(a) + QStringLiteral(" needs a value");
                return o;
            }
            ++i;
            if (a == "--config-dir") o.configDir = utf16FromUtf8(argv[i], Utf8Form::Bytes);
            else o.screenshot = QFile::decodeName(argv[i]);
        } else {
            o.files.push_back(fileArgumentPath(a, here));
        }
    }
    return o;
}

// "微软雅黑" is the face every design size assumes; here it resolves to an
// installed CJK sans-serif face.
void substituteFonts() {
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback")});
}

// Nobody can answer a dialog while a picture is taken without a display: a
// message goes to stderr and gets the answer that changes nothing, and a
// file or folder dialog counts as cancelled.
class UnattendedModalUi : public ModalUi {
public:
    MessageAnswer message(const MessageRequest& request) override {
        std::fprintf(stderr, "%s %s\n", request.caption.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        // What Escape would answer: for a Yes/No question neither answer.
        return escapeAnswer(request.buttons);
    }
    QStringList openFiles(const FileDialogRequest&) override { return {}; }
    QString saveFile(const FileDialogRequest&) override { return {}; }
    bool print(QWidget*, QPrinter&) override { return false; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void showText(const TextWindowRequest& request) override {
        std::fprintf(stderr, "%s\n%s\n", request.title.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
    }
};

ZhuChuangKouLei::Folders decideFolders(const Options& options) {
    ZhuChuangKouLei::Folders folders;
    folders.programFolder = folderOf(runningProgramPath()) + u"/";
    if (!options.configDir.empty()) {
        const std::u16string& dir = options.configDir;
        createFolderTree(dir);
        folders.configFile = withoutTrailingSeparator(dir) + u"/" + std::u16string(kConfigFileName);
    } else {
        folders.configFile = chooseConfigFilePath(folders.programFolder, systemConfigEnvironment());
    }
    return folders;
}

// True when an argument may be one of Qt's own options (-platform, -style,
// ...): only Qt knows them, so such a start lets Qt take them out first.
bool mayHoldQtOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--config-dir" || a == "--screenshot") {
            ++i;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') return true;
    }
    return false;
}

// The meeting point of this program file and these settings, and what
// came of offering the files to the window that may run there.
struct InstanceStart {
    MeetingPoint point;
    HandOffOutcome outcome;
    bool decided = false;
};

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A picture for a script never goes to another window, and never becomes
// the window later starts go to.
void offerToRunningInstance(const Options& options, InstanceStart& start) {
    start.decided = true;
    if (!options.screenshot.isEmpty()) return;
    const ZhuChuangKouLei::Folders folders = decideFolders(options);
    const std::u16string program = runningProgramPath();
    if (program.empty()) return;
    start.point = findMeetingPoint(program, canonicalPath(folderOf(folders.configFile)), systemMeetingEnvironment());
    if (!start.point.exists()) {
        std::fprintf(stderr, "栖云·云笺：没有交接用的文件夹，本窗口不接收以后启动的文件 (no meeting point: %s)\n",
                     start.point.problem.c_str());
        return;
    }
    if (!start.point.fallback.empty())
        std::fprintf(stderr, "栖云·云笺：交接位置被占用，改用 %s (meeting point passed over: %s)\n",
                     start.point.folder.c_str(), start.point.fallback.c_str());
    HandOffRequest request;
    request.paths = options.files;
    request.startupId = environmentValue("DESKTOP_STARTUP_ID");
    request.activationToken = environmentValue("XDG_ACTIVATION_TOKEN");
    start.outcome = handOffToRunningInstance(start.point, request);
    if (!start.outcome.problem.empty())
        std::fprintf(stderr, "栖云·云笺：无法建立交接，本窗口不接收以后启动的文件 (no meeting point: %s)\n",
                     start.outcome.problem.c_str());
    if (!start.outcome.handedOff) return;
    // The running window says nothing about paths it does not open; whoever
    // started this one from a terminal learns why.
    for (const std::u16string& path : options.files) {
        const std::string problem = pathProblemText(pathStatus(path));
        if (!problem.empty()) std::fputs(pathMessageLine(path, problem + "，未打开 (not opened)").c_str(), stderr);
    }
}

int runWindow(const Options& options, InstanceStart& start) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setAppScaleFactor(scaleFactorFromDpi(screen->logicalDotsPerInchY()));
    substituteFonts();

    if (!options.screenshot.isEmpty()) setModalUi(std::make_unique<UnattendedModalUi>());

    const ZhuChuangKouLei::Folders folders = decideFolders(options);
    const std::u16string dataFolder = folderOf(folders.configFile);
    setSafeWriteBackupFolder(dataFolder + u"/backup");
    QiYunMFCZuJianPeiZhiLei& config = appConfig();
    openConfigFile(config, folders.configFile);
    config.displayScale = appScaleFactor();

    ZhuChuangKouLei window(options.files, folders);
    // Serving from before the first documents open: a start meanwhile waits
    // for this window instead of opening another.
    std::unique_ptr<InstanceServer> server;
    if (options.screenshot.isEmpty()) {
        server = std::make_unique<InstanceServer>(std::move(start.point), std::move(start.outcome.listening),
                                                  dataFolder);
        server->setReceiver([&window] { return window.acceptsHandOffs(); },
                            [&window](HandOffRequest request) { window.receiveHandOff(std::move(request)); });
    }
    installInputBoxDrops();
    window.windowCreated();
    window.show();
    tellAboutDamagedConfigFile(config, &window);

    if (!options.screenshot.isEmpty()) {
        // The first document is displayed and its status bar filled before
        // show() returns; let the editor paint once, then take the picture.
        QTimer::singleShot(300, &window, [&window, &options] {
            const bool saved = window.grab().save(options.screenshot, "PNG");
            if (!saved) std::fprintf(stderr, "cannot write %s\n", options.screenshot.toLocal8Bit().constData());
            window.hide();
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}

}  // namespace

int startup_class::run(int argc, char** argv) {
    // A second start hands its files to the running window before anything
    // of the window system is started, so it ends about as fast as it began.
    InstanceStart start;
    if (!mayHoldQtOptions(argc, argv)) {
        const Options early = parseOptions(argc, argv);
        if (!early.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", early.error.toLocal8Bit().constData());
            return 2;
        }
        offerToRunningInstance(early, start);
        if (start.outcome.handedOff) return 0;
    }

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("栖云·云笺"));
    setModalUi(std::make_unique<QtModalUi>());
    installChineseQtTranslation();
    // QApplication has taken its own options (-platform, -style) out of argv.
    const Options options = parseOptions(argc, argv);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", options.error.toLocal8Bit().constData());
        return 2;
    }
    if (!start.decided) {
        offerToRunningInstance(options, start);
        if (start.outcome.handedOff) return 0;
    }
    try {
        return runWindow(options, start);
    } catch (const std::system_error& e) {
        MessageRequest r;
        r.text = QStringLiteral("俘获到异常,代码值为: %1, 描述为: %2").arg(e.code().value()).arg(QString::fromLocal8Bit(e.what()));
        r.caption = QStringLiteral("运行时异常");
        r.icon = MessageIcon::Error;
        modalUi().message(r);
    } catch (...) {
        MessageRequest r;
        r.text = QStringLiteral("程序在运行时抛出了未被管理的异常");
        r.caption = QStringLiteral("运行时异常");
        r.icon = MessageIcon::Error;
        modalUi().message(r);
    }
    return -1;
}

}  // namespace yunjian
