#pragma once

#include "pages/environment/PageView.h"
#include "pages/environment/SavedFlag.h"

#include <QStringList>

namespace olvane::pages {

class SettingsState;

// The settings page: its title, then one card per section in a fixed order, in one scrolling
// column. Each time it comes on screen its state takes what is in force again.
class SettingsView : public PageView
{
    Q_OBJECT
public:
    explicit SettingsView(const PageEnvironment &environment, QWidget *parent = nullptr);
    SettingsView(const PageEnvironment &environment, DelayScheduler scheduler, QWidget *parent = nullptr);

    SettingsState *state() const { return m_state; }
    // The card captions shown, top to bottom.
    QStringList sectionTitles() const;

private:
    SettingsState *m_state;
    QWidget *m_column;
};

} // namespace olvane::pages
