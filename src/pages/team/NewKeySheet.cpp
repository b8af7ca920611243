/*
 * Builds the one-time key sheet over a TenantDetailState: a masked key label, a Show/Hide toggle,
 * Copy and Done buttons, and a confirm prompt bound to m_asking. Every display change goes through
 * refresh(), which reads the key from the state each time, so the label follows both the state's
 * changed signal and the local reveal flag. Copy hands the key to ui::copySecret and then marks it
 * copied in the state. Done closes the key at once when it was copied or there is none, and
 * otherwise raises the prompt, whose confirm closes it.
 */
#include "pages/team/NewKeySheet.h"

#include "pages/team/TenantDetailState.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/SecretClipboard.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

constexpr ui::TextStyle titleStyle{15, QFont::DemiBold, false, -0.2};
constexpr ui::TextStyle keyStyle{12, QFont::Normal, true};
// Caps the bullets so the mask does not show a long key's length: a 64-character key shows 40
// bullets, a 12-character key 12.
constexpr qsizetype maskLength = 40;

} // namespace

NewKeySheet::NewKeySheet(TenantDetailState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(u"newKeySheet"_s);
    auto *column = ui::column(this, 14, ui::Spacing::all(20));
    column->addWidget(ui::label(titleStyle, u"New API Key"_s, ZEL::ink, this));
    auto *note = ui::label(ui::TextRole::body, u"Copy this key now — it is shown only once and cannot be retrieved later."_s,
                           ZEL::inkMid, this);
    note->setWordWrap(true);
    column->addWidget(note);

    auto *box = new ui::Card(this);
    box->setFill(ZEL::bgSurface);
    box->setStroke(ZEL::hairline, 1.0, 0.6);
    auto *boxRow = ui::row(box, ui::Spacing::s, ui::Spacing::all(10));
    m_key = ui::label(keyStyle, QString(), ZEL::ink, box);
    m_key->setObjectName(u"newKeyText"_s);
    // Plain text, so a key is shown character for character and never read as rich text.
    m_key->setTextFormat(Qt::PlainText);
    m_key->setWordWrap(true);
    // Not selectable: a selection would land in the X11 primary selection.
    m_key->setTextInteractionFlags(Qt::NoTextInteraction);
    m_key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    boxRow->addWidget(m_key, 1);
    m_reveal = new ui::ZelButton(u"Show"_s, u"eye"_s, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, box);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!m_revealed); });
    boxRow->addWidget(m_reveal, 0, Qt::AlignTop);
    column->addWidget(box);

    auto *buttons = ui::row(nullptr, 0);
    auto *copyButton = new ui::ZelButton(u"Copy"_s, ui::ZELSecondary{}, this);
    connect(copyButton, &QAbstractButton::clicked, this, &NewKeySheet::copy);
    buttons->addWidget(copyButton);
    buttons->addStretch(1);
    auto *done = new ui::ZelButton(u"Done"_s, ui::ZELPrimary{}, this);
    connect(done, &QAbstractButton::clicked, this, &NewKeySheet::requestClose);
    buttons->addWidget(done);
    column->addLayout(buttons);

    // The prompt opens when requestClose sets m_asking to true. Its confirm re-checks m_state
    // because the state is held by QPointer and may be gone by the time the user answers.
    ui::zelConfirm(this, u"Close without copying?"_s, m_asking.binding(),
                   u"This key is shown only once. After this sheet closes it cannot be retrieved."_s, u"Close"_s,
                   [this] {
                       if (m_state)
                           m_state->closeNewKey();
                   },
                   true);

    // Without a state nothing would ever call refresh again, so the sheet stays at what the first
    // refresh below shows.
    if (m_state)
        connect(m_state, &TenantDetailState::changed, this, &NewKeySheet::refresh);
    // Run once now so the label and the Show button are right before any changed signal arrives.
    refresh();
}

QString NewKeySheet::shownText() const
{
    return m_key->text();
}

void NewKeySheet::setRevealed(bool revealed)
{
    m_revealed = revealed;
    refresh();
}

void NewKeySheet::refresh()
{
    // No state or no key yields an empty string, so the masked label then holds no bullets at all.
    const QString key = m_state && m_state->newCreatedKey() ? *m_state->newCreatedKey() : QString();
    // Masked, a 10-character key shows 10 bullets; revealed, the key itself.
    m_key->setText(m_revealed ? key : QString(std::min(key.size(), maskLength), QChar(u'•')));
    m_reveal->setText(m_revealed ? u"Hide"_s : u"Show"_s);
    m_reveal->setSymbol(m_revealed ? u"eye.slash"_s : u"eye"_s);
}

void NewKeySheet::copy()
{
    // Nothing to copy, so the state is not marked copied either.
    if (!m_state || !m_state->newCreatedKey())
        return;
    ui::copySecret(*m_state->newCreatedKey());
    m_state->markNewKeyCopied();
}

void NewKeySheet::requestClose()
{
    if (!m_state)
        return;
    // Copied, or no key left to lose: close at once. Otherwise only raise the prompt and leave the
    // key in the state.
    if (m_state->newKeyCopied() || !m_state->newCreatedKey())
        m_state->closeNewKey();
    else
        m_asking.set(true);
}

} // namespace olvane::pages
