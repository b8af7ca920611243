/*
 * FieldChromeBase paints a token fill and a border that blends from hairline to ink as the watched
 * QLineEdit gains focus, and adopt() hooks that field's focus, colours and accessible name.
 * ZELFieldChrome wraps a page's existing field in this chrome with set paddings, while
 * ZELSearchField builds its own field, a clear button and an optional hint badge, and keeps the
 * field's text and a QString binding in step through sync().
 */
#include "ui/Fields.h"

#include "ui/Clickable.h"
#include "ui/Painting.h"
#include "ui/Pointer.h"
#include "ui/Symbols.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

namespace olvane::ui {

FieldChromeBase::FieldChromeBase(qreal focusOpacity, QWidget *parent)
    : QWidget(parent)
    , m_focusOpacity(focusOpacity)
    , m_focus(this, Motion::hoverMs)
{
    setAttribute(Qt::WA_Hover);
}

void FieldChromeBase::adopt(QLineEdit *field)
{
    m_field = field;
    // The filter sees the field's focus and show events, which the chrome itself never receives.
    field->installEventFilter(this);
    applyFieldColours();
    nameFieldFromPlaceholder();
    connect(&Appearance::instance(), &Appearance::changed, this, &FieldChromeBase::applyFieldColours);
}

// The platform palette's placeholder is meant for its own field backgrounds, not the pill fill:
// in dark it is near black on #1C1C1C.
void FieldChromeBase::applyFieldColours()
{
    if (!m_field)
        return;
    const QColor text = ZEL::ink.resolve(this);
    const QColor placeholder = ZEL::inkFaint.resolve(this);
    QPalette pal = m_field->palette();
    // Skipped when the colours already match, so the field's palette is not set again needlessly.
    if (pal.color(QPalette::Text) == text && pal.color(QPalette::PlaceholderText) == placeholder)
        return;
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::PlaceholderText, placeholder);
    m_field->setPalette(pal);
}

// A field without a label of its own is announced by its placeholder, unless the page named it.
void FieldChromeBase::nameFieldFromPlaceholder()
{
    // The property records the name this code set, telling a page-given name apart from an earlier
    // automatic one: a page's "Query" is kept, while a name still equal to the old placeholder
    // "Search" follows it to "Find".
    static const char *const autoName = "olvaneNameFromPlaceholder";
    if (!m_field)
        return;
    const QString current = m_field->accessibleName();
    if (!current.isEmpty() && current != m_field->property(autoName).toString())
        return;
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setProperty(autoName, m_field->placeholderText());
}

void FieldChromeBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyFieldColours();
    QWidget::changeEvent(event);
}

void FieldChromeBase::stripDecoration(QLineEdit *field, const QFont &font)
{
    field->setFrame(false);
    field->setFont(font);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette pal = field->palette();
    // A transparent base lets the chrome's fill show through the frameless field.
    pal.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(pal);
}

QColor FieldChromeBase::borderColour() const
{
    const QColor rest = (m_hovering ? ZEL::hairlineStrong : ZEL::hairline).resolve(this);
    // m_focus blends the resting border towards ink at m_focusOpacity, 0.55 for the field chrome
    // and 0.45 for the search field.
    return m_focus.mix(rest, ZEL::ink.resolve(this, m_focusOpacity));
}

bool FieldChromeBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        m_focus.setTarget(true);
        nameFieldFromPlaceholder();
    } else if (event->type() == QEvent::FocusOut) {
        m_focus.setTarget(false);
    } else if (event->type() == QEvent::Show) {
        // The page may set the placeholder after wrapping the field.
        nameFieldFromPlaceholder();
    }
    // Events are only watched, never consumed, so the field still handles them.
    return QWidget::eventFilter(watched, event);
}

void FieldChromeBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, m_fill.resolve(this));
    strokeBorder(p, r, borderColour());
}

void FieldChromeBase::setFill(const ZelToken &fill)
{
    m_fill = fill;
    update();
}

void FieldChromeBase::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void FieldChromeBase::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

