/*
 * Turns the tunnel manager's state into a TunnelLook (title, detail, a dot colour or a spinner,
 * border tint and opacity, and which control to offer), and renders it in two card widgets.
 * TunnelStatusBanner re-reads the state on each stateChanged signal and applies the look in
 * refresh. Its button runs an ActionContext job that first stores the desired on/off preference
 * and then starts or stops the manager. RemoteConnectorCard is built once from a Content value,
 * with a guide button and an optional copy button. Both cards paint a tinted border over the one
 * Card draws.
 */
#include "pages/connections/TunnelViews.h"

#include "engine/PreferenceFlags.h"
#include "pages/connections/ConnectionsWidgets.h"
#include "ui/Buttons.h"
#include "ui/ElidedLabel.h"
#include "ui/LoadState.h"
#include "ui/Painting.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using namespace connections;
using engine::TunnelState;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

// Fixed width of the box that holds the dot or the spinner, so the title does not shift when
// refresh swaps one for the other.
constexpr int dotFrame = 20;
constexpr ui::TextStyle iconPoints{17};

// Strokes a 0.5-wide border around the widget's whole rect. Callers run it after Card::paintEvent
// so the tint lies on top of the card's own edge.
void paintTintedEdge(QWidget *widget, const ui::ZelToken &tint, qreal opacity)
{
    QPainter painter(widget);
    ui::strokeBorder(painter, QRectF(widget->rect()), tint.resolve(widget, opacity), 0.5);
}

} // namespace

// Exactly one look per state kind. Running and Failed use a 0.35 coloured border, and the others
// use a full-opacity hairline. Starting leaves dot empty, which selects the spinner. Only Failed
// takes its detail from the state's message. NotInstalled offers no control, so the button gets
// hidden.
TunnelLook tunnelLook(const TunnelState &state)
{
    using Control = TunnelLook::Control;
    switch (state.kind()) {
    case TunnelState::Kind::Running:
        return {u"Web access tunnel — active"_s,
                u"Your local memory is reachable at the URL below. Use it as the MCP server URL in each assistant."_s, ZEL::okGreen,
                ZEL::okGreen, 0.35, Control::turnOff};
    case TunnelState::Kind::Starting:
        return {u"Web access tunnel — starting…"_s, u"Opening a secure tunnel and waiting for the public URL (a few seconds)…"_s,
                std::nullopt, ZEL::hairline, 1.0, Control::turnOff};
    case TunnelState::Kind::Stopped:
        return {u"Web access tunnel — off"_s,
                u"Turn it on to get a public HTTPS URL for ChatGPT, Claude web and Perplexity — no terminal needed."_s, ZEL::inkFaint,
                ZEL::hairline, 1.0, Control::turnOn};
    case TunnelState::Kind::Failed:
        return {u"Web access tunnel — error"_s, state.message(), ZEL::errorRed, ZEL::errorRed, 0.35, Control::retry};
    case TunnelState::Kind::NotInstalled:
        return {u"Web access tunnel — not available"_s,
                u"The cloudflared helper was not found in this build. Install it (sudo apt install cloudflared, from Cloudflare's "
                "package repository) or follow the manual steps in the setup guide."_s,
                ZEL::inkFaint, ZEL::hairline, 1.0, Control::none};
    }
    // Reached only for a kind outside the switch. It gives a default look: empty texts, no dot (so
    // the spinner shows) and no control.
    return {};
}

