#pragma once

#include "pages/memories/MemoryDetailState.h"
#include "ui/Binding.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace olvane::ui {
class AsyncButton;
class BusyButton;
class ReadingText;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The memory detail panel: content (read or edit), metadata, the audit trail once it has
// loaded, the fine-tuning mark and "Delete Memory" with its confirmation.
class MemoryDetailView : public QWidget
{
    Q_OBJECT
public:
    MemoryDetailView(const model::MemoryUnit &memory, const PageEnvironment &environment, MemoryDrafts *drafts = &MemoryDrafts::shared(),
                     QWidget *parent = nullptr);

    MemoryDetailState *state() const { return m_state; }
    QPlainTextEdit *editor() const { return m_editor; }
    // The audit section (hidden until a non-empty trail has loaded).
    QWidget *auditSection() const { return m_auditSection; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void applyEditorColours();
    QWidget *contentSection();
    QWidget *metadataSection();
    QWidget *markSection();
    QWidget *deleteSection();
    void rebuildAudit();
    void refresh();

    MemoryDetailState *m_state;
    ui::Notifier m_notifier;
    ui::State<bool> m_showDeleteConfirm{false};
    QWidget *m_readPanel = nullptr;
    QWidget *m_editPanel = nullptr;
    ui::ReadingText *m_readText = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    ui::ZelLabel *m_saveError = nullptr;
    ui::ZelButton *m_edit = nullptr;
    ui::ZelButton *m_cancel = nullptr;
    ui::BusyButton *m_save = nullptr;
    QWidget *m_auditSection = nullptr;
    QVBoxLayout *m_auditRows = nullptr;
    QList<model::AuditCommit> m_shownCommits;
    ui::AsyncButton *m_markButton = nullptr;
    QWidget *m_markedLabel = nullptr;
    ui::ZelButton *m_delete = nullptr;
    ui::ZelLabel *m_deleteError = nullptr;
};

} // namespace olvane::pages
