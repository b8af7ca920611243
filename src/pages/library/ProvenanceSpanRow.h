#pragma once

#include "model/PageRecords.h"

#include <QWidget>

namespace olvane::ui {
class ZelButton;
}

namespace olvane::pages {

// One sentence of a section with the memories it was written from. The sources button (a link
// and their number) opens the list: each source's text, its match and the commit that wrote it.
// A row starts collapsed and keeps its state for as long as it exists.
class ProvenanceSpanRow : public QWidget
{
    Q_OBJECT
public:
    ProvenanceSpanRow(const QString &text, const QList<model::PageProvenance> &sources, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    // Absent when the sentence has no sources.
    ui::ZelButton *sourcesButton() const { return m_button; }
    QWidget *sourcesList() const { return m_sources; }

private:
    QWidget *sourceBlock(const model::PageProvenance &source, QWidget *parent);

    // Sources whose blocks are not made yet.
    QList<model::PageProvenance> m_unopened;
    bool m_expanded = false;
    ui::ZelButton *m_button = nullptr;
    QWidget *m_sources = nullptr;
};

} // namespace olvane::pages
