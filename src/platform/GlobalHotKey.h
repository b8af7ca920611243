#pragma once

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>

namespace olvane::platform {

// Alt + the key in the C position of the keyboard, pressed anywhere on the desktop. On X11 the
// key is grabbed on the root window with every Lock/NumLock combination, so it fires whatever
// the state of those locks; elsewhere (Wayland, offscreen) it is unavailable and says so once.
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // The X11 key code of the C position (evdev and the legacy keyboard driver agree on it).
    static constexpr quint8 physicalCKeycode = 54;

    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Grabs the key; false when the platform has no global keys or another client owns them all.
    bool registerHotKey();
    void unregisterHotKey();
    bool isRegistered() const { return !m_grabbedModifiers.isEmpty(); }

    // Whether a key press with this X11 key code and modifier state is ours: Alt alone besides
    // the lock modifiers.
    static bool matches(quint8 keycode, quint16 state, quint16 numLockMask);

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    // Queued: the toggle never runs inside the native event handler.
    void activated();

private:
    void *m_connection = nullptr; // xcb_connection_t, kept opaque here
    quint32 m_root = 0;
    quint16 m_numLockMask = 0;
    QList<quint16> m_grabbedModifiers;
};

} // namespace olvane::platform
