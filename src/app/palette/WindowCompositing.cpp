#include "app/palette/WindowCompositing.h"

#include <QGuiApplication>

#ifdef CORVANE_HAVE_XCB
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#endif

namespace corvane {

namespace {

#ifdef CORVANE_HAVE_XCB
// An X11 compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool x11CompositorRunning()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    // The default X screen: the number after the dot of the display name (":0.1"); RandR outputs share one.
    int number = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        number = std::atoi(display.constData() + dot + 1);
    const QByteArray atomName = "_NET_WM_CM_S" + QByteArray::number(number);
    const xcb_intern_atom_cookie_t atomCookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(atomName.size()), atomName.constData());
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}
#endif

} // namespace

bool windowsCanBeTranslucent()
{
    const QString platform = QGuiApplication::platformName();
    // These window systems always composite.
    if (platform.startsWith(u"wayland") || platform == u"cocoa" || platform == u"windows" || platform == u"ios" ||
        platform == u"android")
        return true;
#ifdef CORVANE_HAVE_XCB
    if (platform == u"xcb")
        return x11CompositorRunning();
#endif
    // Offscreen, framebuffer and VNC platforms draw each window on its own.
    return false;
}

} // namespace corvane
