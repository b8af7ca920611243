#pragma once

#include "model/chatimport/ImportedTurn.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QUuid>

namespace olvane::pages {

// The turns under review, one row each in the reader's order. The check state is the turn's
// included flag; the preview roles hold the first 140 user-perceived characters of each text.
class ReviewTurnModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { UserPreviewRole = Qt::UserRole + 1, AssistantPreviewRole };
    static constexpr qsizetype previewLength = 140;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<model::ImportedTurn> &turns() const { return m_turns; }
    void setTurns(QList<model::ImportedTurn> turns);
    qsizetype includedCount() const { return m_included; }
    // The included turns in list order.
    QList<model::ImportedTurn> includedTurns() const;

    void setIncluded(int row, bool included);
    void toggle(int row);
    void setAllIncluded(bool included);
    // Removes the turns with these ids; the others keep their order.
    void removeTurns(const QSet<QUuid> &ids);

Q_SIGNALS:
    // The number of turns or of included turns changed.
    void countsChanged();

private:
    QList<model::ImportedTurn> m_turns;
    qsizetype m_included = 0;
};

// A preview of a message: its first 140 user-perceived characters with line breaks and runs of
// blanks shown as single spaces, so two lines of the row show as much of it as they can.
QString turnPreview(const QString &text);

} // namespace olvane::pages
