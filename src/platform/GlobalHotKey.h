#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

namespace olvane::platform {

class PortalGlobalShortcut;

// Alt + the key in the C position of the keyboard, pressed anywhere on the desktop. On X11 the
// key is grabbed on the root window with every Lock/NumLock combination, so it fires whatever
// the state of those locks. In a Wayland session it is bound through the desktop portal's global
// shortcuts (where the desktop decides the final key), and under XWayland the X11 grab is the
// fallback. Where neither works (no portal, offscreen) one log line says so.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // The X11 key code of the C position (evdev and the legacy keyboard driver agree on it).
    static constexpr quint8 physicalCKeycode = 54;

    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // The shortcut's identity at the desktop portal.
    static inline const QString portalShortcutId = QStringLiteral("quick-capture");
    static inline const QString portalPreferredTrigger = QStringLiteral("ALT+c");

    // Grabs the key, or starts binding it through the portal (registrationFinished tells how that
    // ended). False when the platform has no global keys or another client owns them all.
    bool registerHotKey();
    void unregisterHotKey();
    bool isRegistered() const;
    bool isThroughPortal() const;

    // A Wayland session, whatever platform plugin Qt runs on.
    static bool sessionIsWayland();

    // Whether a key press with this X11 key code and modifier state is ours: Alt alone besides
    // the lock modifiers.
    static bool matches(quint8 keycode, quint16 state, quint16 numLockMask);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Whether a press of our key is the key held down rather than pressed again. The server
    // repeats a held key either as presses without releases (XKB's detectable auto-repeat, which
    // Qt asks for) or as releases each followed by a press with the same timestamp.
    class RepeatFilter
    {
    public:
        // True for a new press, false for a repeat.
        bool press(quint32 time);
        void release(quint32 time);

    private:
        bool m_down = false;
        quint32 m_lastPress = 0;
        std::optional<quint32> m_lastRelease;
    };

Q_SIGNALS:
    // Queued: the toggle never runs inside the native event handler.
    void activated();
    // From the event loop, once registerHotKey() has grabbed, bound or given up.
    void registrationFinished(bool registered);

private:
    bool grabX11(bool logWhenUnavailable = true);
    QCoro::Task<> bindThroughPortal();
    void logUnavailable(const QString &why);
    void reportRegistration(bool registered);

    void *m_connection = nullptr; // xcb_connection_t, kept opaque here
    quint32 m_root = 0;
    quint16 m_numLockMask = 0;
    QList<quint16> m_grabbedModifiers;
    QPointer<PortalGlobalShortcut> m_portal;
    bool m_portalPending = false;
    bool m_unavailableLogged = false;
    RepeatFilter m_repeats;
};

} // namespace olvane::platform
