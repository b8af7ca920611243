/*
 * Builds the quick-capture panel's widgets and keeps them in step with a QuickCaptureState that
 * the constructor creates and hands to PageView. Edits go from the widgets into the state's
 * setters, and each `changed` signal from the state runs refresh(), which writes the state back
 * into the widgets and skips values they already show. The panel never closes itself: the close
 * button, Esc, Ctrl+Return's save and the state's closeRequested all go through close() to the
 * onClose callback, and pin changes go to onPinnedChange. detach() clears both callbacks, so
 * nothing reaches the controller once the panel is leaving. contentHeightChanged tells the host
 * when the editor grows or the tags row comes or goes.
 */
#include "app/QuickCaptureView.h"

#include "app/CaptureTextEdit.h"
#include "app/CaptureToggle.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace olvane::app {

using namespace ui;

namespace {

// The status text is elided to this width in refresh(), so a long error cannot widen the footer;
// the full error goes to the tooltip instead.
constexpr qreal statusMaxWidth = 180;
constexpr qreal editorRadius = 10;
constexpr qreal logoSide = 16;
constexpr qreal closeSymbol = 10;
constexpr qreal savedSymbol = 9;

// The editor's box: a faint ink fill with a soft hairline, 10 pt around the editor.
class EditorBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The rect is inset by 0.25 on every side, half the 0.5 pen width, so the hairline drawn
    // centred on the path stays inside the widget and is not clipped at its edges.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        path.addRoundedRect(box, editorRadius, editorRadius);
        painter.fillPath(path, ZEL::ink.resolve(this, 0.045));
        painter.setPen(QPen(ZEL::hairlineSoft.resolve(this), 0.5));
        painter.drawPath(path);
    }
};

} // namespace

// The state is built before the base constructor runs and read back through pageState(), so
// m_state is the very object passed to PageView; the cast depends on that.
QuickCaptureView::QuickCaptureView(api::ApiClient *api, pages::ActionContext *actions, bool initialPinned,
                                   std::function<void(bool)> onPinnedChange, std::function<void()> onClose, QWidget *parent)
    : pages::PageView(new QuickCaptureState(api, actions, initialPinned), parent)
    , m_state(static_cast<QuickCaptureState *>(pageState()))
    , m_onPinnedChange(std::move(onPinnedChange))
    , m_onClose(std::move(onClose))
{
    // Only the rounded shape drawn by paintBackground is filled, so the corners outside the 16 pt
    // radius stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(panelWidth);

    auto *content = new QWidget;
    // buildFooter must run before the tags row is built below, because it creates m_tagsField,
    // which zelField then wraps.
    auto *layout = column(content, Spacing::m, Spacing::all(Spacing::l));
    layout->addWidget(buildHeader(content));
    layout->addWidget(buildEditor(content));
    layout->addWidget(buildFooter(content));
    m_tagsRow = zelField(m_tagsField, true);
    // refresh() sets the row's visibility from showsTags() from here on.
    m_tagsRow->setVisible(false);
    layout->addWidget(m_tagsRow);
    // Save failures stay in the footer's status line.
    setContent(content, BannerPlacement::none);

    // Every state change re-syncs all widgets, so refresh() must stay cheap and must not feed
    // edits back into the state.
    connect(m_state, &QuickCaptureState::changed, this, &QuickCaptureView::refresh);
    connect(m_state, &QuickCaptureState::closeRequested, this, &QuickCaptureView::close);
    connect(m_state, &QuickCaptureState::pinnedChanged, this, [this](bool pinned) {
        if (m_onPinnedChange)
            m_onPinnedChange(pinned);
    });
    // With this context the shortcut also fires while focus is inside a child, such as the editor
    // or the tags field; save's bool result is ignored.
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, m_state, &QuickCaptureState::save);
    // The first refresh shows the state's starting values (pin, text, tags, status) before any
    // change arrives.
    refresh();
}

