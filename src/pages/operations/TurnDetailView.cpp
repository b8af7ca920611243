/*
 * Shows one gateway turn in a scrolling pane: model name and cost, the user and assistant
 * messages, an optional correction, and two rating buttons. setTurn fills every widget from a
 * ProxyTurnRecord and keeps a copy of it. A click then emits rate with that turn's id and the
 * button's value (1 or -1). The buttons show the turn's rating as checked and are disabled while a
 * rating for that same turn is in flight.
 */
#include "pages/operations/TurnDetailView.h"

#include "pages/operations/GatewayTurnFormat.h"
#include "ui/Card.h"
#include "ui/FocusRing.h"
#include "ui/ReadingText.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr int paneInset = 20;
constexpr int bubbleInset = 14;
constexpr int bubbleGap = 6;
constexpr int headerGap = 4;
constexpr int buttonGap = 8;
constexpr int buttonInset = 6;
constexpr ui::TextStyle modelStyle{11, QFont::Normal, true};
constexpr ui::TextStyle roleStyle{9, QFont::Normal, true, 0.5};
constexpr ui::TextStyle emojiStyle{18};
constexpr qreal busyOpacity = 0.5;
// A model name is one line, shown whole up to this length.
constexpr qsizetype modelLimit = 20000;

// A message panel: the role over the whole text, stretched to the pane's width.
ui::Card *bubble(const QString &role, bool isUser, ui::ReadingText *&text, QWidget *parent)
{
    auto *card = new ui::Card(parent);
    card->setFill(isUser ? ZEL::bgPanel : ZEL::bgPage);
    card->setEdgeless();
    auto *column = ui::column(card, bubbleGap, ui::Spacing::all(bubbleInset));
    // The role is shown in capitals: blue for the user, green for the assistant.
    column->addWidget(ui::label(roleStyle, role.toUpper(), isUser ? ZEL::runBlue : ZEL::okGreen, card));
    // Assigned through the reference, so the caller's member pointer ends up pointing at this
    // text.
    text = new ui::ReadingText(role, ui::TextRole::body, ZEL::ink, card);
    text->setObjectName(isUser ? u"userMessage"_s : u"assistantResponse"_s);
    column->addWidget(text);
    return card;
}

} // namespace

