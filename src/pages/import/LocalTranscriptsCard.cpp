/*
 * Builds the local transcripts section once and keeps it in step with a LocalTranscriptsState. The
 * constructor lays out the heading, the card, the toggle, the directory block, the three buttons,
 * the result and error lines and a purge modal, then hooks the state's changed signal to
 * refresh(). The toggle and the modal read and write the state through Bindings that hold a
 * QPointer, while the buttons call the state directly. refresh() copies every derived value from
 * the state into the widgets and then calls notify() on the Notifier that both Bindings were
 * given.
 */
#include "pages/import/LocalTranscriptsCard.h"

#include "pages/import/ImportLayout.h"
#include "pages/import/LocalTranscriptsState.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Dialogs.h"
#include "ui/Spacing.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {

// Width handed to zelModal for the purge confirmation panel.
constexpr qreal confirmationWidth = 380;

} // namespace

LocalTranscriptsCard::LocalTranscriptsCard(LocalTranscriptsState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_notifier(new ui::Notifier(this))
{
    auto *section = ui::column(this, ImportLayout::sectionItemGap);
    section->addWidget(importSectionTitle(u"Local AI transcripts"_s, u"text.book.closed"_s, this));

    auto *card = new ui::Card(this);
    card->setFill(ZEL::bgPage, 0);
    card->setStroke(ZEL::hairline, 1.0, 0.5);
    auto *column = ui::column(card, ui::Spacing::m, ui::Spacing::all(ui::Spacing::l));

    auto *top = ui::row(nullptr, ui::Spacing::m);
    auto *words = ui::column(nullptr, ui::Spacing::xxs);
    m_onOff = ui::label(ImportLayout::cardTitle, u"Off"_s, ZEL::ink, card);
    words->addWidget(m_onOff);
    auto *description = ui::label(ui::TextRole::callout,
                                  u"Olvane will read the conversation transcripts Claude Code stores on this computer and extract facts "
                                  u"from them. Your conversations never leave this computer."_s,
                                  ZEL::inkMid, card);
    description->setWordWrap(true);
    words->addWidget(description);
    top->addLayout(words, 1);
    // The Bindings and the modal's callbacks can outlive the state. Through this guard their reads
    // return false and their writes do nothing once the state is destroyed.
    const QPointer<LocalTranscriptsState> guarded(state);
    // The getter reports on only when settings are loaded with enabled set. A flip starts
    // setImportEnabled without awaiting it, so the switch shows its new position only after the
    // engine's reply changes the settings and refresh() runs.
    m_toggle = new ui::ZELToggle(ui::Binding<bool>([guarded] { return guarded && guarded->isEnabled(); },
                                                   [guarded](const bool &on) {
                                                       if (guarded)
                                                           guarded->setImportEnabled(on);
                                                   },
                                                   m_notifier),
                                 std::nullopt, ui::systemFont(13), card);
    m_toggle->setObjectName(u"transcriptToggle"_s);
    m_toggle->setAccessibleName(u"Import local AI transcripts"_s);
    top->addWidget(m_toggle, 0, Qt::AlignTop);
    column->addLayout(top);

    m_directories = new QWidget(card);
    m_directoryLines = ui::column(m_directories, ui::Spacing::xs);
    m_directoryLines->addWidget(ui::label(ui::TextRole::callout, u"Directories that would be read"_s, ZEL::inkMid, m_directories));
    column->addWidget(m_directories);

    auto *buttons = ui::row(nullptr, ui::Spacing::s);
    const ui::ZELSecondary small{ui::ZELControlSize::small};
    m_scan = new ui::ZelButton(u"Scan now"_s, small, card);
    m_preview = new ui::ZelButton(u"Preview what would be imported"_s, small, card);
    m_purge = new ui::ZelButton(u"Delete all imported"_s, small, card);
    buttons->addWidget(m_scan);
    buttons->addWidget(m_preview);
    buttons->addStretch(1);
    buttons->addWidget(m_purge);
    column->addLayout(buttons);
    // Scan and preview both go through runScan and differ only in dryRun. Each connection uses the
    // state as its context object, so Qt drops it when the state is destroyed.
    connect(m_scan, &QAbstractButton::clicked, state, [state] { state->runScan(false); });
    connect(m_preview, &QAbstractButton::clicked, state, [state] { state->runScan(true); });
    connect(m_purge, &QAbstractButton::clicked, state, &LocalTranscriptsState::askToPurge);

    m_result = ui::label(ui::TextRole::callout, {}, ZEL::inkMid, card);
    m_result->setObjectName(u"scanResult"_s);
    m_result->setWordWrap(true);
    column->addWidget(m_result);
    m_error = ui::label(ui::TextRole::monoCaption, {}, ZEL::errorRed, card);
    m_error->setObjectName(u"transcriptError"_s);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
    section->addWidget(card);

    // Every way of closing the confirmation clears it; only "Delete" purges.
    ui::Binding<bool> confirming([guarded] { return guarded && guarded->confirmingPurge().has_value(); },
                                 [guarded](const bool &open) {
                                     // Only a close is forwarded. The modal opens because
                                     // askToPurge set confirmingPurge, so a write of true is
                                     // ignored here.
                                     if (guarded && !open)
                                         guarded->cancelPurge();
                                 },
                                 m_notifier);
    // The modal is open while the binding reads true, that is while confirmingPurge holds a
    // source. The panel's cancel callback clears it, and Delete clears it and starts the purge
    // through confirmPurge.
    ui::zelModal(this, confirming, confirmationWidth, [guarded] {
        return ui::confirmPanel(
            u"Delete everything imported from Claude Code?"_s,
            u"This deletes memories tagged source:claude_code and forgets where the import left off. It does not affect anything you saved by hand."_s,
            u"Delete"_s,
            [guarded] {
                if (guarded)
                    guarded->cancelPurge();
            },
            [guarded] {
                if (guarded)
                    guarded->confirmPurge();
            });
    });

    // refresh() runs once now so the widgets match whatever the state already holds.
    connect(state, &LocalTranscriptsState::changed, this, &LocalTranscriptsCard::refresh);
    refresh();
}

// Rebuilds the rows only when the list differs from the one on screen, so a plain refresh leaves
// the existing labels alone.
void LocalTranscriptsCard::showDirectories(const QStringList &directories)
{
    if (directories == m_shownDirectories)
        return;
    m_shownDirectories = directories;
    // Row 0 is the "Directories that would be read" caption. Every row after it is taken out and
    // its widget deleted before one selectable label per path is added.
    while (m_directoryLines->count() > 1) {
        QLayoutItem *item = m_directoryLines->takeAt(1);
        delete item->widget();
        delete item;
    }
    for (const QString &path : directories)
        m_directoryLines->addWidget(ui::selectableLabel(ui::TextRole::monoCaption, path, ZEL::inkMid, m_directories));
}

void LocalTranscriptsCard::refresh()
{
    const auto &settings = m_state->settings();
    m_onOff->setText(m_state->isEnabled() ? u"On"_s : u"Off"_s);
    m_toggle->setEnabled(m_state->canSwitch());
    // The block shows only when settings are loaded and list at least one source. With no
    // settings, or an empty list, it is hidden and the old rows stay in place unseen.
    const bool listsSources = settings && !settings->availableSources.isEmpty();
    if (listsSources)
        showDirectories(m_state->directories());
    m_directories->setVisible(listsSources);
    m_scan->setEnabled(m_state->canScan());
    m_preview->setEnabled(m_state->canScan());
    m_purge->setEnabled(m_state->canPurge());
    // An empty optional blanks the text and hides the line, for the result and the error alike.
    m_result->setText(m_state->resultLine().value_or(QString()));
    m_result->setVisible(m_state->resultLine().has_value());
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());
    // Lets the toggle and the modal re-read their Bindings after the widgets above were updated.
    m_notifier->notify();
}

} // namespace olvane::pages
