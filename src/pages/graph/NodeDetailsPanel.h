#pragma once

#include "pages/graph/GraphSelection.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QHBoxLayout;

namespace olvane::ui {
class ReadingText;
}

namespace olvane::pages {

// A memory's tags as small square chips, one per cell, in as many columns as the width holds
// (never fewer than one, never wider than maxColumn); a tag longer than its cell wraps inside it.
class FlowTags : public QWidget
{
    Q_OBJECT
public:
    static constexpr int minColumn = 40;
    static constexpr int maxColumn = 120;
    static constexpr int gap = 4;

    explicit FlowTags(const QStringList &tags, QWidget *parent = nullptr);

    static int columnCount(int width);
    static int columnWidth(int width);
    // Where each chip goes at a width.
    QList<QRect> chipRects(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(minColumn, 0); }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QList<QWidget *> m_chips;
};

// The card that describes the selected node: its kind, a headline and a few labelled facts.
// The body grows with its content until bodyCap() and scrolls beyond, so a long memory never
// pushes the card past the graph's bottom edge.
class NodeDetailsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int panelWidth = 290;
    static constexpr int padding = 14;

    NodeDetailsPanel(std::function<void()> onClose, QWidget *parent = nullptr);

    void setSelection(const GraphSelection &selection);
    void setAvailableHeight(int height);
    // The title as it reads on screen ("MEMORY", "ENTITY", "TAG", "OLVANE").
    QString title() const { return m_titleText; }
    // Label and value of each fact row, in order, labels as they read on screen.
    const QList<QPair<QString, QString>> &facts() const { return m_facts; }
    // The full text of the headline, uncut.
    QString headline() const;
    // The tags drawn as chips; empty when the memory has none (no caption then).
    const QStringList &tagChips() const { return m_tags; }
    int bodyHeight() const;
    QWidget *closeButton() const { return m_close; }

    static int bodyCap(int availableHeight) { return std::max(availableHeight - 96, 140); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    void rebuildBody(const GraphSelection &selection);
    void addFact(QWidget *body, const QString &label, const QString &value, std::optional<QColor> dot);
    void fitBody();

    std::function<void()> m_onClose;
    QWidget *m_title = nullptr;
    QWidget *m_close;
    QScrollArea *m_scroll;
    QWidget *m_body = nullptr;
    QHBoxLayout *m_header;
    int m_availableHeight = 0;
    QString m_titleText;
    ui::ReadingText *m_headline = nullptr;
    QList<QPair<QString, QString>> m_facts;
    QStringList m_tags;
};

} // namespace olvane::pages
