#pragma once

#include "pages/environment/PageView.h"
#include "pages/memories/EntitiesState.h"
#include "ui/Binding.h"

class QLineEdit;
class QStackedWidget;

namespace olvane::ui {
class EmptyStateView;
class RecordListView;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class EntityListModel;
class ExpertiseListModel;

// The entities page: title, filter field, sort, the "Who knows what" switch, "Refresh" and the
// count, then the board, the error, the empty state or the table of entities.
class EntitiesView : public PageView
{
    Q_OBJECT
public:
    explicit EntitiesView(const PageEnvironment &environment, QWidget *parent = nullptr);

    EntitiesState *state() const { return m_state; }
    EntityListModel *tableModel() const { return m_tableModel; }
    ExpertiseListModel *boardModel() const { return m_boardModel; }
    ui::RecordListView *table() const { return m_table; }
    QLineEdit *filterField() const { return m_filter; }
    QString countText() const;
    // What the content area shows now.
    QWidget *contentArea() const;

private:
    QWidget *header(QWidget *parent);
    QWidget *centredEmpty(const QString &title, const QString &symbol, const QString &note, QWidget *parent);
    QWidget *columnHeaders(QWidget *parent);
    void refresh();

    EntitiesState *m_state;
    ui::Notifier m_notifier;
    QLineEdit *m_filter = nullptr;
    ui::ZelLabel *m_count = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_boardPane = nullptr;
    QStackedWidget *m_board = nullptr;
    QWidget *m_boardEmpty = nullptr;
    ui::RecordListView *m_boardList = nullptr;
    QWidget *m_errorPane = nullptr;
    ui::EmptyStateView *m_errorState = nullptr;
    QString m_errorShown;
    QWidget *m_emptyPane = nullptr;
    QWidget *m_tablePane = nullptr;
    EntityListModel *m_tableModel = nullptr;
    ExpertiseListModel *m_boardModel = nullptr;
    ui::RecordListView *m_table = nullptr;
    QList<model::EntityExpertise> m_shownExpertise;
};

} // namespace olvane::pages
