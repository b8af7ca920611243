/*
 * Builds the dashboard's sidebar from a DashboardState: a header in expanded or collapsed form, a
 * search field bound to the navigation query, a scrolling list of section boxes with one row per
 * page, and a footer block with the engine status. A change of form rebuilds the whole list. A
 * change of query or selection only hides and shows rows, reorders the section boxes, marks the
 * active row and rewrites the Tab order. An event filter on every row moves focus with the arrow
 * keys and scrolls the focused row into view. Every callback holds the state through a QPointer,
 * so it does nothing once the state is gone.
 */
#include "app/dashboard/Sidebar.h"

#include "engine/BuildFlavour.h"
#include "ui/Binding.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/SmallViews.h"
#include "ui/Symbols.h"
#include "ui/ZelLabel.h"
#include "ui/Zel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::app {

namespace ZEL = ui::ZEL;

namespace {

// Centers a square symbol in the box. For a 36 by 36 box and a side s, the square's top-left
// corner lies at 18 − s/2 on both axes.
void drawSymbol(QPainter &painter, const QRectF &box, const QString &name, qreal points, const QColor &tint)
{
    const qreal side = ui::Symbols::sideForPointSize(points);
    ui::Symbols::paint(&painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), name, tint);
}

// The collapsed header: the logo, swapped for the expand symbol while the pointer is over it.
class ExpandButton : public ui::ZelClickable
{
public:
    ExpandButton(std::function<void()> action, QWidget *parent)
        : ui::ZelClickable(parent, 120)
        , m_action(std::move(action))
        , m_logo(new ui::ZELLogoPill(24, false, this))
    {
        setFixedSize(24, 24);
        setToolTip(QStringLiteral("Expand sidebar"));
        setAccessibleName(toolTip());
        enableKeyboard(ReturnKey::activates);
        // The logo lets the mouse through, so hover and clicks reach the button beneath it.
        m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal p = hover().progress();
        // The symbol fades in at an opacity equal to the hover progress, and the logo is hidden
        // from progress 0.5 on. At progress 0.3 both are drawn, with the symbol at 30% opacity.
        m_logo->setVisible(p < 0.5);
        // At no hover, only the logo child is visible.
        if (p <= 0)
            return;
        QPainter painter(this);
        painter.setOpacity(p);
        drawSymbol(painter, QRectF(rect()), QStringLiteral("sidebar.right"), 11, ZEL::inkMid.resolve(this));
    }
    void activate() override { m_action(); }

private:
    std::function<void()> m_action;
    ui::ZELLogoPill *m_logo;
};

// The expanded header's collapse control: unlike the kit's icon buttons elsewhere it is the
// sidebar's own Tab stop, since nothing else collapses the sidebar from the keyboard.
class CollapseButton : public ui::ZELIconButton
{
public:
    CollapseButton(std::function<void()> action, QWidget *parent)
        : ui::ZELIconButton(QStringLiteral("sidebar.left"), 24, 11, QStringLiteral("Collapse sidebar"), std::move(action), parent)
    {
        setAccessibleName(QStringLiteral("Collapse sidebar"));
        enableKeyboard(ReturnKey::activates);
    }
};

// The "ENT" tag of the enterprise build.
class EnterpriseBadge : public ui::ZelLabel
{
public:
    explicit EnterpriseBadge(QWidget *parent)
        : ui::ZelLabel(QStringLiteral("ENT"), ui::withTracking(ui::systemFont(8, QFont::Normal, true), 0.8), ZEL::inkMid, parent)
    {
        setContentsMargins(4, 1, 4, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("enterpriseBadge"));
    }

protected:
    // The fill's painter is closed before the label paints, because a widget can have only one
    // active QPainter at a time.
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.fillRect(rect(), ZEL::bgPill.resolve(this));
        }
        ui::ZelLabel::paintEvent(event);
        QPainter painter(this);
        QPen pen(ZEL::hairline.resolve(this), 0.6);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The 0.3 inset keeps the 0.6-wide pen inside the widget's bounds.
        painter.drawRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3));
    }
};

} // namespace

SidebarRow::SidebarRow(const QString &icon, const QString &label, bool active, bool showLabel, std::function<void()> action,
                       QWidget *parent)
    : ui::ZelClickable(parent, 120)
    , m_icon(icon)
    , m_label(label)
    , m_active(active)
    , m_showLabel(showLabel)
    , m_action(std::move(action))
{
    // The tooltip stands in for the label only when the label is not drawn; the accessible name is
    // always the label.
    setToolTip(showLabel ? QString() : label);
    setAccessibleName(label);
    enableKeyboard(ReturnKey::activates);
    // Expanded rows stretch to the list's width at a fixed height; collapsed rows are fixed 36 by
    // 36 squares.
    if (showLabel)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setFixedSize(36, 36);
}

