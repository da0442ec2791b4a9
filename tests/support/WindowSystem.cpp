#include "support/WindowSystem.h"

#include <qpa/qwindowsysteminterface.h>
#include <xcb/xcb.h>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSet>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtTest>
#include <algorithm>

namespace vesk::test {

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, false, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Whether a window manager that follows the desktop conventions runs.
bool windowManagerRuns(xcb_connection_t* c, xcb_window_t root)
{
    const auto cookie = xcb_get_property(c, false, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) == 4;
    free(reply);
    return runs;
}

// Waits, two seconds at most, for the window manager to manage the window
// (it sets WM_STATE then): a close box is there to press only from then on,
// and a request for a window it does not manage yet is ignored.
void awaitManaged(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t state = atom(c, "WM_STATE");
    for (int i = 0; i < 400; ++i) {
        const auto cookie = xcb_get_property(c, false, window, state, state, 0, 1);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
        const bool managed = reply && reply->type == state;
        free(reply);
        if (managed) return;
        QThread::msleep(5);
    }
}

// Sees the client messages of a type (with a first word, when given) that
// reach the program, before Qt takes them into its queue of window-system
// events: the window manager's WM_DELETE_WINDOW requests, or the marks the
// program sends its own windows through the X server (kept from Qt, which
// has no use for them).
class ClientMessagesSeen : public QAbstractNativeEventFilter {
public:
    ClientMessagesSeen(xcb_atom_t type, xcb_atom_t first, bool keep) : type_(type), first_(first), keep_(keep)
    {
        qApp->installNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = static_cast<const xcb_client_message_event_t*>(message);
        if (m->type != type_ || (first_ != XCB_ATOM_NONE && m->data.data32[0] != first_)) return false;
        seen_.insert(m->window);
        return keep_;
    }
    // Whether one for window came since the last call.
    bool take(xcb_window_t window) { return seen_.remove(window); }

private:
    xcb_atom_t type_, first_;
    bool keep_;
    QSet<xcb_window_t> seen_;
};

// Whether the server shows the window now, in a frame of the window manager
// when one runs (a window it manages is no child of the root).
bool shownNow(xcb_connection_t* c, xcb_window_t window, xcb_window_t root, bool managed)
{
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    if (!viewable || !managed) return viewable;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const bool framed = tree && tree->parent != root;
    free(tree);
    return framed;
}

// The X11 connection, when the program runs on one.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool awaitFramed(const QWidget* w)
{
    QWindow* window = w ? w->windowHandle() : nullptr;
    if (!window || !QTest::qWaitForWindowExposed(window)) return false;
    xcb_connection_t* c = x11Connection();
    if (!c) return true;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const bool managed = windowManagerRuns(c, root);
    const QDeadlineTimer limit(5000);
    while (!shownNow(c, id, root, managed)) {
        if (limit.hasExpired()) return false;
        QTest::qWait(5);
    }
    static ClientMessagesSeen seen(atom(c, "VESK_TEST_MARK"), XCB_ATOM_NONE, true);
    seen.take(id);
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = atom(c, "VESK_TEST_MARK");
    xcb_send_event(c, false, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    while (!seen.take(id)) {
        if (limit.hasExpired()) return false;
        QTest::qWait(5);
    }
    // The frame's size, where the window manager tells it after the window is up.
    return !managed || QTest::qWaitFor([w] { return w->frameGeometry() != w->geometry(); },
                                       int(std::max<qint64>(limit.remainingTime(), 0)));
}

WId transientFor(const QWidget* w)
{
    QWindow* window = w ? w->windowHandle() : nullptr;
    if (!window) return 0;
    xcb_connection_t* c = x11Connection();
    if (!c) return window->transientParent() ? window->transientParent()->winId() : 0;
    const auto cookie =
        xcb_get_property(c, false, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    WId owner = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
        owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return owner;
}

void windowManagerClose(const QWidget* w)
{
    QWindow* window = w ? w->windowHandle() : nullptr;
    if (!window) return;
    xcb_connection_t* c = x11Connection();
    if (!c) {
        // Queued, then handled from the queue, as a platform plugin's request is.
        QWindowSystemInterface::handleCloseEvent(window);
        QWindowSystemInterface::flushWindowSystemEvents();
        return;
    }
    static ClientMessagesSeen seen(atom(c, "WM_PROTOCOLS"), atom(c, "WM_DELETE_WINDOW"), false);
    const xcb_window_t target = xcb_window_t(window->winId());
    seen.take(target);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_window_t(window->winId());
    if (windowManagerRuns(c, root)) {
        awaitManaged(c, ev.window);
        ev.type = atom(c, "_NET_CLOSE_WINDOW");
        ev.data.data32[0] = XCB_CURRENT_TIME;
        ev.data.data32[1] = 2;  // asked by the user's own tool
        xcb_send_event(c, false, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&ev));
    } else {
        ev.type = atom(c, "WM_PROTOCOLS");
        ev.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, false, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    }
    xcb_flush(c);
    // The window may go meanwhile: only its id is kept.
    const QDeadlineTimer limit(5000);
    while (!seen.take(target)) {
        if (limit.hasExpired()) {
            qWarning("close box: the request for window 0x%x never came", unsigned(target));
            return;
        }
        QTest::qWait(5);
    }
    // Qt handles it from its queue of window-system events.
    QWindowSystemInterface::flushWindowSystemEvents();
}

}  // namespace vesk::test
