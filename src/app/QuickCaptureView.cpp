#include "app/QuickCaptureView.h"

#include "api/ApiClient.h"
#include "app/CaptureTextEdit.h"
#include "app/CaptureToggle.h"
#include "model/GraphemeText.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Inputs.h"
#include "ui/LoadState.h"
#include "ui/SmallViews.h"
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

QuickCaptureDraft &QuickCaptureDraft::shared()
{
    static QuickCaptureDraft draft;
    return draft;
}

QStringList parseCaptureTags(const QString &raw)
{
    QStringList tags{QStringLiteral("quick_capture")};
    const auto isTrimmed = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    for (const QString &piece : raw.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype begin = 0;
        qsizetype end = piece.size();
        while (begin < end && isTrimmed(piece.at(begin)))
            ++begin;
        while (end > begin && isTrimmed(piece.at(end - 1)))
            --end;
        if (end > begin)
            tags.append(piece.sliced(begin, end - begin));
    }
    return tags;
}

namespace {

constexpr qreal statusMaxWidth = 180;

// The editor's box: a faint ink fill with a soft hairline, 10 pt around the editor.
class EditorBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        QPainterPath path;
        path.addRoundedRect(box, 10, 10);
        painter.fillPath(path, ZEL::ink.resolve(this, 0.045));
        painter.setPen(QPen(ZEL::hairlineSoft.resolve(this), 0.5));
        painter.drawPath(path);
    }
};

} // namespace

QuickCaptureView::QuickCaptureView(api::ApiClient *api, bool initialPinned, std::function<void(bool)> onPinnedChange,
                                   std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_onPinnedChange(std::move(onPinnedChange))
    , m_onClose(std::move(onClose))
    , m_space(QuickCaptureDraft::shared().space)
    , m_pinned(initialPinned)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(panelWidth);
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeDelay);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(buildHeader());
    layout->addWidget(buildEditor());
    layout->addWidget(buildFooter());
    m_tagsRow = zelField(m_tagsField, true);
    m_tagsRow->setVisible(false);
    layout->addWidget(m_tagsRow);

    connect(m_space.notifier(), &Notifier::changed, this, [this] { QuickCaptureDraft::shared().space = m_space.get(); });
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] { save(); });
    refresh();
}

QWidget *QuickCaptureView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ZELLogoPill(16, false, header));
    row->addWidget(new ZelLabel(tr("Quick capture"), systemFont(12.5, QFont::Medium), ZEL::ink, header));
    row->addStretch(1);
    m_pinButton = new CaptureToggle(QStringLiteral("pin"), 11, std::nullopt, QString(), header);
    connect(m_pinButton, &QAbstractButton::clicked, this, &QuickCaptureView::togglePinned);
    row->addWidget(m_pinButton);
    m_closeButton = new CaptureToggle(QStringLiteral("xmark"), 10, std::nullopt, tr("Close (Esc)"), header);
    m_closeButton->setFace(QStringLiteral("xmark"), ZEL::inkFaint);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    row->addWidget(m_closeButton);
    return header;
}

QWidget *QuickCaptureView::buildEditor()
{
    auto *box = new EditorBox(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    m_editor = new CaptureTextEdit(minEditor, maxEditor, tr("Capture a thought…   Ctrl+Return to save"), box);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::PlaceholderText, ZEL::inkGhost.resolve(this));
    palette.setColor(QPalette::Text, ZEL::ink.resolve(this));
    m_editor->setPalette(palette);
    m_editor->setPlainText(QuickCaptureDraft::shared().text);
    m_editor->moveCursor(QTextCursor::End);
    m_editor->setFixedHeight(int(minEditor));
    layout->addWidget(m_editor);

    connect(m_editor, &QTextEdit::textChanged, this, [this] {
        QuickCaptureDraft::shared().text = text();
        refresh();
    });
    connect(m_editor, &CaptureTextEdit::heightChanged, this, [this](qreal height) {
        m_editor->setFixedHeight(qRound(height));
        Q_EMIT contentHeightChanged();
    });
    connect(m_editor, &CaptureTextEdit::commitRequested, this, [this] { save(); });
    connect(m_editor, &CaptureTextEdit::cancelRequested, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    return box;
}

QWidget *QuickCaptureView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    row->addWidget(new ZELSegmented<QString>({QStringLiteral("session"), QStringLiteral("user")}, m_space.binding(),
                                             [](const QString &option) {
                                                 return option == QLatin1String("session") ? QStringLiteral("Session")
                                                                                           : QStringLiteral("User");
                                             },
                                             footer));

    m_evergreenToggle = new CaptureToggle(QStringLiteral("star"), 11, tr("Evergreen"),
                                          tr("Pin as evergreen — never auto-archived"), footer);
    connect(m_evergreenToggle, &QAbstractButton::clicked, this, [this] {
        m_evergreen = !m_evergreen;
        refresh();
    });
    row->addWidget(m_evergreenToggle);

    m_tagsToggle = new CaptureToggle(QStringLiteral("tag"), 11, std::nullopt, tr("Add tags"), footer);
    m_tagsField = new QLineEdit;
    m_tagsField->setPlaceholderText(QStringLiteral("tag1, tag2"));
    connect(m_tagsField, &QLineEdit::textChanged, this, &QuickCaptureView::refresh);
    connect(m_tagsToggle, &QAbstractButton::clicked, this, [this] {
        m_showTags = !m_showTags;
        m_tagsRow->setVisible(m_showTags);
        if (m_showTags)
            m_tagsField->setFocus();
        refresh();
        Q_EMIT contentHeightChanged();
    });
    row->addWidget(m_tagsToggle);
    row->addStretch(1);

    m_savedMark = new SymbolImage(QStringLiteral("checkmark"), 9, ZEL::okGreen, footer);
    row->addWidget(m_savedMark);
    m_statusLabel = new ZelLabel(QString(), systemFont(10, QFont::Normal, true), ZEL::inkFaint, footer);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel->setMaximumWidth(int(statusMaxWidth));
    row->addWidget(m_statusLabel);

    m_saveButton = new ZelButton(tr("Save"), ZELPrimary{ZELControlSize::regular}, footer);
    m_saveButton->setToolTip(tr("Save (Ctrl+Return)"));
    connect(m_saveButton, &QAbstractButton::clicked, this, [this] { save(); });
    row->addWidget(m_saveButton);
    return footer;
}

