#include "app/MenuBarManager.h"

#include "api/ApiClient.h"
#include "app/AppResources.h"
#include "app/DashboardWindow.h"
#include "app/HealthPoller.h"
#include "app/QuickCapturePanel.h"
#include "app/UpdateChecker.h"
#include "engine/ServerManager.h"
#include "engine/SyncCredentials.h"
#include "pages/environment/ActionContext.h"
#include "platform/DesktopNotifications.h"
#include "platform/GlobalHotKey.h"
#include "platform/UrlOpener.h"

#include <QAction>
#include <QDBusConnection>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidgetAction>

namespace olvane::app {

namespace {

// The status line: a disabled item that still reads in the label colour, its bullet in the
// state's colour. A plain disabled action would be greyed by the style.
class StatusLine : public QWidget
{
public:
    explicit StatusLine(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("trayStatusLine"));
    }

    void setLine(const QString &text, const QColor &bullet)
    {
        m_text = text;
        m_bullet = bullet;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {horizontalPadding * 2 + bulletSide + bulletGap + metrics.horizontalAdvance(m_text), metrics.height() + verticalPadding * 2};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_bullet);
        painter.drawEllipse(QRectF(horizontalPadding, (height() - bulletSide) / 2.0, bulletSide, bulletSide));
        painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
        painter.drawText(QRect(horizontalPadding + bulletSide + bulletGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
                         m_text);
    }

private:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 4;
    static constexpr int bulletSide = 8;
    static constexpr int bulletGap = 8;
    QString m_text;
    QColor m_bullet;
};

QIcon trayLogo()
{
    initResources();
    QIcon icon(QStringLiteral(":/olvane/icons/olvane.svg"));
    return icon.isNull() ? QIcon::fromTheme(QStringLiteral("applications-office")) : icon;
}

} // namespace

MenuBarManager::MenuBarManager(const Dependencies &dependencies, QObject *parent)
    : QObject(parent)
    , m_serverManager(dependencies.serverManager)
    , m_api(dependencies.api)
    , m_dashboard(dependencies.dashboard)
    , m_updater(dependencies.updater)
    , m_menu(new QMenu)
    , m_tray(new QSystemTrayIcon(this))
{
    m_tray->setIcon(trayLogo());
    m_tray->setContextMenu(m_menu);
    buildMenu();
    refresh();
    // A click on the icon itself opens the dashboard; the menu is on the other button.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            openDashboard();
    });
    m_tray->show();

    m_quickCapture = new QuickCaptureWindowController(m_api, dependencies.actions, this);
    if (dependencies.actions) {
        connect(dependencies.actions, &pages::ActionContext::notificationRequested, this,
                [this](const QString &title, const QString &message, bool failed) {
                    notify(title, message, failed ? Notice::warning : Notice::information);
                });
    }

    m_poller = new HealthPoller(dependencies.healthUrl.isEmpty() ? HealthPoller::defaultHealthUrl() : dependencies.healthUrl,
                                std::chrono::seconds(5), std::chrono::seconds(3), this);
    connect(m_poller, &HealthPoller::polled, this, &MenuBarManager::applyPoll);
    m_poller->start();

    m_hotKey = new platform::GlobalHotKey(this);
    connect(m_hotKey, &platform::GlobalHotKey::activated, this, &MenuBarManager::toggleQuickCapture);
    if (dependencies.registerHotKey)
        m_hotKey->registerHotKey();
    if (m_updater)
        connect(m_updater, &UpdateChecker::checkingChanged, this, &MenuBarManager::refresh);

    // The data folder is prepared on a worker thread, which may end long after this, and checked
    // again at every launch: what it found is told as it turns up (on the next turn when it
    // already has, so the icon is up).
    if (m_serverManager) {
        connect(m_serverManager, &engine::ServerManager::configurationProblemsChanged, this, &MenuBarManager::reportConfigurationProblems);
        if (m_serverManager->homePrepared())
            QTimer::singleShot(0, this, &MenuBarManager::reportConfigurationProblems);
    }
    // A refresh at an engine launch runs with no page open to say that its tokens will not last.
    connect(engine::SyncRefreshNotifier::instance(), &engine::SyncRefreshNotifier::keptForThisSessionOnly, this,
            [this](const QString &sentence) { notify(tr("Cloud sign-in not saved"), sentence); });
}

