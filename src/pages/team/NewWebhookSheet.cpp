/*
 * Lays out the new-webhook panel and keeps it in step with a NewWebhookState it owns. Edits flow
 * one way: textEdited of the URL and secret fields and each event toggle's binding write into the
 * state. The state's changed signal runs refresh(), which pushes URL, secret, error and the Create
 * button's allowed flag back into the widgets and notifies the toggle bindings through m_notifier.
 * Create awaits the state's save(); the state's created signal dismisses the sheet, as Cancel
 * does.
 */
#include "pages/team/NewWebhookSheet.h"

#include "pages/team/NewWebhookState.h"
#include "ui/AsyncButton.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Modal.h"
#include "ui/Rule.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;
using model::WebhookEventType;

namespace {

constexpr ui::TextStyle titleStyle{13, QFont::DemiBold};
constexpr ui::TextStyle eventStyle{11, QFont::Normal, true};
constexpr ui::TextStyle urlStyle{12, QFont::Normal, true};

// Stacks a caption over the control in a new widget owned by parent; the caption text is the only
// label the control gets here.
QWidget *field(const QString &label, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = ui::column(box, 6);
    column->addWidget(ui::label(ui::TextRole::caption, label, ZEL::inkMid, box));
    column->addWidget(control);
    return box;
}

// Skips equal text, since QLineEdit::setText moves the cursor to the end and clears undo history,
// which would happen on every keystroke's refresh.
void syncText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

} // namespace

