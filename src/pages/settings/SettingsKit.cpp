/*
 * Builds the widgets every settings section is assembled from: section cards, buttons, captioned
 * fields, help text, notice lines, clickable file rows and the paths of the engine's data folder.
 * Most are free functions that return a new widget for the caller's layout. SettingsField is the
 * one text input of the forms: a user's edit goes out through its callback, while the form's
 * refresh writes back with setText without triggering that callback. sectionCard marks each card
 * so that SettingsView::sectionTitles can find it by object name and read its title.
 */
#include "pages/settings/SettingsKit.h"

#include "engine/BuildFlavour.h"
#include "engine/EngineHome.h"
#include "ui/Card.h"
#include "ui/ElidedLabel.h"
#include "ui/Fields.h"
#include "ui/FocusRing.h"
#include "ui/InlineMarkdown.h"
#include "ui/SaveMark.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages {

namespace {

constexpr qreal panelStroke = 0.6;
// Fixed width of the icon column in a FileRow, so titles line up whatever the symbol's width.
constexpr int fileIconColumn = 18;

ui::ZelLabel *hiddenLine(const ui::ZelToken &colour, QWidget *parent)
{
    // Starts empty and hidden; showError gives it text and shows it.
    auto *line = ui::label(ui::TextRole::monoSmall, QString(), colour, parent);
    line->setWordWrap(true);
    line->hide();
    return line;
}

} // namespace

QWidget *sectionCard(const QString &title, QWidget *content)
{
    auto *section = new QWidget;
    // SettingsView::sectionTitles finds the cards by this object name and reads the title back
    // from the accessible name, so both must be kept as set here.
    section->setObjectName(QStringLiteral("settingsSection"));
    section->setAccessibleName(title);
    auto *column = ui::column(section, ui::Spacing::sm);
    column->addWidget(new ui::SectionLabel(title, ui::ZEL::inkMid, ui::ZEL::ink, section));
    auto *panel = new ui::Card(section);
    panel->setStroke(ui::ZEL::hairline, 1.0, panelStroke);
    auto *inside = ui::column(panel, ui::Spacing::sm, ui::Spacing::all(ui::Spacing::ml));
    inside->addWidget(content);
    column->addWidget(panel);
    return section;
}

