#include "launcher/window_system.h"

#include <QGuiApplication>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr std::uint32_t kNetWmStateRemove = 0;
constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kSourceIsApplication = 1;
// No frame is wider than this; a larger figure is not taken at its word.
constexpr std::uint32_t kMaxFrameSide = 4096;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* Connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Atoms are looked up once: the launcher has one connection to the display.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    static QHash<QByteArray, xcb_atom_t> known;
    const auto found = known.constFind(name);
    if (found != known.cend())
        return *found;
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!reply)
        return XCB_ATOM_NONE;
    known.insert(name, reply->atom);
    return reply->atom;
}

// The X11 window of a widget that has one; 0 otherwise.
xcb_window_t NativeWindow(const QWidget* window)
{
    return window && window->testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(window->winId())
                                                                  : 0;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    return reply ? reply->root : 0;
}

std::vector<xcb_atom_t> AtomList(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::vector<xcb_atom_t>(atoms, atoms + std::max(count, 0));
}

bool HasText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection,
            xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr),
        &std::free);
    return reply && xcb_get_property_value_length(reply.get()) > 0;
}

void SetEmptyText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (HasText(connection, window, property))
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8, 0, nullptr);
}

// Whether event is a property change of one of the named properties.
bool IsPropertyChange(
    const QByteArray& eventType, const void* message, std::initializer_list<const char*> names)
{
    xcb_connection_t* connection = Connection();
    if (!connection || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const xcb_atom_t changed = reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom;
    return std::any_of(
        names.begin(), names.end(), [&](const char* name) { return Atom(connection, name) == changed; });
}

} // namespace

void SetSkipTaskbar(QWidget* window, bool skip)
{
    xcb_connection_t* connection = Connection();
    const xcb_window_t native = NativeWindow(window);
    if (!connection || !native)
        return;
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    const xcb_atom_t hints[]
        = { Atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(connection, "_NET_WM_STATE_SKIP_PAGER") };

    // The window's own list, which the window manager reads when it maps the window.
    std::vector<xcb_atom_t> states = AtomList(connection, native, state);
    for (const xcb_atom_t hint : hints) {
        const auto found = std::find(states.begin(), states.end(), hint);
        if (skip && found == states.end())
            states.push_back(hint);
        else if (!skip && found != states.end())
            states.erase(found);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, native, state, XCB_ATOM_ATOM, 32,
        static_cast<std::uint32_t>(states.size()), states.data());

    // A mapped window's state belongs to the window manager: it is asked to change it.
    xcb_client_message_event_t request {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = native;
    request.type = state;
    request.data.data32[0] = skip ? kNetWmStateAdd : kNetWmStateRemove;
    request.data.data32[1] = hints[0];
    request.data.data32[2] = hints[1];
    request.data.data32[3] = kSourceIsApplication;
    if (const xcb_window_t root = RootOf(connection, native))
        xcb_send_event(connection, 0, root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
}

void SetEmptyWindowSystemTitle(QWidget* window)
{
    xcb_connection_t* connection = Connection();
    const xcb_window_t native = NativeWindow(window);
    if (!connection || !native)
        return;
    SetEmptyText(connection, native, Atom(connection, "_NET_WM_NAME"), Atom(connection, "UTF8_STRING"));
    SetEmptyText(connection, native, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    xcb_flush(connection);
}

std::optional<QMargins> FrameExtents(const QWidget* window)
{
    xcb_connection_t* connection = Connection();
    const xcb_window_t native = NativeWindow(window);
    if (!connection || !native)
        return std::nullopt;
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, native, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32
        || xcb_get_property_value_length(reply.get()) != 4 * int(sizeof(std::uint32_t)))
        return std::nullopt;
    // left, right, top, bottom
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto side = [sides](int i) { return int(std::min(sides[i], kMaxFrameSide)); };
    return QMargins(side(0), side(2), side(1), side(3));
}

bool IsFrameExtentsChange(const QByteArray& eventType, const void* message)
{
    return IsPropertyChange(eventType, message, { "_NET_FRAME_EXTENTS" });
}

bool IsTitleChange(const QByteArray& eventType, const void* message)
{
    return IsPropertyChange(eventType, message, { "_NET_WM_NAME", "WM_NAME" });
}
