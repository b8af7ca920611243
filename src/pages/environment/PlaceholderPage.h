#pragma once

#include "pages/environment/PageView.h"

namespace olvane::pages {

// Stands in for a page that is not built yet: its title band and a line saying so.
class PlaceholderPage : public PageView
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    QString title() const { return m_title; }

private:
    QString m_title;
};

} // namespace olvane::pages
