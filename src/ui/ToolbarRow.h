#pragma once

#include <QWidget>

namespace olvane::ui {

// A toolbar of two groups: leading and trailing on one line with a flexible gap between them
// while both fit, otherwise the leading group above the trailing one, both left-aligned.
class ToolbarRow : public QWidget
{
    Q_OBJECT
public:
    ToolbarRow(QWidget *leading, QWidget *trailing, int spacing, QWidget *parent = nullptr);

    // Whether the groups stand on two lines at the current width.
    bool isTwoLines() const { return !fitsOneLine(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool fitsOneLine(int width) const;
    void place();

    QWidget *m_leading;
    QWidget *m_trailing;
    int m_spacing;
};

} // namespace olvane::ui
