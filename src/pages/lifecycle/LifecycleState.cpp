#include "pages/lifecycle/LifecycleState.h"

#include "api/MemoriesApi.h"
#include "api/PacksApi.h"
#include "model/GraphemeText.h"
#include "pages/lifecycle/PackTransfer.h"
#include "ui/LoadState.h"

#include <QDateTime>
#include <QPointer>
#include <QSaveFile>

#include <stdexcept>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isCancelled(const api::ApiError &error)
{
    return error.kind() == api::ApiError::Kind::Cancelled;
}

// What the buttons' alert shows for a failure that is not the engine client's.
[[noreturn]] void fail(const QString &description)
{
    throw std::runtime_error(description.toStdString());
}

} // namespace

const QStringList &lifecycleStates()
{
    static const QStringList states{u"generated"_s, u"activated"_s, u"merged"_s, u"archived"_s, u"expired"_s};
    return states;
}

QString lifecycleLabel(const QString &state)
{
    return model::capitalizedWords(state);
}

QStringList moveTargets(const QString &lifecycle)
{
    QStringList targets = lifecycleStates();
    targets.removeAll(lifecycle);
    return targets;
}

QString passLine(const api::LifecycleReport &report)
{
    return u"Pass: +"_s + QString::number(report.activated) + u" activated \u00b7 "_s + QString::number(report.archived)
        + u" archived \u00b7 "_s + QString::number(report.expired) + u" expired"_s;
}

QString importanceText(double importance)
{
    // QString::number is independent of the locale: always a full stop.
    return u"imp "_s + QString::number(importance, 'f', 2);
}

LifecycleState::LifecycleState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_selectedState(lifecycleStates().first())
{
}

void LifecycleState::setSelectedState(const QString &state)
{
    if (state == m_selectedState)
        return;
    m_selectedState = state;
    Q_EMIT changed();
    reload();
}

LifecycleState::Content LifecycleState::content() const
{
    if (m_loading && m_memories.isEmpty())
        return Content::loading;
    if (m_loadError && m_memories.isEmpty())
        return Content::error;
    if (!m_memories.isEmpty())
        return Content::list;
    return Content::empty;
}

QString LifecycleState::emptyTitle() const
{
    return u"No memories in '"_s + m_selectedState + u"'."_s;
}

QCoro::Task<> LifecycleState::load()
{
    QPointer<LifecycleState> self(this);
    const quint64 ticket = ++m_loadTicket;
    m_loading = true;
    Q_EMIT changed();
    const auto reply = co_await api::MemoriesApi(requests()).memories(std::nullopt, std::nullopt, m_selectedState,
                                                                       false, listLimit);
    // A newer load owns the list now; this reply is for a state no longer asked for.
    if (!self || ticket != m_loadTicket)
        co_return;
    m_loading = false;
    if (reply) {
        m_memories = reply.value();
        m_loadError.reset();
        ++m_memoriesRevision;
    } else {
        m_loadError = ui::humanMessage(reply.error());
    }
    Q_EMIT changed();
}

QCoro::Task<> LifecycleState::transition(model::MemoryUnit memory, QString state)
{
    QPointer<LifecycleState> self(this);
    m_transitionError.reset();
    Q_EMIT changed();
    const auto moved = co_await api::MemoriesApi(requests()).transitionMemory(memory.id, state);
    if (!self)
        co_return;
    if (moved) {
        co_await reload();
        co_return;
    }
    if (isCancelled(moved.error()))
        co_return;
    m_transitionError = ui::humanMessage(moved.error());
    Q_EMIT changed();
}

QCoro::Task<> LifecycleState::runLifecyclePass()
{
    QPointer<LifecycleState> self(this);
    const auto report = co_await api::MemoriesApi(requests()).applyLifecycle();
    if (!self)
        co_return;
    if (!report)
        throw report.error();
    m_lastReport = report.value();
    Q_EMIT changed();
    co_await reload();
}

void LifecycleState::setExportStatus(std::optional<QString> status)
{
    m_exportStatus = std::move(status);
    Q_EMIT changed();
}

QCoro::Task<> LifecycleState::exportPack()
{
    QPointer<LifecycleState> self(this);
    setExportStatus(std::nullopt);
    const auto pack = co_await api::PacksApi(requests()).exportPackData(u"olvane"_s, false);
    if (!self)
        co_return;
    if (!pack)
        throw pack.error();
    if (!m_chooseSaveFile)
        co_return;
    const ui::SaveFileChooser choose = m_chooseSaveFile;
    const std::optional<QString> path =
        co_await choose(packs::proposedExportName(QDateTime::currentDateTimeUtc()));
    if (!self || !path)
        co_return;
    // Written beside the target and renamed over it, so a failed write leaves an earlier file whole.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*pack) != pack->size() || !file.commit())
        fail(file.errorString());
    setExportStatus(packs::exportSummaryLine(*pack));
}

QCoro::Task<> LifecycleState::importPack()
{
    QPointer<LifecycleState> self(this);
    setExportStatus(std::nullopt);
    if (!m_chooseOpenFile)
        co_return;
    const ui::OpenFileChooser choose = m_chooseOpenFile;
    const std::optional<QString> path = co_await choose();
    if (!self || !path)
        co_return;
    packs::PackFile file = co_await packs::readPackFileInBackground(*path);
    if (!self)
        co_return;
    const api::RequestContext requests = this->requests();
    QString line;
    switch (file.kind) {
    case packs::PackFile::Kind::unreadable:
    case packs::PackFile::Kind::notABackup:
        fail(file.error);
    case packs::PackFile::Kind::memoryPack: {
        const auto report =
            co_await api::PacksApi(requests).importPack(std::move(file.bytes), api::PackImportMode::Merge, false);
        if (!self)
            co_return;
        if (!report)
            throw report.error();
        line = packs::importReportLine(report.value());
        break;
    }
    case packs::PackFile::Kind::legacyBackup: {
        const packs::LegacyRestore restore = co_await packs::restoreLegacyBackup(requests, std::move(*file.backup));
        if (!self)
            co_return;
        if (restore.error)
            fail(restore.failureText());
        line = restore.resultLine();
        break;
    }
    }
    setExportStatus(line);
    co_await reload();
}

} // namespace olvane::pages
