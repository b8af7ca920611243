/*
 * Keeps the retrieval tuning values that are read from a config file, lets sliders change them in
 * steps of 1/stepsPerUnit, warns when the five importance weights do not sum to about 1.0, and
 * writes them back through RetrievalConfigPatcher. readFile() loads the values, setValue() and
 * resetToDefaults() mark them unsaved, and save() writes a snapshot inside a brief action. A
 * successful write raises the restart prompt, whose changes are forwarded through changed().
 */
#include "pages/operations/RetrievalTuningState.h"

#include "engine/NumberText.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace olvane::pages {

using namespace Qt::Literals::StringLiterals;

namespace {

using Tuning = RetrievalTuningState::Tuning;
using Field = RetrievalTuningState::Field;
using Member = double Tuning::*;

// Maps each field to a pointer to its Tuning member, so value() and setValue() share one switch;
// any other enum value reaches Q_UNREACHABLE.
Member member(Field field)
{
    switch (field) {
    case Field::mmrLambda: return &Tuning::mmrLambda;
    case Field::frequency: return &Tuning::frequency;
    case Field::recency: return &Tuning::recency;
    case Field::centrality: return &Tuning::centrality;
    case Field::taskImpact: return &Tuning::taskImpact;
    case Field::confirmations: return &Tuning::confirmations;
    }
    Q_UNREACHABLE();
}

} // namespace

// Built once; its order is the order of the sliders on the page.
const QList<RetrievalTuningState::Slider> &RetrievalTuningState::sliders()
{
    static const QList<Slider> list{
        {Field::mmrLambda, u"MMR λ (diversity ↔ relevance)"_s},
        {Field::frequency, u"Frequency weight"_s},
        {Field::recency, u"Recency weight"_s},
        {Field::centrality, u"Centrality weight"_s},
        {Field::taskImpact, u"Task-impact weight"_s},
        {Field::confirmations, u"Confirmations weight"_s},
    };
    return list;
}

double RetrievalTuningState::weightSum(const Tuning &tuning)
{
    // mmrLambda is left out, since only the five importance weights have to add up to 1.0.
    double sum = tuning.frequency;
    sum += tuning.recency;
    sum += tuning.centrality;
    sum += tuning.taskImpact;
    sum += tuning.confirmations;
    return sum;
}

std::optional<QString> RetrievalTuningState::sumWarning(const Tuning &tuning)
{
    const double sum = weightSum(tuning);
    // The comparison is negated, so a sum within sumTolerance of 1.0, or a NaN sum, gives no
    // warning; otherwise the sum is shown with two decimals.
    if (!(std::abs(sum - 1.0) > sumTolerance))
        return std::nullopt;
    return u"Weights sum to %1 — the importance formula expects ≈1.0."_s.arg(engine::fixedText(sum, 2));
}

RetrievalTuningState::RetrievalTuningState(QString configPath, const PageEnvironment &environment, QObject *parent)
    : QObject(parent)
    , m_configPath(std::move(configPath))
    , m_environment(environment)
    , m_restart(new RestartPrompt(environment.actions, environment.engine, this))
{
    connect(m_restart, &RestartPrompt::changed, this, &RetrievalTuningState::changed);
}

double RetrievalTuningState::value(Field field) const
{
    return m_tuning.*member(field);
}

void RetrievalTuningState::readFile()
{
    // Replaces every value with what the file holds now.
    m_tuning = engine::RetrievalConfigPatcher::readCurrent(m_configPath);
    Q_EMIT changed();
}

// Clamps to [0, 1], then rounds to the nearest step: 0.163 gives 3.26 steps, rounded to 3, which
// is 0.15; 1.4 is clamped to 1.0.
void RetrievalTuningState::setValue(Field field, double value)
{
    // k / 20 exactly, so a slider value reads and saves 0.15 rather than 0.15000000000000002.
    m_tuning.*member(field) = std::round(std::clamp(value, 0.0, 1.0) * stepsPerUnit) / stepsPerUnit;
    m_dirty = true;
    Q_EMIT changed();
}

void RetrievalTuningState::resetToDefaults()
{
    // Defaults are whatever Tuning's member initialisers give; nothing is written until save().
    m_tuning = Tuning{};
    m_dirty = true;
    Q_EMIT changed();
}

void RetrievalTuningState::save()
{
    ActionContext *actions = m_environment.actions;
    // Without an action context, save() does nothing and shows no error.
    if (!actions)
        return;
    const QPointer<RetrievalTuningState> self(this);
    // Copies taken now, so slider moves made during the write do not change what is written.
    const Tuning tuning = m_tuning;
    const QString configPath = m_configPath;
    // Written on the main thread: the action has ended when this returns.
    actions->run(
        ActionStart{u"workers/retrieval-tuning"_s, this, ActionSpan::brief}, [self, tuning, configPath]() -> QCoro::Task<ActionOutcome> {
            std::optional<QString> failure;
            // A SaveResult that tests true carries the error.
            if (const engine::SaveResult error = engine::RetrievalConfigPatcher::write(tuning, configPath)) {
                // A file that is not UTF-8 text is left untouched; to the user it is one they cannot write.
                failure = error->kind() == engine::PatchError::Kind::Unreadable
                    ? engine::PatchError::unwritable(error->path()).description()
                    : error->description();
            }
            if (self) {
                self->m_saveError = failure;
                // A success clears the unsaved mark and a failure keeps it; a state that was not
                // dirty stays not dirty.
                self->m_dirty = self->m_dirty && failure.has_value();
                if (!failure)
                    self->m_restart->raise();
                Q_EMIT self->changed();
            }
            // The failure reason is prefixed for the action runner; the page itself shows
            // m_saveError.
            co_return failure ? ActionOutcome::failure(u"Could not save the retrieval tuning: "_s + *failure) : ActionOutcome::success();
        });
}

void RetrievalTuningState::restartNow()
{
    m_restart->restartNow();
}

} // namespace olvane::pages