MenuBarManager::~MenuBarManager()
{
    m_hotKey->unregisterHotKey();
    delete m_menu;
}

QAction *MenuBarManager::add(Item item, const QString &title, void (MenuBarManager::*slot)())
{
    QAction *action = m_menu->addAction(title);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    else
        action->setEnabled(false);
    m_actions.insert(item, action);
    return action;
}

void MenuBarManager::buildMenu()
{
    QAction *header = add(Item::Header, QStringLiteral("Olvane"), nullptr);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    m_menu->addSeparator();
    m_statusLine = new StatusLine;
    auto *status = new QWidgetAction(m_menu);
    status->setDefaultWidget(m_statusLine);
    status->setEnabled(false);
    m_menu->addAction(status);
    m_actions.insert(Item::Status, status);
    m_menu->addSeparator();
    add(Item::QuickCapture, tr("Quick Capture  (Alt+C)"), &MenuBarManager::toggleQuickCapture);
    add(Item::OpenDashboard, tr("Open Dashboard"), &MenuBarManager::openDashboard);
    add(Item::Connections, tr("Connections && MCP"), &MenuBarManager::openConnections);
    add(Item::Settings, tr("Settings"), &MenuBarManager::openSettings)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_menu->addSeparator();
    add(Item::RestartServer, tr("Restart Server"), &MenuBarManager::restartServer);
    add(Item::StartStopServer, QString(), &MenuBarManager::startOrStopServer);
    m_menu->addSeparator();
    add(Item::ShowLogs, tr("Show Logs"), &MenuBarManager::showLogs);
    add(Item::Configuration, tr("Configuration"), &MenuBarManager::openSettings);
    m_menu->addSeparator();
    add(Item::CheckForUpdates, tr("Check for Updates…"), &MenuBarManager::checkForUpdates);
    m_menu->addSeparator();
    add(Item::Quit, tr("Quit Olvane"), &MenuBarManager::quit)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MenuBarManager::refresh()
{
    // Only what changed is touched: every change of an action or the tooltip goes out to the
    // desktop's tray (over D-Bus where the tray is a status notifier), and the poll runs every 5 s.
    QAction *status = m_actions.value(Item::Status);
    status->setText(statusLineText(m_healthInfo));
    static_cast<StatusLine *>(m_statusLine.data())->setLine(statusLineText(m_healthInfo), statusColour(m_healthInfo.state));
    m_actions.value(Item::StartStopServer)->setText(m_healthInfo.engineUp() ? tr("Stop Server") : tr("Start Server"));
    m_actions.value(Item::CheckForUpdates)->setEnabled(!m_updater || m_updater->canCheckForUpdates());
    if (const QString tooltip = healthTooltip(m_healthInfo); tooltip != m_tray->toolTip())
        m_tray->setToolTip(tooltip);
}

void MenuBarManager::setHealthInfo(const HealthInfo &info)
{
    if (info == m_healthInfo)
        return;
    m_healthInfo = info;
    refresh();
}

void MenuBarManager::applyPoll(const HealthInfo &polled)
{
    setHealthInfo(HealthInfo::interpret(polled, m_serverManager && m_serverManager->isRunning(), m_healthInfo));
}

void MenuBarManager::reportConfigurationProblems()
{
    if (!m_serverManager)
        return;
    // A configuration the engine is launched with unchecked; a key the engine will not know. Each
    // is told when it turns up, and again only once it went away and came back or changed.
    const std::pair<QString, std::optional<QString>> problems[] = {
        {tr("Configuration not read"), m_serverManager->configProblem()},
        {tr("Admin key not saved"), m_serverManager->adminKeyProblem()},
        {tr("Admin key does not match"), m_serverManager->adminKeyMismatch()},
    };
    for (const auto &[title, problem] : problems) {
        if (problem && m_toldProblems.value(title) != *problem)
            notify(title, *problem);
        if (problem)
            m_toldProblems.insert(title, *problem);
        else
            m_toldProblems.remove(title);
    }
}

bool MenuBarManager::reportLaunchProblem()
{
    const QString problem = m_serverManager ? m_serverManager->launchProblem() : QString();
    if (problem.isEmpty())
        return false;
    notify(tr("Olvane"), problem);
    return true;
}

void MenuBarManager::notify(const QString &title, const QString &message, Notice kind)
{
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        m_tray->showMessage(title, message, kind == Notice::warning ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
    else
        notifyDesktop(title, message, kind);
    Q_EMIT notified(title, message, kind);
}

QCoro::Task<> MenuBarManager::notifyDesktop(QString title, QString message, Notice kind)
{
    using Urgency = platform::DesktopNotifications::Urgency;
    // Made on first use: most sessions never need the bus for it.
    if (!m_desktopNotifications)
        m_desktopNotifications = new platform::DesktopNotifications(QDBusConnection::sessionBus(), this);
    const bool warning = kind == Notice::warning;
    // A warning stays until the user has seen it.
    const platform::DesktopNotifications::Notice notice{title, message,
                                                        warning ? QStringLiteral("dialog-warning") : QStringLiteral("dialog-information"),
                                                        warning ? Urgency::critical : Urgency::normal};
    // Nothing of this object is touched after the wait: the answer may come after it is gone.
    if (!co_await m_desktopNotifications->show(notice))
        qWarning().noquote() << title << "-" << message;
}

void MenuBarManager::toggleQuickCapture()
{
    // Queued, so the toggle never runs inside the menu's or the key grab's own handling.
    QTimer::singleShot(0, m_quickCapture, &QuickCaptureWindowController::toggle);
}

void MenuBarManager::openDashboard()
{
    if (m_dashboard)
        m_dashboard->showDashboard();
}

void MenuBarManager::openPage(const QString &page)
{
    // The request lands after the window is shown, so the dashboard sees it change.
    QPointer<api::ApiClient> api = m_api;
    QTimer::singleShot(0, this, [api, page] {
        if (api)
            api->setPendingNavigation(page);
    });
    openDashboard();
}

void MenuBarManager::openConnections()
{
    openPage(QStringLiteral("Connections"));
}

void MenuBarManager::openSettings()
{
    openPage(QStringLiteral("Settings"));
}

void MenuBarManager::restartServer()
{
    if (reportLaunchProblem())
        return;
    setHealthInfo(HealthInfo::unknown());
    if (m_serverManager)
        m_serverManager->restartServer();
}

void MenuBarManager::startOrStopServer()
{
    if (m_healthInfo.engineUp()) {
        if (m_serverManager)
            m_serverManager->stopAll();
        setHealthInfo(HealthInfo::stopped());
        return;
    }
    if (reportLaunchProblem())
        return;
    // The launch runs on without the menu waiting for it.
    if (m_serverManager)
        m_serverManager->startServer();
    setHealthInfo(HealthInfo::unknown());
}

void MenuBarManager::showLogs()
{
    if (!m_serverManager)
        return;
    const QString path = m_serverManager->serverLogPath();
    if (!QFileInfo::exists(path))
        notify(tr("Olvane"), tr("The server log does not exist yet: %1").arg(path));
    else if (!platform::UrlOpener::open(QUrl::fromLocalFile(path)))
        notify(tr("Olvane"), tr("No application could open the server log: %1").arg(path));
}

void MenuBarManager::checkForUpdates()
{
    if (m_updater)
        m_updater->checkForUpdates();
}

void MenuBarManager::quit()
{
    if (m_serverManager)
        m_serverManager->stopAll();
    Q_EMIT quitRequested();
}

} // namespace olvane::app
