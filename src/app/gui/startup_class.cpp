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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Qt ends the process with abort() when it can reach no window system (no
// display, or one that refuses the connection): exit status 134 after a
// paragraph about platform plugins. While the application object is made,
// Qt's messages are held back; a fatal one becomes one line on the
// terminal and exit status 1, and the meeting point this start took is
// given up. Otherwise the held messages go out as they came.
class NoDisplayGuard {
public:
    NoDisplayGuard(ListeningSocket& meetingPoint, const std::vector<char*>& qtArgs) {
        meetingPoint_ = &meetingPoint;
        platformNamed_ = !environmentValue("QT_QPA_PLATFORM").empty() ||
                         std::any_of(qtArgs.begin(), qtArgs.end(), [](const char* a) {
                             return a && (std::strcmp(a, "-platform") == 0 || std::strcmp(a, "--platform") == 0);
                         });
        held_.clear();
        previous_ = qInstallMessageHandler(&NoDisplayGuard::handle);
    }
    ~NoDisplayGuard() {
        qInstallMessageHandler(previous_);
        for (const Held& m : held_)
            previous_(m.type, QMessageLogContext(nullptr, 0, nullptr, m.category.constData()), m.text);
        held_.clear();
        meetingPoint_ = nullptr;
    }
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtFatalMsg) {
            held_.push_back({type, QByteArray(context.category ? context.category : "default"), text});
            return;
        }
        // What Qt said first names the cause ("could not connect to display
        // :1"); without any display variable the cause is plain.
        QString reason;
        if (!platformNamed_ && environmentValue("DISPLAY").empty() && environmentValue("WAYLAND_DISPLAY").empty())
            reason = QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset");
        else if (!held_.empty())
            reason = held_.front().text;
        else
            reason = text;
        reason = reason.section(QLatin1Char('\n'), 0, 0).trimmed();
        std::fprintf(stderr, "栖云·云笺：没有可用的显示，无法打开窗口 (no display for the window: %s)\n",
                     reason.toLocal8Bit().constData());
        if (meetingPoint_) meetingPoint_->close(true);
        std::fflush(stdout);
        std::_Exit(1);
    }

    static inline QtMessageHandler previous_ = nullptr;
    static inline std::vector<Held> held_;
    static inline ListeningSocket* meetingPoint_ = nullptr;
    static inline bool platformNamed_ = false;
};

struct Options {
    std::u16string configDir;
    QString screenshot;
    std::vector<std::u16string> files;
    std::vector<std::string> notLocal;  // file: URIs of another computer, not opened
    QString error;
};

void tellNotLocal(const Options& options) {
    for (const std::string& uri : options.notLocal)
        std::fprintf(stderr, "%s: 不是本机的文件 (a file on another computer)，未打开 (not opened)\n", uri.c_str());
}

bool takesValue(std::string_view argument) { return argument == "--config-dir" || argument == "--screenshot"; }

// The arguments' own bytes, not QCoreApplication::arguments(): Qt decodes a
// name that is not UTF-8 to U+FFFD, which names no file. After "--" every
// argument is a file. Any other argument beginning with "-" that names no
// file is an option this program does not know: made a new page it would
// only hide the mistake.
Options parseOptions(const std::vector<char*>& args) {
    Options o;
    const std::u16string here = currentFolderPath();
    bool optionsEnd = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && takesValue(a)) {
            if (i + 1 >= args.size()) {
                o.error = QString::fromUtf8(a) + QStringLiteral(" needs a value");
                return o;
            }
            ++i;
            if (a == "--config-dir") o.configDir = utf16FromUtf8(args[i], Utf8Form::Bytes);
            else o.screenshot = QFile::decodeName(args[i]);
        } else if (parseFileUri(a).kind == FileUri::OtherHost) {
            o.notLocal.emplace_back(a);
        } else {
            const std::u16string path = fileArgumentPath(a, here);
            if (!optionsEnd && a.size() > 1 && a[0] == '-' && pathStatus(path).kind == PathKind::Missing) {
                o.error = QStringLiteral("unknown option ") + QString::fromLocal8Bit(a.data(), static_cast<int>(a.size())) +
                          QStringLiteral(" (yunjian --help lists the options)");
                return o;
            }
            o.files.push_back(path);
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
// Qt never sees the arguments after "--".
bool mayHoldQtOptions(const std::vector<char*>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--") return false;
        if (takesValue(a)) {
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
        const PathStatus status = pathStatus(path);
        // A name where nothing is yet opens as a page for that new file.
        if (status.kind == PathKind::Missing) continue;
        const std::string problem = pathProblemText(status);
        if (!problem.empty()) std::fputs(pathMessageLine(path, problem + "，未打开 (not opened)").c_str(), stderr);
    }
}

int runWindow(const Options& options, InstanceStart& start) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setAppScaleFactor(scaleFactorFromDpi(screen->logicalDotsPerInchY()));
    substituteFonts();

    if (!options.screenshot.isEmpty()) setModalUi(std::make_unique<UnattendedModalUi>());

    ZhuChuangKouLei::Folders folders = decideFolders(options);
    const std::u16string dataFolder = folderOf(folders.configFile);
    setSafeWriteBackupFolder(dataFolder + u"/backup");
    // A picture for a script ends without closing its documents: it neither
    // keeps journals nor takes up those of a run that was killed.
    if (options.screenshot.isEmpty()) folders.journalFolder = dataFolder + u"/journal";
    QiYunMFCZuJianPeiZhiLei& config = appConfig();
    openConfigFile(config, folders.configFile);
    config.displayScale = appScaleFactor();

    ZhuChuangKouLei window(options.files, folders);
    if (!options.screenshot.isEmpty()) window.setKeepsOnScreen(false);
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
    const std::vector<char*> args(argv, argv + argc);
    // A second start hands its files to the running window before anything
    // of the window system is started, so it ends about as fast as it began.
    InstanceStart start;
    if (!mayHoldQtOptions(args)) {
        const Options early = parseOptions(args);
        if (!early.error.isEmpty()) {
            std::fprintf(stderr, "%s\n", early.error.toLocal8Bit().constData());
            return 2;
        }
        offerToRunningInstance(early, start);
        if (start.outcome.handedOff) {
            tellNotLocal(early);
            return 0;
        }
    }

    // Qt takes its own options (-platform, -style) out of the arguments
    // before "--"; those after it are files whatever they look like.
    const auto optionsEnd = std::find_if(args.begin(), args.end(), [](const char* a) { return std::strcmp(a, "--") == 0; });
    std::vector<char*> qtArgs(args.begin(), optionsEnd);
    int qtArgc = static_cast<int>(qtArgs.size());
    qtArgs.push_back(nullptr);
    std::unique_ptr<GuardedApplication> app;
    {
        const NoDisplayGuard guard(start.outcome.listening, qtArgs);
        app = std::make_unique<GuardedApplication>(qtArgc, qtArgs.data());
    }
    QApplication::setApplicationName(QStringLiteral("栖云·云笺"));
    setModalUi(std::make_unique<QtModalUi>());
    installChineseQtTranslation();
    std::vector<char*> remaining(qtArgs.begin(), qtArgs.begin() + qtArgc);
    remaining.insert(remaining.end(), optionsEnd, args.end());
    const Options options = parseOptions(remaining);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", options.error.toLocal8Bit().constData());
        return 2;
    }
    tellNotLocal(options);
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
