#pragma once

#include "engine/TunnelManager.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/SavedFlag.h"
#include "ui/Card.h"
#include "ui/Zel.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace olvane::ui {
class ElidedLabel;
class SymbolImage;
class Swatch;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

namespace olvane::pages {

namespace connections {
class CopyButton;
}

// The preference that says whether the user wants the tunnel to run.
inline const QString tunnelEnabledPreference = QStringLiteral("zelTunnelEnabled");

struct TunnelLook {
    enum class Control { none, turnOn, retry, turnOff };
    QString title;
    QString detail;
    std::optional<ui::ZelToken> dot; // nothing: the spinner
    ui::ZelToken border;
    qreal borderOpacity = 1.0;
    Control control = Control::none;
};
TunnelLook tunnelLook(const engine::TunnelState &state);

// The public tunnel's state with its switch and, while it runs, the MCP address to paste. Turning
// it on or off is an action of the application: the wish is stored and the helper started or
// stopped.
class TunnelStatusBanner : public ui::Card
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds copiedFor{1600};

    TunnelStatusBanner(engine::TunnelManager *tunnel, ActionContext *actions, DelayScheduler scheduler, QWidget *parent = nullptr);

    ui::ZelLabel *title() const { return m_title; }
    ui::ZelLabel *detail() const { return m_detail; }
    ui::ZelButton *controlButton() const { return m_control; }
    connections::CopyButton *copyButton() const { return m_copy; }
    QString shownUrl() const;
    bool urlShown() const;
    std::optional<ui::ZelToken> dotColour() const;
    ui::ZelToken borderColour() const { return m_border; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void control();

    QPointer<engine::TunnelManager> m_tunnel;
    QPointer<ActionContext> m_actions;
    ui::Swatch *m_dot;
    ui::ZelSpinner *m_spinner;
    ui::ZelLabel *m_title;
    ui::ZelLabel *m_detail;
    ui::ZelButton *m_control;
    QWidget *m_running;
    ui::ElidedLabel *m_url;
    connections::CopyButton *m_copy;
    ui::ZelToken m_border;
    qreal m_borderOpacity = 1.0;
};

// The web assistants card: what the remote connector is, its guide and the MCP address.
class RemoteConnectorCard : public ui::Card
{
    Q_OBJECT
public:
    struct Content {
        QString name;
        QString systemImage;
        ui::ZelToken tint;
        QString kindLabel;
        QString summary;
        std::function<std::optional<QString>()> copyValue; // read at each copy; nothing: no copy button
    };

    RemoteConnectorCard(Content content, std::function<void()> onShowGuide, DelayScheduler scheduler, QWidget *parent = nullptr);
    ui::ZelButton *guideButton() const { return m_guide; }
    connections::CopyButton *copyButton() const { return m_copy; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::ZelToken m_tint;
    ui::ZelButton *m_guide;
    connections::CopyButton *m_copy = nullptr;
};

} // namespace olvane::pages
