/*
 * Brings a window forward. It un-minimises, shows and raises the window, then asks Qt to activate
 * it; on X11 it also sends the window manager an activation request of its own, stamped with a
 * time. That time comes from the startup id when the id carries one, and otherwise from the X
 * server, read through a property change on a hidden helper window. After the request, a nonempty
 * startup id's launch notice is ended with a remove message. On Wayland the activation token is
 * put into the environment before activateWindow runs.
 */
#include "instances/gui/RaiseWindow.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace yunjian {
namespace {

#if QT_CONFIG(xcb)

// only_if_exists is 0, so the server creates the atom if the name is new. The reply is allocated
// by xcb and freed by the unique_ptr; a failed request yields XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                         &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A connection of our own to the display, with a small window that is never
// shown: it reads the server's time (from the notice of a property change,
// which carries it) and is the sender of startup notices.
class X11Helper {
public:
    X11Helper() {
        int screenNumber = 0;
        // With a null display name xcb uses DISPLAY and reports the default screen number. xcb
        // returns a connection object even on failure, which is why the destructor disconnects
        // whenever the pointer is non-null.
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        // The iterator is stepped screenNumber times to reach that screen's root; ok_ stays false
        // on a connection error or a missing screen, and activateOnX11 then does nothing more.
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return;
        root_ = it.data->root;
        window_ = xcb_generate_id(connection_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // An input-only 1x1 window at -1,-1 that is never mapped and listens only for property
        // changes on itself.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        ok_ = true;
    }
    ~X11Helper() {
        if (connection_) xcb_disconnect(connection_);
    }
    X11Helper(const X11Helper&) = delete;
    X11Helper& operator=(const X11Helper&) = delete;

    bool ok() const { return ok_; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    // Appending zero bytes still counts as a property change, and the server's PropertyNotify
    // carries the server's timestamp. Events are waited for until that notice arrives. Masking
    // with 0x7F drops the bit that marks events sent by another client. A broken connection yields
    // a null event and XCB_CURRENT_TIME.
    xcb_timestamp_t serverTime() {
        const xcb_atom_t atom = internAtom(connection_, "_YUNJIAN_TIME");
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window_, atom, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(connection_);
        for (;;) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_wait_for_event(connection_),
                                                                             &std::free);
            if (!event) return XCB_CURRENT_TIME;
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
                return reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
        }
    }

    // Tells the launcher that the start it announced is over (the busy
    // pointer stops): "remove: ID=..." in pieces of 20 bytes.
    void endStartupNotice(const std::string& startupId) {
        std::string text = "remove: ID=\"";
        // Quotes and backslashes in the id are escaped so the value stays one quoted field; for
        // example, the id a"b becomes remove: ID="a\"b".
        for (const char c : startupId) {
            if (c == '"' || c == '\\') text.push_back('\\');
            text.push_back(c);
        }
        text += "\"";
        // The terminating NUL is sent as part of the text and marks where it ends.
        text.push_back('\0');
        const xcb_atom_t begin = internAtom(connection_, "_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = internAtom(connection_, "_NET_STARTUP_INFO");
        // Each format-8 client message carries 20 data bytes. The first piece is typed
        // _NET_STARTUP_INFO_BEGIN and every later piece _NET_STARTUP_INFO. A 45-byte text goes out
        // as 20, 20 and 5 bytes; the value-initialised message leaves the tail of the last piece
        // zero.
        for (std::size_t at = 0; at < text.size(); at += 20) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 8;
            message.window = window_;
            message.type = at == 0 ? begin : more;
            std::memcpy(message.data.data8, text.data() + at, std::min<std::size_t>(20, text.size() - at));
            xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_PROPERTY_CHANGE,
                           reinterpret_cast<const char*>(&message));
        }
        xcb_flush(connection_);
    }

    // Asks the window manager to activate the window, as its application,
    // with the time of the user's request.
    void requestActivation(xcb_window_t window, xcb_timestamp_t time) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = internAtom(connection_, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 1;  // the request comes from the application
        message.data.data32[1] = time;
        message.data.data32[2] = XCB_NONE;
        // Substructure redirect and notify on the root is how a client message reaches the window
        // manager.
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t window_ = XCB_NONE;
    bool ok_ = false;
};

void activateOnX11(QWidget* window, const std::string& startupId) {
    // The helper runs only when Qt itself is on X11. It opens a connection of its own for each
    // call and closes it when it goes out of scope here.
    if (!qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) return;
    X11Helper helper;
    if (!helper.ok()) return;
    xcb_timestamp_t time = static_cast<xcb_timestamp_t>(timestampOfStartupId(startupId));
    // 0 means the startup id had no usable time, so the server's present time is asked for
    // instead.
    if (time == 0) time = helper.serverTime();
    helper.requestActivation(static_cast<xcb_window_t>(window->winId()), time);
    if (!startupId.empty()) helper.endStartupNotice(startupId);
}

#endif

}  // namespace

// Takes the digits after the last "_TIME" up to the end of the id. Nothing after it, any
// non-digit, or a value above 32 bits gives 0. For example, "app_TIME5678" gives 5678 and
// "x_TIME12a" gives 0. The bound is checked after each digit.
unsigned long timestampOfStartupId(const std::string& startupId) {
    const std::size_t at = startupId.rfind("_TIME");
    if (at == std::string::npos) return 0;
    unsigned long value = 0;
    std::size_t i = at + 5;
    if (i >= startupId.size()) return 0;
    for (; i < startupId.size(); ++i) {
        const char c = startupId[i];
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 0xFFFFFFFFul) return 0;
    }
    return value;
}

void bringToFront(QWidget* window, const std::string& startupId, const std::string& activationToken) {
    if (!window) return;
    // Only the minimised flag is cleared, so a maximised flag survives and the window returns as
    // it was.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    const QString platform = QGuiApplication::platformName();
    // Qt's Wayland activation takes a token left in the environment.
    if (platform == QLatin1String("wayland") && !activationToken.empty())
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    window->activateWindow();
#if QT_CONFIG(xcb)
    // The X11 request follows Qt's own and carries the launch time, so the window manager weighs
    // it against the user's last action.
    if (platform == QLatin1String("xcb")) activateOnX11(window, startupId);
#endif
}

}  // namespace yunjian
