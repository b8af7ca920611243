#pragma once

#include "pages/environment/PageView.h"
#include "ui/Binding.h"

#include <QPointer>

namespace olvane::ui {
class SegmentedBase;
} // namespace olvane::ui

namespace olvane::pages {

// The audit trail's one piece of state: which tab is shown. Each tab has a state of its own,
// made with the tab and dropped with it.
class AuditTrailState : public PageState
{
    Q_OBJECT
public:
    enum class Mode { timeline, diff, timeTravel };
    Q_ENUM(Mode)

    explicit AuditTrailState(const PageEnvironment &environment, QObject *parent = nullptr);

    static QList<Mode> modes() { return {Mode::timeline, Mode::diff, Mode::timeTravel}; }
    // The segment's label ("Timeline", "Diff", "Time Travel").
    static QString label(Mode mode);
    // The mode with that label; absent for any other text.
    static std::optional<Mode> modeNamed(const QString &label);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

private:
    Mode m_mode = Mode::timeline;
};

// The audit trail page: "Auditability" and the mode control in the header band, then the tab of
// the mode. Switching the mode replaces the tab, so the tab left behind ends its requests and
// forgets what was typed and found.
class AuditTrailView : public PageView
{
    Q_OBJECT
public:
    using Mode = AuditTrailState::Mode;

    explicit AuditTrailView(const PageEnvironment &environment, QWidget *parent = nullptr);

    AuditTrailState *state() const { return m_state; }
    ui::SegmentedBase *modeControl() const { return m_modeControl; }
    // The tab shown now (a TimelineView, DiffView or TimeTravelView).
    PageView *tab() const { return m_tab; }

private:
    QWidget *buildHeader();
    void showTab();

    AuditTrailState *m_state;
    ui::Notifier m_notifier;
    ui::SegmentedBase *m_modeControl = nullptr;
    QWidget *m_tabHost = nullptr;
    QPointer<PageView> m_tab;
    std::optional<Mode> m_shownMode;
};

} // namespace olvane::pages
