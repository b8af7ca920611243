#pragma once

#include "pages/operations/LocalModelCatalog.h"
#include "ui/ActionRowDelegate.h"

#include <QAbstractListModel>

namespace olvane::pages {

// The GGUF files of the models folder, in the order listed, and which one the configuration
// names as its model.
class LocalModelListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        SizeTextRole, // empty when the size could not be read
        ActiveRole,   // the path equals the configured model path exactly
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LocalModelFile> &files() const { return m_files; }
    void setFiles(const QList<LocalModelFile> &files);
    void setActivePath(const QString &path);

private:
    QList<LocalModelFile> m_files;
    QString m_activePath;
};

// A model file: its symbol, the name over its size, and at the end "active" or a "Use" button.
class LocalModelRowDelegate : public ui::ActionRowDelegate
{
    Q_OBJECT
public:
    static inline const QString useAction = QStringLiteral("use");

    explicit LocalModelRowDelegate(QObject *parent = nullptr);

    QList<ui::RowAction> actions(const QModelIndex &index) const override;

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace olvane::pages
