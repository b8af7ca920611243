#pragma once

#include <QScrollArea>

namespace olvane::ui {

// A plain scroll area (as plainScroll makes: frameless, no fill) that is as tall as its content at
// the width it gets, so what it holds shows whole; it scrolls only when its layout gives it less: a
// maximum height (a preview), or a window too short for the panel it sits in (a dialog's long
// message). While it scrolls, Tab reaches it under accessibleName and the keys scroll it
// (KeyboardScroll); while it shows all it holds, Tab passes it by.
class FittedScroll : public QScrollArea
{
    Q_OBJECT
public:
    FittedScroll(QWidget *content, const QString &accessibleName, QWidget *parent = nullptr);

    // The least it may be squeezed to; it is never taller than its content for that.
    void setLeastHeight(int height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showBarOnlyIfNeeded();

    int m_leastHeight = 0;
};

} // namespace olvane::ui
