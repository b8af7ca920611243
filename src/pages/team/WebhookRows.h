#pragma once

#include "model/ProfileRecords.h"
#include "ui/RecordListModel.h"
#include "ui/ActionRowDelegate.h"

namespace olvane::pages {

using WebhookListModel = ui::RecordListModel<model::WebhookEndpoint>;

WebhookListModel *newWebhookListModel(QObject *parent);

// A webhook endpoint: the URL on one line over its event chips and "Last:" with how long ago it
// fired. "Test" and "Delete" show while the pointer is over the row; the row's menu offers them
// as "Send test event" and "Delete".
class WebhookRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    static inline const QString testAction = QStringLiteral("test");
    static inline const QString deleteAction = QStringLiteral("delete");

    explicit WebhookRowDelegate(QObject *parent = nullptr);

    QList<ui::RowAction> actions(const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace olvane::pages
