/*
 * Holds the fine-tuning page's export filters, its loaded figures and its two actions, export and
 * apply. Setters accept only listed choices or finite values and emit changed only on a real
 * change, so the view can refresh from that one signal. load starts three gateway reads under one
 * parent object and keeps their results only when all three succeed. exportDataset asks for a
 * file, then hands copies of the filters and path to performAction, whose work turns the sample
 * answer into lines through datasetLines and writes them. applyAll posts the suggestions and then
 * reads them again; actionEnded reloads after an apply this page did not start.
 */
#include "pages/operations/FineTuningState.h"

#include "api/ApiClient.h"
#include "engine/SafeFile.h"
#include "model/OrderedJson.h"
#include "pages/environment/ButtonFailure.h"
#include "pages/operations/WeightSuggestionRows.h"
#include "ui/LoadState.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;
using api::ApiError;

const QStringList FineTuningState::formats{u"default"_s, u"chatml"_s, u"flywheel"_s};
const QStringList FineTuningState::memoryTypes{u"any"_s, u"episodic"_s, u"semantic"_s, u"procedural"_s, u"fact"_s};
const QStringList FineTuningState::spaces{u"any"_s, u"user"_s, u"session"_s, u"agent"_s, u"org"_s, u"task"_s};
const QStringList FineTuningState::lifecycles{u"activated"_s, u"merged"_s, u"generated"_s, u"archived"_s, u"expired"_s};

namespace {

// load and applyAll test for this kind so that a cancelled request ends quietly, without a failure
// message or a throw.
bool isCancelled(const ApiError &error)
{
    return error.kind() == ApiError::Kind::Cancelled;
}

// A failure of the export that is not the engine's: the button shows its sentence.
std::runtime_error exportFailure(const QString &sentence)
{
    // The sentence is carried as UTF-8 text in the exception, so the button can show it as the
    // failure's message.
    return std::runtime_error(sentence.toStdString());
}

// Keys for performAction and isActionRunning; both begin with the prefix that the constructor
// passes to followActions, and actionEnded compares against applyAction.
const QString exportAction = u"finetune/export"_s;
const QString applyAction = u"finetune/apply"_s;

std::optional<QString> filterValue(const QString &choice)
{
    // "any" becomes an absent value, so the filter carries no condition for that field; any other
    // choice, such as "episodic", is sent as it stands.
    return choice == u"any"_s ? std::nullopt : std::optional(choice);
}

} // namespace

DatasetLines datasetLines(const QByteArray &answer)
{
    const std::optional<model::JsonValue> parsed = model::parseJson(answer);
    // Text that does not parse and a bare scalar such as 42 both end here with a sentence and no
    // lines.
    if (!parsed || !(parsed->isArray() || parsed->isObject()))
        return {DatasetLines::Outcome::failed, {}, u"The server's answer is not a JSON array or object."_s};
    // An object gets no sentence; the export work shows wrongShapeText for it instead.
    if (!parsed->isArray())
        return {DatasetLines::Outcome::wrongShape, {}, {}};
    DatasetLines result{DatasetLines::Outcome::lines, {}, {}};
    result.lines.reserve(qsizetype(parsed->items().size()));
    for (const model::JsonValue &element : parsed->items()) {
        std::optional<QByteArray> line = model::writeCanonicalJson(element);
        // One sample that cannot be written fails the whole answer, and the lines already
        // converted are dropped.
        if (!line)
            return {DatasetLines::Outcome::failed, {}, u"A sample holds a number too large to write."_s};
        result.lines.append(std::move(*line));
    }
    return result;
}

// The page loads on its first showing and reloads on reconnect; both list models key their rows by
// memory type and take their summaries from the row helpers.
FineTuningState::FineTuningState(const PageEnvironment &environment, QObject *parent)
    : PageState(environment, Loading::onFirstShow, Reconnect::reload, parent)
    , m_suggestions(new WeightSuggestionListModel([](const auto &s) { return s.memoryType; }, suggestionSummary, this))
    , m_biases(new WeightBiasListModel([](const auto &b) { return b.memoryType; }, biasSummary, this))
{
    followActions(u"finetune/"_s);
}

void FineTuningState::setSamples(qint64 samples)
{
    // An equal count is ignored, so no changed signal is emitted and the view is not refreshed for
    // nothing.
    if (samples == m_samples)
        return;
    m_samples = samples;
    Q_EMIT changed();
}

bool FineTuningState::setSamplesText(const QString &text)
{
    // The pattern rejects empty text, spaces, a plus sign and letters, so "12a" leaves the count
    // unchanged and returns false.
    static const QRegularExpression number(u"^-?[0-9]+$"_s);
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    // Digits that match but overflow qint64, such as twenty nines, fail here and also leave the
    // count unchanged.
    if (!ok)
        return false;
    setSamples(value);
    return true;
}

