#pragma once

#include "model/ProfileRecords.h"
#include "model/TenantRecords.h"
#include "ui/RecordListModel.h"
#include "ui/ActionRowDelegate.h"

#include <QSet>
#include <functional>

namespace olvane::pages {

using TenantListModel = ui::RecordListModel<model::Tenant>;
using MemberListModel = ui::RecordListModel<model::TenantMember>;
using KeyListModel = ui::RecordListModel<model::ApiKeyMetadata>;
using KeyLogListModel = ui::RecordListModel<model::ApiKeyLogEntry>;
using ProfileListModel = ui::RecordListModel<model::UserProfile>;
using TraitListModel = ui::RecordListModel<model::UserTrait>;

TenantListModel *newTenantListModel(QObject *parent);
MemberListModel *newMemberListModel(QObject *parent);
KeyListModel *newKeyListModel(QObject *parent);
KeyLogListModel *newKeyLogListModel(QObject *parent);
ProfileListModel *newProfileListModel(QObject *parent);
TraitListModel *newTraitListModel(QObject *parent);

// A row that can be the picked one: the selection fill and a thin blue edge.
class PickableRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    using ui::ActionRowDelegate::ActionRowDelegate;
    void setSelectedId(const QString &id) { m_selectedId = id; }
    bool isSelected(const QModelIndex &index) const;

protected:
    QList<ui::RowAction> actions(const QModelIndex &) const override { return {}; }
    void paintPicked(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QString m_selectedId;
};

// A tenant: dot, name over slug.
class TenantRowDelegate : public PickableRowDelegate
{
    Q_OBJECT
public:
    explicit TenantRowDelegate(QObject *parent = nullptr);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A member: user id over the key role badge and key count; the role choice, "Mint key", "Remove",
// all waiting while an action on the member runs.
class MemberRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    explicit MemberRowDelegate(std::function<bool(const QString &userId)> busy, QObject *parent = nullptr);

protected:
    QList<ui::RowAction> actions(const QModelIndex &index) const override;
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool(const QString &)> m_busy;
};

// An API key: name over prefix, role and user badges; "Revoked", "Logs", "Revoke".
class KeyRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    explicit KeyRowDelegate(std::function<bool(const QString &keyId)> revoking, QObject *parent = nullptr);
    void setSelectedId(const QString &id) { m_selectedId = id; }

protected:
    QList<ui::RowAction> actions(const QModelIndex &index) const override;
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool(const QString &)> m_revoking;
    QString m_selectedId;
};

// One access-log entry: method, endpoint, how long ago.
class KeyLogRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    explicit KeyLogRowDelegate(QObject *parent = nullptr);

protected:
    QList<ui::RowAction> actions(const QModelIndex &) const override { return {}; }
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A profile: blue dot, user id over the trait preview, the session count in a capsule.
class ProfileRowDelegate : public PickableRowDelegate
{
    Q_OBJECT
public:
    explicit ProfileRowDelegate(QObject *parent = nullptr);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// A trait: key over value, the confidence bar over "source · 0.80", and the trash control, which
// waits while the trait is deleted.
class TraitRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    static constexpr qreal barWidth = 80;
    explicit TraitRowDelegate(std::function<bool(const QString &key)> deleting, QObject *parent = nullptr);
    // The fill of the bar: 80 pt times the confidence, unclamped above; nothing for a negative one.
    static qreal barFill(double confidence);

protected:
    QList<ui::RowAction> actions(const QModelIndex &index) const override;
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    std::function<bool(const QString &)> m_deleting;
};

} // namespace olvane::pages
