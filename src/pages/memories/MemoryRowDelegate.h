#pragma once

#include "ui/RowDelegate.h"

#include <QCache>
#include <QFont>
#include <QHash>

#include <array>

namespace olvane::pages {

// Paints one memory of the memories list: a two-line preview of its text over a line of
// metadata (lifecycle badge, type, evergreen glyph, author chip, age), the tint and outline of
// the memory open in the detail panel, and the check circle in selection mode. A row is one or
// two text lines high; the count is measured once per text and width and then kept.
class MemoryRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    // The list's 12 pt side padding less the view's own 2 pt spacing around each row.
    static constexpr int rowInset = 10;
    static constexpr int listSpacing = 2;

    explicit MemoryRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The text lines (1 or 2) a memory's content takes in a row of that width.
    int contentLineCount(const QString &content, qreal rowWidth, bool selectionMode) const;
    int rowHeight(int contentLines) const;
    int footerHeight() const;
    // Turns the footer's progress indicator one step (the view calls it while a load runs).
    void setSpinnerPhase(qreal phase) { m_spinnerPhase = phase; }
    // Text measurements made since construction (a long list measures each text once).
    int measurements() const { return m_measurements; }

    static QFont contentFont(bool open);
    static QFont metaFont();
    // The author chip's text.
    static QString authorChipText(const QString &author);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Lines {
        QString first;
        QString second;
    };
    void paintFooter(QPainter &painter, const QStyleOptionViewItem &option, bool loading) const;
    qreal textWidth(qreal rowWidth, bool selectionMode) const;
    bool fitsOnOneLine(const QString &content, qreal width) const;
    const Lines &splitLines(const QString &content, const QFont &font, qreal width) const;

    int m_lineHeight;
    int m_metaHeight;
    mutable QHash<QString, quint8> m_lineCounts;
    mutable qreal m_lineCountWidth = -1;
    mutable std::array<float, 0x2000> m_advances;
    mutable QCache<QString, Lines> m_lines{400};
    mutable int m_measurements = 0;
    qreal m_spinnerPhase = 0;
};

} // namespace olvane::pages
