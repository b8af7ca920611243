/*
 * Declares the widgets that fill the settings page's cards: connection, assistant LLM, web access,
 * project files, danger zone and about. Five of the six take one state or helper object in their
 * constructor, keep raw pointers to the child widgets they build, and declare a private refresh()
 * to bring those children in line. AboutSection declares only a constructor, which takes the
 * application's action context, and a shared settings key. FilesSection is the only one that
 * overrides show handling.
 */
#pragma once

#include "api/ApiClient.h"
#include <QPointer>
#include <QWidget>

namespace olvane::ui {
class ZELToggle;
class SaveMark;
class SymbolImage;
class ZelButton;
class ZelLabel;
class ZelSpinner;
} // namespace olvane::ui

class QLabel;

namespace olvane::pages {

class ActionContext;
class AssistantLlmSettings;
class ConnectionSettings;
class DangerZoneState;
class DesktopOpener;
class FileRow;
class SettingsField;
class WebAccessSettings;

// The contents of the settings cards. Each is built once and follows its state in place.

class ConnectionSection : public QWidget
{
    Q_OBJECT
public:
    explicit ConnectionSection(ConnectionSettings *settings, QWidget *parent = nullptr);

private:
    void refresh();

    ConnectionSettings *m_settings;
    SettingsField *m_url;
    SettingsField *m_token;
    ui::ZelButton *m_reveal;
    ui::ZelButton *m_copy;
    ui::ZelButton *m_save;
    QLabel *m_help;
    QWidget *m_saved;
    ui::ZelLabel *m_sessionOnly;
};

class AssistantLlmSection : public QWidget
{
    Q_OBJECT
public:
    explicit AssistantLlmSection(AssistantLlmSettings *settings, QWidget *parent = nullptr);

private:
    void refresh();

    AssistantLlmSettings *m_settings;
    QWidget *m_keyRow;
    SettingsField *m_key;
    QWidget *m_modelRows;
    SettingsField *m_model;
    SettingsField *m_baseUrl;
    ui::ZelButton *m_reset;
    ui::SaveMark *m_saved;
};

class WebAccessSection : public QWidget
{
    Q_OBJECT
public:
    // The introduction names the client's base URL, and follows it.
    WebAccessSection(WebAccessSettings *settings, api::ApiClient *client, QWidget *parent = nullptr);

private:
    void refresh();

    WebAccessSettings *m_settings;
    // A QPointer so the section can tell when the ApiClient has been destroyed: it reads null
    // afterwards and must be checked before each use.
    QPointer<api::ApiClient> m_client;
    ui::ZelLabel *m_intro;
    ui::ZELToggle *m_toggle;
    SettingsField *m_issuer;
    QWidget *m_warning;
    ui::ZelLabel *m_warningText;
    QWidget *m_saved;
    ui::ZelLabel *m_error;
};

class FilesSection : public QWidget
{
    Q_OBJECT
public:
    explicit FilesSection(DesktopOpener *desktop, QWidget *parent = nullptr);

protected:
    // FilesSection holds no state object, only the opener and three file rows, so this hook is
    // where the rows can be brought up to date each time the card appears.
    void showEvent(QShowEvent *) override;

private:
    void refresh();

    FileRow *m_log;
    FileRow *m_config;
    FileRow *m_folder;
};

class DangerZoneSection : public QWidget
{
    Q_OBJECT
public:
    explicit DangerZoneSection(DangerZoneState *state, QWidget *parent = nullptr);

private:
    void refresh();

    DangerZoneState *m_state;
    SettingsField *m_confirm;
    ui::ZelButton *m_erase;
    ui::ZelSpinner *m_spinner;
    ui::ZelLabel *m_status;
    ui::ZelLabel *m_error;
};

class AboutSection : public QWidget
{
    Q_OBJECT
public:
    // Static inline, so the single key is shared by every translation unit and can be read without
    // an AboutSection instance.
    static inline const QString onboardedKey = QStringLiteral("zel.onboarding.done");

    // "Show onboarding again" is an action of the application.
    explicit AboutSection(ActionContext *actions, QWidget *parent = nullptr);
};

} // namespace olvane::pages
