/*
 * Builds the assistant's LLM settings panel, whose controls all read from and write into an
 * LlmSettingsDraft rather than the client. Edits go through m_draft->edit. The draft's changed
 * signal and the save status's changed signal both run refresh. Refresh shows or hides rows by
 * provider, then fires m_notifier so the bindings of the select and check boxes read again. Text
 * fields follow the draft through their own connections. Save hands a copy of values() to the
 * action context as a coroutine task, holding the draft and status by QPointer so a task that
 * outlives the panel finds them null.
 */
#include "pages/assistant/AssistantSettingsPopover.h"

#include "api/ApiClient.h"
#include "engine/BuildFlavour.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/Overlay.h"
#include "ui/Rule.h"
#include "ui/SaveMark.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace olvane::pages {

using namespace ui;
using api::LlmProvider;

namespace {

constexpr qreal selectWidth = 170;

QString providerLabel(LlmProvider provider)
{
    switch (provider) {
    case LlmProvider::Auto: return QStringLiteral("Auto · server proxy");
    case LlmProvider::OpenAi: return QStringLiteral("OpenAI · direct");
    case LlmProvider::Anthropic: return QStringLiteral("Anthropic · direct");
    case LlmProvider::Ollama: return QStringLiteral("Ollama · local");
    }
    // Reached only with a value outside the listed providers; the return keeps the function well
    // formed.
    Q_UNREACHABLE();
    return QString();
}

QString toolName(LlmProvider provider)
{
    // Any provider other than OpenAI is named Anthropic here, including Auto and Ollama.
    return provider == LlmProvider::OpenAi ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic");
}

ZelLabel *caption(const QString &text, QWidget *parent)
{
    return new ZelLabel(text, systemFont(9, QFont::Normal, true), ZEL::inkGhost, parent);
}

ZelLabel *help(QWidget *parent)
{
    auto *label = new ZelLabel(QString(), systemFont(10), ZEL::inkMid, parent);
    label->setWordWrap(true);
    return label;
}

// A check box with its label; a click on the label flips it too.
QWidget *checkRow(Binding<bool> binding, ZelLabel *label, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = row(holder, Spacing::xs);
    auto *check = new ZELCheck(binding, holder);
    layout->addWidget(check, 0, Qt::AlignVCenter);
    // Reparents the label so the holder owns it, since a caller may create the label without a
    // parent, as the voice row does.
    label->setParent(holder);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return holder;
}

} // namespace

