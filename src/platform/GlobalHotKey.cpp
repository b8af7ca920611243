/*
 * Registers Alt with the key at physicalCKeycode as a system-wide shortcut and emits activated
 * when it is pressed. On Wayland it binds through the desktop portal and falls back to an X11 grab
 * if that fails. Elsewhere it grabs the key on the X11 root window once for each combination of
 * CapsLock and NumLock, since X matches grab modifiers exactly. A native event filter then turns
 * grabbed presses into one activation per hold, with RepeatFilter dropping auto-repeats.
 * registrationFinished reports the outcome from the event loop on either path, and
 * unregisterHotKey, also run on destruction, drops the portal and ungrabs each grabbed variant.
 */
#include "platform/GlobalHotKey.h"

#include "platform/PortalGlobalShortcut.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMetaObject>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace olvane::platform {

namespace {

Q_LOGGING_CATEGORY(lcHotKey, "olvane.hotkey")

constexpr xcb_keysym_t numLockKeysym = 0xff7f;
// Only Shift, Control, Mod1 and Mod4 decide a match; lock bits are left out.
constexpr quint16 relevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Replies allocated by xcb are released with free.
template<typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

// The modifier bit that NumLock sets on this server (usually Mod2), or 0 when no key carries it.
quint16 findNumLockMask(xcb_connection_t *connection)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return 0;
    // The keycode list ends at XCB_NO_SYMBOL and is the caller's to free; the symbol table is not
    // needed past this point.
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> numLockCodes(xcb_key_symbols_get_keycode(symbols, numLockKeysym), &std::free);
    xcb_key_symbols_free(symbols);
    if (!numLockCodes)
        return 0;

    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
    if (!mapping)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The mapping lists keycodes_per_modifier keycodes for each of the eight modifiers in order,
    // with zero in unused slots. The first modifier holding a NumLock keycode gives its bit; for
    // example, a match in modifier 4 gives 1 << 4, which is Mod2.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            for (const xcb_keycode_t *n = numLockCodes.get(); n && *n != XCB_NO_SYMBOL; ++n) {
                if (code != 0 && code == *n)
                    return quint16(1u << modifier);
            }
        }
    }
    return 0;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent)
    : QObject(parent)
{
}

GlobalHotKey::~GlobalHotKey()
{
    unregisterHotKey();
}

bool GlobalHotKey::sessionIsWayland()
{
    return QGuiApplication::platformName() == QLatin1String("wayland")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool GlobalHotKey::isRegistered() const
{
    // Registered once an X11 grab succeeded or the portal is bound.
    return !m_grabbedModifiers.isEmpty() || isThroughPortal();
}

bool GlobalHotKey::isThroughPortal() const
{
    return m_portal && m_portal->isBound();
}

void GlobalHotKey::logUnavailable(const QString &why)
{
    // Logs at most once per object.
    if (m_unavailableLogged)
        return;
    m_unavailableLogged = true;
    qCInfo(lcHotKey).noquote() << "The global hot key Alt+C is unavailable:" << why
                               << "- use Quick Capture in the tray menu instead.";
}

// For example, Alt with CapsLock and NumLock on Mod2 masks to Alt alone and matches, while Alt
// with Shift keeps Shift and does not.
bool GlobalHotKey::matches(quint8 keycode, quint16 state, quint16 numLockMask)
{
    // NumLock normally sits on Mod2, outside the relevant set; masked anyway in case a layout moves it.
    return keycode == physicalCKeycode && (state & relevantModifiers & ~numLockMask) == XCB_MOD_MASK_1;
}

bool GlobalHotKey::registerHotKey()
{
    // A bind still in flight counts as done, so a second call opens no second portal session.
    if (isRegistered() || m_portalPending)
        return true;
    // On Wayland the real answer comes later through registrationFinished; true here only means
    // the attempt started.
    if (sessionIsWayland()) {
        bindThroughPortal();
        return true;
    }
    // The outcome is also queued through registrationFinished, so listeners see it the same way on
    // both paths.
    const bool grabbed = grabX11();
    reportRegistration(grabbed);
    return grabbed;
}

QCoro::Task<> GlobalHotKey::bindThroughPortal()
{
    const QPointer<GlobalHotKey> self(this);
    // Set before the first await, so registerHotKey returns early while the portal answers.
    m_portalPending = true;
    auto *portal = new PortalGlobalShortcut(QDBusConnection::sessionBus(),
                                            {portalShortcutId, tr("Quick Capture"), portalPreferredTrigger}, this);
    m_portal = portal;
    // Queued so activation reaches listeners from the event loop, as on the X11 path.
    connect(portal, &PortalGlobalShortcut::activated, this, &GlobalHotKey::activated, Qt::QueuedConnection);
    const bool bound = co_await portal->bind();
    // The object may be deleted while the portal answers; nothing on it is touched then.
    if (!self)
        co_return;
    m_portalPending = false;
    if (!bound) {
        const QString why = portal->errorString();
        portal->deleteLater();
        // Under XWayland the X11 grab still works while our windows or other X11 ones have the focus.
        const bool grabbed = grabX11(false);
        // The portal's reason is logged only when the fallback grab also fails. A grab that fails
        // because another client owns the key logs its own reason first, and logUnavailable keeps
        // only the first reason.
        if (!grabbed)
            logUnavailable(why);
        reportRegistration(grabbed);
        co_return;
    }
    reportRegistration(true);
}

void GlobalHotKey::reportRegistration(bool registered)
{
    // Always from the event loop: the portal may answer before the caller of registerHotKey()
    // had a chance to listen.
    QMetaObject::invokeMethod(this, [this, registered] { Q_EMIT registrationFinished(registered); }, Qt::QueuedConnection);
}

bool GlobalHotKey::grabX11(bool logWhenUnavailable)
{
    // Without a QX11Application interface there is no X connection to grab on.
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        if (logWhenUnavailable)
            logUnavailable(QStringLiteral("the session is neither X11 nor Wayland (platform \"%1\")").arg(QGuiApplication::platformName()));
        return false;
    }
    auto *connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // With no screen there is no root window, so it fails without logging.
    if (!screens.rem)
        return false;
    m_connection = connection;
    m_root = screens.data->root;
    m_numLockMask = findNumLockMask(connection);

    // X matches grab modifiers exactly, so Alt is grabbed once per lock state. For example, with
    // NumLock on Mod2 that makes four grabs: Alt, Alt+Lock, Alt+Mod2 and Alt+Mod2+Lock; without
    // NumLock it makes the first two.
    QList<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (m_numLockMask)
        variants << m_numLockMask << quint16(m_numLockMask | XCB_MOD_MASK_LOCK);
    for (const quint16 locks : std::as_const(variants)) {
        const quint16 modifiers = XCB_MOD_MASK_1 | locks;
        xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 0, m_root, modifiers, physicalCKeycode,
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // The checked request waits for the server's answer. A variant that fails, such as one
        // held by another client, is skipped and the others are still grabbed.
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            std::free(error);
            continue;
        }
        m_grabbedModifiers.append(modifiers);
    }
    // Registration succeeds when at least one variant was grabbed.
    if (m_grabbedModifiers.isEmpty()) {
        logUnavailable(QStringLiteral("another application already owns it"));
        return false;
    }
    // The filter is installed only after a successful grab; unregisterHotKey removes it.
    QCoreApplication::instance()->installNativeEventFilter(this);
    return true;
}

