#pragma once

#include "model/GatewayRecords.h"
#include "pages/environment/PageState.h"
#include "pages/environment/SavedFlag.h"

#include <QList>
#include <QSet>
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
// A rating is an action: it reaches the engine when the page is left or the window hidden, a
// failure with the page gone is told in the tray, and a page opened again loads once it ends.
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
    // Whether a rating of the turn runs; its rating buttons are busy.
    bool isRating(const QString &turnId) const;
    // The selected turn while its rating runs.
    std::optional<QString> ratingInFlight() const;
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
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    // The engine accepted a rating: the listed turn and the shown copy take it.
    void applyRating(const QString &turnId, qint64 rating);

    DelayScheduler m_scheduler;
    QSet<QString> m_started; // ratings this page started and has not seen end
    Turns m_turns;
    std::optional<model::ProxyTurnRecord> m_selected;
    bool m_loadingFirstPage = false;
    std::optional<QString> m_loadError;
    bool m_canLoadMore = false;
    bool m_loadingMore = false;
    std::optional<QString> m_feedbackError;
    // Counts the lists a first page started afresh; a next page asked for an older one is dropped.
    int m_listGeneration = 0;
};

} // namespace olvane::pages
