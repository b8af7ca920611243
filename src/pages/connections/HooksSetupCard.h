#pragma once

#include "connectors/ClientEnvironment.h"
#include "connectors/HooksLocalInstaller.h"
#include "pages/environment/ActionContext.h"
#include "ui/Card.h"
#include "ui/Zel.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QScrollArea;

namespace olvane::ui {
class ReadingText;
class SymbolImage;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

namespace olvane::pages {

namespace connections {
class StatusLine;
}

struct HookStatusLook {
    QString label;
    ui::ZelToken dot;
    QString action; // "Enable", "Disable", "Update hooks" or "Refresh"
};
HookStatusLook hookStatusLook(connectors::HookStatus status);
QString hookClientTitle(connectors::HookClient client);

// The recall hooks of one client in the user's home settings: what they hold, turning them on,
// updating and off (actions of the application), and a preview of what the session-start hook
// would inject now (a read of the card).
class HooksCardState : public QObject
{
    Q_OBJECT
public:
    HooksCardState(connectors::HookClient client, connectors::ClientEnvironment env, std::chrono::milliseconds previewTimeout,
                   ActionContext *actions, QObject *parent = nullptr);

    connectors::HookClient client() const { return m_client; }
    const connectors::HookDetection &detection() const { return m_detection; }
    bool showPreview() const { return m_showPreview; }
    const std::optional<QString> &previewText() const { return m_previewText; }
    const std::optional<QString> &previewError() const { return m_previewError; }
    bool isPreviewLoading() const { return m_previewRuns > 0; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Reads the settings again; a shown error stays.
    void refresh();
    // The status's action: enable or update, disable, or refresh for an unreadable file.
    void runAction();
    void install();
    void uninstall();
    // Opens or closes the preview; opening without a text fetches one.
    void toggleDisclosure();
    QCoro::Task<> loadPreview();

Q_SIGNALS:
    void changed();

private:
    using Operation = std::function<model::Result<bool, connectors::HooksInstallerError>(const connectors::HooksLocalInstaller &)>;

    connectors::HooksLocalInstaller installer() const;
    void change(Operation operation);

    connectors::HookClient m_client;
    connectors::ClientEnvironment m_env;
    std::chrono::milliseconds m_previewTimeout;
    QPointer<ActionContext> m_actions;
    connectors::HookDetection m_detection;
    bool m_showPreview = false;
    std::optional<QString> m_previewText;
    std::optional<QString> m_previewError;
    int m_previewRuns = 0;
    std::optional<QString> m_errorMessage;
};

class HooksSetupCard : public ui::Card
{
    Q_OBJECT
public:
    HooksSetupCard(connectors::HookClient client, connectors::ClientEnvironment env, std::chrono::milliseconds previewTimeout,
                   ActionContext *actions, QWidget *parent = nullptr);

    HooksCardState *state() const { return m_state; }
    connections::StatusLine *statusLine() const { return m_status; }
    ui::ZelButton *actionButton() const { return m_action; }
    ui::ZelButton *disclosureButton() const { return m_disclosureButton; }
    ui::ZelLabel *unreadableNote() const { return m_unreadable; }
    ui::ZelLabel *errorLabel() const { return m_error; }
    QWidget *disclosure() const { return m_disclosure; }
    // The texts of the disclosure's blocks: key, explanation and command of each event, in order.
    QStringList blockTexts() const;
    // What the preview area shows: the text, the error, the "nothing" sentence, or empty while loading.
    QString previewShown() const;
    bool previewSpinning() const;
    ui::ReadingText *previewView() const { return m_previewText; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    HooksCardState *m_state;
    ui::SymbolImage *m_icon;
    connections::StatusLine *m_status;
    ui::ZelLabel *m_path;
    ui::ZelLabel *m_unreadable;
    ui::ZelButton *m_action;
    ui::ZelButton *m_disclosureButton;
    ui::ZelLabel *m_error;
    QWidget *m_disclosure;
    QList<ui::ZelLabel *> m_commands;
    QList<ui::ZelLabel *> m_blockLabels;
    ui::ZelSpinner *m_previewSpinner;
    ui::ZelLabel *m_previewError;
    QScrollArea *m_previewScroll;
    ui::ReadingText *m_previewText;
    ui::ZelLabel *m_previewNothing;
};

// Cursor runs the Claude Code hooks: how to let it.
class CursorHooksHintCard : public ui::Card
{
    Q_OBJECT
public:
    explicit CursorHooksHintCard(QWidget *parent = nullptr);
};

} // namespace olvane::pages
