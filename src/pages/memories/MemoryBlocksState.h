#pragma once

#include "model/MemoryBlockRecords.h"
#include "pages/environment/PageState.h"

#include <QStringList>

#include <optional>

namespace olvane::pages {

// The memory blocks page without pixels: the blocks in display order (position, then name), the
// block open in the editor, the loads that keep that selection by name, and the seed of the
// canonical blocks. A failed load is kept as the page's failure; the view shows it only while
// nothing is listed. Whatever changes a block (the seed, an editor's save or delete, a new block)
// is an action: when one ends, whichever page or panel started it, the page loads the blocks again.
class MemoryBlocksState : public PageState
{
    Q_OBJECT
public:
    explicit MemoryBlocksState(const PageEnvironment &environment, QObject *parent = nullptr);

    const QList<model::MemoryBlock> &blocks() const { return m_blocks; }
    // Any load runs, whoever started it.
    bool loading() const { return m_loadsRunning > 0; }
    QStringList names() const;
    const std::optional<model::MemoryBlock> &selected() const { return m_selected; }
    void setSelected(const std::optional<model::MemoryBlock> &block);

    // Loads the blocks, then selects the block named `keep` (or, without it, the selected block's
    // name again) when the new list has one.
    QCoro::Task<> loadKeeping(std::optional<QString> keep);
    // Asks the engine for the canonical blocks (the list reloads when it ended); throws the
    // engine's error for the button's alert.
    QCoro::Task<> seed();
    bool isSeeding() const;

    // What the panels this page presented report: the editor's stored block stays selected, and
    // a new block is selected once the list holds it.
    void blockSaved(const model::MemoryBlock &block);
    void blockCreated(const QString &name);

    // Position ascending, then name by code point; equal blocks keep their order.
    static void sortForDisplay(QList<model::MemoryBlock> &blocks);

protected:
    QCoro::Task<> load() override;
    void actionEnded(const QString &key, const ActionOutcome &outcome) override;

private:
    QList<model::MemoryBlock> m_blocks;
    std::optional<model::MemoryBlock> m_selected;
    quint64 m_loadGeneration = 0;
    int m_loadsRunning = 0;
    std::optional<QString> m_selectWhenCreated;
};

} // namespace olvane::pages
