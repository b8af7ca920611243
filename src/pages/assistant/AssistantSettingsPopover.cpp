#include "pages/assistant/AssistantSettingsPopover.h"

#include "api/ApiClient.h"
#include "engine/BuildFlavour.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/Overlay.h"
#include "ui/Rule.h"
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
    Q_UNREACHABLE();
    return QString();
}

QString toolName(LlmProvider provider)
{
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
    label->setParent(holder);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    return holder;
}

} // namespace

AssistantSettingsPopover::AssistantSettingsPopover(api::ApiClient *api, ActionContext *actions, QWidget *parent, DelayScheduler scheduler)
    : QWidget(parent)
    , m_api(api)
    , m_actions(actions)
    , m_saved(new SavedFlag(savedShownFor, std::move(scheduler), this))
{
    connect(m_saved, &SavedFlag::changed, this, &AssistantSettingsPopover::refresh);
    setObjectName(QStringLiteral("assistantSettings"));
    auto *layout = column(this, Spacing::m, Spacing::all(18));
    layout->addWidget(new SectionLabel(QStringLiteral("Assistant LLM"), ZEL::inkMid, ZEL::ink, this), 0, Qt::AlignLeft);
    auto *intro = new ZelLabel(QStringLiteral("Used when the server proxy is disabled, or to override the proxy with your own key."),
                               systemFont(11), ZEL::inkMid, this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *providerBlock = column(nullptr, Spacing::xs);
    providerBlock->addWidget(caption(QStringLiteral("PROVIDER"), this));
    auto *select = new ZELSelect<LlmProvider>(
        api::allLlmProviders(),
        Binding<LlmProvider>([this] { return m_api ? m_api->llmProvider() : LlmProvider::Auto; },
                             [this](const LlmProvider &provider) {
                                 if (m_api && provider != m_api->llmProvider())
                                     m_api->switchLlmProvider(provider);
                             },
                             &m_notifier),
        &providerLabel, selectWidth, this);
    m_providerSelect = select;
    providerBlock->addWidget(select, 0, Qt::AlignLeft);
    layout->addLayout(providerBlock);

    m_apiKey = boundField(true, &api::ApiClient::llmApiKey, &api::ApiClient::setLlmApiKey, &api::ApiClient::llmApiKeyChanged);
    m_apiKeyRow = labeledField(QStringLiteral("API KEY"), m_apiKey);
    layout->addWidget(m_apiKeyRow);
    m_model = boundField(false, &api::ApiClient::llmModel, &api::ApiClient::setLlmModel, &api::ApiClient::llmModelChanged);
    m_modelRow = labeledField(QStringLiteral("MODEL"), m_model);
    layout->addWidget(m_modelRow);
    m_baseUrl = boundField(false, &api::ApiClient::llmBaseUrl, &api::ApiClient::setLlmBaseUrl, &api::ApiClient::llmBaseUrlChanged);
    m_baseUrlRow = labeledField(QStringLiteral("BASE URL"), m_baseUrl);
    layout->addWidget(m_baseUrlRow);

    m_webSearchBlock = new QWidget(this);
    auto *webSearch = column(m_webSearchBlock, Spacing::m);
    webSearch->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, m_webSearchBlock));
    auto *webSearchInner = column(nullptr, Spacing::xs);
    m_webSearchLabel = new ZelLabel(QString(), systemFont(11), ZEL::inkSoft, m_webSearchBlock);
    webSearchInner->addWidget(checkRow(Binding<bool>([this] { return m_api && m_api->webSearchEnabled(); },
                                                     [this](const bool &on) {
                                                         if (m_api)
                                                             m_api->setWebSearchEnabled(on);
                                                     },
                                                     &m_notifier),
                                       m_webSearchLabel, m_webSearchBlock));
    m_webSearchHelp = help(m_webSearchBlock);
    webSearchInner->addWidget(m_webSearchHelp);
    webSearch->addLayout(webSearchInner);
    layout->addWidget(m_webSearchBlock);

    layout->addWidget(new Rule(Qt::Horizontal, ZEL::hairlineSoft, this));
    auto *voice = column(nullptr, Spacing::xs);
    voice->addWidget(checkRow(Binding<bool>([this] { return m_api && m_api->transcriptionEnabled(); },
                                            [this](const bool &on) {
                                                if (m_api)
                                                    m_api->setTranscriptionEnabled(on);
                                            },
                                            &m_notifier),
                              new ZelLabel(QStringLiteral("Voice input (OpenAI transcription)"), systemFont(11), ZEL::inkSoft), this));
    m_voiceHelp = help(this);
    voice->addWidget(m_voiceHelp);
    m_transcriptionKey = boundField(true, &api::ApiClient::transcriptionApiKey, &api::ApiClient::setTranscriptionApiKey,
                                    &api::ApiClient::transcriptionApiKeyChanged);
    m_transcriptionKey->setPlaceholderText(QStringLiteral("sk-..."));
    m_transcriptionKeyRow = labeledField(QStringLiteral("OPENAI KEY (TRANSCRIPTION)"), m_transcriptionKey);
    voice->addWidget(m_transcriptionKeyRow);
    layout->addLayout(voice);

    auto *saveRow = row(nullptr, Spacing::s);
    auto *saveButton = new ZelButton(QStringLiteral("Save"), ZELPrimary{ZELControlSize::small}, this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(saveButton, &QAbstractButton::clicked, this, &AssistantSettingsPopover::save);
    saveRow->addWidget(saveButton);
    m_savedMark = new QWidget(this);
    auto *savedLayout = row(m_savedMark, Spacing::xxs);
    savedLayout->addWidget(new SymbolImage(QStringLiteral("checkmark"), 9, ZEL::okGreen, m_savedMark), 0, Qt::AlignVCenter);
    savedLayout->addWidget(new ZelLabel(QStringLiteral("Saved"), systemFont(9, QFont::Normal, true), ZEL::okGreen, m_savedMark), 0,
                           Qt::AlignVCenter);
    saveRow->addWidget(m_savedMark, 0, Qt::AlignVCenter);
    saveRow->addStretch(1);
    layout->addLayout(saveRow);

    if (api) {
        for (auto signal : {&api::ApiClient::llmProviderChanged, &api::ApiClient::webSearchEnabledChanged,
                            &api::ApiClient::transcriptionEnabledChanged})
            connect(api, signal, this, &AssistantSettingsPopover::refresh);
    }
    refresh();
}

