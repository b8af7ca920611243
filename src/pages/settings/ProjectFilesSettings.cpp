#include "pages/settings/ProjectFilesSettings.h"

#include "api/ServicesApi.h"
#include "ui/LoadState.h"

#include <QPointer>

namespace olvane::pages {

ProjectFilesSettings::ProjectFilesSettings(api::RequestContext requests, QObject *parent)
    : QObject(parent)
    , m_requests(std::move(requests))
{
}

void ProjectFilesSettings::setSettings(const std::optional<model::MaterializerSettings> &settings)
{
    m_settings = settings;
    Q_EMIT changed();
}

QString ProjectFilesSettings::statusLine() const
{
    if (!m_settings || !m_settings->enabled)
        return QStringLiteral("Off");
    return QStringLiteral("On · refreshed every %1s · up to %2 tokens").arg(m_settings->intervalSecs).arg(m_settings->maxTokens);
}

QList<model::MaterializerTarget> ProjectFilesSettings::targetsWithout(const QString &dir) const
{
    QList<model::MaterializerTarget> targets = m_settings ? m_settings->targets : QList<model::MaterializerTarget>();
    targets.removeIf([&dir](const model::MaterializerTarget &target) { return target.dir == dir; });
    return targets;
}

void ProjectFilesSettings::begin()
{
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
}

QCoro::Task<> ProjectFilesSettings::addTarget(QString dir)
{
    if (m_busy)
        co_return;
    QList<model::MaterializerTarget> targets = targetsWithout(dir);
    targets.append({dir, {defaultFile}});
    co_await save(true, std::move(targets));
}

QCoro::Task<> ProjectFilesSettings::removeTarget(QString dir)
{
    if (m_busy)
        co_return;
    co_await save(m_settings && m_settings->enabled, targetsWithout(dir));
}

QCoro::Task<> ProjectFilesSettings::save(bool enabled, QList<model::MaterializerTarget> targets)
{
    begin();
    QPointer<ProjectFilesSettings> self(this);
    const auto answer = co_await api::ServicesApi(m_requests).setMaterializerSettings(enabled, std::move(targets));
    if (!self)
        co_return;
    if (answer) {
        m_settings = *answer;
        m_note = QStringLiteral("Saved. The background refresh picks this up when the server restarts — use “Refresh now” "
                                "to write immediately.");
        if (!answer->rejectedTargets.isEmpty())
            m_error = QStringLiteral("Refused (inside the watched memory folder, which would re-ingest our own writes): ")
                + answer->rejectedTargets.join(QStringLiteral(", "));
    } else {
        m_error = ui::humanMessage(answer.error());
    }
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<> ProjectFilesSettings::run(bool dryRun)
{
    if (m_busy)
        co_return;
    begin();
    QPointer<ProjectFilesSettings> self(this);
    const auto report = co_await api::ServicesApi(m_requests).materializeNow(dryRun);
    if (!self)
        co_return;
    if (report)
        m_note = reportNote(*report, dryRun);
    else
        m_error = ui::humanMessage(report.error());
    m_busy = false;
    Q_EMIT changed();
}

QString ProjectFilesSettings::reportNote(const model::MaterializeReport &report, bool dryRun)
{
    if (report.emptyBrief)
        return QStringLiteral("Nothing to write yet — your memory is empty.");
    QString note = QStringLiteral("%1 %2, unchanged %3, refused %4.")
                       .arg(dryRun ? QStringLiteral("Would write") : QStringLiteral("Wrote"))
                       .arg(report.written)
                       .arg(report.unchanged)
                       .arg(report.refused);
    if (!report.refusedReasons.isEmpty())
        note += u' ' + report.refusedReasons.join(u' ');
    return note;
}

} // namespace olvane::pages
