#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <utility>

namespace olvane::ui {
class Card;
class ZelLabel;
class ZelToken;
} // namespace olvane::ui


namespace olvane::pages {

// Pieces the memory browser's panels share.

// A framed panel: the surface fill and a 0.5 pt hairline square border.
ui::Card *glassPanel(QWidget *parent);
// Engine text the user can select and copy, wrapped, never read as markup.
ui::ZelLabel *selectableText(const QString &text, const QFont &font, const ui::ZelToken &colour, QWidget *parent);
// A section: its title in the headline font (or a title row of its own) over its body, 8 pt apart.
QWidget *panelSection(const QString &title, QWidget *titleRow, QWidget *body, QWidget *parent);
// Label and value rows in a glass panel: captions aligned trailing, values selectable and monospaced.
// Each value label is named "meta:<label>".
ui::Card *metadataGrid(const QList<std::pair<QString, QString>> &rows, QWidget *parent);

} // namespace olvane::pages
