/*
 * Builds the detail pane for one user's profile: an info card with the user id, tenant, last-seen
 * time and session count, and a traits section with an add-trait form, an empty notice and the
 * trait list. The constructor creates the ProfileDetailState, builds every widget once and
 * connects the state's changed signal to refresh. refresh rereads everything from the state and
 * pushes it into the widgets, so the state is the only source of truth. User input goes the other
 * way: the line edits call state setters, the source select and confidence slider write through
 * Bindings, and a delegate action asks the state to delete a trait by its record.
 */
#include "pages/team/ProfileDetailView.h"

#include "pages/team/TeamFormat.h"
#include "pages/team/TeamLayout.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/FullHeightListView.h"
#include "ui/Inputs.h"
#include "ui/Overlay.h"
#include "ui/PlainScroll.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle titleStyle{20, QFont::Normal, false, 0, true};
constexpr ui::TextStyle metaLabelStyle{9, QFont::Normal, true, 0.6};
constexpr ui::TextStyle monoValue{12, QFont::Normal, true};
constexpr ui::TextStyle plainValue{12};
constexpr ui::TextStyle monoCaption{10, QFont::Normal, true};

// Used for the info card, the add-trait form, the empty notice and the list card; only the stroke
// token differs between callers.
ui::Card *box(QWidget *parent, const ui::ZelToken &stroke)
{
    auto *card = new ui::Card(parent);
    card->setFill(ZEL::bgSurface);
    card->setStroke(stroke, 1.0, 0.6);
    return card;
}

// A label on the left, the value on the right.
QWidget *metaRow(const QString &label, QWidget *value, QWidget *parent)
{
    // The value is reparented onto the row, so callers may create it with a null parent. The
    // stretch pushes the value to the right edge.
    auto *row = new QWidget(parent);
    auto *layout = ui::row(row, Spacing::s);
    layout->addWidget(ui::label(metaLabelStyle, label.toUpper(), ZEL::inkGhost, row));
    layout->addStretch(1);
    value->setParent(row);
    layout->addWidget(value);
    return row;
}

// Plain text keeps ids that look like markup from being rendered as rich text. Mouse selection
// lets the user copy the value.
ui::ZelLabel *selectableValue(const QString &text, bool mono, QWidget *parent)
{
    auto *value = ui::label(mono ? monoValue : plainValue, text, ZEL::inkSoft, parent);
    value->setTextFormat(Qt::PlainText);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return value;
}

// Capitalises only the first letter for the select's display, for example "explicit" becomes
// "Explicit". An empty string is returned unchanged.
QString sourceLabel(const QString &source)
{
    return source.isEmpty() ? source : source.left(1).toUpper() + source.mid(1);
}

} // namespace

// The static_cast holds because the state handed to PageView is created as a ProfileDetailState in
// the initializer just above. refresh is called once after the connect so the initial state is
// shown before any changed signal arrives.
ProfileDetailView::ProfileDetailView(const PageEnvironment &environment, QString userId, QPointer<ProfilesState> owner, QWidget *parent)
    : PageView(new ProfileDetailState(environment, std::move(userId), std::move(owner)), parent)
    , m_state(static_cast<ProfileDetailState *>(pageState()))
    , m_formNotifier(new ui::Notifier(this))
{
    setObjectName(u"profileDetail"_s);
    setWindowTitle(u"Profile: "_s + m_state->userId());
    auto *content = new QWidget;
    auto *column = ui::column(content, Spacing::xl, Spacing::all(Spacing::xl));
    auto *title = ui::label(titleStyle, u"Profile: "_s + m_state->userId(), ZEL::ink, content);
    // Plain text, because the user id comes from outside and must not be read as markup.
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    column->addWidget(buildInfoCard(content));
    column->addWidget(buildTraitsCard(content));
    column->addStretch(1);
    auto *scroll = ui::plainScroll(content);
    setContent(scroll, BannerPlacement::none);
    connect(m_state, &ProfileDetailState::changed, this, &ProfileDetailView::refresh);
    refresh();
}

// The User ID row sits outside m_profileRows, so it stays visible while loading and after an
// error. The other rows are hidden until a profile exists.
QWidget *ProfileDetailView::buildInfoCard(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::s);
    column->addWidget(new ui::SectionLabel(u"Profile"_s, ZEL::inkMid, ZEL::runBlue, section));
    auto *card = box(section, ZEL::hairline);
    auto *rows = ui::column(card, Spacing::s, Spacing::all(Spacing::m));
    rows->addWidget(metaRow(u"User ID"_s, selectableValue(m_state->userId(), true, nullptr), card));
    m_profileRows = new QWidget(card);
    auto *profileRows = ui::column(m_profileRows, Spacing::s);
    m_tenant = selectableValue(QString(), true, nullptr);
    profileRows->addWidget(metaRow(u"Tenant"_s, m_tenant, m_profileRows));
    m_lastSeenHolder = new QWidget;
    // Gives the holder an empty row layout. refresh adds the RelativeTimeText to it, and an item
    // count of zero tells refresh that none has been built yet.
    ui::row(m_lastSeenHolder, 0);
    profileRows->addWidget(metaRow(u"Last seen"_s, m_lastSeenHolder, m_profileRows));
    m_sessions = selectableValue(QString(), false, nullptr);
    profileRows->addWidget(metaRow(u"Sessions"_s, m_sessions, m_profileRows));
    rows->addWidget(m_profileRows);
    // Shown only while there is neither a profile nor an error; refresh decides this.
    m_loading = ui::label(ui::TextRole::body, u"Loading…"_s, ZEL::inkMid, card);
    rows->addWidget(m_loading);
    m_error = ui::label(ui::TextRole::body, QString(), ZEL::errorRed, card);
    m_error->setObjectName(u"profileError"_s);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    rows->addWidget(m_error);
    column->addWidget(card);
    return section;
}