TurnRateButton::TurnRateButton(const QString &emoji, const QString &accessibleName, qint64 value, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(value)
{
    // The emoji is kept as the button's text; paintEvent draws it, not the style.
    setText(emoji);
    setAccessibleName(accessibleName);
    // Checkable, so the checked state can mark the turn's current rating.
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    ui::zelFocusRing(this);
}

void TurnRateButton::setActive(bool active)
{
    // setChecked sends no clicked signal, so showing a rating never emits rate.
    setChecked(active);
}

QSize TurnRateButton::sizeHint() const
{
    const QFontMetricsF metrics(emojiStyle.font());
    // A square of the emoji's width or line height, whichever is larger, plus 6 px on each side: a
    // 20 px wide, 24 px high glyph gives 36 px.
    const qreal side = std::max(metrics.horizontalAdvance(text()), metrics.height()) + 2 * buttonInset;
    return QSizeF(side, side).toSize();
}

void TurnRateButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A disabled button is drawn at half opacity.
    if (!isEnabled())
        painter.setOpacity(busyOpacity);
    if (isChecked())
        painter.fillRect(rect(), ZEL::bgPill.resolve(this));
    painter.setFont(emojiStyle.font());
    painter.setPen(ZEL::ink.resolve(this));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

TurnDetailView::TurnDetailView(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(u"turnDetail"_s);
    setFrameShape(QFrame::NoFrame);
    // The pane itself takes no focus; Tab goes to the buttons and the texts inside it.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll bar always shows, so the content width stays the same whether or not the text
    // overflows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    auto *column = ui::column(content, paneInset);
    // Only the top margin is set here; each row adds its own side insets, and the bottom comes
    // from the spacing at the end.
    column->setContentsMargins(0, paneInset, 0, 0);

    auto *header = ui::row(nullptr, 0, QMargins(paneInset, 0, paneInset, 0));
    auto *facts = ui::column(nullptr, headerGap);
    m_model = ui::selectableLabel(modelStyle, {}, ZEL::inkMid, content);
    m_model->setObjectName(u"turnModel"_s);
    m_cost = ui::label(ui::TextRole::monoCaption, {}, ZEL::inkGhost, content);
    m_cost->setObjectName(u"turnCost"_s);
    facts->addWidget(m_model);
    facts->addWidget(m_cost);
    header->addLayout(facts, 1);
    m_up = new TurnRateButton(u"👍"_s, u"Thumbs up"_s, 1, content);
    m_down = new TurnRateButton(u"👎"_s, u"Thumbs down"_s, -1, content);
    auto *buttons = ui::row(nullptr, buttonGap);
    buttons->addWidget(m_up);
    buttons->addWidget(m_down);
    header->addLayout(buttons);
    header->setAlignment(buttons, Qt::AlignTop);
    column->addLayout(header);
    for (TurnRateButton *button : {m_up, m_down}) {
        // m_turn is read when the click happens, so the signal carries whichever turn is shown
        // then.
        connect(button, &QAbstractButton::clicked, this, [this, button] { Q_EMIT rate(m_turn.turnId, button->value()); });
    }

    auto *rule = ui::row(nullptr, 0, QMargins(paneInset, 0, paneInset, 0));
    rule->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairlineSoft, content));
    column->addLayout(rule);

    // User first, then assistant; the ternary chooses which member pointer bubble fills.
    for (bool isUser : {true, false}) {
        auto *holder = ui::row(nullptr, 0, QMargins(paneInset, 0, paneInset, 0));
        holder->addWidget(bubble(isUser ? u"User"_s : u"Assistant"_s, isUser, isUser ? m_userText : m_assistantText, content));
        column->addLayout(holder);
    }

    // As wide as its text, at the pane's leading edge.
    m_correction = new ui::Card(content);
    m_correction->setObjectName(u"correction"_s);
    m_correction->setFill(ZEL::bgPanel);
    m_correction->setEdgeless();
    auto *correctionColumn = ui::column(m_correction, bubbleGap, ui::Spacing::all(bubbleInset));
    correctionColumn->addWidget(ui::label(ui::TextRole::monoCaption, u"Correction"_s, ZEL::inkGhost, m_correction));
    m_correctionText = new ui::ReadingText(u"Correction"_s, ui::TextRole::body, ZEL::ink, m_correction);
    m_correctionText->setObjectName(u"correctionText"_s);
    m_correctionText->setFitsWidth(true);
    correctionColumn->addWidget(m_correctionText);
    auto *correctionRow = ui::row(nullptr, 0, QMargins(paneInset, 0, paneInset, 0));
    correctionRow->addWidget(m_correction);
    // The stretch keeps the correction card at the leading edge rather than spread across the row.
    correctionRow->addStretch(1);
    column->addLayout(correctionRow);

    column->addStretch(1);
    column->addSpacing(paneInset);
    setWidget(content);
    // setWidget turns the fill on; the page's colour shows through instead.
    content->setAutoFillBackground(false);
}

void TurnDetailView::setTurn(const model::ProxyTurnRecord &turn, const std::optional<QString> &ratingInFlight)
{
    // Compared before m_turn is overwritten, so a refresh of the same turn can be told apart from
    // a new one.
    const bool other = turn.turnId != m_turn.turnId;
    m_turn = turn;
    // The qualified call runs QLabel's own setText, whatever setText the label's class declares
    // itself.
    m_model->QLabel::setText(ui::labelText(turn.model, modelLimit));
    const QString cost = TurnFormat::detailCost(turn.estimatedCostUsd);
    m_cost->setText(cost);
    // An empty cost text hides the line.
    m_cost->setVisible(!cost.isEmpty());
    m_userText->setText(turn.userMessage);
    m_assistantText->setText(turn.assistantResponse);
    m_correction->setVisible(turn.correction.has_value());
    // Cleared when there is no correction, so the hidden card keeps no old text.
    m_correctionText->setText(turn.correction.value_or(QString()));

    // Busy only when the rating in flight is for this turn; one for another turn leaves the
    // buttons enabled.
    const bool busy = ratingInFlight && *ratingInFlight == turn.turnId;
    for (TurnRateButton *button : {m_up, m_down}) {
        // A turn without a rating leaves both buttons unchecked; a rating of -1 checks only thumbs
        // down.
        button->setActive(turn.rating && *turn.rating == button->value());
        button->setEnabled(!busy);
    }
    // A new turn starts at the top; the same turn refreshed keeps its scroll position.
    if (other)
        verticalScrollBar()->setValue(0);
}

} // namespace olvane::pages
