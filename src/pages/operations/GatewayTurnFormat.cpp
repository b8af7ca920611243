#include "pages/operations/GatewayTurnFormat.h"

#include "engine/NumberText.h"
#include "model/GraphemeText.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace olvane::pages::TurnFormat {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype rowMessageLength = 80;
constexpr qsizetype rowModelLength = 24;

} // namespace

QString shortDate(const QString &createdAt)
{
    // Qt's ISO parser also takes fractional seconds, a missing zone and other forms the row must not show.
    static const QRegularExpression internetTime(u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"_s);
    if (!internetTime.match(createdAt).hasMatch())
        return {};
    const QDateTime instant = QDateTime::fromString(createdAt, Qt::ISODate);
    if (!instant.isValid())
        return {};
    return QLocale().toString(instant.toLocalTime(), u"MMM d, HH:mm"_s);
}

QString rowCost(double estimatedCostUsd)
{
    return estimatedCostUsd > 0 ? u"$"_s + engine::fixedText(estimatedCostUsd, 4) : QString();
}

QString detailCost(double estimatedCostUsd)
{
    return estimatedCostUsd > 0 ? u"Est. cost: $"_s + engine::fixedText(estimatedCostUsd, 5) : QString();
}

QString rowMessage(const QString &userMessage)
{
    // The row has one line: line breaks in the message read as spaces.
    QString start = model::leadingGraphemes(userMessage, rowMessageLength);
    for (QChar &c : start) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return start;
}

QString rowModel(const QString &model)
{
    return model::leadingGraphemes(model, rowModelLength);
}

Badge badge(const model::ProxyTurnRecord &turn)
{
    if (!turn.rating)
        return Badge::unrated;
    return *turn.rating >= 1 ? Badge::up : Badge::down;
}

} // namespace olvane::pages::TurnFormat