QSize SidebarRow::sizeHint() const
{
    // The expanded width is expandedWidth minus 16, which matches the 8-pixel inset on each side
    // that rebuildList puts around every row.
    return m_showLabel ? QSize(Sidebar::expandedWidth - 16, 32) : QSize(36, 36);
}

void SidebarRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_showLabel) {
        const QColor fill = m_active ? ZEL::bgPill.resolve(this) : hover().mix(ZEL::bgPanel.resolve(this), ZEL::bgPill.resolve(this));
        painter.fillRect(rect(), fill);
        const QColor tint = m_active ? ZEL::ink.resolve(this) : hover().mix(ZEL::inkMid.resolve(this), ZEL::ink.resolve(this));
        drawSymbol(painter, QRectF(rect()), m_icon, 14, tint);
        return;
    }
    // An active row keeps the pill fill; any other row blends from the panel colour towards the
    // chip colour as the hover progresses.
    const QColor fill = m_active ? ZEL::bgPill.resolve(this) : hover().mix(ZEL::bgPanel.resolve(this), ZEL::bgChip.resolve(this));
    painter.fillRect(rect(), fill);
    const QColor iconTint = m_active ? ZEL::ink.resolve(this) : hover().mix(ZEL::inkMid.resolve(this), ZEL::inkSoft.resolve(this));
    // The icon sits in a column from x 10 to 28. The text starts at 38 and stops 10 pixels short
    // of the right edge.
    drawSymbol(painter, QRectF(10, 0, 18, height()), m_icon, 13, iconTint);
    const QColor textTint = m_active ? ZEL::ink.resolve(this) : hover().mix(ZEL::inkSoft.resolve(this), ZEL::ink.resolve(this));
    painter.setPen(textTint);
    painter.setFont(ui::systemFont(13, m_active ? QFont::Medium : QFont::Normal));
    painter.drawText(QRectF(38, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

void SidebarRow::setActive(bool active)
{
    // Rows are set on every filter pass, so an unchanged flag skips the repaint.
    if (m_active == active)
        return;
    m_active = active;
    update();
}

void SidebarRow::activate()
{
    if (m_action)
        m_action();
}

SidebarUserBlock::SidebarUserBlock(const FooterStatus &status, bool showLabel, std::function<void()> action, QWidget *parent)
    : ui::ZelClickable(parent, 120)
    , m_status(status)
    , m_showLabel(showLabel)
    , m_action(std::move(action))
{
    setToolTip(QStringLiteral("Profile & settings"));
    setAccessibleName(toolTip());
    enableKeyboard(ReturnKey::activates);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The minimum height is 28 in expanded form and 40 in collapsed form; setShowLabel keeps the
    // same rule.
    setMinimumHeight(showLabel ? 28 : 40);
}

void SidebarUserBlock::setStatus(const FooterStatus &status)
{
    if (status == m_status)
        return;
    m_status = status;
    update();
}

void SidebarUserBlock::setShowLabel(bool showLabel)
{
    if (showLabel == m_showLabel)
        return;
    m_showLabel = showLabel;
    setMinimumHeight(showLabel ? 28 : 40);
    // The size hint depends on m_showLabel, so the layout must be told to read it again.
    updateGeometry();
    update();
}

QSize SidebarUserBlock::sizeHint() const
{
    return m_showLabel ? QSize(Sidebar::expandedWidth - 16, 28) : QSize(Sidebar::collapsedWidth, 40);
}

QRect SidebarUserBlock::statusRect() const
{
    // Collapsed, no status is drawn, and the empty rectangle means no click ever counts as a click
    // on the status.
    if (!m_showLabel)
        return {};
    const QFont font = ui::systemFont(9, QFont::Medium, true);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_status.label);
    // The width is the 5-pixel dot, a 4-pixel gap and the text, aligned 10 pixels from the right.
    // With 40-pixel text in a 224-pixel block, w is 49 and the rectangle starts at x 165.
    const int w = 5 + 4 + textWidth;
    return QRect(width() - 10 - w, 0, w, height());
}

void SidebarUserBlock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor person = hover().mix(ZEL::inkMid.resolve(this), ZEL::ink.resolve(this));
    if (!m_showLabel) {
        painter.fillRect(rect(), hover().mix(ZEL::bgPanel.resolve(this), ZEL::bgPill.resolve(this)));
        drawSymbol(painter, QRectF(rect()), QStringLiteral("person.crop.circle"), 14, person);
        return;
    }
    // The rounded hover fill is drawn only while hovering, with the pill's alpha scaled by the
    // progress.
    if (hover().progress() > 0) {
        QColor fill = ZEL::bgPill.resolve(this);
        fill.setAlphaF(fill.alphaF() * hover().progress());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, fill);
    }
    drawSymbol(painter, QRectF(10, 0, 16, height()), QStringLiteral("person.crop.circle"), 13, person);
    painter.setPen(hover().mix(ZEL::inkSoft.resolve(this), ZEL::ink.resolve(this)));
    painter.setFont(ui::systemFont(12, QFont::Medium));
    const QRect status = statusRect();
    // The name ends where the status begins, so the two never overlap.
    painter.drawText(QRectF(34, 0, status.left() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Local Admin"));
    const QColor colour = m_status.colour.resolve(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The dot is vertically centered and the word starts 9 pixels to its right, the same 5 plus 4
    // that statusRect reserves.
    painter.drawEllipse(QRectF(status.left(), height() / 2.0 - 2.5, 5, 5));
    painter.setPen(colour);
    painter.setFont(ui::systemFont(9, QFont::Medium, true));
    painter.drawText(QRectF(status.left() + 9, 0, status.width() - 9, height()), Qt::AlignVCenter | Qt::AlignLeft, m_status.label);
}

void SidebarUserBlock::mouseReleaseEvent(QMouseEvent *event)
{
    // The status dot and word are information only.
    if (statusRect().contains(event->position().toPoint())) {
        // The event goes to QWidget's handler rather than ZelClickable's, so a release on the
        // status does not fire the action.
        QWidget::mouseReleaseEvent(event);
        return;
    }
    ui::ZelClickable::mouseReleaseEvent(event);
}

void SidebarUserBlock::activate()
{
    if (m_action)
        m_action();
}

Sidebar::Sidebar(DashboardState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(&state)
{
    setObjectName(QStringLiteral("sidebar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_expandedHeader = new QWidget(this);
    auto *header = new QHBoxLayout(m_expandedHeader);
    header->setContentsMargins(14, 16, 14, 12);
    header->setSpacing(9);
    header->addWidget(new ui::ZELLogoPill(24, false, m_expandedHeader));
    auto *name = new ui::ZelLabel(QStringLiteral("Olvane"), ui::withTracking(ui::systemFont(13.5, QFont::DemiBold), -0.2), ZEL::ink,
                                  m_expandedHeader);
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(name);
    if (engine::isEnterpriseBuild())
        header->addWidget(new EnterpriseBadge(m_expandedHeader));
    header->addStretch(1);
    // One guarded pointer is shared by the header, search, footer and row callbacks.
    QPointer<DashboardState> target(&state);
    header->addWidget(new CollapseButton([target] {
        if (target)
            target->setSidebarVisible(false);
    }, m_expandedHeader));
    column->addWidget(m_expandedHeader);

    m_collapsedHeader = new QWidget(this);
    auto *collapsed = new QHBoxLayout(m_collapsedHeader);
    collapsed->setContentsMargins(0, 16, 0, 12);
    collapsed->addWidget(new ExpandButton([target] {
        if (target)
            target->setSidebarVisible(true);
    }, m_collapsedHeader), 0, Qt::AlignHCenter);
    column->addWidget(m_collapsedHeader);

    m_searchBox = new QWidget(this);
    auto *searchLayout = new QHBoxLayout(m_searchBox);
    searchLayout->setContentsMargins(12, 0, 12, 14);
    auto *queryNotifier = new ui::Notifier(this);
    // The notifier relays navQueryChanged, so the field's binding reloads its text whenever the
    // query changes from anywhere.
    connect(&state, &DashboardState::navQueryChanged, queryNotifier, &ui::Notifier::notify);
    // Writes go to the state, whose setter ignores an equal value; this keeps a reload from
    // echoing back.
    m_search = new ui::ZELSearchField(ui::Binding<QString>([target] { return target ? target->navQuery() : QString(); },
                                                           [target](const QString &q) {
                                                               if (target)
                                                                   target->setNavQuery(q);
                                                           },
                                                           queryNotifier),
                                      QStringLiteral("Search pages"), std::nullopt, m_searchBox);
    searchLayout->addWidget(m_search);
    column->addWidget(m_searchBox);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("sidebarList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The rows take the focus, not the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Linux scroll bars do not overlay the content: without one a list taller than the window
    // gives no sign that more pages lie below.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The viewport and the list host stay transparent, so the panel colour painted by
    // Sidebar::paintEvent shows through.
    scroll->viewport()->setAutoFillBackground(false);
    m_listHost = new QWidget(scroll);
    m_listLayout = new QVBoxLayout(m_listHost);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(m_listHost);
    m_listHost->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *hairline = new QWidget(this);
    hairline->setFixedHeight(1);
    // The object name is how paintEvent finds this line; the widget draws nothing itself.
    hairline->setObjectName(QStringLiteral("sidebarHairline"));
    column->addWidget(hairline);
    auto *footerHost = new QWidget(this);
    m_footerLayout = new QVBoxLayout(footerHost);
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    // The footer starts from the state's current status and form; later changes reach it through
    // footerChanged and applyForm.
    m_footer = new SidebarUserBlock(
        state.footerStatus(), state.sidebarVisible(),
        [target] {
            if (target)
                target->select(NavItem::settings);
        },
        footerHost);
    m_footer->setObjectName(QStringLiteral("sidebarFooter"));
    m_footerLayout->addWidget(m_footer);
    column->addWidget(footerHost);

    connect(&state, &DashboardState::navQueryChanged, this, &Sidebar::applyFilter);
    // A selection change only needs new active flags, which applyFilter sets.
    connect(&state, &DashboardState::selectionChanged, this, &Sidebar::applyFilter);
    connect(&state, &DashboardState::sidebarVisibleChanged, this, &Sidebar::applyForm);
    connect(&state, &DashboardState::footerChanged, this, [this] {
        if (m_state)
            m_footer->setStatus(m_state->footerStatus());
    });
    // Builds the first list and sets the headers for the state's current form.
    applyForm();
}

QList<SidebarRow *> Sidebar::rows() const
{
    QList<SidebarRow *> listed;
    // Before the first rebuild there are no sections, so the list is empty.
    if (!m_sectionsLayout)
        return listed;
    // Sections in the order the layout shows them; rows keep their order inside a section.
    for (int i = 0; i < m_sectionsLayout->count(); ++i) {
        QWidget *box = m_sectionsLayout->itemAt(i)->widget();
        if (!box || box->isHidden())
            continue;
        // Rows are matched to their box by parent, in the order m_rows received them, which is the
        // table order within a section.
        for (const auto &[item, row] : m_rows) {
            if (!row->isHidden() && row->parentWidget() == box)
                listed.append(row);
        }
    }
    return listed;
}

void Sidebar::applyForm()
{
    const bool expanded = m_state && m_state->sidebarVisible();
    m_expandedHeader->setVisible(expanded);
    m_collapsedHeader->setVisible(!expanded);
    m_searchBox->setVisible(expanded);
    // Expanded, the footer is inset 8 pixels across and 4 pixels down; collapsed, it has no inset.
    m_footerLayout->setContentsMargins(expanded ? 8 : 0, expanded ? 4 : 0, expanded ? 8 : 0, expanded ? 4 : 0);
    m_footer->setShowLabel(expanded);
    // Row size, labels and captions all depend on the form, so the list is built again.
    rebuildList();
}

void Sidebar::rebuildList()
{
    if (!m_state)
        return;
    const bool expanded = m_state->sidebarVisible();
    // The new list is built completely before the old one is taken out.
    auto *list = new QWidget(m_listHost);
    auto *sections = new QVBoxLayout(list);
    sections->setContentsMargins(0, 6, 0, 6);
    sections->setSpacing(expanded ? 20 : 14);
    // Every page is built regardless of the query; the query only hides rows afterwards, so typing
    // never rebuilds the list.
    const QList<NavItem> all = Nav::filteredItems(QString());
    QPointer<DashboardState> target(m_state);
    // The old rows are dropped from the bookkeeping here and are destroyed later together with the
    // old list.
    m_rows.clear();
    m_sections.clear();
    // Each section is a box of its own, so the search can put the sections in the order of their
    // first match without building anything again.
    for (const QString &section : Nav::visibleSections(all)) {
        auto *box = new QWidget(list);
        auto *group = new QVBoxLayout(box);
        group->setContentsMargins(0, 0, 0, 0);
        group->setSpacing(expanded ? 2 : 8);
        QWidget *caption = nullptr;
        // Section captions appear only in expanded form.
        if (expanded) {
            auto *label =
                new ui::ZelLabel(section.toUpper(), ui::withTracking(ui::systemFont(9, QFont::Normal, true), 1.1), ZEL::inkGhost, box);
            label->setObjectName(QStringLiteral("sectionCaption"));
            label->setContentsMargins(16, 0, 16, 6);
            group->addWidget(label);
            caption = label;
        }
        for (NavItem item : Nav::sectionItems(all, section)) {
            auto *row = new SidebarRow(
                Nav::icon(item), Nav::title(item), false, expanded,
                [target, item] {
                    if (target)
                        target->select(item);
                },
                box);
            m_rows.append({item, row});
            // The filter handles arrow-key movement and scrolls the row into view when it receives
            // focus.
            row->installEventFilter(this);
            if (expanded) {
                // The 8-pixel inset on each side matches the row's size hint.
                auto *inset = new QHBoxLayout;
                inset->setContentsMargins(8, 0, 8, 0);
                inset->addWidget(row);
                group->addLayout(inset);
            } else {
                group->addWidget(row, 0, Qt::AlignHCenter);
            }
        }
        sections->addWidget(box);
        m_sections.append({section, box, caption});
    }
    sections->addStretch(1);
    // The old list is hidden at once, so it never shows beside the new one; deleteLater destroys
    // it once control returns to the event loop.
    if (m_list) {
        m_listLayout->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    m_listLayout->addWidget(list);
    // A child added to a parent that is already visible must be shown explicitly; before the
    // sidebar's first show, it appears together with its parent.
    if (isVisible())
        list->show();
    m_list = list;
    m_sectionsLayout = sections;
    // Applies the current query and selection to the fresh rows.
    applyFilter();
}

void Sidebar::applyFilter()
{
    if (!m_state || !m_sectionsLayout)
        return;
    const QList<NavItem> filtered = Nav::filteredItems(m_state->navQuery());
    for (const auto &[item, row] : std::as_const(m_rows)) {
        row->setVisible(filtered.contains(item));
        row->setActive(item == m_state->selection());
    }
    // Listed sections come first, in the order of their first match; the others follow hidden.
    const QStringList shown = Nav::visibleSections(filtered);
    int position = 0;
    for (const QString &name : shown) {
        for (const Section &section : std::as_const(m_sections)) {
            if (section.name != name)
                continue;
            // A box is moved only when it is not already in place. For the query "model", only
            // System is listed: its box moves to position 0 and the other boxes follow it hidden.
            if (m_sectionsLayout->indexOf(section.box) != position) {
                m_sectionsLayout->removeWidget(section.box);
                m_sectionsLayout->insertWidget(position, section.box);
            }
            ++position;
        }
    }
    for (const Section &section : std::as_const(m_sections))
        section.box->setVisible(shown.contains(section.name));
    orderTabStops();
}

void Sidebar::orderTabStops()
{
    // The Tab chain runs from the search field through the visible rows, top to bottom, and ends
    // at the footer; hidden rows are not in the chain.
    QWidget *previous = m_search->field();
    for (SidebarRow *row : rows()) {
        QWidget::setTabOrder(previous, row);
        previous = row;
    }
    QWidget::setTabOrder(previous, m_footer);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Scrolls the focused row into view with an 8-pixel vertical margin.
        if (auto *row = qobject_cast<SidebarRow *>(watched))
            m_scroll->ensureWidgetVisible(row, 0, 8);
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Down gives +1, Up gives −1, and any other key gives 0.
        const int step = key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        const QList<SidebarRow *> listed = rows();
        const qsizetype index = listed.indexOf(qobject_cast<SidebarRow *>(watched));
        // Only unmodified arrows on a listed row are handled. At either end the key is still
        // consumed: Up on the first row leaves the focus where it is.
        if (step != 0 && index >= 0 && key->modifiers() == Qt::NoModifier) {
            const qsizetype next = index + step;
            if (next >= 0 && next < listed.size())
                listed[next]->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ZEL::bgPanel.resolve(this));
    // The line's geometry is relative to the sidebar, so it can be filled directly with the
    // painter.
    if (QWidget *hairline = findChild<QWidget *>(QStringLiteral("sidebarHairline")))
        painter.fillRect(hairline->geometry(), ZEL::hairlineSoft.resolve(this));
}

} // namespace olvane::app
