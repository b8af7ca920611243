#pragma once

#include "model/EntityRecords.h"
#include "pages/environment/PageState.h"

#include <QMetaType>

#include <optional>

namespace olvane::pages {

// The entities page without pixels: the entities and the who-knows-what records of the last load,
// the filter text, the sort, the highlighted row and the board switch. The page loads when shown
// and on "Refresh" only; a failed entity load is kept (in the engine's own words) until a later
// load succeeds, and a failed expertise load only empties the board.
class EntitiesState : public PageState
{
    Q_OBJECT
public:
    enum class SortKey { name, type, created };
    Q_ENUM(SortKey)

    static constexpr qint64 entityLimit = 500;
    static constexpr qint64 expertiseMinFacts = 1;
    static constexpr qint64 expertiseLimit = 100;

    explicit EntitiesState(const PageEnvironment &environment, QObject *parent = nullptr);

    static QList<SortKey> sortKeys() { return {SortKey::name, SortKey::type, SortKey::created}; }
    static QString sortLabel(SortKey key);

    const QList<model::Entity> &entities() const { return m_entities; }
    const QList<model::EntityExpertise> &expertise() const { return m_expertise; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &search() const { return m_search; }
    SortKey sort() const { return m_sort; }
    const std::optional<QString> &selected() const { return m_selected; }
    bool showExpertise() const { return m_showExpertise; }

    // The table's rows: the query (trimmed of spaces and tabs, lower-cased) found in the name or the
    // type, stably sorted by the sort key.
    QList<model::Entity> filtered() const;
    // "12 of 40".
    QString countText() const;

    void setSearch(const QString &search);
    void setSort(SortKey sort);
    void setShowExpertise(bool show);
    // A click on a row selects it, a click on the selected row clears the selection.
    void toggleSelection(const QString &id);

protected:
    QCoro::Task<> load() override;

private:
    QList<model::Entity> m_entities;
    QList<model::EntityExpertise> m_expertise;
    std::optional<QString> m_error;
    QString m_search;
    SortKey m_sort = SortKey::name;
    std::optional<QString> m_selected;
    bool m_showExpertise = false;
};

// "7 facts · project": the board's summary line of one entity.
QString expertiseSummary(const model::EntityExpertise &expertise);
// "u-42 · 5" or "unattributed · 2": one contributor's chip.
QString contributorChip(const model::EntityContributor &contributor);

} // namespace olvane::pages

Q_DECLARE_METATYPE(olvane::pages::EntitiesState::SortKey)