QString QuickCaptureView::text() const
{
    return m_editor->toPlainText();
}

bool QuickCaptureView::isBlank() const
{
    return text().trimmed().isEmpty();
}

QString QuickCaptureView::statusText() const
{
    if (m_error)
        return *m_error;
    if (m_saved)
        return tr("Saved");
    if (m_saving)
        return tr("Saving…");
    return QString::number(model::graphemeCount(text()));
}

QColor QuickCaptureView::statusColour() const
{
    return m_statusLabel->resolvedColour();
}

void QuickCaptureView::togglePinned()
{
    m_pinned = !m_pinned;
    refresh();
    if (m_onPinnedChange)
        m_onPinnedChange(m_pinned);
}

void QuickCaptureView::refresh()
{
    m_pinButton->setFace(m_pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"), m_pinned ? ZEL::ink : ZEL::inkFaint);
    m_pinButton->setToolTip(m_pinned ? tr("Pinned — stays open on focus loss") : tr("Auto-close when focus is lost"));
    m_evergreenToggle->setFace(m_evergreen ? QStringLiteral("star.fill") : QStringLiteral("star"),
                               m_evergreen ? ZEL::ink : ZEL::inkMid);
    const bool tagsLit = m_showTags || !m_tagsField->text().isEmpty();
    m_tagsToggle->setFace(QStringLiteral("tag"), tagsLit ? ZEL::ink : ZEL::inkMid);

    const QString status = statusText();
    ZelToken colour = ZEL::inkFaint;
    if (m_error)
        colour = ZEL::errorRed;
    else if (m_saved)
        colour = ZEL::okGreen;
    else if (m_saving)
        colour = ZEL::inkMid;
    else if (model::graphemeCount(text()) > maxChars)
        colour = ZEL::errorRed;
    m_statusLabel->setColour(colour);
    const QFontMetrics metrics(m_statusLabel->font());
    m_statusLabel->setText(metrics.elidedText(labelText(status), Qt::ElideRight, int(statusMaxWidth)));
    m_statusLabel->setToolTip(m_error ? labelText(*m_error) : QString());
    m_savedMark->setVisible(!m_error && m_saved);
    m_saveButton->setEnabled(!isBlank() && !m_saving);
}

QCoro::Task<> QuickCaptureView::save()
{
    if (m_saving || isBlank() || !m_api)
        co_return;
    m_saving = true;
    m_error.reset();
    refresh();
    const QString content = text();
    const QStringList tags = parseCaptureTags(m_tagsField->text());
    QPointer<QuickCaptureView> self(this);
    const api::ApiResult<void> result = co_await m_api->createMemory(content, QStringLiteral("episodic"), m_space.get(), tags,
                                                                     m_evergreen);
    // Saved while the panel closed: the draft must not bring the text back.
    if (result && QuickCaptureDraft::shared().text == content)
        QuickCaptureDraft::shared().text.clear();
    if (!self)
        co_return;
    if (result) {
        m_saved = true;
        m_editor->clear();
        m_tagsField->clear();
        m_closeTimer.start();
    } else {
        m_error = humanMessage(result.error());
    }
    m_saving = false;
    refresh();
}

void QuickCaptureView::detach()
{
    m_closeTimer.stop();
    m_onClose = nullptr;
    m_onPinnedChange = nullptr;
}

void QuickCaptureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), cornerRadius, cornerRadius);
    // A nearly opaque page fill stands in for the blurred material.
    painter.fillPath(path, ZEL::bgPage.resolve(this, 0.96));
    painter.setPen(QPen(ZEL::hairline.resolve(this), 0.5));
    painter.drawPath(path);
}

} // namespace olvane::app
