#pragma once

#include "ui/Zel.h"

#include <QLabel>

namespace olvane::ui {

// A plain-text label whose colour is a token, resolved again whenever the appearance changes.
class ZelLabel : public QLabel
{
    Q_OBJECT
public:
    ZelLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent = nullptr, qreal opacity = 1.0);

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
