/*
 * Builds the assistant page's widgets and keeps them in step with AssistantState. The constructor
 * assembles the header, the scrolling chat and the composer, then connects the state's changed
 * signal to refresh, which reads every shown value back from the state. User input goes only
 * through the state's setters and actions. Settings open in the window's modal host, bound to the
 * state's flag. syncHistory creates or closes the history popover as its flag says. scrollToEnd
 * animates the chat to its bottom once layout has taken the new rows in.
 */
#include "pages/assistant/AssistantView.h"

#include "api/ApiClient.h"
#include "pages/assistant/AssistantControls.h"
#include "pages/assistant/AssistantSettingsPopover.h"
#include "pages/assistant/AssistantState.h"
#include "pages/assistant/ChatInputField.h"
#include "pages/assistant/ChatTurnModel.h"
#include "pages/assistant/ConversationView.h"
#include "pages/assistant/HistoryPopover.h"
#include "pages/assistant/VoiceRecorder.h"
#include "ui/Buttons.h"
#include "ui/Flow.h"
#include "ui/Headers.h"
#include "ui/Modal.h"
#include "ui/Motion.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace olvane::pages {

using namespace ui;

namespace {

constexpr int composerMaxWidth = 720;
constexpr int welcomeTextWidth = 400;
constexpr qreal sendSize = 28;
constexpr qreal settingsMaxWidth = 380;
constexpr TextStyle pageTitle{20, QFont::Normal, false, 0, true};

// The composer's box: surface fill inside a thin hairline.
class ComposerBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ZEL::bgSurface.resolve(this));
        painter.setPen(QPen(ZEL::hairline.resolve(this), 0.6));
        // Inset by half the pen width (0.3 of 0.6), so the whole hairline stays inside the widget.
        painter.drawRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3));
    }
};

} // namespace

// Builds a fresh state from the environment and hands it to the main constructor.
AssistantView::AssistantView(const PageEnvironment &environment, QWidget *parent)
    : AssistantView(new AssistantState(environment), parent)
{
}

AssistantView::AssistantView(AssistantState *state, QWidget *parent)
    : PageView(state, parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("assistantPage"));
    auto *content = new QWidget;
    auto *layout = column(content, 0);
    layout->addWidget(buildHeader());
    layout->addWidget(buildChat(), 1);
    layout->addWidget(buildComposer());
    setContent(content, BannerPlacement::none);

    // One animation is reused for every scroll; each value step moves the vertical scrollbar.
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(scrollMs);
    m_scrollAnimation->setEasingCurve(Motion::easeOut());
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scroll->verticalScrollBar()->setValue(value.toInt()); });

    // The shortcut's context covers the page's children, so Ctrl+Return sends while focus is
    // anywhere inside the page.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &AssistantView::startSend);

    // The settings panel lies in the window's modal host, outside the page.
    auto *settingsShown = new Notifier(this);
    // The modal's binding is told to read the flag again on every state change.
    connect(m_state, &PageState::changed, settingsShown, &Notifier::notify);
    // Closing the modal writes false back through setShowSettings; the panel itself comes from
    // buildSettingsPanel.
    zelModal(this,
             Binding<bool>([state = m_state] { return state->showsSettings(); }, [state = m_state](const bool &shown) { state->setShowSettings(shown); },
                           settingsShown),
             settingsMaxWidth, [this] { return buildSettingsPanel(); });

    connect(m_state, &PageState::changed, this, &AssistantView::refresh);
    connect(m_state, &AssistantState::scrollToEndRequested, this, &AssistantView::scrollToEnd);
    // Run once now, so the widgets match the state before any change arrives.
    refresh();
}

AssistantView::~AssistantView() = default;

