#include "platform/lock_keys.h"

#include <QGuiApplication>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>
// The XKB header names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace platform {

namespace {

template <class Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply> ReplyPtr<Reply> TakeReply(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

constexpr std::array<const char*, 3> kIndicatorNames = { "Caps Lock", "Num Lock", "Scroll Lock" };

// What one X connection needs for the indicators: the XKB extension and the indicators' names
// (an indicator whose name the server does not know stays unknown).
struct IndicatorAtoms {
    xcb_connection_t* connection = nullptr;
    bool extension = false;
    std::array<xcb_atom_t, 3> atoms {};
};

IndicatorAtoms LookUpIndicators(xcb_connection_t* connection)
{
    IndicatorAtoms found;
    found.connection = connection;
    const auto extension = TakeReply(xcb_xkb_use_extension_reply(connection,
        xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!extension || !extension->supported)
        return found;
    std::array<xcb_intern_atom_cookie_t, 3> cookies {};
    for (std::size_t i = 0; i < kIndicatorNames.size(); ++i)
        cookies[i] = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(std::strlen(kIndicatorNames[i])), kIndicatorNames[i]);
    found.extension = true;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const auto atom = TakeReply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        found.atoms[i] = atom ? atom->atom : xcb_atom_t { XCB_ATOM_NONE };
    }
    return found;
}

xcb_connection_t* X11Connection()
{
    const auto* application = qGuiApp;
    const auto* x11
        = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

LockKeyStates ReadLockKeyStates()
{
    xcb_connection_t* connection = X11Connection();
    if (!connection || xcb_connection_has_error(connection) != 0)
        return {};
    static IndicatorAtoms indicators;
    if (indicators.connection != connection)
        indicators = LookUpIndicators(connection);
    if (!indicators.extension)
        return {};
    std::array<std::optional<xcb_xkb_get_named_indicator_cookie_t>, 3> cookies {};
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (indicators.atoms[i] != XCB_ATOM_NONE)
            cookies[i] = xcb_xkb_get_named_indicator(connection, XCB_XKB_ID_USE_CORE_KBD,
                XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, indicators.atoms[i]);
    }
    std::array<std::optional<bool>, 3> on {};
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (!cookies[i])
            continue;
        const auto reply = TakeReply(xcb_xkb_get_named_indicator_reply(connection, *cookies[i], nullptr));
        if (reply && reply->found)
            on[i] = reply->on != 0;
    }
    return LockKeyStates { on[0], on[1], on[2] };
}

} // namespace platform
