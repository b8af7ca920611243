/*
 * Builds the onboarding wizard's widgets: a five-segment progress rail, the numbered step badge,
 * and one widget for each step (welcome, connect, assistants, ready). Each step is given the
 * shared OnboardingState and builds its layout once in its constructor. The connect, assistants
 * and ready steps also connect the state's changed signal to their own refresh, which rereads the
 * state and updates texts, marks and visibility in place. Buttons call back into the state
 * (advance, connectPrimaryAction, configure, finish), so a click goes to the state and comes back
 * to the widgets through changed. Entrance animations are staggered by the delays passed to
 * blurIn.
 */
#include "pages/onboarding/OnboardingSteps.h"

#include "pages/onboarding/OnboardingState.h"
#include "ui/BusyButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/ElidedLabel.h"
#include "ui/Flow.h"
#include "ui/Glyphs.h"
#include "ui/LoadState.h"
#include "ui/PlatformWording.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {

// Rail geometry in pixels, shared by sizeHint and paintEvent so the painted segments fill exactly
// the hinted size: five segments of 34 plus four gaps of 6 give 194 by 2.
constexpr qreal railSegmentWidth = 34;
constexpr qreal railSegmentHeight = 2;
constexpr qreal railSpacing = 6;
// Width caps for blocks of wrapping text, applied through leadingAtMost so the text wraps at this
// width rather than at the full width of the step.
constexpr int statusBlockWidth = 460;
constexpr int welcomeParagraphWidth = 460;
constexpr int clientCardWidth = 480;

using ui::ZEL::bgChip;

// Zero margins, so a step's padding comes only from the view's step area. The spacing is the gap
// between the step's stacked blocks: 26 for welcome and ready, 24 for connect and assistants.
QVBoxLayout *stepColumn(QWidget *step, int spacing)
{
    auto *column = new QVBoxLayout(step);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// Wrapping body text. The string passes through platformWording before it is shown, and word wrap
// lets the label's height grow with the width it is given.
ui::ZelLabel *paragraph(const QString &text, qreal points, const ui::ZelToken &colour, QWidget *parent)
{
    auto *label = new ui::ZelLabel(ui::platformWording(text), ui::systemFont(points), colour, parent);
    label->setWordWrap(true);
    return label;
}

// Holds a widget at most maxWidth wide at the leading edge. A box layout measures a wrapping
// text's height at the full width, not its maximum, so the limit lives in a row instead.
QWidget *leadingAtMost(QWidget *widget, int maxWidth, QWidget *parent)
{
    // The widget takes stretch 1 up to its maximum width, and the trailing zero-stretch spacer
    // absorbs the rest, so the widget stays flush with the leading edge. Reparenting moves
    // ownership of the widget to the holder.
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    widget->setParent(holder);
    widget->setMaximumWidth(maxWidth);
    row->addWidget(widget, 1);
    row->addStretch(0);
    return holder;
}

// Starts the blur-in entrance after delay and returns the same widget, so the call can be nested
// inside addWidget. The delays across a step stagger its parts, for example 0.05 for the badge,
// 0.55 for the paragraph, 0.7 for the block and 0.85 for the actions.
QWidget *withEntrance(QWidget *widget, double delay)
{
    ui::blurIn(widget, delay);
    return widget;
}

// Badge of a numbered step, always the first part of that step to enter, at 0.05.
QWidget *badgeRow(const QString &number, const QString &label, QWidget *parent)
{
    return withEntrance(stepBadge(number, label, parent), 0.05);
}

// Demi-bold ink headline. perWord and tracking vary per step and are passed straight through to
// BlurInText, while the other timing arguments are fixed here.
ui::BlurInText *headline(const QString &text, qreal points, double perWord, qreal tracking, QWidget *parent)
{
    return new ui::BlurInText(text, ui::systemFont(points, QFont::DemiBold), ui::ZEL::ink, std::nullopt, 0.15, perWord,
                              tracking, parent);
}

} // namespace

// ---- progress rail ---------------------------------------------------------------------------