QWidget *AssistantView::buildHeader()
{
    auto *bar = new QWidget;
    auto *layout = row(bar, Spacing::sm);
    layout->addWidget(label(pageTitle, QStringLiteral("Assistant"), ZEL::ink, bar), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    auto *status = new QWidget(bar);
    auto *statusRow = row(status, Spacing::xs);
    // Starts yellow; the refresh at the end of construction sets the real colour.
    m_statusDot = new Swatch(6, ZEL::warnYellow, Swatch::Shape::circle, status);
    statusRow->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    m_status = new ZelLabel(QString(), systemFont(10, QFont::Normal, true), ZEL::inkMid, status);
    m_status->setObjectName(QStringLiteral("assistantStatus"));
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    layout->addWidget(status, 0, Qt::AlignVCenter);
    // The history and settings buttons only flip the state's flags; refresh and the modal binding
    // do the showing and hiding.
    m_historyButton = new ZELIconButton(QStringLiteral("clock.arrow.circlepath"), 26, 11, QStringLiteral("Conversation history"),
                                        [this] { m_state->setShowHistory(!m_state->showsHistory()); }, bar);
    layout->addWidget(m_historyButton, 0, Qt::AlignVCenter);
    m_settingsButton = new ZELIconButton(QStringLiteral("slider.horizontal.3"), 26, 11, QStringLiteral("Assistant LLM settings"),
                                         [this] { m_state->setShowSettings(!m_state->showsSettings()); }, bar);
    layout->addWidget(m_settingsButton, 0, Qt::AlignVCenter);
    m_newButton = new ZelButton(QStringLiteral("New"), QStringLiteral("square.and.pencil"), ZELGhost{ZELControlSize::small, ZEL::inkMid}, bar);
    m_newButton->setToolTip(QStringLiteral("Start a new conversation"));
    connect(m_newButton, &QAbstractButton::clicked, this, [this] { m_state->newConversation(); });
    layout->addWidget(m_newButton, 0, Qt::AlignVCenter);
    return new ZELHeaderBand(bar);
}

// Shown only while the conversation has no rows. Each chip puts its suggestion into the input
// without sending it.
QWidget *AssistantView::buildWelcome(QWidget *parent)
{
    auto *welcome = new QWidget(parent);
    welcome->setObjectName(QStringLiteral("assistantWelcome"));
    auto *layout = column(welcome, Spacing::ml, QMargins(24, 0, 24, 0));
    layout->addSpacing(50);
    layout->addWidget(new ZELLogoPill(30, false, welcome), 0, Qt::AlignHCenter);
    auto *title = new ZelLabel(QStringLiteral("Ask Olvane anything — it remembers."), systemFont(15), ZEL::inkSoft, welcome);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *line = new ZelLabel(QStringLiteral("Just talk to it. Tell it things and it remembers them; ask and it recalls — across "
                                             "every session, automatically."),
                              systemFont(12), ZEL::inkMid, welcome);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignHCenter);
    line->setMaximumWidth(welcomeTextWidth);
    // Equal stretches on either side centre the wrapped text, which stops growing at
    // welcomeTextWidth.
    auto *lineRow = row(nullptr, 0);
    lineRow->addStretch(1);
    lineRow->addWidget(line, 100);
    lineRow->addStretch(1);
    layout->addLayout(lineRow);
    auto *chips = new QWidget(welcome);
    // A narrow window puts a chip on the next line rather than cutting their texts.
    auto *chipRow = new FlowWrap(Spacing::s, Spacing::s, chips);
    layout->addSpacing(8);
    for (const QString &text : AssistantState::suggestions) {
        auto *chip = new SuggestionChip(text, [this, text] { m_state->chooseSuggestion(text); }, chips);
        m_chips.append(chip);
        chipRow->addWidget(chip);
    }
    layout->addWidget(chips, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return welcome;
}

QWidget *AssistantView::buildChat()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("assistantChat"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    // Scroll bars are hidden, but the vertical one still holds the position that scrollToEnd
    // animates.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *layout = column(inner, Spacing::m, QMargins(0, Spacing::l, 0, Spacing::l));
    m_welcome = buildWelcome(inner);
    layout->addWidget(m_welcome);
    // Rows come from the state's turn model; pin and copy from a row go back to the state.
    m_conversation = new ConversationView(
        m_state->turns(), [this](const model::MemoryUnit &memory) { m_state->pin(memory); },
        [this](const QString &text) { m_state->copy(text); }, inner);
    layout->addWidget(m_conversation);
    m_error = new ZelLabel(QString(), systemFont(11), ZEL::errorRed, inner);
    m_error->setObjectName(QStringLiteral("assistantError"));
    m_error->setWordWrap(true);
    m_error->setContentsMargins(18, 0, 18, 0);
    layout->addWidget(m_error);
    layout->addStretch(1);
    m_scroll->setWidget(inner);
    // The page paints the background; setWidget turned the filling on.
    inner->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    return m_scroll;
}

QWidget *AssistantView::buildComposer()
{
    auto *bar = new QWidget;
    auto *outer = row(bar, 0, QMargins(24, 12, 24, 22));
    outer->addStretch(1);
    m_inputBox = new ComposerBox(bar);
    m_inputBox->setMaximumWidth(composerMaxWidth);
    m_inputBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *box = column(m_inputBox, 0);

    auto *inputHolder = new QWidget(m_inputBox);
    auto *inputLayout = column(inputHolder, 0, QMargins(16, 14, 16, 0));
    // The field gets the same 44 to 160 range that the state clamps its frame height to.
    m_input = new ChatInputField(AssistantState::minInputHeight, AssistantState::maxInputHeight, inputHolder);
    m_input->setObjectName(QStringLiteral("assistantInput"));
    m_input->setPlaceholder(QStringLiteral("Ask anything…"));
    // Enter submits through the same path as the send button and Ctrl+Return.
    m_input->setOnSubmit([this] { startSend(); });
    // Edits go to the state; refresh writes the state's text back, so the state stays the one
    // source of the input.
    connect(m_input, &ChatInputField::textEdited, this, [this](const QString &text) { m_state->setInput(text); });
    connect(m_input, &ChatInputField::heightReported, this, [this](qreal height) { m_state->setInputHeight(height); });
    inputLayout->addWidget(m_input);
    box->addWidget(inputHolder);

    auto *controls = new QWidget(m_inputBox);
    auto *controlRow = row(controls, Spacing::s, QMargins(12, 8, 12, 10));
    controlRow->addWidget(new ZelLabel(QStringLiteral("Enter to send · ⇧Enter for newline"), systemFont(9, QFont::Normal, true),
                                       ZEL::inkGhost, controls),
                          0, Qt::AlignVCenter);
    controlRow->addStretch(1);
    m_webSearch = new WebSearchToggle([this] { m_state->toggleWebSearch(); }, controls);
    controlRow->addWidget(m_webSearch, 0, Qt::AlignVCenter);
    m_mic = new SymbolButton(24, 13, [this] { m_state->micTapped(); }, controls);
    m_mic->setObjectName(QStringLiteral("dictationButton"));
    controlRow->addWidget(m_mic, 0, Qt::AlignVCenter);
    m_send = new SendButton(sendSize, [this] { startSend(); }, controls);
    m_send->setToolTip(QStringLiteral("Enter to send · ⇧Enter for newline"));
    controlRow->addWidget(m_send, 0, Qt::AlignVCenter);
    box->addWidget(controls);

    outer->addWidget(m_inputBox, 100);
    outer->addStretch(1);
    return bar;
}

QWidget *AssistantView::buildSettingsPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("assistantSettingsPanel"));
    auto *layout = column(panel, 0);
    // The panel lives in the window's modal host, outside the page, so the close handler holds the
    // state through a QPointer.
    QPointer<AssistantState> state = m_state;
    layout->addWidget(new ZELModalHeader(QStringLiteral("Assistant LLM"), std::nullopt, [state] {
        if (state)
            state->setShowSettings(false);
    }));
    layout->addWidget(new AssistantSettingsPopover(m_state->environment().api, m_state->actions(), panel));
    return panel;
}

