/*
 * Builds the audit trail page: a state holding the chosen mode, a header whose segmented control
 * is bound to that mode, and a host widget holding one tab view at a time. A click calls setMode,
 * which emits changed. showTab then notifies the binding and rebuilds the tab only when the mode
 * differs from the one shown. The state loads on first show and ignores reconnects.
 */
#include "pages/audit/AuditTrailView.h"

#include "pages/audit/DiffView.h"
#include "pages/audit/TimeTravelView.h"
#include "pages/audit/TimelineView.h"
#include "ui/Headers.h"
#include "ui/Inputs.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QVBoxLayout>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

namespace {
// The page's title: the brand face, smaller than a dashboard page's own title.
constexpr ui::TextStyle titleStyle{18, QFont::Normal, false, 0, true};
} // namespace

AuditTrailState::AuditTrailState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::ignore, parent)
{
}

QString AuditTrailState::label(Mode mode)
{
    switch (mode) {
    case Mode::timeline: return u"Timeline"_s;
    case Mode::diff: return u"Diff"_s;
    case Mode::timeTravel: return u"Time Travel"_s;
    }
    // Reached only for a value outside the enum, which then labels as the timeline.
    return u"Timeline"_s;
}

std::optional<AuditTrailState::Mode> AuditTrailState::modeNamed(const QString &name)
{
    for (const Mode mode : modes()) {
        // Labels are compared exactly, so any difference in case or spacing gives no mode.
        if (label(mode) == name)
            return mode;
    }
    return std::nullopt;
}

void AuditTrailState::setMode(Mode mode)
{
    // Setting the same mode emits nothing, so showTab runs only for a real change.
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT changed();
}

AuditTrailView::AuditTrailView(const PageEnvironment &environment, QWidget *parent)
    : PageView(new AuditTrailState(environment), parent)
    , m_state(static_cast<AuditTrailState *>(pageState()))
{
    setObjectName(u"auditTrailPage"_s);
    setWindowTitle(tr("Audit Trail"));
    auto *content = new QWidget;
    auto *column = ui::column(content, 0);
    column->addWidget(buildHeader());
    m_tabHost = new QWidget(content);
    ui::column(m_tabHost, 0);
    column->addWidget(m_tabHost, 1);
    setContent(content, BannerPlacement::none);

    connect(m_state, &AuditTrailState::changed, this, &AuditTrailView::showTab);
    showTab();
}

QWidget *AuditTrailView::buildHeader()
{
    // With a QPointer, the binding's lambdas never touch a deleted state. Without a state, the
    // control shows the timeline and ignores clicks.
    QPointer<AuditTrailState> state(m_state);
    auto *modes = new ui::ZELSegmented<Mode>(
        AuditTrailState::modes(),
        ui::Binding<Mode>([state] { return state ? state->mode() : Mode::timeline; },
                          [state](const Mode &mode) {
                              if (state)
                                  state->setMode(mode);
                          },
                          &m_notifier),
        [](const Mode &mode) { return AuditTrailState::label(mode); });
    modes->setAccessibleName(tr("Mode"));
    m_modeControl = modes;

    auto *band = new QWidget;
    auto *row = ui::row(band, ui::Spacing::s);
    row->addWidget(ui::label(titleStyle, tr("Auditability"), ZEL::ink, band));
    row->addStretch(1);
    row->addWidget(modes);
    return new ui::ZELHeaderBand(band);
}

void AuditTrailView::showTab()
{
    // The notification comes before the early return, so the control follows a mode set from
    // elsewhere even when the tab stays.
    m_notifier.notify();
    // m_shownMode starts empty, so the call from the constructor always builds the first tab.
    if (m_shownMode == m_state->mode())
        return;
    m_shownMode = m_state->mode();
    // The old tab goes now: its state and with it its requests end, and nothing it held survives.
    delete m_tab;
    const PageEnvironment &environment = m_state->environment();
    switch (m_state->mode()) {
    case Mode::timeline: m_tab = new TimelineView(environment, m_tabHost); break;
    case Mode::diff: m_tab = new DiffView(environment, m_tabHost); break;
    case Mode::timeTravel: m_tab = new TimeTravelView(environment, m_tabHost); break;
    }
    m_tabHost->layout()->addWidget(m_tab);
    // A child added to a visible parent stays hidden until shown. While the page is hidden, the
    // tab appears together with it.
    if (isVisible())
        m_tab->show();
}

} // namespace olvane::pages