// Builds the header row and the running section, subscribes to the manager, then calls refresh
// once so the first paint already matches the current state.
TunnelStatusBanner::TunnelStatusBanner(engine::TunnelManager *tunnel, ActionContext *actions, DelayScheduler scheduler, QWidget *parent)
    : Card(parent)
    , m_tunnel(tunnel)
    , m_actions(actions)
{
    setStroke(ZEL::hairline, 1.0, 0.5);
    auto *column = ui::column(this, Spacing::sm, Spacing::all(cardInset));
    auto *top = ui::row(nullptr, Spacing::sm);
    auto *dotBox = new QWidget(this);
    dotBox->setFixedWidth(dotFrame);
    auto *dotRow = ui::row(dotBox, 0);
    // The dot and spinner share dotBox. refresh makes exactly one of them visible.
    m_dot = new ui::Swatch(8, ZEL::inkFaint, ui::Swatch::Shape::circle, dotBox);
    m_spinner = new ui::ZelSpinner(12, dotBox);
    dotRow->addWidget(m_dot, 0, Qt::AlignCenter);
    dotRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    top->addWidget(dotBox);
    auto *texts = ui::column(nullptr, 2);
    m_title = ui::label(cardTitle, QString(), ZEL::ink, this);
    m_detail = plainText(QString(), ui::TextRole::caption, ZEL::inkMid, this);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    top->addLayout(texts, 1);
    // The text and style set here are placeholders; the refresh at the end of the constructor
    // replaces them.
    m_control = new ui::ZelButton(u"Turn on"_s, ui::ZELPrimary{ui::ZELControlSize::small}, this);
    connect(m_control, &QAbstractButton::clicked, this, &TunnelStatusBanner::control);
    top->addWidget(m_control);
    column->addLayout(top);

    m_running = new QWidget(this);
    auto *running = ui::column(m_running, Spacing::sm);
    auto *well = new ui::Card(m_running);
    well->setFill(ZEL::codeWell, 0.18);
    well->setEdgeless();
    auto *urlRow = ui::row(well, Spacing::s, Spacing::all(Spacing::s));
    m_url = new ui::ElidedLabel(QString(), codeFont.font(), ZEL::ink, well);
    m_url->setElideMode(Qt::ElideMiddle);
    m_url->setTextInteractionFlags(Qt::TextSelectableByMouse);
    urlRow->addWidget(m_url, 1);
    // The copy callback holds a QPointer, so once the manager is destroyed a copy yields an empty
    // string. While it lives, the copied value is the current public URL followed by "/mcp".
    QPointer<engine::TunnelManager> watched = m_tunnel;
    m_copy = new CopyButton(
        u"Copy MCP URL"_s, [watched] { return watched ? watched->state().url() + u"/mcp"_s : QString(); }, copiedFor,
        std::move(scheduler), ui::ZELSecondary{ui::ZELControlSize::small}, well);
    urlRow->addWidget(m_copy);
    running->addWidget(well);
    running->addWidget(plainText(u"This URL is temporary: it changes every time the tunnel (or your computer) restarts. If an assistant "
                                 "stops working later, come back here and paste the new URL into its connector settings."_s,
                                 smallCaption, ZEL::inkMid, m_running));
    column->addWidget(m_running);

    // Without a manager nothing is subscribed, and refresh treats the state as notInstalled.
    if (m_tunnel)
        connect(m_tunnel, &engine::TunnelManager::stateChanged, this, &TunnelStatusBanner::refresh);
    refresh();
}

void TunnelStatusBanner::control()
{
    // Both members are QPointers that become null when their objects are destroyed, so the click
    // does nothing then.
    if (!m_tunnel || !m_actions)
        return;
    const QPointer<engine::TunnelManager> tunnel = m_tunnel;
    const TunnelState::Kind kind = m_tunnel->state().kind();
    // on is the state being asked for. Running or Starting means the button turns the tunnel off;
    // Stopped, Failed and NotInstalled mean turn on, and Retry falls in that group too.
    const bool on = kind != TunnelState::Kind::Running && kind != TunnelState::Kind::Starting;
    // The job captures only a QPointer and a bool by value because it may run after control() has
    // returned.
    ActionContext::Work work = [tunnel, on]() -> QCoro::Task<ActionOutcome> {
        // The preference first: the supervisor's restart policy reads it.
        engine::writeFlag(tunnelEnabledPreference, on);
        // If the manager is gone by the time the job runs, only the preference is written.
        if (tunnel && on)
            tunnel->start();
        else if (tunnel)
            tunnel->stop(true);
        co_return ActionOutcome::success();
    };
    // The action is keyed "connections/tunnel" and names this banner as its source.
    m_actions->run(ActionStart{u"connections/tunnel"_s, this}, std::move(work));
}

