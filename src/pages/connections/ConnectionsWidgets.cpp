/*
 * Shared building blocks for the connections page's cards and guides: clipboard copying, labels
 * made from Markdown or plain text, symbol-only buttons, a status dot row, text that hides a
 * token, a copy button that confirms itself, a disclosure header and the frame of a guide sheet.
 * SecretText keeps the real text and the part to mask, and every change goes through its
 * refresh(), which redraws the label and the reveal button together. CopyButton leaves its
 * confirmation timing to a SavedFlag and redraws on each change of that flag. GuideSheet builds
 * its header, scrolling body and footer once, and subclasses fill body().
 */
#include "pages/connections/ConnectionsWidgets.h"

#include "ui/Buttons.h"
#include "ui/Modal.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/InlineMarkdown.h"
#include "ui/Spacing.h"
#include "ui/Swatch.h"
#include "ui/ZelLabel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace olvane::pages::connections {

using namespace Qt::Literals::StringLiterals;
namespace ZEL = ui::ZEL;

void copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString maskedSecret()
{
    return u"••••••••"_s;
}

// The format is forced to rich text, so any markup in the converted HTML is rendered rather than
// shown; run-time strings go through plainText instead.
ui::ZelLabel *styledText(const QString &markdown, const ui::TextStyle &role, const ui::ZelToken &colour, QWidget *parent)
{
    auto *text = ui::label(role, QString(), colour, parent);
    text->setTextFormat(Qt::RichText);
    text->setText(ui::inlineMarkdownHtml(markdown));
    text->setWordWrap(true);
    return text;
}

ui::ZelLabel *plainText(const QString &text, const ui::TextStyle &role, const ui::ZelToken &colour, QWidget *parent)
{
    auto *label = ui::label(role, text, colour, parent);
    label->setWordWrap(true);
    return label;
}

namespace {

// No title, only a symbol, in the small ghost style; the tooltip is its only words.
class SymbolButton : public ui::ZelButton
{
public:
    SymbolButton(const QString &symbol, const QString &tooltip, QWidget *parent)
        : ZelButton(QString(), symbol, ui::ZELGhost{ui::ZELControlSize::small, ZEL::inkMid}, parent)
    {
        setToolTip(tooltip);
    }
    // The tooltip is read at query time, so a later setToolTip (as SecretText::refresh does) also
    // renames the button for assistive tools.
    ui::ZelAccessibleInfo accessibleInfo() const override
    {
        ui::ZelAccessibleInfo info = ZelButton::accessibleInfo();
        info.label = toolTip();
        return info;
    }
};

} // namespace

ui::ZelButton *symbolButton(const QString &symbol, const QString &tooltip, QWidget *parent)
{
    return new SymbolButton(symbol, tooltip, parent);
}

// The dot starts faint and the label empty until setStatus; the trailing stretch keeps both
// against the left edge.
StatusLine::StatusLine(QWidget *parent)
    : QWidget(parent)
    , m_dot(new ui::Swatch(6, ZEL::inkFaint, ui::Swatch::Shape::circle, this))
    , m_label(ui::label(ui::TextRole::caption, QString(), ZEL::inkMid, this))
{
    auto *row = ui::row(this, ui::Spacing::xxs);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_label);
    row->addStretch(1);
}

void StatusLine::setStatus(const QString &label, const ui::ZelToken &dot)
{
    m_label->setText(label);
    m_dot->setColour(dot);
}

QString StatusLine::label() const
{
    return m_label->text();
}

ui::ZelToken StatusLine::dotColour() const
{
    return m_dot->colour();
}

// The reveal button always exists; the copy button exists only for Copy::button, so m_copy stays
// null with Copy::none. The copy lambda reads m_text, the unmasked text, whatever the reveal
// state; mouse selection on the label only reaches what is shown, bullets included.
SecretText::SecretText(const ui::TextStyle &font, Copy copy, const QString &copyTooltip, QWidget *parent)
    : QWidget(parent)
    , m_label(ui::label(font, QString(), ZEL::ink, this))
    , m_reveal(symbolButton(u"eye"_s, u"Reveal token"_s, this))
{
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setWordWrap(false);
    auto *row = ui::row(this, ui::Spacing::xxs);
    row->addWidget(m_label, 1, Qt::AlignTop);
    row->addWidget(m_reveal, 0, Qt::AlignTop);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!m_revealed); });
    if (copy == Copy::button) {
        m_copy = symbolButton(u"doc.on.doc"_s, copyTooltip, this);
        row->addWidget(m_copy, 0, Qt::AlignTop);
        connect(m_copy, &QAbstractButton::clicked, this, [this] { copyToClipboard(m_text); });
    }
}

void SecretText::setText(const QString &text, const QString &secret)
{
    // Same text and same secret: nothing to redraw.
    if (text == m_text && secret == m_secret)
        return;
    m_text = text;
    m_secret = secret;
    refresh();
}

QString SecretText::shownText() const
{
    if (m_revealed || m_secret.isEmpty())
        return m_text;
    // Copies first because QString::replace works in place; every occurrence is masked. Example:
    // text "Bearer abc123" and secret "abc123" show as "Bearer ••••••••", and the fixed eight
    // bullets do not give away the token's length.
    return QString(m_text).replace(m_secret, maskedSecret());
}

void SecretText::setRevealed(bool revealed)
{
    m_revealed = revealed;
    refresh();
}

bool SecretText::hasRevealButton() const
{
    // isHidden rather than isVisible, so the answer holds even while this widget itself is off
    // screen.
    return !m_reveal->isHidden();
}

