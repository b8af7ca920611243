#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

namespace olvane::pages {

// Every setting of the knowledge graph a user can change.
struct GraphParams {
    double nodeScale = 1.0;
    double edgeOpacity = 0.55;
    double spread = 1.0;
    double charge = 1.0;
    bool showRelations = true;
    bool showTags = true;
    bool showLabels = true;
    bool animate = true;
    QString spaceFilter;
    QString typeFilter;
    QString relationFilter;
    QString search;
    qint64 maxNodes = 350;

    // The settings that decide which nodes and links exist; a change of it rebuilds the graph.
    QString structureKey() const;

    bool operator==(const GraphParams &) const = default;
};

// The graph settings kept for the application's lifetime (never on disk).
class GraphParamsStore : public QObject
{
    Q_OBJECT
public:
    static GraphParamsStore &shared();

    const GraphParams &params() const { return m_params; }
    void setParams(const GraphParams &params);

Q_SIGNALS:
    void paramsChanged();

private:
    GraphParamsStore() = default;
    GraphParams m_params;
};

} // namespace olvane::pages

Q_DECLARE_METATYPE(olvane::pages::GraphParams)
