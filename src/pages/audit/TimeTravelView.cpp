/*
 * Builds the time travel tab and keeps it in step with TimeTravelState. The query field, the
 * minute picker and the Query button feed the state, and every changed() signal or finished run
 * calls refresh. refresh mirrors the query, picker and error line, and rebuilds the result rows
 * once per new results revision. It then shows one of three stacked pages: the rows, the no-match
 * view, or a blank page before any successful search.
 */
#include "pages/audit/TimeTravelView.h"

#include "pages/audit/AuditWidgets.h"
#include "pages/audit/MemoryResultRow.h"
#include "ui/AsyncButton.h"
#include "ui/Card.h"
#include "ui/Fields.h"
#include "ui/PlainScroll.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {
constexpr int tabInset = 16;
constexpr int tabGap = 16;
constexpr int inputGap = 12;
constexpr QMargins pickerPadding{6, 3, 6, 3};
constexpr qreal pickerStroke = 0.5;

// The user's own way of writing a date, then hours and minutes: the picker has no seconds.
QString pickerFormat()
{
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    // Any 's' in the locale's short time format means seconds would show, so it is swapped for
    // 24-hour "HH:mm"; a format without one is kept, AM/PM included.
    if (time.contains(u's'))
        time = u"HH:mm"_s;
    // With "dd/MM/yyyy" and "HH:mm" this gives "dd/MM/yyyy HH:mm".
    return locale.dateFormat(QLocale::ShortFormat) + u' ' + time;
}

// Wraps the picker in a pill-filled card with a thin hairline stroke. The picker itself is
// reparented into the card and made frameless, buttonless and transparent, so only the card's
// shape shows around the text.
QWidget *pickerBox(QDateTimeEdit *picker, QWidget *parent)
{
    auto *box = new ui::Card(parent);
    box->setFill(ZEL::bgPill);
    box->setStroke(ZEL::hairline, 1.0, pickerStroke);
    picker->setParent(box);
    picker->setFrame(false);
    picker->setButtonSymbols(QAbstractSpinBox::NoButtons);
    picker->setAttribute(Qt::WA_TranslucentBackground);
    picker->setStyleSheet(u"QDateTimeEdit { background: transparent; }"_s);
    picker->setFont(ui::TextRole::body.font());
    ui::setTextColours(picker, ZEL::ink);
    // The padding keeps the text off the card's stroke.
    ui::row(box, 0, pickerPadding)->addWidget(picker);
    return box;
}

} // namespace

TimeTravelView::TimeTravelView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new TimeTravelState(environment), parent)
    , m_state(static_cast<TimeTravelState *>(pageState()))
{
    setObjectName(u"auditTimeTravel"_s);
    auto *content = new QWidget;
    auto *column = ui::column(content, tabGap, QMargins(tabInset, tabInset, tabInset, tabInset));

    auto *inputs = ui::row(nullptr, inputGap);
    m_query = new QLineEdit;
    m_query->setPlaceholderText(tr("What did the system know about\u2026"));
    inputs->addWidget(ui::zelField(m_query, true), 1);
    m_picker = new QDateTimeEdit;
    // Local time matches the state's default clock, which refresh compares against the picker.
    m_picker->setTimeSpec(Qt::LocalTime);
    m_picker->setDisplayFormat(pickerFormat());
    m_picker->setAccessibleName(tr("as of"));
    // The picker is connected only further down, so this first value does not reach pickTime and
    // the state keeps its seconds.
    m_picker->setDateTime(m_state->at());
    inputs->addWidget(pickerBox(m_picker, content));
    QPointer<TimeTravelState> state(m_state);
    m_button = new ui::AsyncButton(
        [state]() -> QCoro::Task<> {
            if (state)
                co_await state->runQuery();
        },
        tr("Query"), u"clock.arrow.circlepath"_s, ui::ZELPrimary{ui::ZELControlSize::small}, content);
    inputs->addWidget(m_button);
    column->addLayout(inputs);
    connect(m_query, &QLineEdit::textEdited, m_state, &TimeTravelState::setQuery);
    // Every user change goes through pickTime, which drops seconds and milliseconds.
    connect(m_picker, &QDateTimeEdit::dateTimeChanged, m_state, &TimeTravelState::pickTime);
    connect(m_button, &ui::AsyncButton::finished, this, &TimeTravelView::refresh);

    m_error = audit::errorLine(content);
    column->addWidget(m_error);

    m_area = new QStackedWidget(content);
    m_nothing = new QWidget(m_area);
    m_area->addWidget(m_nothing);
    // Shown only after a successful search that returned no memories.
    m_noMatch = new ui::EmptyStateView(tr("No memories matched at that point in time."), u"clock.arrow.circlepath"_s,
                                       m_area);
    m_area->addWidget(m_noMatch);
    auto *found = new QWidget;
    auto *foundColumn = ui::column(found, 0);
    ui::Card *box = audit::outlinedBox(found);
    box->setAccessibleName(tr("Memories found"));
    // Inside the stroke, so rows never paint over the outline.
    m_rows = ui::column(box, 0, QMargins(1, 1, 1, 1));
    foundColumn->addWidget(box);
    foundColumn->addStretch(1);
    // The found list scrolls inside the stack, so many rows do not stretch the tab.
    m_list = ui::plainScroll(found, m_area);
    m_area->addWidget(m_list);
    column->addWidget(m_area, 1);

    setContent(content, BannerPlacement::none);
    connect(m_state, &TimeTravelState::changed, this, &TimeTravelView::refresh);
    refresh();
}

QWidget *TimeTravelView::resultPane() const
{
    return m_area->currentWidget();
}

QList<MemoryResultRow *> TimeTravelView::resultRows() const
{
    QList<MemoryResultRow *> rows;
    // refresh only ever adds MemoryResultRow widgets to m_rows, which is what this cast relies on.
    for (int i = 0; i < m_rows->count(); ++i)
        rows.append(static_cast<MemoryResultRow *>(m_rows->itemAt(i)->widget()));
    return rows;
}

void TimeTravelView::refresh()
{
    if (m_query->text() != m_state->query())
        m_query->setText(m_state->query());
    if (m_picker->dateTime() != m_state->at()) {
        // Blocking signals stops the programmatic set from calling pickTime back, which would cut
        // the state's seconds and emit changed() again.
        const QSignalBlocker quiet(m_picker);
        m_picker->setDateTime(m_state->at());
    }
    // " \t" keeps the button disabled; any other character enables it.
    m_button->setAllowed(m_state->canSearch());

    const std::optional<QString> &error = m_state->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    // Rows are rebuilt only when a new search result was stored, not on every keystroke that emits
    // changed().
    if (m_state->resultsRevision() != m_shownRevision) {
        m_shownRevision = m_state->resultsRevision();
        // Each search brings its own memories: the rows are made anew.
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QWidget *box = m_rows->parentWidget();
        // New rows are parented to the card that owns the layout, in the order the results came.
        for (const model::MemoryUnit &memory : m_state->results())
            m_rows->addWidget(new MemoryResultRow(memory, box));
    }
    // Results win; otherwise an empty list after a success shows the no-match view, and before any
    // success the blank page.
    if (!m_state->results().isEmpty())
        m_area->setCurrentWidget(m_list);
    else
        m_area->setCurrentWidget(m_state->searched() ? m_noMatch : m_nothing);
}

} // namespace olvane::pages