ProgressRail::ProgressRail(int step, QWidget *parent)
    : QWidget(parent)
{
    // One transition per segment, and segment i is lit when i <= step, so a step value of 2 lights
    // segments 0, 1 and 2. The constructor passes false as setTarget's second argument, which
    // setStep does not.
    for (int i = 0; i < segments; ++i) {
        m_fills.append(new ui::Transition(this, 300, ui::Motion::easeOut()));
        m_fills.last()->setTarget(i <= step, false);
    }
    // Fixed size policy: the rail keeps its sizeHint and is not stretched by the view's column.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Retargets every segment with the same i <= step rule. Going from step 3 back to 1 turns segments
// 2 and 3 off, while 0 and 1 stay lit.
void ProgressRail::setStep(int step)
{
    for (int i = 0; i < segments; ++i)
        m_fills[i]->setTarget(i <= step);
}

// Counts segments whose target is lit, not their animated progress. The count therefore reflects a
// new step at once, even while the fills are still moving.
int ProgressRail::litSegments() const
{
    return int(std::count_if(m_fills.cbegin(), m_fills.cend(), [](const ui::Transition *t) { return t->target(); }));
}

QSize ProgressRail::sizeHint() const
{
    return QSize(int(segments * railSegmentWidth + (segments - 1) * railSpacing), int(railSegmentHeight));
}

// Each segment's colour is its transition's mix of the chip background (off) and ink (on),
// resolved against this widget on every paint. Segment i starts at i × 40 px.
void ProgressRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor off = bgChip.resolve(this);
    const QColor on = ui::ZEL::ink.resolve(this);
    for (int i = 0; i < segments; ++i) {
        const QRectF segment(i * (railSegmentWidth + railSpacing), 0, railSegmentWidth, railSegmentHeight);
        painter.fillRect(segment, m_fills[i]->mix(off, on));
    }
}

// ---- step badge ------------------------------------------------------------------------------

namespace {

// Step number drawn as light text on an ink block. The contents margins leave 6 px on either side
// and 2 above and below the text inside the block.
class NumberChip : public ui::ZelLabel
{
public:
    NumberChip(const QString &number, QWidget *parent)
        : ui::ZelLabel(number, ui::systemFont(10, QFont::Medium, true), ui::ZEL::onInk, parent)
    {
        setContentsMargins(6, 2, 6, 2);
    }

protected:
    // Fills the whole rect with ink, ends its painter, and then lets the label draw the text on
    // top. Only one painter may be active on a widget at a time, so the end has to come before the
    // base paint.
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ui::ZEL::ink.resolve(this));
        painter.end();
        ui::ZelLabel::paintEvent(event);
    }
};

} // namespace

// Chip and upper-cased label sit side by side, 8 px apart, with the label tracked at 1.2. The
// trailing stretch keeps both at the leading edge.
QWidget *stepBadge(const QString &number, const QString &label, QWidget *parent)
{
    auto *badge = new QWidget(parent);
    badge->setObjectName(QStringLiteral("stepBadge"));
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new NumberChip(number, badge));
    row->addWidget(new ui::ZelLabel(label.toUpper(), ui::withTracking(ui::systemFont(10, QFont::Normal, true), 1.2),
                                    ui::ZEL::inkMid, badge));
    row->addStretch(1);
    return badge;
}

// ---- welcome ---------------------------------------------------------------------------------

WelcomeStep::WelcomeStep(OnboardingState &state, QWidget *parent)
    : QWidget(parent)
{
    // The logo enters first, then the headline animates, the promise follows at 0.95 and the
    // actions at 1.2, so the button appears last.
    auto *column = stepColumn(this, 26);
    column->addWidget(withEntrance(new ui::ZELLogoPill(40, false, this), 0.05), 0, Qt::AlignLeft);
    column->addWidget(new ui::BlurInText(QStringLiteral("The memory for the ambitious."), ui::systemFont(40, QFont::DemiBold),
                                         ui::ZEL::ink, 3, 0.25, 0.11, -1.4, this));
    auto *promise = paragraph(QStringLiteral("Olvane is a local-first memory engine for your AI assistants. Everything they learn "
                                             "stays on this Mac — inspectable, auditable, yours."),
                              14, ui::ZEL::inkMid, this);
    column->addWidget(withEntrance(leadingAtMost(promise, welcomeParagraphWidth, this), 0.95));

    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    auto *start = new ui::ZelButton(QStringLiteral("Get started"), ui::ZELPrimary{ui::ZELControlSize::large}, actions);
    start->setObjectName(QStringLiteral("getStarted"));
    // Get started only advances the shared state. The view swaps the step when the state reports
    // the step change.
    connect(start, &QAbstractButton::clicked, &state, &OnboardingState::advance);
    row->addWidget(start);
    row->addWidget(new ui::ZelLabel(QStringLiteral("Local-first · private · zero cloud"),
                                    ui::withTracking(ui::systemFont(10, QFont::Normal, true), 0.4), ui::ZEL::inkGhost, actions));
    row->addStretch(1);
    column->addWidget(withEntrance(actions, 1.2));
}

