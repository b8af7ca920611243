/*
 * Builds the graph page's control column once, in the constructor, and ties each control to one
 * field of the state's GraphParams through a Binding. A control's write copies the whole params,
 * changes its field and hands them back with setParams. The state's changed signal then runs
 * refresh, which pokes m_notifier so bound controls re-read, runs the followers that print slider
 * values, and updates the parts that are not bindings. The relation row and the entity pickers are
 * rebuilt only when their options or the state's revision change.
 */
#include "pages/graph/GraphSidebar.h"

#include "pages/graph/GraphFilters.h"
#include "pages/graph/GraphLegend.h"
#include "pages/graph/KnowledgeGalaxyState.h"
#include "ui/AsyncButton.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/FocusRing.h"
#include "ui/Inputs.h"
#include "ui/Overlay.h"
#include "ui/ReadingText.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QSignalBlocker>

namespace olvane::pages {

using namespace ui;

namespace {

// Width shared by the sliders and the filter selects.
constexpr qreal controlWidth = 110;
constexpr int pickerWidth = 140;
// The stepper keeps "Max memories" between 50 and 1500 in steps of 50.
constexpr ClosedRange<int> maxNodesRange{50, 1500};
constexpr int maxNodesStep = 50;
// Label of the first entry in both entity pickers, whose data is an empty id.
const QString noEntity = QStringLiteral("\u2014");

const TextStyle sidebarTitle{22, QFont::Normal, false, 0, true};
const TextStyle pathText{10, QFont::Normal, true};

} // namespace

// Two decimals whatever the slider's range: 0.5 shows "0.50", 2.2 shows "2.20".
QString GraphSidebar::sliderText(double value)
{
    return QString::asprintf("%.2f", value);
}

QString GraphSidebar::optionText(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("All") : value;
}

// The getter reads the field from the current params, or T{} once the state is gone. The setter
// copies the whole params, changes only this field and calls setParams, so controls never
// overwrite each other's fields. Every binding shares m_notifier, which refresh pokes so they
// re-read.
template <typename T>
Binding<T> GraphSidebar::paramBinding(T GraphParams::*field)
{
    // A QPointer, so a deleted state turns the control inert instead of dangling.
    QPointer<KnowledgeGalaxyState> state = m_state;
    return Binding<T>([state, field] { return state ? state->params().*field : T{}; },
                      [state, field](const T &value) {
                          if (!state)
                              return;
                          GraphParams params = state->params();
                          params.*field = value;
                          state->setParams(params);
                      },
                      &m_notifier);
}

GraphSidebar::GraphSidebar(KnowledgeGalaxyState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    auto *stack = column(this, 18, Spacing::all(Spacing::l));
    stack->addWidget(new ZelLabel(QStringLiteral("Knowledge Graph"), sidebarTitle.font(), ZEL::ink, this));

    auto *search = new ZELSearchField(paramBinding(&GraphParams::search), QStringLiteral("Search memories & tags"), std::nullopt, this);
    search->setFill(ZEL::bgSurface);
    stack->addWidget(search);

    // Each call to group points this at the new group's column, so the rows below land in that
    // group.
    QVBoxLayout *rows = nullptr;
    stack->addWidget(group(QStringLiteral("Appearance"), &rows));
    addSlider(rows, QStringLiteral("Node size"), &GraphParams::nodeScale, 0.5, 2.2);
    addSlider(rows, QStringLiteral("Link opacity"), &GraphParams::edgeOpacity, 0.05, 1.0);
    addToggle(rows, QStringLiteral("Labels"), &GraphParams::showLabels);
    addToggle(rows, QStringLiteral("Gentle drift"), &GraphParams::animate);

    stack->addWidget(group(QStringLiteral("Layout"), &rows));
    addSlider(rows, QStringLiteral("Spread"), &GraphParams::spread, 0.5, 2.0);
    addSlider(rows, QStringLiteral("Repulsion"), &GraphParams::charge, 0.4, 2.2);

    stack->addWidget(group(QStringLiteral("Connections"), &rows));
    addToggle(rows, QStringLiteral("Entity relations"), &GraphParams::showRelations);
    addToggle(rows, QStringLiteral("Tag clusters"), &GraphParams::showTags);

    // Kept in m_filters because refreshRelationRow later inserts into this column.
    stack->addWidget(group(QStringLiteral("Filters"), &m_filters));
    QPointer<KnowledgeGalaxyState> guarded = m_state;
    // The reload task checks the pointer first and does nothing once the state is gone.
    m_reload = new AsyncButton(
        [guarded]() -> QCoro::Task<void> {
            if (guarded)
                co_await guarded->reload();
        },
        QStringLiteral("Reload graph"), QStringLiteral("arrow.clockwise"), ZELSecondary{ZELControlSize::regular}, this);
    // Index 1 of m_filters; index 0 is the group's heading.
    m_filters->addWidget(m_reload, 0, Qt::AlignLeft);
    m_filters->addWidget(filterPicker(
        QStringLiteral("Space"), &GraphParams::spaceFilter,
        {QStringLiteral("user"), QStringLiteral("session"), QStringLiteral("agent"), QStringLiteral("org"), QStringLiteral("task")}));
    m_filters->addWidget(
        filterPicker(QStringLiteral("Type"), &GraphParams::typeFilter,
                     {QStringLiteral("episodic"), QStringLiteral("semantic"), QStringLiteral("procedural"), QStringLiteral("fact")}));
    // The "Relation" row goes here once the page has relation types.
    auto *maxRow = row(nullptr, Spacing::s);
    maxRow->addWidget(label(TextRole::callout, QStringLiteral("Max memories"), ZEL::inkMid, this));
    maxRow->addStretch(1);
    m_maxNodesValue = label(TextRole::monoCaption, QString(), ZEL::inkSoft, this);
    maxRow->addWidget(m_maxNodesValue);
    QPointer<KnowledgeGalaxyState> stepState = m_state;
    // Same read-copy-write pattern as paramBinding, but the getter passes maxNodes through int();
    // a missing state reads 0.
    maxRow->addWidget(new ZELStepper(Binding<int>([stepState] { return stepState ? int(stepState->params().maxNodes) : 0; },
                                                  [stepState](const int &value) {
                                                      if (!stepState)
                                                          return;
                                                      GraphParams params = stepState->params();
                                                      params.maxNodes = value;
                                                      stepState->setParams(params);
                                                  },
                                                  &m_notifier),
                                     maxNodesRange, maxNodesStep, this));
    m_filters->addLayout(maxRow);

    stack->addWidget(group(QStringLiteral("Path finder"), &rows));
    m_fromPicker = entityPicker(rows, QStringLiteral("From"), true);
    m_toPicker = entityPicker(rows, QStringLiteral("To"), false);
    m_findPath = new ZelButton(QStringLiteral("Find path"), QStringLiteral("point.topleft.down.curvedto.point.bottomright.up"),
                               ZELSecondary{ZELControlSize::regular}, this);
    // canFindPath is checked again even though refresh disables the button when it is false.
    connect(m_findPath, &QAbstractButton::clicked, this, [this] {
        if (m_state && m_state->canFindPath())
            m_state->findPath();
    });
    rows->addWidget(m_findPath, 0, Qt::AlignLeft);
    // A chain of many long names is still shown whole.
    m_pathAnswer = new ReadingText(QStringLiteral("Path found"), pathText, ZEL::inkSoft, this);
    rows->addWidget(m_pathAnswer);
    m_noPath = new ZelLabel(QStringLiteral("No path between those entities."), pathText.font(), ZEL::inkGhost, this);
    m_noPath->setWordWrap(true);
    rows->addWidget(m_noPath);

    stack->addWidget(new GraphLegend(this));
    stack->addStretch(1);

    // The first refresh fills every control from the state as it stands now.
    connect(m_state, &PageState::changed, this, &GraphSidebar::refresh);
    refresh();
}

// The returned box's column starts with the title in capitals; rows receives that column so
// callers append below the heading.
QWidget *GraphSidebar::group(const QString &title, QVBoxLayout **rows)
{
    auto *box = new QWidget(this);
    auto *stack = column(box, Spacing::s);
    stack->addWidget(label(TextRole::overline, title.toUpper(), ZEL::inkGhost, box));
    *rows = stack;
    return box;
}

// The slider itself is bound to the field; the number beside it is not, and a follower rewrites it
// on each refresh.
void GraphSidebar::addSlider(QVBoxLayout *rows, const QString &text, double GraphParams::*field, double lower, double upper)
{
    auto *box = column(nullptr, 2);
    auto *line = row(nullptr, Spacing::s);
    line->addWidget(label(TextRole::callout, text, ZEL::inkSoft, this));
    line->addStretch(1);
    ZelLabel *value = label(TextRole::monoSmall, QString(), ZEL::inkMid, this);
    line->addWidget(value);
    box->addLayout(line);
    box->addWidget(new ZELSlider(paramBinding(field), {lower, upper}, controlWidth, this), 0, Qt::AlignLeft);
    rows->addLayout(box);
    // Captures the label pointer; the label is a child of this sidebar, so it lives as long as the
    // follower list.
    m_followers.append([this, value, field] {
        if (m_state)
            value->setText(sliderText(m_state->params().*field));
    });
}

void GraphSidebar::addToggle(QVBoxLayout *rows, const QString &text, bool GraphParams::*field)
{
    rows->addWidget(new ZELToggle(paramBinding(field), text, systemFont(11), this));
}

// An empty option is put first and shown as "All" by optionText: Space offers "", user, session,
// agent, org, task, and picking "All" writes an empty string to the field.
QWidget *GraphSidebar::filterPicker(const QString &text, QString GraphParams::*field, const QStringList &options)
{
    auto *line = new QWidget(this);
    auto *layout = row(line, Spacing::s);
    layout->addWidget(label(TextRole::callout, text, ZEL::inkMid, line));
    layout->addStretch(1);
    QStringList all{QString()};
    all.append(options);
    layout->addWidget(new ZELSelect<QString>(all, paramBinding(field), optionText, controlWidth, line));
    return line;
}

// Each entry's data is an entity id. activated fires only on a user's choice, so the index changes
// made by syncPicker never write back to the state. from picks between setPathFrom and setPathTo.
QComboBox *GraphSidebar::entityPicker(QVBoxLayout *rows, const QString &text, bool from)
{
    auto *line = row(nullptr, Spacing::s);
    line->addWidget(label(TextRole::callout, text, ZEL::inkMid, this));
    line->addStretch(1);
    auto *picker = new QComboBox(this);
    picker->setFixedWidth(pickerWidth);
    picker->setAccessibleName(text);
    line->addWidget(picker);
    rows->addLayout(line);
    connect(picker, &QComboBox::activated, this, [this, picker, from](int index) {
        if (!m_state)
            return;
        const QString id = picker->itemData(index).toString();
        from ? m_state->setPathFrom(id) : m_state->setPathTo(id);
    });
    return picker;
}

// Runs on each state change. With the state gone it does nothing, leaving the controls as they
// were.
void GraphSidebar::refresh()
{
    if (!m_state)
        return;
    m_notifier.notify();
    for (const auto &follow : std::as_const(m_followers))
        follow();
    m_maxNodesValue->setText(QString::number(m_state->params().maxNodes));
    refreshRelationRow();
    refreshPickers();
    m_findPath->setEnabled(m_state->canFindPath());
    // Three cases: no answer yet shows neither line; an empty list shows the no-path line; a list
    // such as [A, B, C] shows "A → B → C".
    const auto &answer = m_state->pathResult();
    const bool found = answer && !answer->isEmpty();
    m_pathAnswer->setVisible(found);
    m_noPath->setVisible(answer && answer->isEmpty());
    if (found)
        m_pathAnswer->setText(answer->join(QStringLiteral(" \u2192 ")));
}

// isVisibleTo(this) asks about the sidebar's own show state, so the answer is read correctly even
// when the sidebar is not on screen.
QString GraphSidebar::pathAnswerShown() const
{
    if (m_pathAnswer->isVisibleTo(this))
        return m_pathAnswer->text();
    if (m_noPath->isVisibleTo(this))
        return m_noPath->text();
    return {};
}

// Rebuilds the relation picker only when the option list changes. With no row and no options it
// does nothing; when options become empty the row is deleted and not replaced.
void GraphSidebar::refreshRelationRow()
{
    const QStringList &options = m_state->relationTypeOptions();
    if (m_relationRow && options == m_relationOptionsShown)
        return;
    if (!m_relationRow && options.isEmpty())
        return;
    delete m_relationRow;
    m_relationRow = nullptr;
    m_relationOptionsShown = options;
    if (options.isEmpty())
        return;
    m_relationRow = filterPicker(QStringLiteral("Relation"), &GraphParams::relationFilter, options);
    // After "Reload graph", "Space" and "Type".
    m_filters->insertWidget(4, m_relationRow);
    m_relationRow->show();
}

// The entity lists are rebuilt only when the state's revision changes, sorted by name, with the
// empty entry first. m_pickerRevision starts at -1, so the first refresh fills them whenever the
// revision differs from that.
void GraphSidebar::refreshPickers()
{
    if (m_pickerRevision != m_state->revision()) {
        m_pickerRevision = m_state->revision();
        const QList<model::Entity> sorted = graphfilter::byName(m_state->entities());
        for (QComboBox *picker : {m_fromPicker, m_toPicker}) {
            // Keeps clear and addItem from emitting index-change signals while the list is
            // rebuilt.
            const QSignalBlocker quiet(picker);
            picker->clear();
            picker->addItem(noEntity, QString());
            for (const model::Entity &entity : sorted)
                picker->addItem(entity.name, entity.id);
        }
    }
    // The selection is re-synced on every refresh, rebuilt or not, so a path end set elsewhere
    // shows here.
    syncPicker(m_fromPicker, m_state->pathFrom());
    syncPicker(m_toPicker, m_state->pathTo());
}

// findData gives -1 for an id it does not find, and index -1 leaves the picker blank; an empty id
// matches the first entry.
void GraphSidebar::syncPicker(QComboBox *picker, const QString &id)
{
    const QSignalBlocker quiet(picker);
    // An id whose entity is gone keeps its value and matches no entry.
    picker->setCurrentIndex(picker->findData(id));
}

} // namespace olvane::pages
