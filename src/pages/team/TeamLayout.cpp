/*
 * Builds shared widgets for the team pages. It provides a two-column split whose list width is
 * worked out again on every resize, centred placeholders, titles, a small toggle button, themed
 * fields and an error line. It also provides an overlay that stacks an action banner over a
 * content widget in one grid cell.
 */
#include "pages/team/TeamLayout.h"

#include "ui/ActionBanner.h"
#include "ui/Buttons.h"
#include "ui/Fields.h"
#include "ui/Rule.h"
#include "ui/SmallViews.h"
#include "ui/Spacing.h"
#include "ui/TextRoles.h"
#include "ui/ZelLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace olvane::pages::team {

namespace ZEL = ui::ZEL;

namespace {

constexpr ui::TextStyle columnTitleStyle{20, QFont::Normal, false, 0, true};
// Gap in points between the banner and the bottom edge of the content.
constexpr int bannerLift = 16;

// A widget filled with one token.
class Filled : public QWidget
{
public:
    Filled(const ui::ZelToken &fill, QWidget *parent)
        : QWidget(parent)
        , m_fill(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The token is resolved at each paint rather than kept as a colour, so the fill follows
        // what the token resolves to for this widget at that time.
        painter.fillRect(rect(), m_fill.resolve(this));
    }

private:
    ui::ZelToken m_fill;
};

} // namespace

SplitPane::SplitPane(qreal fraction, int minimum, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_minimum(minimum)
{
    auto *row = ui::row(this, 0);
    m_list = new Filled(ZEL::bgPanel, this);
    m_detail = new Filled(ZEL::bgPage, this);
    row->addWidget(m_list);
    row->addWidget(new ui::Rule(Qt::Vertical, ZEL::hairlineSoft, this));
    row->addWidget(m_detail, 1);
    // Until the first resize, the list column sits at the minimum width.
    m_list->setFixedWidth(minimum);
}

int SplitPane::listWidthFor(int width, qreal fraction, int minimum)
{
    // Example: a fraction of 0.25 of 1000 gives 250, and 0.25 of 800 gives 200, which a minimum of
    // 280 raises to 280. The int cast truncates any fraction of a point.
    return std::max(int(fraction * width), minimum);
}

void SplitPane::resizeEvent(QResizeEvent *event)
{
    // Only the list width is set; the detail column was added with stretch 1, so it takes whatever
    // width remains.
    m_list->setFixedWidth(listWidthFor(width(), m_fraction, m_minimum));
    QWidget::resizeEvent(event);
}

QWidget *placeholder(const QString &symbol, const QString &title, const QString &hint, QWidget *parent)
{
    auto *pane = new QWidget(parent);
    auto *column = ui::column(pane, ui::Spacing::s);
    column->addStretch(1);
    column->addWidget(new ui::SymbolImage(symbol, 28, ZEL::inkGhost, pane), 0, Qt::AlignHCenter);
    column->addWidget(ui::label(ui::TextStyle{13}, title, ZEL::inkMid, pane), 0, Qt::AlignHCenter);
    auto *hintLabel = ui::label(ui::TextRole::callout, hint, ZEL::inkGhost, pane);
    hintLabel->setWordWrap(true);
    hintLabel->setAlignment(Qt::AlignHCenter);
    // The whole width, so its height is measured at the width it wraps at.
    column->addWidget(hintLabel);
    column->addStretch(1);
    // Horizontal margins only; the two stretches centre the content vertically.
    column->setContentsMargins(ui::Spacing::xl, 0, ui::Spacing::xl, 0);
    return pane;
}

QWidget *columnTitle(const QString &text, QWidget *parent)
{
    return ui::label(columnTitleStyle, text, ZEL::ink, parent);
}

ui::ZelButton *formToggle(QWidget *parent)
{
    auto *button = new ui::ZelButton(QString(), QStringLiteral("plus"), ui::ZELPrimary{ui::ZELControlSize::small}, parent);
    // Fixed at 20 by 20 whatever the small control size would make it.
    button->setFixedSize(20, 20);
    return button;
}

QWidget *themedField(QLineEdit *field, const QString &placeholderText)
{
    field->setPlaceholderText(placeholderText);
    auto *chrome = ui::zelField(field, true);
    chrome->setFill(ZEL::bgPage);
    return chrome;
}

ErrorLine::ErrorLine(QWidget *parent)
    : QWidget(parent)
{
    auto *row = ui::row(this, 0);
    auto *text = ui::label(ui::TextRole::callout, QString(), ZEL::errorRed, this);
    text->setWordWrap(true);
    // Plain text, so any markup in an error message is shown as written.
    text->setTextFormat(Qt::PlainText);
    m_label = text;
    row->addWidget(text, 1);
    hide();
}

void ErrorLine::setMessage(const std::optional<QString> &message)
{
    // An empty optional clears the text and hides the line; an empty string still shows it.
    static_cast<ui::ZelLabel *>(m_label)->setText(message.value_or(QString()));
    // Visibility follows has_value alone, not the length of the text.
    setVisible(message.has_value());
}

QString ErrorLine::text() const
{
    return static_cast<ui::ZelLabel *>(m_label)->text();
}

void syncText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}

UnderActionBanner::UnderActionBanner(QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    auto *stack = new QGridLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The content and the holder share cell (0, 0); the holder is added later and stacks above the
    // content.
    stack->addWidget(content, 0, 0);
    auto *holder = new QWidget(this);
    // The holder covers the whole cell, so without this it would take the clicks meant for the
    // content under it.
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *column = ui::column(holder, 0, QMargins(0, 0, 0, bannerLift));
    m_banner = new ui::ActionBanner(holder);
    // The stretch pushes the banner to the bottom, and the bottom margin lifts it bannerLift
    // points from the edge.
    column->addStretch(1);
    column->addWidget(m_banner, 0, Qt::AlignHCenter);
    stack->addWidget(holder, 0, 0);
}

} // namespace olvane::pages::team