ui::ZelButton *primaryButton(const QString &title)
{
    auto *button = new ui::ZelButton(title, ui::ZELPrimary{ui::ZELControlSize::small});
    // The fixed policy keeps the button at its natural width inside a row instead of stretching.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

ui::ZelButton *plainButton(const QString &title, const ui::ZelToken &colour)
{
    auto *button = new ui::ZelButton(title, ui::ZELGhost{ui::ZELControlSize::small, colour});
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QWidget *labeledField(const QString &label, QWidget *content)
{
    auto *box = new QWidget;
    auto *column = ui::column(box, ui::Spacing::xxs);
    auto *caption = ui::label(ui::TextRole::monoSmall, label, ui::ZEL::inkGhost, box);
    // A field that hands focus to an inner widget, as SettingsField does to its QLineEdit, gets
    // that inner widget as the caption's buddy, so the caption moves focus to where typing
    // happens.
    caption->setBuddy(content->focusProxy() ? content->focusProxy() : content);
    column->addWidget(caption);
    column->addWidget(content);
    // The name goes on the container and on its focus proxy, since the proxy is what takes focus.
    content->setAccessibleName(label);
    if (QWidget *proxy = content->focusProxy())
        proxy->setAccessibleName(label);
    return box;
}

SettingsField::SettingsField(const QString &placeholder, bool secure, std::function<void(const QString &)> onEdit,
                             QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
{
    m_edit->setPlaceholderText(placeholder);
    m_chrome = ui::zelField(m_edit, true);
    m_chrome->setFill(ui::ZEL::bgPage);
    auto *box = ui::row(this, 0);
    box->addWidget(m_chrome);
    // Focusing the field, by tab or through a buddy caption, puts the cursor in the line edit.
    setFocusProxy(m_edit);
    setSecure(secure);
    // textEdited fires for typing and pasting but not for setText, so the form's own updates never
    // come back through onEdit.
    connect(m_edit, &QLineEdit::textEdited, this, [onEdit = std::move(onEdit)](const QString &text) { onEdit(text); });
}

void SettingsField::setText(const QString &text)
{
    // Section refreshes call setText after every keystroke. Rewriting the same text would move
    // QLineEdit's cursor to the end, so an unchanged value is left alone.
    if (m_edit->text() == text)
        return;
    m_edit->setText(text);
}

void SettingsField::setSecure(bool secure)
{
    // Password echo masks the text; Normal shows it, as when a token is revealed.
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void SettingsField::setPlaceholder(const QString &placeholder)
{
    m_edit->setPlaceholderText(placeholder);
}

void SettingsField::setFill(const ui::ZelToken &fill)
{
    m_chrome->setFill(fill);
}

ui::ZelLabel *richHelp(const QString &markdown, const ui::TextStyle &role, QWidget *parent)
{
    auto *text = ui::label(role, QString(), ui::ZEL::inkGhost, parent);
    text->setTextFormat(Qt::RichText);
    // The markdown is converted to HTML once here, and the label renders it as rich text.
    text->setText(ui::inlineMarkdownHtml(markdown));
    text->setWordWrap(true);
    return text;
}

QWidget *actionRow(std::initializer_list<QWidget *> items, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, ui::Spacing::s);
    for (QWidget *item : items)
        row->addWidget(item);
    // The trailing stretch takes the spare width, keeping the items packed at the leading edge.
    row->addStretch(1);
    return box;
}

QWidget *symbolNote(const QString &symbol, const QString &text, const ui::ZelToken &colour, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = ui::row(box, ui::Spacing::xs);
    // Both are top-aligned so the symbol stays beside the first line when the text wraps.
    row->setAlignment(Qt::AlignTop);
    row->addWidget(new ui::SymbolImage(symbol, 10, colour, box), 0, Qt::AlignTop);
    auto *line = ui::label(ui::TextRole::monoCaption, text, colour, box);
    line->setWordWrap(true);
    row->addWidget(line, 1);
    return box;
}

ui::ZelLabel *errorLine(QWidget *parent)
{
    return hiddenLine(ui::ZEL::errorRed, parent);
}

ui::ZelLabel *warningLine(QWidget *parent)
{
    return hiddenLine(ui::ZEL::warnAmber, parent);
}

void showError(ui::ZelLabel *line, const std::optional<QString> &error)
{
    // One optional sets both text and visibility: nullopt clears and hides the line.
    line->setText(error.value_or(QString()));
    line->setVisible(error.has_value());
}

QWidget *savedIndicator(const QString &text)
{
    auto *mark = new ui::SaveMark(text);
    // Always built in the saved state; callers show or hide the widget to signal a save.
    mark->setState(true, QString());
    return mark;
}

FileRow::FileRow(const QString &icon, const QString &title, const QString &subtitle, const ui::ZelToken &colour,
                 std::function<void()> action, QWidget *parent)
    : ZelClickable(parent, 0)
    , m_title(title)
    , m_subtitle(new ui::ElidedLabel(subtitle, ui::systemFont(10, QFont::Normal, true), ui::ZEL::inkMid))
    , m_action(std::move(action))
{
    // Lets the row take focus and be activated from the keyboard as well as by clicking.
    enableKeyboard();
    auto *row = ui::row(this, ui::Spacing::sm, {ui::Spacing::sm, 9, ui::Spacing::sm, 9});
    auto *symbol = new ui::SymbolImage(icon, ui::SymbolSize::large, colour, this);
    symbol->setFixedWidth(fileIconColumn);
    row->addWidget(symbol);
    auto *texts = ui::column(nullptr, 2);
    texts->addWidget(ui::label(ui::TextRole::headline, title, ui::ZEL::ink, this));
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    row->addWidget(new ui::SymbolImage(QStringLiteral("chevron.right"), 9, ui::ZEL::inkGhost, this));
}

QString FileRow::subtitle() const
{
    // The label may show an elided version; this returns the whole path.
    return m_subtitle->fullText();
}

void FileRow::setSubtitle(const QString &subtitle)
{
    m_subtitle->setFullText(subtitle);
}

void FileRow::activate()
{
    // A row built without an action does nothing when activated.
    if (m_action)
        m_action();
}

void FileRow::paintEvent(QPaintEvent *)
{
    // The row paints nothing of its own apart from a focus ring while it has focus; its children
    // draw the rest.
    if (!hasFocus())
        return;
    QPainter painter(this);
    ui::paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), this);
}

DataFolder DataFolder::current()
{
    // A fresh EngineHome is made on each call, so the paths follow the home folder as it is now.
    const engine::EngineHome home;
    return {home.olvaneDir(), home.serverLogPath(), home.configPath()};
}

QString DataFolder::shortName()
{
    // Chosen by build flavour on each call.
    return engine::isEnterpriseBuild() ? QStringLiteral("~/.olvane-enterprise") : QStringLiteral("~/.olvane");
}

} // namespace olvane::pages