QWidget *QuickCaptureView::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *layout = row(header, Spacing::s);
    layout->addWidget(new ZELLogoPill(logoSide, false, header));
    layout->addWidget(label(TextRole::panelTitle, tr("Quick capture"), ZEL::ink, header));
    layout->addStretch(1);
    m_pinButton = new CaptureToggle(QStringLiteral("pin"), SymbolSize::small, std::nullopt, QString(), header);
    connect(m_pinButton, &QAbstractButton::clicked, m_state, &QuickCaptureState::togglePinned);
    layout->addWidget(m_pinButton);
    m_closeButton = new CaptureToggle(QStringLiteral("xmark"), closeSymbol, std::nullopt, tr("Close (Esc)"), header);
    m_closeButton->setFace(QStringLiteral("xmark"), ZEL::inkFaint);
    connect(m_closeButton, &QAbstractButton::clicked, this, &QuickCaptureView::close);
    layout->addWidget(m_closeButton);
    return header;
}

QWidget *QuickCaptureView::buildEditor(QWidget *parent)
{
    auto *box = new EditorBox(parent);
    auto *layout = column(box, 0, Spacing::all(Spacing::sm));
    m_editor = new CaptureTextEdit(minEditor, maxEditor, tr("Capture a thought…   Ctrl+Return to save"), box);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::PlaceholderText, ZEL::inkGhost.resolve(this));
    palette.setColor(QPalette::Text, ZEL::ink.resolve(this));
    m_editor->setPalette(palette);
    // The editor opens with the state's current text and the cursor at its end, so typing carries
    // on after it.
    m_editor->setPlainText(m_state->text());
    m_editor->moveCursor(QTextCursor::End);
    m_editor->setFixedHeight(int(minEditor));
    layout->addWidget(m_editor);

    // Each keystroke sends the whole plain text to the state. refresh() then finds the editor
    // already equal and does not call setPlainText, which would reset the cursor and emit
    // textChanged again.
    connect(m_editor, &QTextEdit::textChanged, this, [this] { m_state->setText(m_editor->toPlainText()); });
    // The height is rounded to whole pixels and fixed, then the host is told so the panel can
    // resize to fit.
    connect(m_editor, &CaptureTextEdit::heightChanged, this, [this](qreal height) {
        m_editor->setFixedHeight(qRound(height));
        Q_EMIT contentHeightChanged();
    });
    connect(m_editor, &CaptureTextEdit::commitRequested, m_state, &QuickCaptureState::save);
    connect(m_editor, &CaptureTextEdit::cancelRequested, this, &QuickCaptureView::close);
    return box;
}

QWidget *QuickCaptureView::buildFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    auto *layout = row(footer, Spacing::sm);

    // The picker reads and writes the state's space through the binding, with two options whose
    // labels are the capitalised values.
    m_spacePicker = new ZELSegmented<QString>(
        {QStringLiteral("session"), QStringLiteral("user")}, m_state->spaceBinding(),
        [](const QString &option) { return option == QLatin1String("session") ? QStringLiteral("Session") : QStringLiteral("User"); },
        footer);
    layout->addWidget(m_spacePicker);

    m_evergreenToggle = new CaptureToggle(QStringLiteral("star"), SymbolSize::small, tr("Evergreen"),
                                          tr("Pin as evergreen — never auto-archived"), footer);
    connect(m_evergreenToggle, &QAbstractButton::clicked, m_state, &QuickCaptureState::toggleEvergreen);
    layout->addWidget(m_evergreenToggle);

    m_tagsToggle = new CaptureToggle(QStringLiteral("tag"), SymbolSize::small, std::nullopt, tr("Add tags"), footer);
    // The field has no parent here; the constructor hands it to zelField afterwards.
    m_tagsField = new QLineEdit;
    m_tagsField->setPlaceholderText(QStringLiteral("tag1, tag2"));
    connect(m_tagsField, &QLineEdit::textChanged, m_state, &QuickCaptureState::setTags);
    // Opening the row focuses the field so tags can be typed at once; the height signal fires in
    // both directions, because the row appears or goes.
    connect(m_tagsToggle, &QAbstractButton::clicked, this, [this] {
        m_state->toggleTags();
        if (m_state->showsTags())
            m_tagsField->setFocus();
        Q_EMIT contentHeightChanged();
    });
    layout->addWidget(m_tagsToggle);
    layout->addStretch(1);

    m_savedMark = new SymbolImage(QStringLiteral("checkmark"), savedSymbol, ZEL::okGreen, footer);
    layout->addWidget(m_savedMark);
    m_statusLabel = label(TextRole::monoCaption, QString(), ZEL::inkFaint, footer);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel->setMaximumWidth(int(statusMaxWidth));
    layout->addWidget(m_statusLabel);

    // refresh() enables the button only while canSave() holds.
    m_saveButton = new ZelButton(tr("Save"), ZELPrimary{ZELControlSize::regular}, footer);
    m_saveButton->setToolTip(tr("Save (Ctrl+Return)"));
    connect(m_saveButton, &QAbstractButton::clicked, m_state, &QuickCaptureState::save);
    layout->addWidget(m_saveButton);
    return footer;
}