// ---- connect ---------------------------------------------------------------------------------

ConnectStep::ConnectStep(OnboardingState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    // Built once. The refresh call at the end fills in the status line and the button, and refresh
    // runs again on every changed signal.
    auto *column = stepColumn(this, 24);
    column->addWidget(badgeRow(QStringLiteral("02"), QStringLiteral("Connect"), this));
    column->addWidget(headline(QStringLiteral("Point Olvane at your engine."), 30, 0.07, -1.0, this));
    column->addWidget(withEntrance(paragraph(QStringLiteral("The memory engine runs locally on this Mac — Olvane starts it and "
                                                            "signs itself in automatically. Nothing to configure."),
                                             13, ui::ZEL::inkMid, this),
                                   0.55));

    auto *block = new QWidget(this);
    auto *blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(0, 0, 0, 0);
    blockColumn->setSpacing(10);
    // The status line holds the spinner, three dots and the text. refresh shows at most one of the
    // spinner and dots, and hides the whole line when there is nothing to report.
    m_statusLine = new QWidget(block);
    auto *line = new QHBoxLayout(m_statusLine);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_spinner = new ui::ZelSpinner(10, m_statusLine);
    m_okDot = new ui::Swatch(6, ui::ZEL::okGreenDot, ui::Swatch::Shape::circle, m_statusLine);
    m_warningDot = new ui::Swatch(5, ui::ZEL::warnAmber, ui::Swatch::Shape::circle, m_statusLine);
    m_errorDot = new ui::Swatch(5, ui::ZEL::errorRed, ui::Swatch::Shape::circle, m_statusLine);
    m_status = new ui::ZelLabel(QString(), ui::systemFont(12), ui::ZEL::inkMid, m_statusLine);
    m_status->setObjectName(QStringLiteral("connectStatus"));
    m_status->setWordWrap(true);
    line->addWidget(m_spinner, 0, Qt::AlignVCenter);
    line->addWidget(m_okDot, 0, Qt::AlignVCenter);
    line->addWidget(m_warningDot, 0, Qt::AlignVCenter);
    line->addWidget(m_errorDot, 0, Qt::AlignVCenter);
    line->addWidget(m_status, 1);
    blockColumn->addWidget(m_statusLine);
    auto *note = new ui::ZelLabel(
        QStringLiteral("Everything stays on this device. Remote or custom setups can be configured later in Settings → Connection."),
        ui::systemFont(10, QFont::Normal, true), ui::ZEL::inkGhost, block);
    note->setWordWrap(true);
    blockColumn->addWidget(note);
    column->addWidget(withEntrance(leadingAtMost(block, statusBlockWidth, this), 0.7));

    auto *actions = new QWidget(this);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_primary = new ui::ZelButton(QStringLiteral("Retry"), ui::ZELPrimary{ui::ZELControlSize::large}, actions);
    m_primary->setObjectName(QStringLiteral("connectPrimary"));
    // One button serves both outcomes. The state's connectPrimaryAction decides what a click does,
    // while refresh only changes the button's label.
    connect(m_primary, &QAbstractButton::clicked, &state, &OnboardingState::connectPrimaryAction);
    row->addWidget(m_primary);
    row->addStretch(1);
    column->addWidget(withEntrance(actions, 0.85));

    connect(&state, &OnboardingState::changed, this, &ConnectStep::refresh);
    refresh();
}

QString ConnectStep::statusText() const
{
    // Reports empty while the line is hidden, because refresh leaves the label's last text in
    // place when it hides the line.
    return m_statusLine->isHidden() ? QString() : m_status->text();
}

