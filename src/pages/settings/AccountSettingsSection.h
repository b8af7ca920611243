#pragma once

#include "pages/environment/PageView.h"
#include "pages/settings/UsageState.h"

#include <array>

namespace olvane::ui {
class StatsCard;
}

namespace olvane::pages {

// The settings page's read-only usage card: storage counts and the gateway's use of 7 days.
class AccountSettingsSection : public PageView
{
    Q_OBJECT
public:
    explicit AccountSettingsSection(const PageEnvironment &environment, QWidget *parent = nullptr);

    UsageState *state() const { return m_state; }

protected:
    // A card's content: the settings card behind it is the background.
    void paintBackground(QPainter &) override { }

private:
    void refresh();

    UsageState *m_state;
    std::array<ui::StatsCard *, 3> m_storage{};
    QWidget *m_gateway;
    std::array<ui::StatsCard *, 3> m_usage{};
};

} // namespace olvane::pages