void GlobalHotKey::unregisterHotKey()
{
    // Dropping the portal's session releases its shortcut.
    delete m_portal;
    // There is nothing to ungrab unless an X11 grab succeeded, which is also when m_connection and
    // m_root are set.
    if (m_grabbedModifiers.isEmpty())
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    auto *connection = static_cast<xcb_connection_t *>(m_connection);
    for (const quint16 modifiers : std::as_const(m_grabbedModifiers))
        xcb_ungrab_key(connection, physicalCKeycode, m_root, modifiers);
    // Flushed so the ungrabs reach the server now rather than with the next request.
    xcb_flush(connection);
    m_grabbedModifiers.clear();
}

namespace {
// A held key repeats every few tens of milliseconds; a "held" key silent for longer than this
// lost its release somewhere, and its next press is a new one.
constexpr quint32 repeatGapLimitMs = 2000;
} // namespace

bool GlobalHotKey::RepeatFilter::press(quint32 time)
{
    // A press is a repeat when the key is held and comes within 2000 ms of the last press, or when
    // it has the same time as the release just before it. For example, a press at 1000 followed by
    // a release and a press both at 1030 is a repeat. A press at 5000 while the key still counts
    // as held from 1000 is a new one.
    const bool repeat = (m_down && time - m_lastPress < repeatGapLimitMs) || (m_lastRelease && *m_lastRelease == time);
    m_down = true;
    m_lastPress = time;
    m_lastRelease.reset();
    return !repeat;
}

void GlobalHotKey::RepeatFilter::release(quint32 time)
{
    m_down = false;
    m_lastRelease = time;
}

bool GlobalHotKey::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks events sent by another client, so it is masked off to let those match too.
    const quint8 type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    // Only the grabbed key on the root window is handled; every other event passes on.
    if (key->event != m_root || key->detail != physicalCKeycode)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // Alt may be let go first: the release counts whatever the modifiers then.
        m_repeats.release(key->time);
        // The repeat state is always updated, but the release is consumed only when the modifiers
        // still match.
        return matches(key->detail, key->state, m_numLockMask);
    }
    if (!matches(key->detail, key->state, m_numLockMask))
        return false;
    // Holding the keys toggles once, not once per repeat.
    if (m_repeats.press(key->time))
        QMetaObject::invokeMethod(this, &GlobalHotKey::activated, Qt::QueuedConnection);
    // A matching press is consumed even when it is dropped as a repeat.
    return true;
}

} // namespace olvane::platform