void AssistantView::showEvent(QShowEvent *event)
{
    PageView::showEvent(event);
    // Focus moves to the input each time the page is shown.
    m_input->setFocus();
}

void AssistantView::startSend()
{
    m_state->send();
}

void AssistantView::refresh()
{
    m_status->setText(m_state->statusLine());
    m_statusDot->setColour(m_state->statusColour());

    m_welcome->setVisible(m_state->turns()->rowCount() == 0);
    m_error->setVisible(!m_state->error().isEmpty());
    m_error->setText(m_state->error());

    const api::ApiClient *api = m_state->environment().api;
    m_webSearch->setVisible(m_state->webSearchAvailable());
    // The label names OpenAI only when that is the provider; every other provider, Auto included,
    // shows Anthropic.
    m_webSearch->setOn(m_state->webSearchEnabled(),
                       api && api->llmProvider() == api::LlmProvider::OpenAi ? QStringLiteral("OpenAI") : QStringLiteral("Anthropic"));
    m_send->setEnabled(m_state->canSend());
    // The conversation gets a test it can call for each memory row to mark pins in progress.
    m_conversation->showPinsRunning([state = m_state](const QString &memoryId) { return state->isPinning(memoryId); });

    const VoiceRecorder *voice = m_state->voice();
    m_mic->setVisible(m_state->transcriptionEnabled());
    // Disabled only while transcribing; during recording it stays enabled so a tap can stop it.
    m_mic->setEnabled(!voice->isTranscribing());
    if (voice->isTranscribing())
        m_mic->setSymbol(QStringLiteral("waveform.circle"), ZEL::inkMid);
    else if (voice->isRecording())
        m_mic->setSymbol(QStringLiteral("stop.circle.fill"), ZEL::errorRed);
    else
        m_mic->setSymbol(QStringLiteral("waveform"), ZEL::inkMid);
    m_mic->setToolTip(voice->isRecording()      ? QStringLiteral("Stop recording")
                      : voice->isTranscribing() ? QStringLiteral("Transcribing…")
                                                : QStringLiteral("Dictate (OpenAI transcription)"));

    m_input->setText(m_state->input());
    m_input->setReportedHeight(m_state->inputHeight());
    // The frame height is rounded to whole pixels, so 44.6 becomes 45.
    m_input->setFixedHeight(int(std::round(m_state->inputFrameHeight())));
    syncHistory();
}

