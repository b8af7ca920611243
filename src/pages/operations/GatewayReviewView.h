#pragma once

#include "pages/environment/PageView.h"
#include "pages/operations/GatewayState.h"

class QSplitter;
class QStackedWidget;

namespace olvane::ui {
class ErrorPane;
class OnScreenTimer;
class RecordListView;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

class GatewayToast;
class GatewayTurnDelegate;
class GatewayTurnModel;
class TurnDetailView;

// The gateway review page: the turns the engine's LLM gateway captured, a page of 50 at a time,
// in a column beside the selected turn in full with its rating buttons, and a toast over the
// bottom of the page for failed next pages and ratings.
class GatewayReviewView : public PageView
{
    Q_OBJECT
public:
    static constexpr int listMinimumWidth = 280;
    static constexpr int listMaximumWidth = 380;

    explicit GatewayReviewView(const PageEnvironment &environment, QWidget *parent = nullptr);
    // Tests hand in their own clock for the toast.
    GatewayReviewView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent = nullptr);

    GatewayState *state() const { return m_state; }
    GatewayTurnModel *model() const { return m_model; }
    ui::RecordListView *list() const { return m_list; }
    QSplitter *splitter() const { return m_splitter; }
    TurnDetailView *detail() const { return m_detail; }
    // What the list column shows now: spinner, error state, empty state or the list.
    QWidget *listContent() const;
    // What the right pane shows now: the prompt to select or the detail.
    QWidget *detailContent() const;
    GatewayToast *toast() const { return m_toast; }
    QString toastText() const;

private:
    QWidget *buildListColumn();
    void activateRow(int row);
    void refresh();
    void followFooterLoading();

    GatewayState *m_state;
    GatewayTurnModel *m_model;
    GatewayTurnDelegate *m_delegate;
    QSplitter *m_splitter = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_spinnerPane = nullptr;
    ui::ErrorPane *m_errorPane = nullptr;
    QWidget *m_emptyPane = nullptr;
    ui::RecordListView *m_list = nullptr;
    QStackedWidget *m_detailStack = nullptr;
    QWidget *m_selectPrompt = nullptr;
    TurnDetailView *m_detail = nullptr;
    GatewayToast *m_toast = nullptr;
    ui::OnScreenTimer *m_spinnerTimer = nullptr;
    qreal m_spinnerPhase = 0;
};

} // namespace olvane::pages