void TunnelStatusBanner::refresh()
{
    const TunnelState state = m_tunnel ? m_tunnel->state() : TunnelState::notInstalled();
    const TunnelLook look = tunnelLook(state);
    m_title->setText(look.title);
    m_detail->setText(look.detail);
    // The dot and the spinner have opposite visibility: a colour shows the dot, and no colour
    // shows the spinner.
    m_dot->setVisible(look.dot.has_value());
    m_spinner->setVisible(!look.dot);
    if (look.dot)
        m_dot->setColour(*look.dot);
    // Stored for paintEvent; the update() at the end repaints with it.
    m_border = look.border;
    m_borderOpacity = look.borderOpacity;
    m_control->setVisible(look.control != TunnelLook::Control::none);
    switch (look.control) {
    case TunnelLook::Control::turnOn:
        m_control->setText(u"Turn on"_s);
        m_control->setButtonStyle(ui::ZELPrimary{ui::ZELControlSize::small});
        break;
    case TunnelLook::Control::retry:
        m_control->setText(u"Retry"_s);
        m_control->setButtonStyle(ui::ZELPrimary{ui::ZELControlSize::small});
        break;
    case TunnelLook::Control::turnOff:
        m_control->setText(u"Turn off"_s);
        m_control->setButtonStyle(ui::ZELSecondary{ui::ZELControlSize::small});
        break;
    // With no control the text and style stay unchanged; the button is already hidden above.
    case TunnelLook::Control::none: break;
    }
    // A new label or style can change the button's size hint, so the layout is asked to recompute.
    m_control->updateGeometry();
    const bool running = state.kind() == TunnelState::Kind::Running;
    m_running->setVisible(running);
    // Cleared when the tunnel is not running, so shownUrl() returns an empty string in every other
    // state.
    m_url->setFullText(running ? state.url() + u"/mcp"_s : QString());
    update();
}

QString TunnelStatusBanner::shownUrl() const
{
    // Returns the full text rather than the middle-elided one on screen.
    return m_url->fullText();
}

bool TunnelStatusBanner::urlShown() const
{
    // isVisibleTo(this) answers relative to the banner, so it holds even when the banner itself is
    // not on screen.
    return m_running->isVisibleTo(this);
}

std::optional<ui::ZelToken> TunnelStatusBanner::dotColour() const
{
    // nullopt while the spinner is the visible indicator.
    if (m_spinner->isVisibleTo(this))
        return std::nullopt;
    return m_dot->colour();
}

void TunnelStatusBanner::paintEvent(QPaintEvent *event)
{
    Card::paintEvent(event);
    paintTintedEdge(this, m_border, m_borderOpacity);
}

// Lays out the icon, titles, summary, a rule and a button row. Only m_tint is kept, for painting.
RemoteConnectorCard::RemoteConnectorCard(Content content, std::function<void()> onShowGuide, DelayScheduler scheduler, QWidget *parent)
    : Card(parent)
    , m_tint(content.tint)
{
    setStroke(ZEL::hairline, 1.0, 0.5);
    auto *column = ui::column(this, Spacing::m, Spacing::all(cardInset));
    auto *header = ui::row(nullptr, Spacing::sm);
    auto *icon = new ui::SymbolImage(content.systemImage, iconPoints.points, content.tint, this);
    icon->setFixedWidth(32);
    header->addWidget(icon);
    auto *titles = ui::column(nullptr, 2);
    titles->addWidget(ui::label(cardTitle, content.name, ZEL::ink, this));
    titles->addWidget(ui::label(ui::TextRole::caption, content.kindLabel, ZEL::inkMid, this));
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addWidget(plainText(content.summary, ui::TextRole::caption, ZEL::inkMid, this));
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));
    auto *buttons = ui::row(nullptr, Spacing::s);
    m_guide = new ui::ZelButton(u"Setup guide"_s, u"questionmark.circle"_s, ui::ZELPrimary{ui::ZELControlSize::small}, this);
    connect(m_guide, &QAbstractButton::clicked, this, std::move(onShowGuide));
    buttons->addWidget(m_guide);
    buttons->addStretch(1);
    // copyValue is called once here. The button exists only if the function is set and currently
    // returns a value. Later copies call it again, and nullopt then copies an empty string.
    if (content.copyValue && content.copyValue()) {
        auto value = content.copyValue;
        m_copy = new CopyButton(
            u"Copy URL"_s, [value] { return value().value_or(QString()); }, TunnelStatusBanner::copiedFor, std::move(scheduler),
            ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, this);
        buttons->addWidget(m_copy);
    }
    column->addLayout(buttons);
}

void RemoteConnectorCard::paintEvent(QPaintEvent *event)
{
    Card::paintEvent(event);
    // A fixed 0.3 opacity, unlike the banner, which takes its opacity from the look.
    paintTintedEdge(this, m_tint, 0.3);
}

} // namespace olvane::pages