AssistantSettingsPopover::AssistantSettingsPopover(api::ApiClient *api, ActionContext *actions, QWidget *parent, DelayScheduler scheduler)
    : QWidget(parent)
    , m_api(api)
    , m_actions(actions)
    , m_draft(new api::LlmSettingsDraft(api, this))
    , m_status(new PreferenceSaveStatus(savedShownFor, std::move(scheduler), this))
{
    // Status changes drive the Saved mark and draft changes drive the rows; both go through one
    // refresh.
    connect(m_status, &PreferenceSaveStatus::changed, this, &AssistantSettingsPopover::refresh);
    connect(m_draft, &api::LlmSettingsDraft::changed, this, &AssistantSettingsPopover::refresh);
    setObjectName(QStringLiteral("assistantSettings"));
    auto *layout = column(this, Spacing::m, Spacing::all(18));
    layout->addWidget(new SectionLabel(QStringLiteral("Assistant LLM"), ZEL::inkMid, ZEL::ink, this), 0, Qt::AlignLeft);
    auto *intro = new ZelLabel(QStringLiteral("Used when the server proxy is disabled, or to override the proxy with your own key."),
                               systemFont(11), ZEL::inkMid, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Created without a parent; addLayout on the panel's layout adopts it.
    auto *providerBlock = column(nullptr, Spacing::xs);
    providerBlock->addWidget(caption(QStringLiteral("PROVIDER"), this));
    auto *select = new ZELSelect<LlmProvider>(
        api::allLlmProviders(),
        Binding<LlmProvider>([this] { return values().provider; },
                             [this](const LlmProvider &provider) {
                                 // Skips the edit when the chosen provider is already the draft's,
                                 // so picking the current entry does not call switchProvider.
                                 if (provider != values().provider)
                                     m_draft->edit([provider](api::LlmSettings &settings) { settings.switchProvider(provider); });
                             },
                             &m_notifier),
        &providerLabel, selectWidth, this);
    m_providerSelect = select;
    providerBlock->addWidget(select, 0, Qt::AlignLeft);
    layout->addLayout(providerBlock);

    m_apiKey = draftField(true, &api::LlmSettings::apiKey);
    m_apiKeyRow = labeledField(QStringLiteral("API KEY"), m_apiKey);
    layout->addWidget(m_apiKeyRow);
    m_model = draftField(false, &api::LlmSettings::model);
    m_modelRow = labeledField(QStringLiteral("MODEL"), m_model);
    layout->addWidget(m_modelRow);
    m_baseUrl = draftField(false, &api::LlmSettings::baseUrl);
    m_baseUrlRow = labeledField(QStringLiteral("BASE URL"), m_baseUrl);
    layout->addWidget(m_baseUrlRow);

    // Makes a two-way binding over one bool field through a member pointer: reads come from
    // values(), writes go through the draft, and m_notifier tells the check box to read again.
    const auto draftSwitch = [this](bool api::LlmSettings::*field) {
        return Binding<bool>(
            [this, field] { return values().*field; },
            [this, field](const bool &on) { m_draft->edit([field, on](api::LlmSettings &settings) { settings.*field = on; }); },
            &m_notifier);
    };
    m_webSearchBlock = new QWidget(this);
    auto *webSearch = column(m_webSearchBlock, Spacing::m);
    webSearch->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, m_webSearchBlock));
    auto *webSearchInner = column(nullptr, Spacing::xs);
    m_webSearchLabel = new ZelLabel(QString(), systemFont(11), ZEL::inkSoft, m_webSearchBlock);
    // The label starts empty; refresh fills it in with the provider's tool name.
    webSearchInner->addWidget(checkRow(draftSwitch(&api::LlmSettings::webSearchEnabled), m_webSearchLabel, m_webSearchBlock));
    m_webSearchHelp = help(m_webSearchBlock);
    webSearchInner->addWidget(m_webSearchHelp);
    webSearch->addLayout(webSearchInner);
    layout->addWidget(m_webSearchBlock);

    layout->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, this));
    auto *voice = column(nullptr, Spacing::xs);
    // The voice label is created without a parent; checkRow reparents it into its row.
    voice->addWidget(checkRow(draftSwitch(&api::LlmSettings::transcriptionEnabled),
                              new ZelLabel(QStringLiteral("Voice input (OpenAI transcription)"), systemFont(11), ZEL::inkSoft), this));
    m_voiceHelp = help(this);
    voice->addWidget(m_voiceHelp);
    m_transcriptionKey = draftField(true, &api::LlmSettings::transcriptionApiKey);
    m_transcriptionKey->setPlaceholderText(QStringLiteral("sk-..."));
    m_transcriptionKeyRow = labeledField(QStringLiteral("OPENAI KEY (TRANSCRIPTION)"), m_transcriptionKey);
    voice->addWidget(m_transcriptionKeyRow);
    layout->addLayout(voice);

    auto *saveRow = row(nullptr, Spacing::s);
    auto *saveButton = new ZelButton(QStringLiteral("Save"), ZELPrimary{ZELControlSize::small}, this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(saveButton, &QAbstractButton::clicked, this, &AssistantSettingsPopover::save);
    saveRow->addWidget(saveButton, 0, Qt::AlignLeft | Qt::AlignTop);
    m_savedMark = new SaveMark(QStringLiteral("Saved"), this);
    saveRow->addWidget(m_savedMark, 1, Qt::AlignVCenter);
    layout->addLayout(saveRow);
    // Runs once so rows, placeholders and labels match the draft before any change arrives.
    refresh();
}

