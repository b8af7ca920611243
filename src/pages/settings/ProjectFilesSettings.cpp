/*
 * Keeps the engine's materializer settings for the project-files card and changes them through the
 * services API. Adding or removing folders and real writes run as section actions under the
 * settings/project-files/ prefix through the shared ActionContext, while previews and settings
 * reloads use the page's own requests. m_startedHere marks that this object started the running
 * action, so the follow callback reloads settings and adopts failures only for actions started
 * elsewhere. addTarget, removeTarget and run all return early while isBusy() holds, which keeps
 * the card to one request at a time.
 */
#include "pages/settings/ProjectFilesSettings.h"

#include "api/ServicesApi.h"
#include "pages/environment/PageState.h"
#include "pages/settings/SectionActions.h"
#include "ui/LoadState.h"

namespace olvane::pages {

namespace {

// Every action key starts with this prefix (add/<dir>, remove/<dir>, write), which lets isBusy
// check them all with a single isRunningUnder call.
const QString actionPrefix = QStringLiteral("settings/project-files/");
const QString writeAction = actionPrefix + QStringLiteral("write");

} // namespace

ProjectFilesSettings::ProjectFilesSettings(PageState *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
    , m_actions(page->environment().actions)
{
    // Runs for actions under the prefix both when they start and when they end; ended is set only
    // at the end.
    followSectionActions(m_actions, this, actionPrefix, [this](const QString &key, const std::optional<ActionOutcome> &ended) {
        if (ended) {
            // A page opened again learns what an earlier one changed, and how it failed; the one
            // that started it was told.
            if (!m_startedHere && ended->failed)
                m_error = ended->message;
            // A write leaves the targets unchanged, so only the other actions need the settings
            // reloaded.
            if (!m_startedHere && key != writeAction)
                reloadSettings();
            // Reset after each ended action, so the next one is treated as foreign unless this
            // object marks it again.
            m_startedHere = false;
        }
        // Emitted on starts too, so the busy state redraws.
        Q_EMIT changed();
    });
}

void ProjectFilesSettings::setSettings(const std::optional<model::MaterializerSettings> &settings)
{
    m_settings = settings;
    Q_EMIT changed();
}

bool ProjectFilesSettings::isBusy() const
{
    // With no action context, only a running preview makes the card busy.
    return m_previewing || (m_actions && m_actions->isRunningUnder(actionPrefix));
}

void ProjectFilesSettings::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT changed();
}

QString ProjectFilesSettings::statusLine() const
{
    // Settings not loaded yet read as Off, the same as disabled.
    if (!m_settings || !m_settings->enabled)
        return QStringLiteral("Off");
    return QStringLiteral("On · refreshed every %1s · up to %2 tokens").arg(m_settings->intervalSecs).arg(m_settings->maxTokens);
}

QList<model::MaterializerTarget> ProjectFilesSettings::targetsWithout(const QString &dir) const
{
    QList<model::MaterializerTarget> targets = m_settings ? m_settings->targets : QList<model::MaterializerTarget>();
    // Removes every target whose dir matches the text exactly, including duplicates.
    targets.removeIf([&dir](const model::MaterializerTarget &target) { return target.dir == dir; });
    return targets;
}

QCoro::Task<> ProjectFilesSettings::addTarget(QString dir)
{
    if (isBusy())
        co_return;
    QList<model::MaterializerTarget> targets = targetsWithout(dir);
    // Example: targets [A, B] with A added again become [B, A], and the new A writes only
    // AGENTS.md.
    targets.append({dir, {defaultFile}});
    co_await changeTargets(actionPrefix + QStringLiteral("add/") + dir, true, std::move(targets));
}

QCoro::Task<> ProjectFilesSettings::removeTarget(QString dir)
{
    if (isBusy())
        co_return;
    // Keeps the current enabled flag; with no settings loaded it sends false.
    co_await changeTargets(actionPrefix + QStringLiteral("remove/") + dir, m_settings && m_settings->enabled, targetsWithout(dir));
}

QCoro::Task<> ProjectFilesSettings::changeTargets(QString key, bool enabled, QList<model::MaterializerTarget> targets)
{
    // Without an action context nothing happens, and the old error stays.
    if (!m_actions)
        co_return;
    setError(std::nullopt);
    // The work may finish after this object is destroyed; the guard is checked before every member
    // access.
    const QPointer<ProjectFilesSettings> self(this);
    const api::RequestContext requests = m_actions->requests();
    // Captures copies and the guard, never this, so the work can outlive the section.
    const ActionContext::Work work = [self, requests, enabled, targets]() -> QCoro::Task<ActionOutcome> {
        const auto answer = co_await api::ServicesApi(requests).setMaterializerSettings(enabled, targets);
        if (!answer) {
            const QString reason = ui::humanMessage(answer.error());
            if (self)
                self->setError(reason);
            co_return ActionOutcome::failure(QStringLiteral("Could not change the project folders: ") + reason);
        }
        // An empty join means no folder was refused.
        const QString refused = answer->rejectedTargets.join(QStringLiteral(", "));
        if (self) {
            // The engine's answer replaces the local settings, even when some folders were
            // refused.
            self->m_settings = *answer;
            self->m_note = QStringLiteral("Saved. The background refresh picks this up when the server restarts — use "
                                          "“Refresh now” to write immediately.");
            self->setError(refused.isEmpty() ? std::nullopt
                                             : std::optional(QStringLiteral("Refused (inside the watched memory folder, which "
                                                                            "would re-ingest our own writes): ")
                                                             + refused));
        }
        // Saved, but a folder the user added is not written to: a failure, told after Settings was left.
        if (!refused.isEmpty())
            co_return ActionOutcome::failure(QStringLiteral("The engine refused project folders inside the watched memory "
                                                            "folder, which would re-ingest our own writes: ")
                                             + refused);
        co_return ActionOutcome::success();
    };
    // Set before the action starts, so the follow callback sees it when the action ends.
    m_startedHere = true;
    co_await performSectionAction(m_actions, this, key, work);
}

QCoro::Task<> ProjectFilesSettings::run(bool dryRun)
{
    if (isBusy())
        co_return;
    if (dryRun)
        co_await preview();
    else
        co_await writeNow();
}

QCoro::Task<> ProjectFilesSettings::preview()
{
    // Makes isBusy true for the preview, even though a preview is not an action.
    m_previewing = true;
    setError(std::nullopt);
    const QPointer<ProjectFilesSettings> self(this);
    const api::RequestContext requests = m_page->requests();
    const auto report = co_await api::ServicesApi(requests).materializeNow(true);
    // The object is gone, so no members are touched.
    if (!self)
        co_return;
    // Cleared before the result is checked, so a failed preview still frees the card.
    m_previewing = false;
    if (report)
        m_note = reportNote(*report, true);
    // A preview the page abandoned (it left the screen) is no failure.
    else if (report.error().kind() != api::ApiError::Kind::Cancelled)
        m_error = ui::humanMessage(report.error());
    Q_EMIT changed();
}

QCoro::Task<> ProjectFilesSettings::writeNow()
{
    if (!m_actions)
        co_return;
    setError(std::nullopt);
    const QPointer<ProjectFilesSettings> self(this);
    const api::RequestContext requests = m_actions->requests();
    const ActionContext::Work work = [self, requests]() -> QCoro::Task<ActionOutcome> {
        const auto report = co_await api::ServicesApi(requests).materializeNow(false);
        if (!report) {
            const QString reason = ui::humanMessage(report.error());
            if (self)
                self->setError(reason);
            co_return ActionOutcome::failure(QStringLiteral("Could not write the project files: ") + reason);
        }
        // Built before the guard check, so the outcome message carries it even if the section is
        // gone.
        const QString note = reportNote(*report, false);
        if (self) {
            self->m_note = note;
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success(QStringLiteral("Project files: ") + note);
    };
    m_startedHere = true;
    // Told in the tray when the page is gone: the files are written in the user's projects.
    co_await performSectionAction(m_actions, this, writeAction, work, ActionSpan::lengthy);
}

QCoro::Task<> ProjectFilesSettings::reloadSettings()
{
    const QPointer<ProjectFilesSettings> self(this);
    const api::RequestContext requests = m_page->requests();
    const auto settings = co_await api::ServicesApi(requests).materializerSettings();
    // A failed reload is ignored, and the settings already held stay as they are.
    if (self && settings)
        setSettings(*settings);
}

QString ProjectFilesSettings::reportNote(const model::MaterializeReport &report, bool dryRun)
{
    // An empty memory takes the place of the counts.
    if (report.emptyBrief)
        return QStringLiteral("Nothing to write yet — your memory is empty.");
    // Example: 2 written, 1 unchanged, 0 refused in a dry run gives "Would write 2, unchanged 1,
    // refused 0."
    QString note = QStringLiteral("%1 %2, unchanged %3, refused %4.")
                       .arg(dryRun ? QStringLiteral("Would write") : QStringLiteral("Wrote"))
                       .arg(report.written)
                       .arg(report.unchanged)
                       .arg(report.refused);
    // The engine's reasons are appended, separated by spaces.
    if (!report.refusedReasons.isEmpty())
        note += u' ' + report.refusedReasons.join(u' ');
    return note;
}

} // namespace olvane::pages
