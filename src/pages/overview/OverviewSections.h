#pragma once

#include "model/MemoryRecords.h"
#include "pages/environment/PageEnvironment.h"
#include "ui/Zel.h"

#include <QWidget>

namespace olvane::pages {

class OverviewState;

// The sections of the overview page, each built from the state it shows; the page builds them
// again whenever that state changes.
namespace OverviewSections {

QWidget *quickActions(OverviewState &state, QWidget *parent);
QWidget *serverBanner(OverviewState &state, QWidget *parent);
// Nothing (nullptr) while the outbox is empty.
QWidget *syncBanner(Outbox *outbox, QWidget *parent);
QWidget *errorBanner(const QString &message, QWidget *parent);
QWidget *heroCard(const model::HealthResponse &health, QWidget *parent);
QWidget *metricsGrid(const OverviewState &state, QWidget *parent);
QWidget *breakdownCard(const QList<model::MemoryUnit> &sample, QWidget *parent);
QWidget *recentCard(OverviewState &state, QWidget *parent);
QWidget *pipelineStrip(QWidget *parent);

// The queue card's icon colour: green while nothing (or nothing known) is queued.
ui::ZelToken queueColour(std::optional<qint64> pending);

} // namespace OverviewSections

} // namespace olvane::pages