void SecretText::refresh()
{
    m_label->setText(shownText());
    // Nothing to hide: no button that would pretend otherwise.
    m_reveal->setVisible(!m_secret.isEmpty() && m_text.contains(m_secret));
    // Symbol and tooltip name what the next click will do.
    m_reveal->setSymbol(m_revealed ? u"eye.slash"_s : u"eye"_s);
    m_reveal->setToolTip(m_revealed ? u"Hide token"_s : u"Reveal token"_s);
}

// The text arrives as a function, so the value copied is read at click time, not at construction.
CopyButton::CopyButton(const QString &title, std::function<QString()> text, std::chrono::milliseconds confirmFor,
                       DelayScheduler scheduler, const ui::ButtonStyle &style, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_text(std::move(text))
    , m_copied(new SavedFlag(confirmFor, std::move(scheduler), this))
    , m_button(new ui::ZelButton(title, u"doc.on.doc"_s, style, this))
{
    auto *row = ui::row(this, 0);
    row->addWidget(m_button);
    // Copy first, then raise the flag; the flag's changed signal drives refresh(), which swaps the
    // label.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        copyToClipboard(m_text());
        m_copied->raise();
    });
    connect(m_copied, &SavedFlag::changed, this, &CopyButton::refresh);
}

bool CopyButton::confirming() const
{
    return m_copied->isOn();
}

void CopyButton::refresh()
{
    // "Copied!" and the title differ in width, so the layout is asked to measure again.
    m_button->setText(m_copied->isOn() ? u"Copied!"_s : m_title);
    m_button->setSymbol(m_copied->isOn() ? u"checkmark"_s : u"doc.on.doc"_s);
    m_button->updateGeometry();
}

// Return activates it like a click; setOpen(false) at the end makes m_open and the chevron agree
// from the start.
DisclosureHeader::DisclosureHeader(const QString &title, const ui::TextStyle &font, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_title(title)
    , m_chevron(new ui::SymbolImage(u"chevron.down"_s, ui::SymbolSize::small, ZEL::inkMid, this))
{
    enableKeyboard(ReturnKey::activates);
    auto *row = ui::row(this, ui::Spacing::s, {0, ui::Spacing::xxs, 0, ui::Spacing::xxs});
    row->addWidget(ui::label(font, title, ZEL::ink, this));
    row->addStretch(1);
    row->addWidget(m_chevron);
    setOpen(false);
}

// Only the flag and chevron change; showing or hiding the content below is up to whoever listens
// to clicked().
void DisclosureHeader::setOpen(bool open)
{
    m_open = open;
    m_chevron->setSymbol(open ? u"chevron.up"_s : u"chevron.down"_s, ZEL::inkMid);
}

ui::ZelAccessibleInfo DisclosureHeader::accessibleInfo() const
{
    ui::ZelAccessibleInfo info = ZelClickable::accessibleInfo();
    info.label = m_title;
    info.expanded = m_open;
    return info;
}

// The size is fixed; only the middle band scrolls, so the title, close button and "Done" stay in
// view.
GuideSheet::GuideSheet(const QString &symbol, const QString &title, const QString &introMarkdown, QSize size, QWidget *parent)
    : QWidget(parent)
{
    namespace Spacing = ui::Spacing;
    setFixedSize(size);
    auto *column = ui::column(this, 0);

    auto *header = new QWidget(this);
    auto *headerColumn = ui::column(header, Spacing::s, Spacing::all(24));
    auto *titleRow = ui::row(nullptr, Spacing::sm);
    titleRow->addWidget(new ui::SymbolImage(symbol, sheetTitle.points, ZEL::ink, header));
    titleRow->addWidget(styledText(title, sheetTitle, ZEL::ink, header), 1);
    m_close = symbolButton(u"xmark.circle.fill"_s, u"Close"_s, header);
    connect(m_close, &QAbstractButton::clicked, this, &GuideSheet::dismiss);
    titleRow->addWidget(m_close);
    headerColumn->addLayout(titleRow);
    headerColumn->addWidget(styledText(introMarkdown, ui::TextRole::body, ZEL::inkMid, header));
    column->addWidget(header);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the viewport's width and the horizontal bar is off, so blocks wrap
    // rather than scroll sideways; neither the viewport nor the content fills its background, so
    // the sheet's own shows through.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    m_body = ui::column(content, Spacing::xl, Spacing::all(24));
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(new ui::Rule(Qt::Horizontal, ZEL::hairline, this));

    auto *footer = new QWidget(this);
    auto *footerRow = ui::row(footer, 0, Spacing::all(Spacing::xl));
    footerRow->addStretch(1);
    m_done = new ui::ZelButton(u"Done"_s, ui::ZELPrimary{}, footer);
    connect(m_done, &QAbstractButton::clicked, this, &GuideSheet::dismiss);
    footerRow->addWidget(m_done);
    column->addWidget(footer);
}

void GuideSheet::keyPressEvent(QKeyEvent *event)
{
    // Both the main Return key and the keypad Enter press "Done"; any other key goes to QWidget's
    // default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_done->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void GuideSheet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Return reaches "Done" from the moment the guide appears.
    m_done->setFocus(Qt::OtherFocusReason);
}

void GuideSheet::dismiss()
{
    // zelDismiss returns a callable that is invoked at once; both the close button and "Done" end
    // here.
    ui::zelDismiss(this)();
}

} // namespace olvane::pages::connections
