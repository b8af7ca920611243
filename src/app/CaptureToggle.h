#pragma once

#include "ui/Zel.h"

#include <QAbstractButton>

#include <optional>

namespace olvane::app {

// A plain button face of a symbol and an optional label in one colour, with the pointing hand;
// the quick-capture panel's pin, close, evergreen and tags controls.
class CaptureToggle : public QAbstractButton
{
public:
    CaptureToggle(const QString &symbol, qreal symbolPoints, const std::optional<QString> &label,
                  const QString &help, QWidget *parent = nullptr);

    void setFace(const QString &symbol, const ui::ZelToken &colour);
    QString symbol() const { return m_symbol; }
    ui::ZelToken colour() const { return m_colour; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_symbol;
    qreal m_symbolSide;
    std::optional<QString> m_label;
    QFont m_labelFont;
    ui::ZelToken m_colour = ui::ZEL::inkMid;
};

} // namespace olvane::app