QWidget *ProfileDetailView::buildTraitsCard(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = ui::column(section, Spacing::s);
    // The header row is created without a parent and joins the section through addLayout.
    auto *header = ui::row(nullptr, Spacing::s);
    header->addWidget(new ui::SectionLabel(u"Traits"_s, ZEL::inkMid, ZEL::vizPurple, section));
    header->addStretch(1);
    m_toggle = new ui::ZelButton(u"Add trait"_s, u"plus"_s, ui::ZELPrimary{ui::ZELControlSize::small}, section);
    // The button's text and symbol are not set here. refresh switches them between "Add trait" and
    // "Cancel" from showAddTrait.
    connect(m_toggle, &QAbstractButton::clicked, m_state, &ProfileDetailState::toggleAddTrait);
    header->addWidget(m_toggle);
    column->addLayout(header);
    m_form = buildForm(section);
    column->addWidget(m_form);

    auto *empty = box(section, ZEL::hairlineSoft);
    auto *emptyText = ui::label(ui::TextRole::body, u"No traits yet — add one to materialise the profile snapshot."_s,
                                ZEL::inkMid, empty);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    ui::column(empty, 0, Spacing::all(Spacing::l))->addWidget(emptyText);
    m_empty = empty;
    column->addWidget(m_empty);

    m_traits = newTraitListModel(this);
    // The delegate gets a callback rather than a snapshot, so each paint asks the state whether
    // that key is being deleted. refreshRows in refresh repaints the rows when this changes.
    m_traitDelegate = new TraitRowDelegate([this](const QString &key) { return m_state->isDeletingTrait(key); }, this);
    m_traitList = new ui::FullHeightListView(section);
    m_traitList->setObjectName(u"traitList"_s);
    m_traitList->setAccessibleName(u"Traits"_s);
    m_traitList->setModel(m_traits);
    m_traitList->setItemDelegate(m_traitDelegate);
    // Only the "delete" action is handled. The row is bounds-checked because setRecords may have
    // replaced the list since the row was painted.
    connect(m_traitDelegate, &ui::ActionRowDelegate::actionTriggered, this, [this](int row, const QString &action) {
        if (action == u"delete"_s && row >= 0 && row < m_traits->rowCount())
            m_state->deleteTrait(m_traits->recordAt(row));
    });
    m_traitDelegate->attachActionMenu(m_traitList);
    // The list card and the empty notice are both added, and refresh shows exactly one of them.
    auto *card = box(section, ZEL::hairlineSoft);
    ui::column(card, 0)->addWidget(m_traitList);
    m_traitCard = card;
    column->addWidget(m_traitCard);
    m_traitsError = new team::ErrorLine(section);
    m_traitsError->setObjectName(u"traitsError"_s);
    column->addWidget(m_traitsError);
    return section;
}

