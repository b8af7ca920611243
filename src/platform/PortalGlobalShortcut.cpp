/*
 * Binds one global shortcut through the desktop portal over D-Bus and relays its presses. bind()
 * first probes the GlobalShortcuts interface version, then makes two request() round trips,
 * CreateSession and BindShortcuts. Each round trip calls a portal method and waits for the
 * Response signal on that call's own request object, which a PortalResponse living on the
 * coroutine frame catches. The session handle from the first round trip is kept in
 * m_sessionHandle, which portalActivated uses to filter Activated signals and the destructor uses
 * to close the session. Any step that fails records a reason through fail() and makes bind()
 * return false.
 */
#include "platform/PortalGlobalShortcut.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QPointer>
#include <QRandomGenerator>

#include <QCoro/QCoroDBusPendingCall>
#include <QCoro/QCoroSignal>

namespace olvane::platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// One entry of the portal's a(sa{sv}) shortcut lists.
struct ShortcutEntry {
    QString id;
    QVariantMap properties;
};
using ShortcutEntries = QList<ShortcutEntry>;

// Writes an entry as a D-Bus (sa{sv}) structure; the field order must match the portal's signature
// and operator>> below.
QDBusArgument &operator<<(QDBusArgument &argument, const ShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// A random token keeps the request and session paths of separate calls apart; generate() yields a
// 32-bit number, so a token looks like "olvane123456".
QString token()
{
    return QStringLiteral("olvane%1").arg(QRandomGenerator::global()->generate());
}

// An object path handed over as a D-Bus string or object path.
QString pathValue(const QVariant &value)
{
    // The portal may type a handle as an object path or as a plain string; both give the same path
    // text here.
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

// Catches the Response signal of one portal request, also when it comes before it is awaited.
class PortalResponse : public QObject
{
    Q_OBJECT
public:
    // Set by the first Response only; stays empty while the request is unanswered or has timed
    // out.
    std::optional<std::pair<uint, QVariantMap>> answer;

public Q_SLOTS:
    void handle(uint code, const QVariantMap &results)
    {
        // Later Responses are ignored, so they cannot overwrite the answer or emit received a
        // second time.
        if (answer)
            return;
        answer = std::make_pair(code, results);
        // Wakes request() if it is waiting; if the answer came earlier, request() finds answer set
        // and never waits.
        Q_EMIT received();
    }

Q_SIGNALS:
    void received();
};

} // namespace olvane::platform

// Lets ShortcutEntry be held in a QVariant, which the D-Bus type registration in the constructor
// needs.
Q_DECLARE_METATYPE(olvane::platform::ShortcutEntry)

namespace olvane::platform {

PortalGlobalShortcut::PortalGlobalShortcut(QDBusConnection bus, Shortcut shortcut, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_shortcut(std::move(shortcut))
{
    // With both types registered, QtDBus can write the a(sa{sv}) argument of BindShortcuts and
    // read back its shortcuts result.
    qDBusRegisterMetaType<ShortcutEntry>();
    qDBusRegisterMetaType<ShortcutEntries>();
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    // Without a session nothing was bound, so there is nothing to disconnect or close.
    if (m_sessionHandle.isEmpty() || !m_bus.isConnected())
        return;
    m_bus.disconnect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                     SLOT(portalActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // Closing the session releases the shortcut; nobody waits for the answer.
    m_bus.asyncCall(QDBusMessage::createMethodCall(portalService, m_sessionHandle, sessionInterface, QStringLiteral("Close")));
}

QString PortalGlobalShortcut::requestPath(const QString &token) const
{
    // The portal names the request after our unique bus name: ":1.42" becomes "1_42".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    // With token "olvane7" on ":1.42" this gives
    // "/org/freedesktop/portal/desktop/request/1_42/olvane7".
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

void PortalGlobalShortcut::fail(const QString &why)
{
    // Only records the reason; callers still return their own failure, and a successful bind()
    // clears it.
    m_error = why;
}

QCoro::Task<std::optional<std::pair<uint, QVariantMap>>> PortalGlobalShortcut::request(const QString &method, QVariantList arguments,
                                                                                        QVariantMap options,
                                                                                        std::chrono::milliseconds timeout)
{
    // The coroutine can resume after this object is destroyed, so the guard is checked after every
    // co_await before members are touched.
    const QPointer<PortalGlobalShortcut> self(this);
    const QString handleToken = token();
    options.insert(QStringLiteral("handle_token"), handleToken);
    // Listen before calling, so an answer that comes at once is not missed.
    PortalResponse response;
    // The slot signature must match the Response signal's (ua{sv}) arguments, or QtDBus will not
    // connect it.
    const char *slot = SLOT(handle(uint, QVariantMap));
    QString path = requestPath(handleToken);
    m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), &response, slot);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments << options);
    const QDBusPendingCall pending = m_bus.asyncCall(call, int(timeout.count()));
    const QDBusMessage reply = co_await pending;
    if (!self)
        co_return std::nullopt;
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // A refused call never gets a Response, so the listener is dropped before returning.
        m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), &response, slot);
        fail(QStringLiteral("the desktop portal refused %1 (%2)").arg(method, reply.errorMessage()));
        co_return std::nullopt;
    }
    // Older portals chose the request path themselves.
    if (const QString returned = pathValue(reply.arguments().value(0)); !returned.isEmpty() && returned != path) {
        // Moves the listener to the path the portal returned, since the Response will be emitted
        // there.
        m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), &response, slot);
        path = returned;
        m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), &response, slot);
    }
    // Waits only when no answer arrived during the method call; qCoro resumes on received or after
    // the timeout.
    if (!response.answer)
        co_await qCoro(&response, &PortalResponse::received, timeout);
    if (!self)
        co_return std::nullopt;
    // response lives on this coroutine frame, so its bus connection must go before the frame ends.
    m_bus.disconnect(portalService, path, requestInterface, QStringLiteral("Response"), &response, slot);
    // On a timeout answer is still empty, so nullopt comes back with m_error set.
    if (!response.answer)
        fail(QStringLiteral("the desktop portal did not answer %1").arg(method));
    co_return response.answer;
}

