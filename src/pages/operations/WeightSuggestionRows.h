#pragma once

#include "model/GatewayRecords.h"
#include "ui/RowDelegate.h"
#include "ui/Zel.h"

#include <QString>

namespace olvane::pages {

// A share of ratings as a whole percentage, "66%" for 0.666 and "58%" for 0.58 (the tiny nudge away
// from zero undoes binary rounding before the cut); "—" for a rate with no whole percentage.
QString percentText(double rate);
// "Δ 0.50", "Δ -0.00"; green from zero up, red below.
QString deltaText(double delta);
ui::ZelToken deltaColour(double delta);
// "bias 0.050"
QString biasText(double bias);
// "n=12"
QString sampleSizeText(qint64 sampleSize);

// What accessibility reads for a row.
QString suggestionSummary(const model::FinetuneWeightSuggestion &suggestion);
QString biasSummary(const model::FinetuneWeightBias &bias);

// A row of the weight suggestions: memory type, 👍 and 👎 shares, sample size and the delta, over a
// soft hairline.
class WeightSuggestionRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit WeightSuggestionRowDelegate(QObject *parent = nullptr);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A row of the applied biases: memory type, then the bias and the sample size at the end.
class WeightBiasRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit WeightBiasRowDelegate(QObject *parent = nullptr);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace olvane::pages
