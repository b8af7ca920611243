#pragma once

#include "app/dashboard/DashboardState.h"
#include "ui/Clickable.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace olvane::ui {
class ZELSearchField;
}

namespace olvane::app {

// One page row: symbol and title when expanded, the symbol alone in a square when collapsed.
class SidebarRow : public ui::ZelClickable
{
    Q_OBJECT
public:
    SidebarRow(const QString &icon, const QString &label, bool active, bool showLabel, std::function<void()> action,
               QWidget *parent = nullptr);

    QString label() const { return m_label; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void activate() override;

private:
    QString m_icon;
    QString m_label;
    bool m_active;
    bool m_showLabel;
    std::function<void()> m_action;
};

// The footer block: the way to Settings, and the engine's state beside it when expanded.
class SidebarUserBlock : public ui::ZelClickable
{
    Q_OBJECT
public:
    SidebarUserBlock(const FooterStatus &status, bool showLabel, std::function<void()> action, QWidget *parent = nullptr);

    FooterStatus status() const { return m_status; }
    // Both change the block in place, so it keeps its place in the Tab order and its focus.
    void setStatus(const FooterStatus &status);
    void setShowLabel(bool showLabel);

    // Where the status dot and word are drawn; a click there opens nothing.
    QRect statusRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void activate() override;

private:
    FooterStatus m_status;
    bool m_showLabel;
    std::function<void()> m_action;
};

// The dashboard's left column: brand header, page search, the pages by section and the footer.
class Sidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int expandedWidth = 244;
    static constexpr int collapsedWidth = 60;

    explicit Sidebar(DashboardState &state, QWidget *parent = nullptr);

    // The rows the search leaves listed, top to bottom.
    QList<SidebarRow *> rows() const;
    SidebarUserBlock *footer() const { return m_footer; }
    ui::ZELSearchField *searchField() const { return m_search; }

protected:
    void paintEvent(QPaintEvent *) override;
    // Up and Down move the focus between the listed rows; a focused row scrolls into view.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The rows are built per form (expanded or collapsed); the search and the selection only
    // show, hide, mark and reorder them.
    void rebuildList();
    void applyFilter();
    void applyForm();
    // The Tab order follows the list as shown: the rows top to bottom, then the footer.
    void orderTabStops();

    struct Section {
        QString name;
        QWidget *box;
        QWidget *caption; // null in the collapsed form
    };

    QPointer<DashboardState> m_state;
    QWidget *m_expandedHeader;
    QWidget *m_collapsedHeader;
    QWidget *m_searchBox;
    ui::ZELSearchField *m_search;
    QScrollArea *m_scroll;
    QWidget *m_listHost;
    QVBoxLayout *m_listLayout;
    QPointer<QWidget> m_list;
    QVBoxLayout *m_sectionsLayout = nullptr;
    QList<QPair<NavItem, SidebarRow *>> m_rows;
    QList<Section> m_sections;
    QVBoxLayout *m_footerLayout;
    SidebarUserBlock *m_footer = nullptr;
};

} // namespace olvane::app