ZELFieldChrome::ZELFieldChrome(QLineEdit *field, bool compact, QWidget *parent)
    : FieldChromeBase(0.55, parent)
    , m_field(field)
{
    // Compact fields get 12 pt type and 9 × 6 paddings; regular ones 13 pt and 12 × 9.
    stripDecoration(field, systemFont(compact ? 12 : 13));
    auto *box = new QHBoxLayout(this);
    const int h = compact ? 9 : 12;
    const int v = compact ? 6 : 9;
    box->setContentsMargins(h, v, h, v);
    box->setSpacing(0);
    field->setParent(this);
    box->addWidget(field);
    adopt(field);
    // Focus given to the chrome goes on to the field.
    setFocusProxy(field);
}

ZELFieldChrome *zelField(QLineEdit *field, bool compact)
{
    // The chrome takes the field's old parent, and the caller puts the returned chrome where the
    // field was.
    QWidget *oldParent = field->parentWidget();
    return new ZELFieldChrome(field, compact, oldParent);
}

namespace {

class ClearButton : public ZelClickable
{
public:
    ClearButton(std::function<void()> action, QWidget *parent)
        : ZelClickable(parent, 0, false)
        , m_action(std::move(action))
    {
        const int side = qRound(Symbols::sideForPointSize(8));
        setFixedSize(side, side);
        // The arrow cursor is set because the pointing-hand sensor was turned off with withPointer
        // false.
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Symbols::paint(&p, QRectF(rect()), QStringLiteral("xmark"), ZEL::inkFaint.resolve(this));
    }
    void activate() override
    {
        if (m_action)
            m_action();
    }
    ZelAccessibleInfo accessibleInfo() const override
    {
        ZelAccessibleInfo info = ZelClickable::accessibleInfo();
        info.label = QObject::tr("Clear");
        return info;
    }

private:
    std::function<void()> m_action;
};

class HintBadge : public ZelLabel
{
public:
    HintBadge(const QString &text, QWidget *parent)
        : ZelLabel(text, systemFont(9), ZEL::inkGhost, parent)
    {
        setContentsMargins(4, 1, 4, 1);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ZelLabel::paintEvent(event);
        QPainter p(this);
        strokeBorder(p, QRectF(rect()), ZEL::hairline.resolve(this));
    }
};

class SearchGlass : public QWidget
{
public:
    explicit SearchGlass(QWidget *parent)
        : QWidget(parent)
    {
        const int side = qRound(Symbols::sideForPointSize(10.5));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        Symbols::paint(&p, QRectF(rect()), QStringLiteral("magnifyingglass"), ZEL::inkFaint.resolve(this));
    }
};

} // namespace

ZELSearchField::ZELSearchField(Binding<QString> text, const QString &placeholder, const std::optional<QString> &hint, QWidget *parent)
    : FieldChromeBase(0.45, parent)
    , m_text(std::move(text))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(7);
    row->addWidget(new SearchGlass(this));
    m_field = new QLineEdit(this);
    stripDecoration(m_field, systemFont(12));
    m_field->setPlaceholderText(placeholder);
    row->addWidget(m_field, 1);
    adopt(m_field);
    // Clearing writes the binding, then syncs so the field empties and the button hides even
    // without a notifier, and only then emits cleared().
    m_clear = new ClearButton(
        [this] {
            m_text.set(QString());
            sync();
            Q_EMIT cleared();
        },
        this);
    row->addWidget(m_clear);
    if (hint) {
        m_hint = new HintBadge(*hint, this);
        row->addWidget(m_hint);
    }
    setFocusProxy(m_field);
    // textEdited fires only for user edits, not for setText in sync(), so binding and field do not
    // echo each other.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_text.set(t);
        sync();
    });
    if (auto *n = m_text.notifier())
        connect(n, &Notifier::changed, this, &ZELSearchField::sync);
    sync();
}

void ZELSearchField::sync()
{
    const QString t = m_text.get();
    // Text is set only when it differs, so a write from the field does not reset its cursor.
    if (m_field->text() != t)
        m_field->setText(t);
    // Clear button and hint badge alternate: empty text shows the hint, any text shows the clear
    // button.
    m_clear->setVisible(!t.isEmpty());
    if (m_hint)
        m_hint->setVisible(t.isEmpty());
}

void setTextColours(QWidget *editor, const ZelToken &text)
{
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Text, text.resolve(editor));
    palette.setColor(QPalette::PlaceholderText, ZEL::inkGhost.resolve(editor));
    // Base is made transparent so the editor draws over whatever backs it.
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
}

} // namespace olvane::ui
