#pragma once

#include "ui/Zel.h"

#include <QLabel>

namespace olvane::ui {

// Engine and user text is cut to this many user-perceived characters before it reaches a label:
// laying out megabytes of text would hold up the window for seconds.
inline constexpr qsizetype kLabelTextLimit = 2000;

// text cut after limit user-perceived characters, with "…" where it was cut.
QString labelText(const QString &text, qsizetype limit = kLabelTextLimit);

// A plain-text label whose colour is a token, resolved again whenever the appearance changes.
class ZelLabel : public QLabel
{
    Q_OBJECT
public:
    ZelLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent = nullptr, qreal opacity = 1.0);

    // Hides QLabel::setText so that every text set through a ZelLabel is cut by labelText(); a
    // SpacedLabel, which lays its text out itself, keeps it whole.
    void setText(const QString &text);

    void setColour(const ZelToken &colour, qreal opacity = 1.0);
    QColor resolvedColour() const { return m_colour.resolve(this, m_opacity); }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColour();
    ZelToken m_colour;
    qreal m_opacity;
};

} // namespace olvane::ui