QLineEdit *AssistantSettingsPopover::draftField(bool secure, QString api::LlmSettings::*field)
{
    auto *input = new QLineEdit(this);
    if (secure)
        input->setEchoMode(QLineEdit::Password);
    // Starts from the draft, which holds the client's settings until the first edit.
    input->setText(values().*field);
    // textEdited fires only for user typing, not for setText, so following the draft below never
    // feeds back into a new edit.
    connect(input, &QLineEdit::textEdited, this,
            [this, field](const QString &text) { m_draft->edit([field, &text](api::LlmSettings &settings) { settings.*field = text; }); });
    // The draft changes under the field too (a provider's defaults, a save): it follows.
    connect(m_draft, &api::LlmSettingsDraft::changed, input, [this, input, field] {
        // Sets the text only on a real difference, so typing in this field does not reset its own
        // cursor when the draft echoes the change.
        if (input->text() != values().*field)
            input->setText(values().*field);
    });
    return input;
}

QWidget *AssistantSettingsPopover::labeledField(const QString &label, QLineEdit *field)
{
    auto *holder = new QWidget(this);
    auto *layout = column(holder, Spacing::xxs);
    layout->addWidget(caption(label, holder));
    field->setFont(systemFont(12));
    layout->addWidget(zelField(field, true));
    return holder;
}

void AssistantSettingsPopover::refresh()
{
    const api::LlmSettings settings = values();
    const LlmProvider provider = settings.provider;
    // The API key row appears only for providers that need a key; its text stays in the draft
    // while the row is hidden.
    m_apiKeyRow->setVisible(api::needsKey(provider));
    // Only OpenAI gets the key-style hint; every other provider shows a plain word.
    m_apiKey->setPlaceholderText(provider == LlmProvider::OpenAi ? QStringLiteral("sk-...") : QStringLiteral("key"));
    // Auto goes through the server proxy, so model and base URL are hidden for it. Every direct
    // provider shows them, with its defaults as placeholders.
    const bool direct = provider != LlmProvider::Auto;
    m_modelRow->setVisible(direct);
    m_baseUrlRow->setVisible(direct);
    m_model->setPlaceholderText(api::defaultModel(provider));
    m_baseUrl->setPlaceholderText(api::defaultBaseUrl(provider));

    // The build flavour changes only the help wording, not which rows are shown.
    const bool enterprise = engine::isEnterpriseBuild();
    m_webSearchBlock->setVisible(settings.webSearchAvailable());
    m_webSearchLabel->setText(QStringLiteral("Web search (native ") + toolName(provider) + QStringLiteral(" tool)"));
    m_webSearchHelp->setText(enterprise ? QStringLiteral("Runs server-side at the provider — your questions are sent to ") + toolName(provider)
                                              + QStringLiteral(" for searching. Keep OFF for a fully local setup.")
                                        : QStringLiteral("Lets the model search the web when it needs fresh information. Runs "
                                                         "server-side at the provider — no extra key."));
    m_voiceHelp->setText(enterprise ? QStringLiteral("Enterprise runs fully local — enabling this sends recorded audio to OpenAI. "
                                                     "Anthropic offers no transcription API.")
                                    : QStringLiteral("Dictation in the composer. Uses your OpenAI key (Anthropic offers no transcription API)."));
    // A separate transcription key is asked for only when voice input is on and the provider is
    // Anthropic or Ollama; with OpenAI or Auto the row stays hidden.
    m_transcriptionKeyRow->setVisible(settings.transcriptionEnabled
                                      && (provider == LlmProvider::Anthropic || provider == LlmProvider::Ollama));
    // The mark mirrors the status, including its warning when a key is kept for the session only.
    m_savedMark->setState(m_status->isSaved(), m_status->warning());
    // Notifies last, after every row and label is updated, so bound controls read the settled
    // draft.
    m_notifier.notify();
}

void AssistantSettingsPopover::save()
{
    // With no action context, Save does nothing and the draft stays unsaved.
    if (!m_actions)
        return;
    // What the panel shows now is what is saved.
    m_actions->run(
        ActionStart{saveAction, this},
        [client = m_api, chosen = values(), draft = QPointer(m_draft), status = QPointer(m_status)]() -> QCoro::Task<ActionOutcome> {
            // values() is copied when Save is clicked, so later edits do not change what this task
            // saves; the draft and status may be null by the time it runs.
            co_return saveLlmDraft(client, chosen, draft, status);
        });
}

} // namespace olvane::pages
