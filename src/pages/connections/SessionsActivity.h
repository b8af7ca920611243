#pragma once

#include "model/McpRecords.h"
#include "ui/RowDelegate.h"

#include <QAbstractListModel>
#include <QWidget>

#include <array>

class QListView;

namespace olvane::ui {
class ZelButton;
class ZelLabel;
class SymbolImage;
} // namespace olvane::ui

namespace olvane::pages {

namespace connections {
class DisclosureHeader;
}

// The engine's live MCP sessions, kept by session id.
class SessionListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { VersionRole = Qt::UserRole + 1, ConnectedAtRole, CallsRole, LastPingRole };

    using QAbstractListModel::QAbstractListModel;
    void setSessions(const QList<model::McpConnection> &sessions);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<model::McpConnection> m_sessions;
};

// The most recent tool calls: the first twenty the engine sent.
class ActivityListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int shownCalls = 20;
    enum Role { ToolRole = Qt::UserRole + 1, ClientRole, LatencyRole, CalledAtRole, SuccessRole, LastRole };

    using QAbstractListModel::QAbstractListModel;
    void setCalls(const QList<model::McpToolCallActivity> &calls);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<model::McpToolCallActivity> m_calls;
};

// The widths of the session table's columns, shared by its header and its rows.
struct SessionColumns {
    static constexpr int gap = 12;
    static constexpr int inset = 12;
    static constexpr int clientMin = 120;
    static constexpr int version = 80;
    static constexpr int connected = 100;
    static constexpr int calls = 50;
    static constexpr int lastPing = 100;
    // x of each column's left edge in a row of this width: client, version, connected, calls, last ping.
    static std::array<int, 5> lefts(int rowWidth);
    static int clientWidth(int rowWidth);
};

class SessionRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit SessionRowDelegate(QObject *parent = nullptr);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ActivityRowDelegate : public ui::RowDelegate
{
    Q_OBJECT
public:
    explicit ActivityRowDelegate(QObject *parent = nullptr);

protected:
    void paintRow(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// "Active Sessions": the count badge and the table of sessions.
class SessionsSection : public QWidget
{
    Q_OBJECT
public:
    explicit SessionsSection(QWidget *parent = nullptr);
    void setSessions(const QList<model::McpConnection> &sessions);
    SessionListModel *model() const { return m_model; }
    QString badgeText() const;
    QListView *list() const { return m_list; }

protected:
    void timerEvent(QTimerEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    SessionListModel *m_model;
    ui::ZelLabel *m_badge;
    QListView *m_list;
    int m_timer = 0;
};

// "Recent Activity": a header that opens and closes the list of recent tool calls.
class ActivitySection : public QWidget
{
    Q_OBJECT
public:
    explicit ActivitySection(QWidget *parent = nullptr);
    void setCalls(const QList<model::McpToolCallActivity> &calls);
    void setExpanded(bool expanded);
    ActivityListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    connections::DisclosureHeader *toggle() const { return m_toggle; }
    bool listShown() const;

Q_SIGNALS:
    // The header was pressed.
    void toggled();

protected:
    void timerEvent(QTimerEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    ActivityListModel *m_model;
    connections::DisclosureHeader *m_toggle;
    QWidget *m_frame;
    QListView *m_list;
    int m_timer = 0;
};

} // namespace olvane::pages