void AssistantView::syncHistory()
{
    // Runs on every refresh. The popover opens when the flag is set and none is held, and closes
    // when the flag is cleared while one is held.
    if (m_state->showsHistory() && !m_history) {
        // Rebuilt each time it opens; everything it shows comes from the store.
        m_history = new HistoryPopover(m_state->store(), this);
        // Closing the popover from its own side clears the flag, so the state follows a dismissal
        // it did not ask for.
        connect(m_history, &HistoryPopover::closed, m_state, [state = m_state] { state->setShowHistory(false); });
        connect(m_history, &HistoryPopover::newRequested, m_state, &AssistantState::newConversation);
        connect(m_history, &HistoryPopover::selectRequested, m_state, &AssistantState::selectConversation);
        connect(m_history, &HistoryPopover::deleteRequested, m_state, &AssistantState::deleteConversation);
        // Anchored to the header's history button.
        m_history->popUp(m_historyButton);
    } else if (!m_state->showsHistory() && m_history) {
        m_history->close();
    }
}

void AssistantView::scrollToEnd()
{
    // After the layout has taken the new rows in, so the maximum is the real end.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QScrollBar *bar = m_scroll->verticalScrollBar();
            // A running animation stops and restarts from the current position, so quick streaming
            // updates chase the newest maximum instead of stacking.
            m_scrollAnimation->stop();
            m_scrollAnimation->setStartValue(bar->value());
            m_scrollAnimation->setEndValue(bar->maximum());
            m_scrollAnimation->start();
        },
        Qt::QueuedConnection);
}

} // namespace olvane::pages
