#pragma once

class QScrollArea;
class QWidget;

namespace olvane::ui {

// A vertical scroll area around content that shows the page's own fill: frameless, no horizontal
// bar, no fill of its own or of the content, and no focus of its own (the controls inside take it,
// and the area scrolls to the one focused).
QScrollArea *plainScroll(QWidget *content, QWidget *parent = nullptr);
// Makes an area of another kind (a FittedScroll) such an area around content; it may then make
// itself a focus stop of its own.
void makePlain(QScrollArea *scroll, QWidget *content);

} // namespace olvane::ui