// textEdited fires only on user edits, not on setText. This lets refresh sync the fields from the
// state without echoing the text back into the setters.
QWidget *ProfileDetailView::buildForm(QWidget *parent)
{
    auto *form = box(parent, ZEL::hairline);
    auto *column = ui::column(form, Spacing::sm, Spacing::all(Spacing::m));
    auto *first = ui::row(nullptr, Spacing::s);
    m_key = new QLineEdit;
    m_key->setObjectName(u"traitKey"_s);
    auto *keyField = team::themedField(m_key, u"Key (e.g. tone)"_s);
    // Caps the key field at 160 px. Its stretch of 1 against the value's 2 gives the value most of
    // the remaining width.
    keyField->setMaximumWidth(160);
    first->addWidget(keyField, 1);
    m_value = new QLineEdit;
    m_value->setObjectName(u"traitValue"_s);
    first->addWidget(team::themedField(m_value, u"Value"_s), 2);
    connect(m_key, &QLineEdit::textEdited, m_state, &ProfileDetailState::setEditKey);
    connect(m_value, &QLineEdit::textEdited, m_state, &ProfileDetailState::setEditValue);
    // The getter and setter go through the state. m_formNotifier, notified at the end of refresh,
    // makes the select reread editSource.
    const ui::Binding<QString> source([this] { return m_state->editSource(); },
                                      [this](const QString &value) { m_state->setEditSource(value); }, m_formNotifier);
    first->addWidget(new ui::ZELSelect<QString>(ProfileDetailState::sources(), source, sourceLabel, 110, form));
    column->addLayout(first);

    auto *second = ui::row(nullptr, Spacing::s);
    second->addWidget(ui::label(monoCaption, u"Confidence"_s, ZEL::inkMid, form));
    const ui::Binding<double> confidence([this] { return m_state->editConfidence(); },
                                         [this](const double &value) { m_state->setEditConfidence(value); }, m_formNotifier);
    // The slider is bound to the state's edit confidence over the range 0.0 to 1.0.
    auto *slider = new ui::ZELSlider(confidence, {0.0, 1.0}, 140, form);
    slider->setObjectName(u"confidenceSlider"_s);
    second->addWidget(slider);
    m_confidence = ui::label(monoCaption, QString(), ZEL::inkSoft, form);
    // A fixed width keeps the row from shifting as the two-decimal text changes, for example
    // between "0.50" and "0.75".
    m_confidence->setFixedWidth(30);
    m_confidence->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    second->addWidget(m_confidence);
    second->addStretch(1);
    m_saveError = ui::label(monoCaption, QString(), ZEL::errorRed, form);
    m_saveError->setObjectName(u"saveError"_s);
    m_saveError->setTextFormat(Qt::PlainText);
    second->addWidget(m_saveError, 0);
    // The coroutine awaits the state's saveTrait. Whether the button is allowed is set in refresh,
    // not here.
    m_saveButton = new ui::AsyncButton([this]() -> QCoro::Task<void> { co_await m_state->saveTrait(); }, u"Save trait"_s,
                                       QString(), ui::ZELPrimary{ui::ZELControlSize::small}, form);
    second->addWidget(m_saveButton);
    column->addLayout(second);
    return form;
}

// Called once at construction and on every changed signal. It must stay idempotent, because it
// runs for every keystroke that reaches the state.
void ProfileDetailView::refresh()
{
    const auto &profile = m_state->profile();
    m_profileRows->setVisible(profile.has_value());
    if (profile) {
        m_tenant->setText(profile->tenantId.isEmpty() ? u"—"_s : profile->tenantId);
        m_sessions->setText(team::plainCount(profile->sessionCount));
        // The last-seen widget is rebuilt only when lastSeen differs from the value already shown,
        // or when none has been built yet. Every other refresh keeps the existing widget.
        if (m_lastSeenShown != profile->lastSeen || m_lastSeenHolder->layout()->count() == 0) {
            m_lastSeenShown = profile->lastSeen;
            // Removes the previous RelativeTimeText, the holder's only direct child widget, before
            // adding the new one.
            qDeleteAll(m_lastSeenHolder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
            auto *lastSeen = new ui::RelativeTimeText(profile->lastSeen, m_lastSeenHolder);
            lastSeen->setFont(monoValue.font());
            QPalette palette = lastSeen->palette();
            // The colour token is resolved against the holder and set as WindowText, because
            // RelativeTimeText is styled through its palette.
            palette.setColor(QPalette::WindowText, ZEL::inkSoft.resolve(m_lastSeenHolder));
            lastSeen->setPalette(palette);
            m_lastSeenHolder->layout()->addWidget(lastSeen);
        }
    }
    // Example: with no profile and an error set, the loading line hides and the error line shows
    // instead.
    m_loading->setVisible(!profile && !m_state->error());
    m_error->setText(m_state->error().value_or(QString()));
    m_error->setVisible(m_state->error().has_value());

    m_toggle->setText(m_state->showAddTrait() ? u"Cancel"_s : u"Add trait"_s);
    m_toggle->setSymbol(m_state->showAddTrait() ? u"xmark"_s : u"plus"_s);
    m_form->setVisible(m_state->showAddTrait());
    team::syncText(m_key, m_state->editKey());
    team::syncText(m_value, m_state->editValue());
    // Two decimals, so a confidence of 0.5 shows as "0.50".
    m_confidence->setText(QString::number(m_state->editConfidence(), 'f', 2));
    m_saveError->setText(m_state->saveError().value_or(QString()));
    m_saveError->setVisible(m_state->saveError().has_value());
    // Blocks a second save while one is running, even when the form content is valid.
    m_saveButton->setAllowed(m_state->canSave() && !m_state->isSavingTrait());
    // Must come after the state is read, so the Binding-driven select and slider pick up
    // editSource and editConfidence.
    m_formNotifier->notify();

    m_traits->setRecords(m_state->traits());
    // A delete that started or ended changes only a row's trash control.
    m_traits->refreshRows();
    // Exactly one of the empty notice and the list card is visible, decided by whether the state
    // holds any traits.
    m_empty->setVisible(m_state->traits().isEmpty());
    m_traitCard->setVisible(!m_state->traits().isEmpty());
    m_traitsError->setMessage(m_state->traitsError());
}

} // namespace olvane::pages
