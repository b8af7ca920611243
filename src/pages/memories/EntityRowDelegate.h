#pragma once

#include "ui/RowDelegate.h"

namespace olvane::pages {

// Column widths shared by the entities table's header and its rows.
namespace EntityColumns {
inline constexpr int spacing = 12;
inline constexpr int type = 120;
inline constexpr int id = 110;
inline constexpr int created = 100;
inline constexpr int paddingH = 10;
} // namespace EntityColumns

// Paints one entity of the entities table: a dot and the name, the type as a tinted tag, the first
// eight characters of the id and the age; the highlighted row is tinted and outlined in blue, the
// others are faintly filled while nothing is highlighted.
class EntityRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit EntityRowDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The colour of an entity type (compared lower-cased and whole).
    static ui::ZelToken typeColor(const QString &type);
    // The first eight characters of an id, or all of a shorter one.
    static QString shortId(const QString &id);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_height;
};

// Paints one card of the who-knows-what board: the entity's name over its summary, and the chips
// of its first four contributors on the right.
class ExpertiseCardDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit ExpertiseCardDelegate(QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_height;
};

} // namespace olvane::pages