QCoro::Task<bool> PortalGlobalShortcut::bind(std::chrono::milliseconds answerTimeout)
{
    // A repeated call after success sends no new requests and keeps the existing session.
    if (m_bound)
        co_return true;
    const QPointer<PortalGlobalShortcut> self(this);
    if (!m_bus.isConnected()) {
        fail(QStringLiteral("there is no session bus"));
        co_return false;
    }

    // Whether the portal offers global shortcuts at all: its interface has a version.
    QDBusMessage probe = QDBusMessage::createMethodCall(portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    probe.setArguments({shortcutsInterface, QStringLiteral("version")});
    // The probe has its own fixed 5000 ms timeout, separate from answerTimeout.
    const QDBusPendingCall probing = m_bus.asyncCall(probe, 5000);
    const QDBusMessage version = co_await probing;
    if (!self)
        co_return false;
    // Reading the property fails when the portal service or its GlobalShortcuts interface is
    // missing.
    if (version.type() == QDBusMessage::ErrorMessage) {
        fail(QStringLiteral("the desktop portal offers no global shortcuts (%1)").arg(version.errorMessage()));
        co_return false;
    }

    // (Named first: g++ 12 cannot keep QStringLiteral temporaries across a co_await.)
    const QString createSession = QStringLiteral("CreateSession");
    const QVariantList noArguments;
    QVariantMap sessionOptions;
    // session_handle_token names the session object the portal creates, as handle_token names the
    // request.
    sessionOptions.insert(QStringLiteral("session_handle_token"), token());
    const auto session = co_await request(createSession, noArguments, sessionOptions, answerTimeout);
    if (!self || !session)
        co_return false;
    // Any code other than 0 ends bind(), and the code is put into the error text.
    if (session->first != 0) {
        fail(QStringLiteral("the desktop portal refused a shortcuts session (response %1)").arg(session->first));
        co_return false;
    }
    // The handle may arrive as a string or as an object path; pathValue accepts either.
    m_sessionHandle = pathValue(session->second.value(QStringLiteral("session_handle")));
    if (m_sessionHandle.isEmpty()) {
        fail(QStringLiteral("the desktop portal returned no session"));
        co_return false;
    }
    // Connected only once a session exists; portalActivated then drops signals for other sessions.
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(portalActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

    const ShortcutEntries shortcuts{{m_shortcut.id,
                                     {{QStringLiteral("description"), m_shortcut.description},
                                      {QStringLiteral("preferred_trigger"), m_shortcut.preferredTrigger}}}};
    const QString bindShortcuts = QStringLiteral("BindShortcuts");
    // The arguments are the session handle, the shortcut list and an empty parent window
    // identifier.
    const QVariantList bindArguments{QVariant::fromValue(QDBusObjectPath(m_sessionHandle)), QVariant::fromValue(shortcuts), QString()};
    const QVariantMap noOptions;
    const auto bound = co_await request(bindShortcuts, bindArguments, noOptions, answerTimeout);
    if (!self || !bound)
        co_return false;
    if (bound->first != 0) {
        fail(QStringLiteral("the desktop portal refused the shortcut (response %1)").arg(bound->first));
        co_return false;
    }
    // Keeps only our id's trigger_description; it stays empty when the portal does not report one.
    const auto described = qdbus_cast<ShortcutEntries>(bound->second.value(QStringLiteral("shortcuts")));
    for (const ShortcutEntry &entry : described) {
        if (entry.id == m_shortcut.id)
            m_triggerDescription = entry.properties.value(QStringLiteral("trigger_description")).toString();
    }
    m_bound = true;
    // Clears the reason left by an earlier failed attempt, so errorString() stays empty once
    // bound.
    m_error.clear();
    co_return true;
}

void PortalGlobalShortcut::portalActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong, const QVariantMap &)
{
    // Activated arrives for any session on this connection; only ours with our shortcut id is
    // forwarded.
    if (session.path() == m_sessionHandle && shortcutId == m_shortcut.id)
        Q_EMIT activated();
}

} // namespace olvane::platform

#include "PortalGlobalShortcut.moc"
