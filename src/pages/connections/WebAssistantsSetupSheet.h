#pragma once

#include "engine/TunnelManager.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/SavedFlag.h"

#include <QPointer>

#include <QCoro/QCoroTask>

namespace olvane::api {
class ApiClient;
}

namespace olvane::ui {
class ReadingText;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class TunnelStatusBanner;

// Whether web assistants would be pointed at an address only this computer can reach: never while
// the tunnel runs, else when the text names a loopback or any-address host (plain, case-sensitive).
bool isLocalUrl(const QString &mcpUrl, const engine::TunnelState &tunnel);
// The memory instructions shown until the engine sends its own.
QString fallbackInstructions();

// The guide for assistants that run in their vendor's cloud: expose this app through the tunnel,
// add a connector with the API key, where each assistant keeps that screen, and the memory
// instructions to paste. It follows the tunnel as it changes.
class WebAssistantsSetupSheet : public connections::GuideSheet
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds copiedFor{2000};
    static constexpr QSize fixedSize{560, 680};

    // actions runs the tunnel's switch.
    WebAssistantsSetupSheet(const QString &mcpUrl, const QString &apiKey, api::ApiClient *api, engine::TunnelManager *tunnel,
                            ActionContext *actions, DelayScheduler scheduler, QWidget *parent = nullptr);

    QString projectPrompt() const { return m_projectPrompt; }
    ui::ReadingText *promptView() const { return m_prompt; }
    bool warningShown() const;
    QString warningTitle() const;
    // Step 2's first row and the code line under it (empty when there is none).
    QString urlRowText() const;
    QString urlCodeLine() const;
    connections::SecretText *apiKeyLine() const { return m_apiKey; }
    ui::ZelButton *copyPromptButton() const { return m_copyPrompt; }
    bool copiedPrompt() const { return m_copied->isOn(); }
    TunnelStatusBanner *banner() const { return m_banner; }
    // Ends when the instructions have been asked for and answered (or failed).
    QCoro::Task<> fetchInstructions();

private:
    void refresh();
    QWidget *stepCard(int number, const ui::ZelToken &colour, const QString &title, const QString &subtitle, QWidget *content);
    QWidget *instructionRow(const QString &badge, const QString &text, QWidget *parent);

    QString m_mcpUrl;
    QPointer<api::ApiClient> m_api;
    QPointer<engine::TunnelManager> m_tunnel;
    QString m_projectPrompt;
    SavedFlag *m_copied;
    QWidget *m_warning;
    ui::ZelLabel *m_warningTitle;
    TunnelStatusBanner *m_banner;
    QWidget *m_runningRow;
    connections::SecretText *m_runningUrl;
    QWidget *m_genericRow;
    connections::SecretText *m_apiKey;
    ui::ReadingText *m_prompt;
    ui::ZelButton *m_copyPrompt;
};

} // namespace olvane::pages