void ConnectStep::refresh()
{
    // The cases are exclusive. Validating wins; sessionOnly is read only when connected; an error
    // is read only when neither validating nor connected. So a connected state with a session-only
    // notice shows the amber dot and the notice, a connected one without a notice shows the green
    // dot and the URL, and a failed one shows the red dot and the error.
    const bool validating = m_state.isValidating();
    const bool connected = !validating && m_state.connected();
    const auto sessionOnly = connected ? m_state.sessionOnlyNotice() : std::nullopt;
    const auto error = validating || connected ? std::nullopt : m_state.connectError();
    m_spinner->setVisible(validating);
    m_okDot->setVisible(connected && !sessionOnly);
    m_warningDot->setVisible(bool(sessionOnly));
    m_errorDot->setVisible(bool(error));
    if (validating) {
        m_status->setText(QStringLiteral("Starting your local engine…"));
        m_status->setFont(ui::systemFont(12));
        m_status->setColour(ui::ZEL::inkMid);
    } else if (sessionOnly) {
        m_status->setText(*sessionOnly);
        m_status->setFont(ui::systemFont(11));
        m_status->setColour(ui::ZEL::warnAmber);
    } else if (connected) {
        m_status->setText(QStringLiteral("Connected — engine is healthy at ") + m_state.urlInput());
        m_status->setFont(ui::systemFont(12));
        m_status->setColour(ui::ZEL::okGreen);
    } else if (error) {
        m_status->setText(*error);
        m_status->setFont(ui::systemFont(11));
        m_status->setColour(ui::ZEL::errorRed);
    }
    // With none of the three, for example before any check and with no error, the whole line is
    // hidden.
    m_statusLine->setVisible(validating || connected || error);
    // The label reads the state's connected flag directly, so it can say Continue while a check is
    // running, though the button is disabled then. updateGeometry lets the layout re-measure the
    // new label's width.
    m_primary->setText(m_state.connected() ? QStringLiteral("Continue") : QStringLiteral("Retry"));
    m_primary->setEnabled(!validating);
    m_primary->updateGeometry();
}

// ---- assistants ------------------------------------------------------------------------------

OnboardingClientRow::OnboardingClientRow(const model::McpSetupClientStatus &client, QWidget *parent)
    : QWidget(parent)
    , m_client(client)
    , m_hover(this, ui::Motion::hoverMs, ui::Motion::easeOut())
{
    // The app id becomes the object name, so the row can be found among the card's children by its
    // id.
    setObjectName(client.appId);
    // The hover attribute, together with the enter and leave overrides, drives m_hover, which
    // paintEvent turns into the background wash.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 11, 14, 11);
    row->setSpacing(12);
    row->addWidget(new ui::AppGlyphTile(client.appId, QStringLiteral("app.badge"), 30, ui::ZEL::inkSoft, this));

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ui::ZelLabel(client.name, ui::systemFont(13, QFont::Medium), ui::ZEL::ink, this));
    m_detail = new ui::ZelLabel(QString(), ui::systemFont(10.5), ui::ZEL::inkMid, this);
    texts->addWidget(m_detail);
    m_error = new ui::ElidedLabel(QString(), ui::systemFont(10.5), ui::ZEL::errorRed, this);
    m_error->setObjectName(QStringLiteral("installError"));
    m_error->setElideMode(Qt::ElideMiddle);
    m_error->hide();
    texts->addWidget(m_error);
    row->addLayout(texts, 1);

    // The tick and the Connect button take turns in this slot, and setState decides which one
    // shows.
    m_tick = new ui::SymbolImage(QStringLiteral("checkmark"), 11, ui::ZEL::okGreen, this);
    row->addWidget(m_tick);
    m_connect = new ui::BusyButton(QStringLiteral("Connect"), QString(), ui::ZELPrimary{ui::ZELControlSize::regular},
                                   ui::ZEL::onInk, 8, this);
    m_connect->setObjectName(QStringLiteral("connectClient"));
    // Emits the copy of the client taken at construction. AssistantsStep forwards it to
    // OnboardingState::configure.
    connect(m_connect, &QAbstractButton::clicked, this, [this] { Q_EMIT configureRequested(m_client); });
    row->addWidget(m_connect);
    // Initial state from the detection result: not configuring, configured as reported, and no
    // error.
    setState(false, client.alreadyConfigured, QString());
}

