#pragma once

#include "engine/config/RetrievalConfigPatcher.h"
#include "pages/environment/EngineRestart.h"
#include "pages/environment/PageEnvironment.h"

#include <QObject>
#include <QString>

#include <optional>

namespace olvane::pages {

// The retrieval tuning of the workers page: the six values of the engine's configuration file
// shown on sliders, saved back in place, and the restart that makes the engine read them. The
// save and the restart are actions of the application's (environment.actions), run to their end
// on the main thread with the values of the moment.
class RetrievalTuningState : public QObject
{
    Q_OBJECT
public:
    using Tuning = engine::RetrievalConfigPatcher::Tuning;

    enum class Field { mmrLambda, frequency, recency, centrality, taskImpact, confirmations };
    struct Slider {
        Field field;
        QString label;
    };
    // The sliders in display order.
    static const QList<Slider> &sliders();
    // Sliders move in steps of 1 / stepsPerUnit (0.05).
    static constexpr int stepsPerUnit = 20;
    // Off by more than this from 1.0, the weights draw a warning.
    static constexpr double sumTolerance = 0.05;

    // The five weights added in the order the importance formula lists them; mmr_lambda is not one.
    static double weightSum(const Tuning &tuning);
    // "Weights sum to …" while the sum is off by more than sumTolerance; absent otherwise.
    static std::optional<QString> sumWarning(const Tuning &tuning);

    RetrievalTuningState(QString configPath, const PageEnvironment &environment, QObject *parent = nullptr);

    const QString &configPath() const { return m_configPath; }
    const Tuning &tuning() const { return m_tuning; }
    double value(Field field) const;
    bool isDirty() const { return m_dirty; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    bool needsRestart() const { return m_restart->isRaised(); }
    // Why the last "Restart now" did not restart the engine.
    const std::optional<QString> &restartFailure() const { return m_restart->failure(); }

    // Puts the file's values on the sliders; unsaved edits go, the flags stay.
    void readFile();
    // A slider wrote a value: kept on the slider's step, and the tuning counts as edited even
    // when the value did not change.
    void setValue(Field field, double value);
    void resetToDefaults();
    // Writes the six keys into the file, everything else in it kept.
    void save();
    // Drops the prompt at once and restarts the engine; a restart that did not happen brings the
    // prompt back with the reason.
    void restartNow();

Q_SIGNALS:
    void changed();

private:
    QString m_configPath;
    PageEnvironment m_environment;
    Tuning m_tuning;
    bool m_dirty = false;
    std::optional<QString> m_saveError;
    RestartPrompt *m_restart;
};

} // namespace olvane::pages