QLineEdit *AssistantSettingsPopover::boundField(bool secure, QString (api::ApiClient::*get)() const,
                                                void (api::ApiClient::*set)(const QString &), void (api::ApiClient::*changed)())
{
    auto *field = new QLineEdit(this);
    if (secure)
        field->setEchoMode(QLineEdit::Password);
    if (m_api) {
        field->setText((m_api->*get)());
        connect(field, &QLineEdit::textEdited, this, [this, set](const QString &text) {
            if (m_api)
                (m_api->*set)(text);
        });
        connect(m_api, changed, field, [this, field, get] {
            if (m_api && field->text() != (m_api->*get)())
                field->setText((m_api->*get)());
        });
    }
    return field;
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
    if (!m_api)
        return;
    const LlmProvider provider = m_api->llmProvider();
    m_apiKeyRow->setVisible(api::needsKey(provider));
    m_apiKey->setPlaceholderText(provider == LlmProvider::OpenAi ? QStringLiteral("sk-...") : QStringLiteral("key"));
    const bool direct = provider != LlmProvider::Auto;
    m_modelRow->setVisible(direct);
    m_baseUrlRow->setVisible(direct);
    m_model->setPlaceholderText(api::defaultModel(provider));
    m_baseUrl->setPlaceholderText(api::defaultBaseUrl(provider));

    const bool enterprise = engine::isEnterpriseBuild();
    m_webSearchBlock->setVisible(m_api->webSearchAvailable());
    m_webSearchLabel->setText(QStringLiteral("Web search (native ") + toolName(provider) + QStringLiteral(" tool)"));
    m_webSearchHelp->setText(enterprise ? QStringLiteral("Runs server-side at the provider — your questions are sent to ") + toolName(provider)
                                              + QStringLiteral(" for searching. Keep OFF for a fully local setup.")
                                        : QStringLiteral("Lets the model search the web when it needs fresh information. Runs "
                                                         "server-side at the provider — no extra key."));
    m_voiceHelp->setText(enterprise ? QStringLiteral("Enterprise runs fully local — enabling this sends recorded audio to OpenAI. "
                                                     "Anthropic offers no transcription API.")
                                    : QStringLiteral("Dictation in the composer. Uses your OpenAI key (Anthropic offers no transcription API)."));
    m_transcriptionKeyRow->setVisible(m_api->transcriptionEnabled()
                                      && (provider == LlmProvider::Anthropic || provider == LlmProvider::Ollama));
    m_savedMark->setVisible(m_saved->isOn());
    m_notifier.notify();
}

void AssistantSettingsPopover::save()
{
    if (!m_actions)
        return;
    const QPointer<api::ApiClient> api = m_api;
    const QPointer<SavedFlag> saved = m_saved;
    m_actions->run(ActionStart{saveAction, this}, [api, saved]() -> QCoro::Task<ActionOutcome> {
        if (api)
            api->persistLlmConfig();
        // An earlier reset is not cancelled: two quick saves end the confirmation 1.6 s after the first.
        if (saved)
            saved->raise();
        co_return ActionOutcome::success();
    });
}

} // namespace olvane::pages