void FineTuningState::setFormat(const QString &format)
{
    // A value outside formats, such as "csv", is dropped silently; the same rule holds for the
    // three setters below.
    if (format == m_format || !formats.contains(format))
        return;
    m_format = format;
    Q_EMIT changed();
}

void FineTuningState::setMemoryType(const QString &memoryType)
{
    if (memoryType == m_memoryType || !memoryTypes.contains(memoryType))
        return;
    m_memoryType = memoryType;
    Q_EMIT changed();
}

void FineTuningState::setSpace(const QString &space)
{
    if (space == m_space || !spaces.contains(space))
        return;
    m_space = space;
    Q_EMIT changed();
}

void FineTuningState::setLifecycle(const QString &lifecycle)
{
    if (lifecycle == m_lifecycle || !lifecycles.contains(lifecycle))
        return;
    m_lifecycle = lifecycle;
    Q_EMIT changed();
}

void FineTuningState::setMinImportance(double value)
{
    // NaN and infinities are refused before the clamp and the rounding.
    if (!std::isfinite(value))
        return;
    // Dividing the step count keeps the value the shortest decimal of its step.
    const double stepped = double(std::lround(std::clamp(value, 0.0, 1.0) * importanceSteps)) / importanceSteps;
    // 0.337 times 20 is 6.74, which rounds to 7 and gives 0.35; -0.2 clamps to 0 and 1.4 clamps to
    // 1. Both 0.34 and 0.36 land on 0.35, so moving between them changes nothing and emits
    // nothing.
    if (stepped == m_minImportance)
        return;
    m_minImportance = stepped;
    Q_EMIT changed();
}

api::FinetuneSampleFilter FineTuningState::sampleFilter() const
{
    // The filter is built fresh on each call, so an action that copies it keeps the filters as
    // they were when it started.
    return {m_samples, m_format, m_minImportance, filterValue(m_memoryType), filterValue(m_space), m_lifecycle};
}

QString FineTuningState::proposedFileName() const
{
    // For the format "flywheel" this gives "olvane_finetune_flywheel.jsonl".
    return u"olvane_finetune_"_s + m_format + u".jsonl"_s;
}

QCoro::Task<> FineTuningState::load()
{
    // The state can be destroyed while suspended, so after every co_await the code checks self
    // before it touches a member.
    QPointer<FineTuningState> self(this);
    // The three end together: a failure of one ends the others unread.
    QPointer<QObject> batch = new QObject(requests().owner() ? requests().owner() : this);
    const api::GatewayApi gateway(api::RequestContext(requests().client(), batch));
    auto statsCall = gateway.finetuneStats();
    auto suggestionsCall = gateway.finetuneWeightSuggestions();
    auto biasesCall = gateway.finetuneWeightBias();

    // Waited for in this order, so the first failure in it is the one reported.
    auto stats = co_await std::move(statsCall);
    if (!self)
        co_return;
    // The first error found is kept; errors from the later calls are read but never replace it.
    std::optional<ApiError> failure = stats ? std::nullopt : std::optional(stats.error());
    // batch is a QPointer, so it reads null once deleted, and the later deletes in this method do
    // nothing.
    if (failure)
        delete batch;
    auto suggestions = co_await std::move(suggestionsCall);
    if (!self)
        co_return;
    if (!failure && !suggestions) {
        failure = suggestions.error();
        delete batch;
    }
    auto biases = co_await std::move(biasesCall);
    if (!self)
        co_return;
    if (!failure && !biases)
        failure = biases.error();
    // On success this frees the batch object once all three answers are in.
    delete batch;

    if (failure) {
        // A cancelled load leaves the page's failure and its content as they were.
        if (!isCancelled(*failure))
            setFailure(ui::humanMessage(*failure));
        co_return;
    }
    // This is reached only when all three calls succeeded, so the count and both lists always
    // change together.
    m_stats = stats.value();
    m_suggestions->setRecords(suggestions.value());
    m_biases->setRecords(biases.value());
    setFailure(std::nullopt);
}

bool FineTuningState::isExporting() const
{
    return isActionRunning(exportAction);
}

bool FineTuningState::isApplying() const
{
    return isActionRunning(applyAction);
}

