#pragma once

#include "pages/environment/PageView.h"
#include "pages/lifecycle/LifecycleState.h"
#include "ui/Binding.h"
#include "ui/RecordListView.h"

#include <QHash>
#include <QPointF>

#include <optional>

class QMenu;
class QStackedWidget;

namespace olvane::ui {
class AsyncButton;
class ErrorPane;
class SegmentedBase;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class LifecycleListModel;
class LifecycleRowDelegate;

// The lifecycle list: a click on a row's menu glyph, Return or Space on a row, or its context menu,
// opens the row's move menu.
class LifecycleListView : public ui::RecordListView
{
    Q_OBJECT
public:
    explicit LifecycleListView(QWidget *parent = nullptr);

Q_SIGNALS:
    void moveMenuRequested(int row, const QPoint &globalPosition);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<QPointF> m_clickPosition; // while a mouse release is handled
};

// The lifecycle page: the header band with the title, the pass and pack result lines and the
// three actions, the state selector, then the memories of the chosen state, the spinner, the
// error with Retry or the empty state.
class LifecycleView : public PageView
{
    Q_OBJECT
public:
    explicit LifecycleView(const PageEnvironment &environment, QWidget *parent = nullptr);

    LifecycleState *state() const { return m_state; }
    ui::SegmentedBase *stateSelector() const { return m_selector; }
    ui::AsyncButton *exportButton() const { return m_export; }
    ui::AsyncButton *importButton() const { return m_import; }
    ui::AsyncButton *passButton() const { return m_pass; }
    ui::ZelLabel *passLabel() const { return m_passLine; }
    ui::ZelLabel *exportStatusLabel() const { return m_exportStatus; }
    ui::ZelLabel *transitionErrorLabel() const { return m_transitionError; }
    LifecycleListView *list() const { return m_list; }
    LifecycleListModel *listModel() const { return m_model; }
    QWidget *contentPane() const;
    QWidget *paneFor(LifecycleState::Content content) const { return m_panes.value(content); }

    // The move menu of a row ("Move to …" per other state), owned by parent; choosing an item moves the
    // memory. While a move of the memory runs, it holds only a disabled "Moving…".
    QMenu *buildMoveMenu(int row, QWidget *parent);

private:
    QWidget *buildHeader();
    QWidget *buildSelector();
    QWidget *buildListPane();
    void openMoveMenu(int row, const QPoint &globalPosition);
    void refresh();

    LifecycleState *m_state;
    ui::Notifier m_notifier;
    ui::SegmentedBase *m_selector = nullptr;
    ui::AsyncButton *m_export = nullptr;
    ui::AsyncButton *m_import = nullptr;
    ui::AsyncButton *m_pass = nullptr;
    ui::ZelLabel *m_passLine = nullptr;
    ui::ZelLabel *m_exportStatus = nullptr;
    ui::ZelLabel *m_transitionError = nullptr;
    QStackedWidget *m_area = nullptr;
    QHash<LifecycleState::Content, QWidget *> m_panes;
    ui::ErrorPane *m_errorPane = nullptr;
    QWidget *m_emptyPane = nullptr;
    QWidget *m_emptyView = nullptr;
    QString m_shownEmptyTitle;
    LifecycleListModel *m_model = nullptr;
    LifecycleRowDelegate *m_delegate = nullptr;
    LifecycleListView *m_list = nullptr;
    quint64 m_shownRevision = 0;
};

} // namespace olvane::pages