NewWebhookSheet::NewWebhookSheet(ActionContext *actions, QPointer<WebhooksState> owner, QWidget *parent)
    : QWidget(parent)
    , m_state(new NewWebhookState(actions, std::move(owner), this))
    , m_notifier(new ui::Notifier(this))
{
    setObjectName(u"newWebhookSheet"_s);
    setFixedSize(panelSize);
    auto *column = ui::column(this, 0);

    auto *header = new QWidget(this);
    auto *headerRow = ui::row(header, Spacing::s, Spacing::all(20));
    headerRow->addWidget(ui::label(titleStyle, u"New Webhook"_s, ZEL::ink, header));
    headerRow->addStretch(1);
    auto *cancel = new ui::ZelButton(u"Cancel"_s, ui::ZELSecondary{}, header);
    connect(cancel, &QAbstractButton::clicked, this, [this] { ui::zelDismiss(this)(); });
    headerRow->addWidget(cancel);
    column->addWidget(header);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *form = new QWidget(scroll);
    auto *fields = ui::column(form, 16, Spacing::all(20));

    m_url = new QLineEdit;
    m_url->setObjectName(u"webhookUrl"_s);
    m_url->setFont(urlStyle.font());
    m_url->setPlaceholderText(u"https://example.com/hook"_s);
    m_url->setAccessibleName(u"Endpoint URL"_s);
    // textEdited fires only on user edits, not on the setText done by refresh, so syncing back
    // never loops into the state.
    connect(m_url, &QLineEdit::textEdited, m_state, &NewWebhookState::setUrl);
    fields->addWidget(field(u"Endpoint URL"_s, ui::zelField(m_url, true), form));

    auto *secretBox = new QWidget(form);
    auto *secretRow = ui::row(secretBox, Spacing::s);
    m_secret = new QLineEdit;
    m_secret->setObjectName(u"webhookSecret"_s);
    m_secret->setEchoMode(QLineEdit::Password);
    m_secret->setPlaceholderText(u"used to HMAC-sign each delivery"_s);
    m_secret->setAccessibleName(u"Signing secret"_s);
    connect(m_secret, &QLineEdit::textEdited, m_state, &NewWebhookState::setSecret);
    secretRow->addWidget(ui::zelField(m_secret, true), 1);
    m_reveal = new ui::ZelButton(u"Show"_s, u"eye"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, secretBox);
    // Reveals when the field is currently masked and masks again otherwise; setSecretRevealed
    // keeps the button's text and symbol in step.
    connect(m_reveal, &QAbstractButton::clicked, this,
            [this] { setSecretRevealed(m_secret->echoMode() != QLineEdit::Normal); });
    secretRow->addWidget(m_reveal);
    fields->addWidget(field(u"Signing secret"_s, secretBox, form));

    auto *events = new QWidget(form);
    auto *eventColumn = ui::column(events, 4);
    // Each binding holds this QPointer copy, so a binding outliving the state reads false and
    // writes nothing.
    QPointer<NewWebhookState> state(m_state);
    QList<QWidget *> toggles;
    // Toggles appear in the order allWebhookEventTypes gives, each named "event-" plus its
    // subscription string.
    for (WebhookEventType type : model::allWebhookEventTypes()) {
        ui::Binding<bool> on(
            [state, type] { return state && state->isSelected(type); },
            [state, type](const bool &value) {
                if (state)
                    state->setSelected(type, value);
            },
            m_notifier);
        auto *toggle = new ui::ZELToggle(on, model::subscription(type), eventStyle.font(), events);
        toggle->setObjectName(u"event-"_s + model::subscription(type));
        eventColumn->addWidget(toggle, 0, Qt::AlignLeft);
        toggles.append(toggle);
    }
    // One width for all, so the switches line up in a column.
    int widest = 0;
    for (QWidget *toggle : toggles)
        widest = std::max(widest, toggle->sizeHint().width());
    for (QWidget *toggle : toggles)
        toggle->setFixedWidth(widest);
    fields->addWidget(field(u"Events"_s, events, form));

    m_error = ui::label(ui::TextRole::caption, QString(), ZEL::errorRed, form);
    m_error->setObjectName(u"webhookError"_s);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    fields->addWidget(m_error);
    fields->addStretch(1);
    scroll->setWidget(form);
    // setWidget turns the fill on; the sheet paints its own background.
    form->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));
    auto *footer = new QWidget(this);
    auto *footerRow = ui::row(footer, 0, Spacing::all(16));
    footerRow->addStretch(1);
    // The button's task checks this pointer, so a click whose task runs after the sheet is
    // destroyed does nothing.
    QPointer<NewWebhookSheet> self(this);
    m_create = new ui::AsyncButton(
        [self]() -> QCoro::Task<> {
            if (self)
                co_await self->m_state->save();
        },
        u"Create Webhook"_s, u"arrow.triangle.2.circlepath"_s, ui::ZELPrimary{}, footer);
    m_create->setObjectName(u"createWebhook"_s);
    footerRow->addWidget(m_create);
    column->addWidget(footer);

    connect(m_state, &NewWebhookState::changed, this, &NewWebhookSheet::refresh);
    // The state emits created only after a create that ended well, so a refused one leaves the
    // sheet open with what was typed.
    connect(m_state, &NewWebhookState::created, this, [this] { ui::zelDismiss(this)(); });
    refresh();
}

void NewWebhookSheet::setSecretRevealed(bool revealed)
{
    m_secret->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    m_reveal->setText(revealed ? u"Hide"_s : u"Show"_s);
    m_reveal->setSymbol(revealed ? u"eye.slash"_s : u"eye"_s);
}

// Fills the whole rect with the page background resolved for this widget, since the form and the
// scroll viewport do not fill their own.
void NewWebhookSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

void NewWebhookSheet::refresh()
{
    syncText(m_url, m_state->url());
    syncText(m_secret, m_state->secret());
    // An error is shown only while the state holds one; the next save clears it before trying
    // again.
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());
    // Disabled while the form is incomplete or while any create under WebhooksState::createKey()
    // runs, which keeps a second click from sending a second create.
    m_create->setAllowed(m_state->canSave() && !m_state->isSaving());
    // Tells the event toggles' bindings to read the selection again, since their state is not
    // pushed to them any other way.
    m_notifier->notify();
}

} // namespace olvane::pages
