#pragma once

#include <QWidget>

namespace olvane::pages {

// A page's kind badge ("AUTHORED"): small medium text on the pill fill, square corners.
class PageBadge : public QWidget
{
    Q_OBJECT
public:
    explicit PageBadge(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
};

} // namespace olvane::pages
