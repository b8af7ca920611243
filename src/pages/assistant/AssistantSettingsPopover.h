#pragma once

#include "api/LlmSettings.h"
#include "pages/environment/ActionContext.h"
#include "pages/environment/PreferenceSave.h"
#include "ui/Binding.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;

namespace olvane::api {
class ApiClient;
}

namespace olvane::ui {
class SaveMark;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// How the assistant reaches an LLM: provider, key, model and base URL, the provider's web-search
// tool, and voice input with its own key. The controls edit a draft over the shared client; Save,
// one of the application's actions, makes it the client's (what the next request uses) and stores
// it, then confirms with "Saved" for 1.6 s, or says that a key is kept for this session only.
// Closing the panel without saving drops the draft.
class AssistantSettingsPopover : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds savedShownFor{1600};
    static inline const QString saveAction = QStringLiteral("assistant/save-llm-settings");

    // Without an action context Save writes nothing.
    AssistantSettingsPopover(api::ApiClient *api, ActionContext *actions, QWidget *parent = nullptr,
                             DelayScheduler scheduler = mainLoopScheduler());

    void save();
    // The settings as the panel shows them: its edits over the client's.
    api::LlmSettings values() const { return m_draft->values(); }
    bool showsSaved() const { return m_status->isSaved(); }

    QLineEdit *apiKeyField() const { return m_apiKey; }
    QLineEdit *modelField() const { return m_model; }
    QLineEdit *baseUrlField() const { return m_baseUrl; }
    QLineEdit *transcriptionKeyField() const { return m_transcriptionKey; }
    QWidget *apiKeyRow() const { return m_apiKeyRow; }
    QWidget *modelRow() const { return m_modelRow; }
    QWidget *baseUrlRow() const { return m_baseUrlRow; }
    QWidget *webSearchBlock() const { return m_webSearchBlock; }
    QWidget *transcriptionKeyRow() const { return m_transcriptionKeyRow; }
    ui::ZelLabel *webSearchLabel() const { return m_webSearchLabel; }
    ui::ZelLabel *webSearchHelp() const { return m_webSearchHelp; }
    ui::ZelLabel *voiceHelp() const { return m_voiceHelp; }
    QWidget *providerSelect() const { return m_providerSelect; }
    ui::SaveMark *savedMark() const { return m_savedMark; }

private:
    QWidget *labeledField(const QString &label, QLineEdit *field);
    // A text input over one text field of the draft.
    QLineEdit *draftField(bool secure, QString api::LlmSettings::*field);
    void refresh();

    QPointer<api::ApiClient> m_api;
    QPointer<ActionContext> m_actions;
    api::LlmSettingsDraft *m_draft;
    ui::Notifier m_notifier;
    QWidget *m_providerSelect;
    QLineEdit *m_apiKey;
    QLineEdit *m_model;
    QLineEdit *m_baseUrl;
    QLineEdit *m_transcriptionKey;
    QWidget *m_apiKeyRow;
    QWidget *m_modelRow;
    QWidget *m_baseUrlRow;
    QWidget *m_webSearchBlock;
    QWidget *m_transcriptionKeyRow;
    ui::ZelLabel *m_webSearchLabel;
    ui::ZelLabel *m_webSearchHelp;
    ui::ZelLabel *m_voiceHelp;
    ui::SaveMark *m_savedMark;
    PreferenceSaveStatus *m_status;
};

} // namespace olvane::pages