// For visibility, configured wins over configuring: a configured row hides the button whatever
// configuring says. While configuring, the button shows busy, is disabled and reads Wiring…, and
// updateGeometry re-measures it for the changed label.
void OnboardingClientRow::setState(bool configuring, bool configured, const QString &error)
{
    m_detail->setText(configured ? QStringLiteral("Connected to your memory") : ui::platformWording(QStringLiteral("Detected on this Mac")));
    m_detail->setColour(configured ? ui::ZEL::okGreen : ui::ZEL::inkMid);
    m_tick->setVisible(configured);
    m_connect->setVisible(!configured);
    m_connect->setBusy(configuring);
    m_connect->setEnabled(!configuring);
    m_connect->setText(configuring ? QStringLiteral("Wiring…") : QStringLiteral("Connect"));
    m_connect->updateGeometry();
    // The installer's reason stays until the next try, so a refused file is not a silent dead end.
    const bool showError = !configured && !configuring && !error.isEmpty();
    // The text and tooltip are set even when the label is hidden. The elided label shortens the
    // error in the middle, while the tooltip carries all of it.
    m_error->setFullText(error);
    m_error->setToolTip(error);
    m_error->setVisible(showError);
}

void OnboardingClientRow::paintEvent(QPaintEvent *)
{
    // Nothing is drawn at rest. As progress rises to 1, the fill reaches half the pill colour's
    // alpha; at progress 0.5 it paints at a quarter of it.
    if (m_hover.progress() <= 0)
        return;
    QPainter painter(this);
    QColor fill = ui::ZEL::bgPill.resolve(this);
    fill.setAlphaF(fill.alphaF() * 0.5 * m_hover.progress());
    painter.fillRect(rect(), fill);
}

void OnboardingClientRow::enterEvent(QEnterEvent *)
{
    m_hover.setTarget(true);
}

void OnboardingClientRow::leaveEvent(QEvent *)
{
    m_hover.setTarget(false);
}

// The card starts with only the empty note and the detecting spinner. refresh appends the client
// rows below them.
AssistantsStep::AssistantsStep(OnboardingState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *column = stepColumn(this, 24);
    column->addWidget(badgeRow(QStringLiteral("03"), QStringLiteral("Assistants"), this));
    column->addWidget(headline(QStringLiteral("Give your assistants a memory."), 30, 0.07, -1.0, this));
    column->addWidget(withEntrance(paragraph(QStringLiteral("These MCP clients were found on this Mac. One click wires each of "
                                                            "them to your local memory — you can manage the rest later in "
                                                            "Connections."),
                                             13, ui::ZEL::inkMid, this),
                                   0.55));

    auto *card = new ui::Card(this);
    card->setFill(ui::ZEL::bgSurface);
    card->setStroke(ui::ZEL::hairline, 1.0, 0.5);
    m_card = card;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    // The rows run edge to edge; the card's other contents sit at the kit's card insets.
    m_empty = new QWidget(card);
    m_empty->setObjectName(QStringLiteral("noClients"));
    auto *emptyColumn = ui::column(m_empty, 0, ui::Spacing::all(ui::Spacing::l));
    emptyColumn->addWidget(paragraph(QStringLiteral("No MCP clients detected — you can connect apps later from the Connections page."), 12,
                                     ui::ZEL::inkMid, m_empty));
    cardColumn->addWidget(m_empty);
    m_detecting = new QWidget(card);
    auto *detectingRow = ui::row(m_detecting, 0, ui::Spacing::all(ui::Spacing::l));
    detectingRow->addWidget(new ui::ZelSpinner(14, m_detecting));
    detectingRow->addStretch(1);
    cardColumn->addWidget(m_detecting);
    column->addWidget(withEntrance(leadingAtMost(card, clientCardWidth, this), 0.7));

    connect(&state, &OnboardingState::changed, this, &AssistantsStep::refresh);
    refresh();
}

