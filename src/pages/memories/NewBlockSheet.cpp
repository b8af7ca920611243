/*
 * Builds the modal sheet for a new memory block: a header with Cancel, a scrolling form with name,
 * kind, content and a red error line, and a footer with the Create button. Each input writes into
 * NewBlockState. Both the state's changed signal and the button's finished signal run refresh.
 * refresh sets whether Create is enabled, shows or hides the error, and notifies m_notifier, which
 * the kind selector's binding was given. The sheet closes through ui::zelDismiss, from Cancel or
 * from the state once a create succeeded.
 */
#include "pages/memories/NewBlockSheet.h"

#include "pages/memories/PanelParts.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/Modal.h"
#include "ui/Overlay.h"
#include "ui/PlainScroll.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages {

using model::MemoryBlockKind;
using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;
namespace Spacing = ui::Spacing;

namespace {

constexpr ui::TextStyle titleStyle{13, QFont::DemiBold};
constexpr int editorMinHeight = 140;
constexpr qreal kindWidth = 140;

// Puts a caption label over the control in one column; the layout places the control inside the
// returned box.
QWidget *captioned(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = ui::column(box, Spacing::xs);
    column->addWidget(ui::label(ui::TextRole::caption, caption, ZEL::inkMid, box));
    column->addWidget(control);
    return box;
}

} // namespace

NewBlockSheet::NewBlockSheet(const PageEnvironment &environment, QStringList existingNames, std::function<void(const QString &)> onSave,
                             QWidget *parent)
    : QWidget(parent)
{
    // The state gets the dismiss call so it can close the sheet after a successful create; as the
    // sheet's child it goes away with the sheet.
    m_state = new NewBlockState(
        environment, std::move(existingNames), std::move(onSave), [this] { ui::zelDismiss(this)(); }, this);
    setObjectName(u"newBlockSheet"_s);
    setFixedSize(panelSize);
    auto *column = ui::column(this, 0);

    auto *header = new QWidget(this);
    auto *headerRow = ui::row(header, Spacing::s, Spacing::all(Spacing::xl));
    headerRow->addWidget(ui::label(titleStyle, tr("New Memory Block"), ZEL::ink, header));
    headerRow->addStretch(1);
    auto *cancel = new ui::ZelButton(tr("Cancel"), ui::ZELSecondary{}, header);
    connect(cancel, &QAbstractButton::clicked, this, [this] { ui::zelDismiss(this)(); });
    headerRow->addWidget(cancel);
    column->addWidget(header);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    // The form is made without a parent and handed to ui::plainScroll below.
    auto *form = new QWidget;
    auto *fields = ui::column(form, Spacing::l, Spacing::all(Spacing::xl));
    m_name = new QLineEdit;
    m_name->setPlaceholderText(tr("e.g. project:acme"));
    m_name->setAccessibleName(tr("Name"));
    // Every edit goes to setName, which can also change the kind.
    connect(m_name, &QLineEdit::textChanged, m_state, &NewBlockState::setName);
    fields->addWidget(captioned(tr("Name (unique per tenant)"), ui::zelField(m_name, true), form));

    // The select reads and writes the kind in the state; m_notifier, notified at the end of each
    // refresh, is given to the binding, so a kind changed by setName can reach the select.
    auto *kind = new ui::ZELSelect<MemoryBlockKind>(
        model::allMemoryBlockKinds(),
        ui::Binding<MemoryBlockKind>([this] { return m_state->kind(); },
                                     [this](const MemoryBlockKind &chosen) { m_state->setKind(chosen); }, &m_notifier),
        [](const MemoryBlockKind &value) { return model::rawValue(value); }, kindWidth, form);
    kind->setAccessibleName(tr("Kind"));
    fields->addWidget(captioned(tr("Kind"), kind, form), 0, Qt::AlignLeft);

    auto *frame = new ui::Card(form);
    frame->setFill(ZEL::bgPage);
    frame->setStroke(ZEL::hairline, 1.0, 0.5);
    m_content = new QPlainTextEdit(frame);
    m_content->setFrameShape(QFrame::NoFrame);
    m_content->viewport()->setAutoFillBackground(false);
    m_content->setFont(ui::systemFont(13, QFont::Normal, true));
    m_content->setMinimumHeight(editorMinHeight);
    m_content->setTabChangesFocus(true);
    m_content->setAccessibleName(tr("Content"));
    ui::column(frame, 0, Spacing::all(Spacing::s))->addWidget(m_content);
    // Each change of the editor is pushed to the state; setContent ignores text equal to what it
    // holds.
    connect(m_content, &QPlainTextEdit::textChanged, m_state, [this] { m_state->setContent(m_content->toPlainText()); });
    const auto colours = [this] { ui::setTextColours(m_content, ZEL::ink); };
    // The text colours are set once now and again on every appearance change.
    connect(&ui::Appearance::instance(), &ui::Appearance::changed, this, colours);
    colours();
    fields->addWidget(captioned(tr("Content"), frame, form));

    auto *note = new QWidget(form);
    auto *noteRow = ui::row(note, Spacing::xxs);
    noteRow->addWidget(new ui::SymbolImage(u"infinity"_s, ui::TextRole::caption.points, ZEL::inkMid, note));
    noteRow->addWidget(ui::label(ui::TextRole::caption, tr("Blocks are always evergreen and injected ahead of the cascade."),
                                 ZEL::inkMid, note));
    noteRow->addStretch(1);
    fields->addWidget(note);
    m_error = selectableText(QString(), ui::TextRole::caption.font(), ZEL::errorRed, form);
    m_error->setObjectName(u"createError"_s);
    fields->addWidget(m_error);
    fields->addStretch(1);
    m_scroll = ui::plainScroll(form, this);
    column->addWidget(m_scroll, 1);

    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));
    auto *footer = new QWidget(this);
    auto *footerRow = ui::row(footer, 0, Spacing::all(Spacing::l));
    footerRow->addStretch(1);
    // The button's task checks this pointer, so a click after the state is gone does nothing.
    QPointer<NewBlockState> state(m_state);
    m_create = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->create();
        },
        tr("Create Block"), u"square.stack.3d.up"_s, ui::ZELPrimary{}, footer);
    // Runs refresh once the create task ends, so the button's enabled state is set again.
    connect(m_create, &ui::AsyncButton::finished, this, &NewBlockSheet::refresh);
    footerRow->addWidget(m_create);
    column->addWidget(footer);

    connect(m_state, &NewBlockState::changed, this, &NewBlockSheet::refresh);
    refresh();
}

void NewBlockSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPage.resolve(this));
}

void NewBlockSheet::refresh()
{
    // While the button shows its loading state its enabled state is left alone; otherwise it is
    // enabled only for a non-blank name with no create of that name running.
    if (!m_create->isLoading())
        m_create->setEnabled(m_state->canCreate());
    const auto &error = m_state->error();
    // True only for an error whose text differs from the one shown, so the view scrolls once per
    // new message, not on every refresh.
    const bool newError = error && m_error->text() != *error;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    // The red line sits under the form: bring it into view when it changes.
    if (newError) {
        // The form is resized first so its size counts the now visible error line before
        // ensureWidgetVisible works out where that line sits.
        m_scroll->widget()->adjustSize();
        m_scroll->ensureWidgetVisible(m_error);
    }
    m_notifier.notify();
}

} // namespace olvane::pages