QColor QuickCaptureView::statusColour() const
{
    return m_statusLabel->resolvedColour();
}

// After detach() the callback is null and this does nothing.
void QuickCaptureView::close()
{
    if (m_onClose)
        m_onClose();
}

void QuickCaptureView::refresh()
{
    if (m_editor->toPlainText() != m_state->text())
        m_editor->setPlainText(m_state->text());
    // QLineEdit::setText emits textChanged and so calls setTags; the comparison keeps that echo,
    // and the cursor reset, from happening when the field already matches.
    if (m_tagsField->text() != m_state->tags())
        m_tagsField->setText(m_state->tags());
    m_tagsRow->setVisible(m_state->showsTags());
    // What is being stored stays as it was sent until the engine answers.
    const bool saving = m_state->isSaving();
    // The tags field, space picker and evergreen toggle are locked with the editor. Pin, close and
    // the tags toggle stay usable, since they do not change what is stored.
    if (m_editor->isReadOnly() != saving)
        m_editor->setReadOnly(saving);
    m_tagsField->setReadOnly(saving);
    m_spacePicker->setEnabled(!saving);
    m_evergreenToggle->setEnabled(!saving);

    const bool pinned = m_state->pinned();
    m_pinButton->setFace(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"), pinned ? ZEL::ink : ZEL::inkFaint);
    m_pinButton->setToolTip(pinned ? tr("Pinned — stays open on focus loss") : tr("Auto-close when focus is lost"));
    const bool evergreen = m_state->evergreen();
    m_evergreenToggle->setFace(evergreen ? QStringLiteral("star.fill") : QStringLiteral("star"), evergreen ? ZEL::ink : ZEL::inkMid);
    // The tag icon also lights while the row is hidden if tags are entered, so hidden tags are not
    // forgotten.
    const bool tagsLit = m_state->showsTags() || !m_state->tags().isEmpty();
    m_tagsToggle->setFace(QStringLiteral("tag"), tagsLit ? ZEL::ink : ZEL::inkMid);

    const auto error = m_state->errorMessage();
    m_statusLabel->setColour(m_state->statusColour());
    const QFontMetrics metrics(m_statusLabel->font());
    // labelText is applied first, then the result is cut with a trailing ellipsis at 180 px; the
    // tooltip below keeps the whole error readable.
    m_statusLabel->setText(metrics.elidedText(labelText(m_state->statusText()), Qt::ElideRight, int(statusMaxWidth)));
    m_statusLabel->setToolTip(error ? labelText(*error) : QString());
    // An error hides the checkmark even if an earlier save succeeded.
    m_savedMark->setVisible(!error && m_state->isSaved());
    m_saveButton->setEnabled(m_state->canSave());
}

void QuickCaptureView::detach()
{
    // The state is detached first, so its delayed close and any late outcome stop, then both
    // callbacks are dropped.
    m_state->detach();
    m_onClose = nullptr;
    m_onPinnedChange = nullptr;
}

void QuickCaptureView::paintBackground(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // This uses the same 0.25 inset as the editor box, for the same 0.5 hairline, with the panel's
    // 16 pt corners.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    // A nearly opaque page fill stands in for the blurred material.
    painter.fillPath(path, ZEL::bgPage.resolve(this, 0.96));
    painter.setPen(QPen(ZEL::hairline.resolve(this), 0.5));
    painter.drawPath(path);
}

} // namespace olvane::app