QCoro::Task<> FineTuningState::exportDataset()
{
    const QPointer<FineTuningState> self(this);
    // The previous result is cleared before the guards, so even a press that is ignored removes
    // the old message.
    m_exportError.reset();
    m_exportedCount.reset();
    Q_EMIT changed();
    // With no chooser installed, or with an export already running, the press does nothing more.
    if (!m_chooseSaveFile || isExporting())
        co_return;

    // The place is asked first: the export then runs on its own, whatever the user does next.
    const ui::SaveFileChooser choose = m_chooseSaveFile;
    const std::optional<QString> path = co_await choose(proposedFileName());
    // A closed dialog gives no path and ends here quietly, with no error shown.
    if (!self || !path)
        co_return;
    const api::RequestContext requests = actionRequests();
    const api::FinetuneSampleFilter filter = sampleFilter();
    const QString file = *path;
    // The work stores its exception in failure through keep, and rethrow after performAction
    // throws it to the button; every value the work uses is captured by copy, so the work can
    // outlive the page.
    const ButtonFailure failure;
    const ActionContext::Work work = [self, requests, filter, file, failure]() -> QCoro::Task<ActionOutcome> {
        const auto fail = [&failure](std::exception_ptr error, const QString &reason) {
            failure.keep(std::move(error));
            return ActionOutcome::failure(u"Could not export the dataset: "_s + reason);
        };
        auto answer = co_await api::GatewayApi(requests).finetuneSample(filter);
        if (!answer)
            co_return fail(std::make_exception_ptr(answer.error()), ui::humanMessage(answer.error()));
        const DatasetLines dataset = datasetLines(answer.value());
        if (dataset.outcome == DatasetLines::Outcome::failed)
            co_return fail(std::make_exception_ptr(exportFailure(dataset.failure)), dataset.failure);
        if (dataset.outcome == DatasetLines::Outcome::wrongShape) {
            // A wrong shape keeps no exception, so the button shows no alert; the message appears
            // only in the label beside it.
            if (self) {
                self->m_exportError = wrongShapeText;
                Q_EMIT self->changed();
            }
            co_return ActionOutcome::failure(u"Could not export the dataset: "_s + wrongShapeText);
        }
        QString why;
        // The lines are joined with line feeds, so the file has no trailing line feed; on failure,
        // why holds the reason that goes into the sentence.
        if (!engine::writeFileAtomically(file, dataset.lines.join('\n'), std::nullopt, &why)) {
            const QString sentence = u"Cannot write %1: %2"_s.arg(file, why);
            co_return fail(std::make_exception_ptr(exportFailure(sentence)), sentence);
        }
        if (self) {
            self->m_exportedCount = dataset.lines.size();
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success(u"Exported %1 samples to %2."_s.arg(dataset.lines.size()).arg(file));
    };
    const auto outcome = co_await performAction(exportAction, work, ActionSpan::lengthy);
    // failure is rethrown only when the page still exists and performAction's result converts to
    // true.
    if (self && outcome)
        failure.rethrow();
}

QCoro::Task<> FineTuningState::applyAll()
{
    const QPointer<FineTuningState> self(this);
    const api::RequestContext requests = actionRequests();
    const ButtonFailure failure;
    const ActionContext::Work work = [self, requests, failure]() -> QCoro::Task<ActionOutcome> {
        // The rate 1.0 applies the suggestions in full, and the answer is the bias list now in
        // force.
        auto applied = co_await api::GatewayApi(requests).applyFinetuneWeightSuggestions(1.0);
        if (!applied) {
            failure.keep(std::make_exception_ptr(applied.error()));
            co_return ActionOutcome::failure(u"Could not apply the weight suggestions: "_s + ui::humanMessage(applied.error()));
        }
        if (self) {
            self->m_biases->setRecords(applied.value());
            Q_EMIT self->changed();
        }
        co_return ActionOutcome::success();
    };
    // This is true only when no apply is already running, and it is set before performAction so
    // that actionEnded can see who started the apply.
    m_appliedHere = !isApplying();
    const auto outcome = co_await performAction(applyAction, work);
    if (!self || !outcome)
        co_return;
    // A failed apply throws here, so the suggestions are read again only after a success.
    failure.rethrow();

    // The suggestions the engine has left: a read of this page.
    auto suggestions = co_await api::GatewayApi(this->requests()).finetuneWeightSuggestions();
    if (!self)
        co_return;
    if (!suggestions) {
        if (!isCancelled(suggestions.error()))
            throw suggestions.error();
        co_return;
    }
    m_suggestions->setRecords(suggestions.value());
    Q_EMIT changed();
}

void FineTuningState::actionEnded(const QString &key, const ActionOutcome &outcome)
{
    // A page opened again while an earlier one applied loads the biases and suggestions now in force.
    if (key == applyAction && !std::exchange(m_appliedHere, false) && !outcome.failed)
        reload();
}

} // namespace olvane::pages
