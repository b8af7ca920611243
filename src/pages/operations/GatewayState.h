#pragma once

#include "model/GatewayRecords.h"
#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace olvane::pages {

// The gateway review page without pixels: the captured turns, fetched a page at a time, the
// turn shown in the detail pane, the rating under way and the error toast.
//
// Loads of the first page are not serialised: the last to end decides the list. A next page
// fetched for a list that a reload has since replaced is dropped, so it never appends turns
// counted from the old list's end. A failed first page is the page's error only while nothing
// is listed; failed next pages and ratings show in the toast, whose timers are never cancelled.
class GatewayState : public PageState
{
    Q_OBJECT
public:
    using Turns = QList<model::ProxyTurnRecord>;
    static constexpr qint64 pageSize = 50;
    static constexpr std::chrono::milliseconds toastShownFor{3000};

    explicit GatewayState(const PageEnvironment &environment, DelayScheduler scheduler = mainLoopScheduler(), QObject *parent = nullptr);

    const Turns &turns() const { return m_turns; }
    // A copy of the turn in the detail pane; it stays when a reload no longer lists that turn.
    const std::optional<model::ProxyTurnRecord> &selected() const { return m_selected; }
    bool loadingFirstPage() const { return m_loadingFirstPage; }
    // The wording of the last failed first page, kept until a first page arrives.
    const std::optional<QString> &loadError() const { return m_loadError; }
    // The last page received was full.
    bool canLoadMore() const { return m_canLoadMore; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString> &feedbackError() const { return m_feedbackError; }
    // The turn whose rating request runs; its rating buttons are busy.
    const std::optional<QString> &ratingInFlight() const { return m_ratingInFlight; }
    // The page shows its own spinner and error state in the list column.
    bool hasContent() const override { return true; }

    void select(const model::ProxyTurnRecord &turn);
    // Appends the next page; does nothing while one is on its way.
    QCoro::Task<> loadMore();
    // Rates a turn (+1 or -1); the list and the detail pane change once the engine accepts.
    QCoro::Task<> submitFeedback(QString turnId, qint64 rating);
    // Shows the toast; it goes after toastShownFor, whatever shows by then.
    void flashFeedbackError(const QString &message);

protected:
    QCoro::Task<> load() override;

private:
    DelayScheduler m_scheduler;
    Turns m_turns;
    std::optional<model::ProxyTurnRecord> m_selected;
    bool m_loadingFirstPage = false;
    std::optional<QString> m_loadError;
    bool m_canLoadMore = false;
    bool m_loadingMore = false;
    std::optional<QString> m_feedbackError;
    std::optional<QString> m_ratingInFlight;
    // Counts the lists a first page started afresh; a next page asked for an older one is dropped.
    int m_listGeneration = 0;
};

} // namespace olvane::pages