void AssistantsStep::refresh()
{
    // Compares the ids, in order, against the ids already shown, so a reordered list counts as a
    // change as well.
    const auto &clients = m_state.clients();
    QStringList ids;
    for (const auto &client : clients)
        ids.append(client.appId);
    if (ids != m_shownIds) {
        // Rows are made again only when the list itself changes; a state change updates them in place.
        qDeleteAll(m_card->findChildren<ui::Rule *>(Qt::FindDirectChildrenOnly));
        qDeleteAll(m_rows);
        m_rows.clear();
        auto *cardColumn = static_cast<QVBoxLayout *>(m_card->layout());
        for (const auto &client : clients) {
            // A rule goes before every row except the first, so three clients give row, rule, row,
            // rule, row.
            if (!m_rows.isEmpty())
                cardColumn->addWidget(new ui::Rule(Qt::Horizontal, ui::ZEL::hairlineSoft, m_card));
            auto *row = new OnboardingClientRow(client, m_card);
            connect(row, &OnboardingClientRow::configureRequested, &m_state, &OnboardingState::configure);
            cardColumn->addWidget(row);
            m_rows.append(row);
        }
        m_shownIds = ids;
    }
    // Index i lines up with ids and clients because the rows were built from the same list, in
    // order, and are rebuilt whenever the ids differ.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setState(m_state.isConfiguring(ids[i]), m_state.isConfigured(clients[i]), m_state.installError(ids[i]));
    // With clients present, both are hidden. With none, the spinner shows while detection runs and
    // the empty note after it ends.
    m_detecting->setVisible(clients.isEmpty() && m_state.isDetecting());
    m_empty->setVisible(clients.isEmpty() && !m_state.isDetecting());
}

// ---- ready -----------------------------------------------------------------------------------

ReadyStep::ReadyStep(OnboardingState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    // Three recap lines are made here and filled by refresh. m_ok starts true for each, and
    // setLine overwrites it.
    auto *column = stepColumn(this, 26);
    column->addWidget(badgeRow(QStringLiteral("04"), QStringLiteral("Ready"), this));
    column->addWidget(headline(QStringLiteral("Your memory is live."), 34, 0.09, -1.2, this));

    auto *recap = new QWidget(this);
    auto *lines = new QVBoxLayout(recap);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        auto *line = new QWidget(recap);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(9);
        auto *mark = new ui::SymbolImage(QStringLiteral("checkmark"), 10, ui::ZEL::okGreen, line);
        // Fixed width, so the texts line up whichever symbol the mark shows.
        mark->setFixedWidth(14);
        auto *text = new ui::ZelLabel(QString(), ui::systemFont(13), ui::ZEL::inkSoft, line);
        row->addWidget(mark);
        row->addWidget(text, 1);
        lines->addWidget(line);
        m_lines.append({mark, text});
        m_ok.append(true);
    }
    column->addWidget(withEntrance(recap, 0.6));

    auto *enter = new ui::ZelButton(QStringLiteral("Enter Olvane"), ui::ZELPrimary{ui::ZELControlSize::large}, this);
    enter->setObjectName(QStringLiteral("finishOnboarding"));
    connect(enter, &QAbstractButton::clicked, &state, &OnboardingState::finish);
    column->addWidget(withEntrance(enter, 0.85), 0, Qt::AlignLeft);

    connect(&state, &OnboardingState::changed, this, &ReadyStep::refresh);
    refresh();
}

// A done line gets a green checkmark and an open one a mid-ink arrow. index must be 0, 1 or 2, the
// three lines built in the constructor.
void ReadyStep::setLine(int index, bool ok, const QString &text)
{
    m_ok[index] = ok;
    m_lines[index].mark->setSymbol(ok ? QStringLiteral("checkmark") : QStringLiteral("arrow.right"),
                                   ok ? ui::ZEL::okGreen : ui::ZEL::inkMid);
    m_lines[index].text->setText(text);
}

void ReadyStep::refresh()
{
    // The first line reports the engine, the second shows the state's assistants recap, and the
    // third is always ticked.
    const bool connected = m_state.connected();
    setLine(0, connected,
            connected ? QStringLiteral("Engine connected at ") + m_state.urlInput()
                      : QStringLiteral("Engine not connected — finish in Settings"));
    setLine(1, m_state.anyAssistantWired(), m_state.assistantsRecap());
    setLine(2, true, ui::platformWording(QStringLiteral("Everything stays on this Mac")));
}

// Pairs each line's tick flag with its current text, in display order.
QList<QPair<bool, QString>> ReadyStep::recap() const
{
    QList<QPair<bool, QString>> shown;
    for (int i = 0; i < m_lines.size(); ++i)
        shown.append({m_ok[i], m_lines[i].text->text()});
    return shown;
}

} // namespace olvane::pages
