/*
 * Talks to the X server over Qt's XCB connection. One function sets a window's _NET_WM_DESKTOP
 * property; the other asks whether the compositing selection for the DISPLAY screen has an owner.
 * Both return early when Qt is not on X11, and the compositing check then answers true. A test
 * override kept in a function-local static answers before any query.
 */
#include "platform/WindowHints.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace olvane::platform {

void showOnAllDesktops(QWindow *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!window || !x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    static const char name[] = "_NET_WM_DESKTOP";
    // Blocks until the server replies. XCB allocates the reply, and it is released with std::free.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!atom)
        return;
    const quint32 allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection);
    std::free(atom);
}

namespace {
std::optional<bool> &compositingOverride()
{
    static std::optional<bool> running;
    return running;
}

// The screen number of DISPLAY (":0.1" is screen 1); the default screen is 0.
int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // Searching from the colon skips dots before it, so "a.b:0.1" yields 1 and ":0" yields 0.
    // Without a colon the screen is 0.
    const qsizetype dot = display.indexOf('.', colon);
    return colon >= 0 && dot > colon ? display.mid(dot + 1).toInt() : 0;
}
} // namespace

bool compositingManagerRunning()
{
    if (compositingOverride())
        return *compositingOverride();
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return true;
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(displayScreen());
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!atom)
        return true;
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    // A failed owner reply counts as no compositing manager.
    const bool running = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    return running;
}

void setCompositingForTesting(std::optional<bool> running)
{
    compositingOverride() = running;
}

} // namespace olvane::platform
