#pragma once

#include "ui/Buttons.h"
#include "ui/SpinnerTurn.h"

namespace olvane::ui {

// A push button whose busy state the page sets: while busy a small progress indicator in the
// given tint replaces its symbol. (AsyncButton is the one that runs its own action.)
class BusyButton : public ZelButton
{
    Q_OBJECT
public:
    BusyButton(const QString &text, const QString &symbol, const ButtonStyle &style, const ZelToken &spinnerTint,
               qreal spinnerSide, QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }

protected:
    qreal leadingWidth() const override;
    void paintLeading(QPainter &painter, const QRectF &rect, const QColor &colour) override;

private:
    QString m_idleSymbol;
    ZelToken m_spinnerTint;
    qreal m_spinnerSide;
    bool m_busy = false;
    SpinnerTurn m_turn{this};
};

} // namespace olvane::ui
