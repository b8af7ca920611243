#pragma once

#include "pages/connections/ConnectionsState.h"
#include "pages/environment/PageView.h"
#include "ui/Binding.h"

#include <QHash>

class QScrollArea;

namespace olvane::ui {
class AdaptiveGrid;
class AsyncButton;
class Card;
class EmptyStateView;
class ZelLabel;
class SymbolImage;
} // namespace olvane::ui

namespace olvane::pages {

class ClientSetupCard;
class HooksSetupCard;
class RemoteConnectorCard;
class TunnelStatusBanner;
class ActivitySection;
class SessionsSection;
namespace connections {
class SecretText;
}

// The page where the AI clients on this computer are wired to the engine: a card per client,
// the recall hooks, web assistants through the tunnel, a manual snippet, and what the clients do
// with the engine right now. Built once; it follows ConnectionsState in place.
class ConnectionsView : public PageView
{
    Q_OBJECT
public:
    explicit ConnectionsView(const PageEnvironment &environment, QWidget *parent = nullptr);
    ConnectionsView(const PageEnvironment &environment, ConnectionsSetup setup, QWidget *parent = nullptr);

    ConnectionsState *state() const { return m_state; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ui::AsyncButton *refreshButton() const { return m_refresh; }
    QList<ClientSetupCard *> clientCards() const { return m_cardOrder; }
    ClientSetupCard *clientCard(const QString &appId) const { return m_cards.value(appId); }
    ui::Card *actionBanner() const { return m_banner; }
    ui::ZelLabel *actionBannerText() const { return m_bannerText; }
    connections::SecretText *manualSnippet() const { return m_manualSnippet; }
    SessionsSection *sessionsSection() const { return m_sessions; }
    QList<HooksSetupCard *> hookCards() const { return m_hookCards; }
    TunnelStatusBanner *tunnelBanner() const { return m_tunnelBanner; }
    RemoteConnectorCard *remoteCard() const { return m_remoteCard; }
    ActivitySection *activitySection() const { return m_activity; }

    // The panels this page presents; the web assistants guide opens from its section's card.
    void showMoreConnectors() { m_showMoreConnectors.set(true); }
    void showSetupGuide() { m_showSetupSheet.set(true); }
    void showWebAssistants() { m_showWebAssistants.set(true); }

    static QUrl mcpQuickstartUrl();

private:
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildBanner(QWidget *parent);
    QWidget *buildClientsSection(QWidget *parent);
    QWidget *buildHooksSection(QWidget *parent);
    QWidget *buildWebAssistantsSection(QWidget *parent);
    QWidget *buildManualSection(QWidget *parent);
    void presentPanels();
    void refresh();
    void refreshClients();
    void openUrl(const QUrl &url) const;

    ConnectionsState *m_state;
    QScrollArea *m_scroll = nullptr;
    ui::AsyncButton *m_refresh = nullptr;
    ui::Card *m_banner = nullptr;
    ui::SymbolImage *m_bannerIcon = nullptr;
    ui::ZelLabel *m_bannerText = nullptr;
    QWidget *m_detecting = nullptr;
    ui::EmptyStateView *m_noApps = nullptr;
    ui::AdaptiveGrid *m_clientGrid = nullptr;
    QHash<QString, ClientSetupCard *> m_cards;
    QList<ClientSetupCard *> m_cardOrder;
    connections::SecretText *m_manualSnippet = nullptr;
    QList<HooksSetupCard *> m_hookCards;
    TunnelStatusBanner *m_tunnelBanner = nullptr;
    RemoteConnectorCard *m_remoteCard = nullptr;
    SessionsSection *m_sessions = nullptr;
    ActivitySection *m_activity = nullptr;
    ui::State<bool> m_showSetupSheet{false};
    ui::State<bool> m_showMoreConnectors{false};
    ui::State<bool> m_showWebAssistants{false};
    ui::Notifier m_stateNotifier;
};

} // namespace olvane::pages
