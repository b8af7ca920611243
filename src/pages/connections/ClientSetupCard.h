#pragma once

#include "model/McpRecords.h"
#include "model/McpSetupClientStatus.h"
#include "ui/AsyncButton.h"
#include "ui/Card.h"
#include "ui/Zel.h"

#include <functional>
#include <optional>

namespace olvane::ui {
class AppGlyphTile;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

namespace connections {
class SecretText;
class StatusLine;
} // namespace connections

// What a client card's manual snippet is made of.
struct SnippetValues {
    QString baseUrl;
    QString adminToken;
    QString mcpBinaryPath;    // the Codex snippet's command
    QString engineConfigPath; // the Codex snippet's --config
};

struct ClientStatusLook {
    QString label;
    ui::ZelToken dot;
};

struct RecallLine {
    QString text;
    bool neverRecalled = false; // drawn in amber
};

// The symbol shown when there is no glyph for the client.
QString clientFallbackSymbol(const QString &appId);
ClientStatusLook clientStatusLook(const model::McpSetupClientStatus &client);
// The weekly recall line; nothing without usage or without sessions.
std::optional<RecallLine> recallLine(const std::optional<model::McpClientUsage> &usage);
// The manual configuration for one client, in the format it reads ("<admin-token>" for an empty token).
QString snippetForClient(const QString &appId, const SnippetValues &values);

// One AI client: whether it is wired to the engine, Configure or Remove, its weekly recall and a
// manual snippet that unfolds under it. The card writes nothing itself: its actions are the page's.
class ClientSetupCard : public ui::Card
{
    Q_OBJECT
public:
    struct Actions {
        ui::AsyncButton::Action install;
        ui::AsyncButton::Action uninstall;
        std::function<void()> showSetupGuide;
    };

    ClientSetupCard(const model::McpSetupClientStatus &client, Actions actions, QWidget *parent = nullptr);

    void setClient(const model::McpSetupClientStatus &client, const std::optional<model::McpClientUsage> &usage,
                   const SnippetValues &values);
    const model::McpSetupClientStatus &client() const { return m_client; }

    // Another page's change of this client runs: Configure and Remove wait for it.
    void setBusy(bool busy);

    bool snippetShown() const { return m_snippetShown; }
    void setSnippetShown(bool shown);

    connections::StatusLine *statusLine() const { return m_status; }
    ui::ZelLabel *recallLabel() const { return m_recall; }
    ui::ZelLabel *notInstalledLabel() const { return m_notInstalled; }
    ui::AsyncButton *configureButton() const { return m_configure; }
    ui::AsyncButton *removeButton() const { return m_remove; }
    ui::ZelButton *setupGuideButton() const { return m_setupGuide; }
    ui::ZelButton *manualConfigButton() const { return m_manual; }
    ui::ZelLabel *addToLabel() const { return m_addTo; }
    connections::SecretText *snippet() const { return m_snippet; }

private:
    model::McpSetupClientStatus m_client;
    bool m_snippetShown = false;
    connections::StatusLine *m_status;
    ui::ZelLabel *m_name;
    ui::ZelLabel *m_recall;
    ui::ZelLabel *m_notInstalled;
    ui::AsyncButton *m_configure;
    ui::AsyncButton *m_remove;
    ui::ZelButton *m_setupGuide;
    ui::ZelButton *m_manual;
    QWidget *m_snippetBlock;
    ui::ZelLabel *m_addTo;
    connections::SecretText *m_snippet;
};

} // namespace olvane::pages
