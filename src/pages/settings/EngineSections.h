/*
 * Declares the widget cards for the engine's cloud sync, LAN access, MCP tools, project files,
 * gateway and embedder settings, plus a row widget for one sync leg. Each section is handed a
 * settings or setup object through a raw pointer, keeps pointers to its child widgets, and has a
 * private refresh(). The LAN and gateway sections also hold the API client through a QPointer,
 * which reads null once that client is destroyed. The project-files section takes its folder
 * picker as a std::function returning a coroutine task, and dialogChooser() supplies a ready-made
 * one.
 */
#pragma once

#include "model/SyncRecords.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::api {
// Forward declaration only: this header uses the client solely through pointers, so it need not
// include the client's header.
class ApiClient;
}

namespace olvane::ui {
// These widget types appear here only as pointers, so forward declarations are enough.
class AsyncButton;
class Swatch;
class ZELToggle;
class ZelButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// Page types are likewise held only by pointer, which keeps this header's includes small.
class CloudSyncSettings;
class EmbedderSetup;
class EngineSwitchSettings;
class GatewaySettings;
class ProjectFilesSettings;
class ProjectTargetListView;
class ProjectTargetModel;
class SettingsField;
class SettingsState;

// The cards of the settings that change what the engine does. Each is built once and follows
// its state in place.

// One sync leg: a dot in the leg's colour, its name and its state.
class SyncLegRow : public QWidget
{
    Q_OBJECT
public:
    // The label is not kept in a member, unlike verb and past, so only verb and past are available
    // to later calls such as setLeg.
    SyncLegRow(const QString &label, QString verb, QString past, QWidget *parent = nullptr);
    // Accepts an empty optional, so a leg with no snapshot can still be passed in.
    void setLeg(const std::optional<model::SyncStateSnapshot> &leg);
    QString text() const;

private:
    QString m_verb;
    QString m_past;
    ui::Swatch *m_dot;
    ui::ZelLabel *m_line;
};

class CloudSyncSection : public QWidget
{
    Q_OBJECT
public:
    explicit CloudSyncSection(CloudSyncSettings *settings, QWidget *parent = nullptr);

private:
    void refresh();

    CloudSyncSettings *m_settings;
    QWidget *m_block;
    QWidget *m_connected;
    QWidget *m_signedOut;
    ui::ZelButton *m_signIn;
    ui::ZelLabel *m_connectError;
    ui::ZelLabel *m_refreshProblem; // the stored sign-in could not be renewed at the last start
    ui::ZelLabel *m_connectedLine;
    SettingsField *m_interval;
    QWidget *m_blocksWarning;
    QWidget *m_pullNote;
    SyncLegRow *m_push;
    SyncLegRow *m_pull;
    ui::AsyncButton *m_syncNow;
    QWidget *m_saved;
    ui::ZelLabel *m_error;
    ui::ZelLabel *m_sessionOnly;
};

class LanAccessSection : public QWidget
{
    Q_OBJECT
public:
    // The client is stored in a QPointer, so the section can tell when the client has been
    // destroyed.
    LanAccessSection(EngineSwitchSettings *settings, api::ApiClient *client, QWidget *parent = nullptr);
    QString address() const;

protected:
    // Overridden so the section can act each time it is shown, not only when it is constructed.
    void showEvent(QShowEvent *) override;

private:
    void refresh();
    void lookUpAddress();

    EngineSwitchSettings *m_settings;
    // Reads null after the ApiClient is destroyed, so any use must check it first.
    QPointer<api::ApiClient> m_client;
    bool m_addressFor = false;
    QWidget *m_reach;
    ui::ZelLabel *m_address;
    QWidget *m_saved;
    ui::ZelLabel *m_error;
};

class McpToolsSection : public QWidget
{
    Q_OBJECT
public:
    explicit McpToolsSection(EngineSwitchSettings *settings, QWidget *parent = nullptr);

private:
    void refresh();

    EngineSwitchSettings *m_settings;
    QWidget *m_saved;
    ui::ZelLabel *m_error;
};

class ProjectFilesSection : public QWidget
{
    Q_OBJECT
public:
    // Asks for one folder; none when the user cancels. Never runs an event loop of its own.
    using FolderChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
    // Returns a chooser that can be passed to the constructor wherever no custom one is needed.
    static FolderChooser dialogChooser();

    ProjectFilesSection(ProjectFilesSettings *settings, FolderChooser chooser, QWidget *parent = nullptr);
    // Gives callers the folder list view itself; the pointer stays owned by the section's widget
    // tree.
    ProjectTargetListView *folderList() const { return m_rows; }

private:
    void refresh();
    // A coroutine, so it can await the chooser's task without blocking the section.
    QCoro::Task<> addFolder();

    ProjectFilesSettings *m_settings;
    FolderChooser m_chooser;
    bool m_choosing = false;
    ui::ZelLabel *m_loading;
    QWidget *m_loaded;
    ui::Swatch *m_dot;
    ui::ZelLabel *m_status;
    ProjectTargetModel *m_targets;
    ProjectTargetListView *m_rows;
    ui::ZelLabel *m_empty;
    QList<ui::ZelButton *> m_buttons;
    ui::ZelLabel *m_note;
    ui::ZelLabel *m_error;
};

class GatewaySection : public QWidget
{
    Q_OBJECT
public:
    // Takes both the gateway settings and the page state, plus a client held through a QPointer
    // like the LAN section's.
    GatewaySection(GatewaySettings *settings, SettingsState *page, api::ApiClient *client, QWidget *parent = nullptr);

private:
    void refresh();

    GatewaySettings *m_settings;
    SettingsState *m_page;
    QPointer<api::ApiClient> m_client;
    ui::ZelLabel *m_intro;
    SettingsField *m_backendUrl;
    SettingsField *m_apiKey;
    SettingsField *m_timeout;
    SettingsField *m_retries;
    QWidget *m_saved;
    ui::ZelLabel *m_error;
    QWidget *m_usage;
    ui::ZelLabel *m_usageSummary;
    QList<ui::ZelLabel *> m_modelLines;
    ui::ZelLabel *m_feedback;
};

class EmbedderSection : public QWidget
{
    Q_OBJECT
public:
    explicit EmbedderSection(EmbedderSetup *setup, QWidget *parent = nullptr);

private:
    void refresh();

    EmbedderSetup *m_setup;
    QWidget *m_keyRow;
    SettingsField *m_key;
    SettingsField *m_model;
    QWidget *m_baseUrlRow;
    SettingsField *m_baseUrl;
    QWidget *m_saved;
    ui::ZelLabel *m_error;
};

} // namespace olvane::pages
