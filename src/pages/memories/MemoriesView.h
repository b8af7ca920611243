#pragma once

#include "pages/environment/PageView.h"
#include "pages/memories/MemoriesState.h"
#include "ui/Binding.h"

#include <QStringList>

class QAction;
class QStackedWidget;

namespace olvane::ui {
class ErrorStateView;
class MessageBanner;
class ToolbarRow;
class ZELSearchField;
class ZelButton;
} // namespace olvane::ui

namespace olvane::pages {

class MemoriesBulkBar;
class MemoryListModel;
class MemoryListView;

// The memories page: header, search field, filter pickers and actions, then the list area (its
// progress, error, empty state or the rows with a one-line banner above them), the bulk bar in
// selection mode, and the detail panel, new-memory sheet and delete confirmation it presents.
class MemoriesView : public PageView
{
    Q_OBJECT
public:
    explicit MemoriesView(const PageEnvironment &environment, QWidget *parent = nullptr);
    MemoriesView(const PageEnvironment &environment, MemoriesState::Timings timings, QWidget *parent = nullptr);

    MemoriesState *state() const { return m_state; }
    MemoryListView *list() const { return m_list; }
    MemoryListModel *listModel() const { return m_model; }
    ui::ZELSearchField *searchField() const { return m_search; }
    ui::ToolbarRow *toolbar() const { return m_toolbar; }
    MemoriesBulkBar *bulkBar() const { return m_bulkBar; }
    ui::MessageBanner *listBanner() const { return m_banner; }
    // What the list area shows now: the progress pane, the error state, the empty state or the list.
    QWidget *listArea() const;
    // Whether the "Tag" picker is on the toolbar.
    bool showsTagPicker() const;
    void openNewMemorySheet() { m_showNewMemory.set(true); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *filterPicker(const QString &label, ui::Binding<QString> binding, const QStringList &options, QWidget *parent);
    ui::Binding<QString> filterBinding(const QString &(MemoriesState::*get)() const, void (MemoriesState::*set)(const QString &));
    void presentPanels();
    void refresh();
    void refreshTagPicker();
    void showListArea();
    void placeBulkBar();

    MemoriesState *m_state;
    ui::Notifier m_notifier;
    ui::State<bool> m_showNewMemory{false};
    ui::ZELSearchField *m_search = nullptr;
    ui::ToolbarRow *m_toolbar = nullptr;
    QWidget *m_filters = nullptr;
    QWidget *m_tagPicker = nullptr;
    QStringList m_shownTagOptions;
    ui::ZelButton *m_selectButton = nullptr;
    QStackedWidget *m_area = nullptr;
    QWidget *m_loadingPane = nullptr;
    QWidget *m_errorPane = nullptr;
    ui::ErrorStateView *m_errorState = nullptr;
    QString m_errorShown;
    QWidget *m_emptyPane = nullptr;
    QWidget *m_listPane = nullptr;
    QWidget *m_bannerStrip = nullptr;
    ui::MessageBanner *m_banner = nullptr;
    MemoryListModel *m_model = nullptr;
    MemoryListView *m_list = nullptr;
    MemoriesBulkBar *m_bulkBar = nullptr;
    QAction *m_selectAllAction = nullptr;
    quint64 m_shownDisplayRevision = 0;
    quint64 m_shownAuthorsRevision = 0;
};

} // namespace olvane::pages
