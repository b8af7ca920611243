#pragma once

#include "ui/ZelLabel.h"

namespace olvane::ui {

// One line of plain text cut at its end, with an ellipsis, to the width it is given.
class ElidedLabel : public ZelLabel
{
    Q_OBJECT
public:
    ElidedLabel(const QString &text, const QFont &font, const ZelToken &colour, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // Where the ellipsis goes (the end by default; the middle for paths).
    void setElideMode(Qt::TextElideMode mode);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override { return {0, ZelLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();
    QString m_full;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

} // namespace olvane::ui
