#pragma once

#include "ui/Binding.h"
#include "ui/Motion.h"
#include "ui/Zel.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace olvane::ui {

// Fill and border shared by the field chrome and the search field: the border is ink while the
// watched field has focus (faded over 0.12 s), the strong hairline while hovered, else the hairline.
// The field's text and placeholder colours come from the tokens and follow the appearance.
class FieldChromeBase : public QWidget
{
    Q_OBJECT
public:
    bool isHovered() const { return m_hovering; }
    bool isFocused() const { return m_focus.target(); }
    // The border colour in the current state.
    QColor borderColour() const;
    // The fill behind the text (the pill fill unless a page's form sets another).
    void setFill(const ZelToken &fill);

protected:
    FieldChromeBase(qreal focusOpacity, QWidget *parent);
    // Takes the field in: watches its focus, colours its text and placeholder, names it for accessibility.
    void adopt(QLineEdit *field);
    static void stripDecoration(QLineEdit *field, const QFont &font);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *) override;
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;

private:
    void applyFieldColours();
    void nameFieldFromPlaceholder();
    qreal m_focusOpacity;
    ZelToken m_fill = ZEL::bgPill;
    bool m_hovering = false;
    Transition m_focus;
    QPointer<QLineEdit> m_field;
};

// The chrome of a single-line text field: pill fill, paddings and the state border.
class ZELFieldChrome : public FieldChromeBase
{
    Q_OBJECT
public:
    ZELFieldChrome(QLineEdit *field, bool compact, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

// Sets a text editor's text and placeholder colours from the tokens for its appearance; call it
// again when the appearance changes.
void setTextColours(QWidget *editor, const ZelToken &text);

// Wraps a page's text field in the chrome; returns the widget to place in the layout.
ZELFieldChrome *zelField(QLineEdit *field, bool compact = false);

// A search box: magnifying glass, the text field, then a clear button while there is text or the hint badge.
class ZELSearchField : public FieldChromeBase
{
    Q_OBJECT
public:
    ZELSearchField(Binding<QString> text, const QString &placeholder, const std::optional<QString> &hint = std::nullopt,
                   QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QWidget *clearButton() const { return m_clear; }
    QWidget *hintBadge() const { return m_hint; }

Q_SIGNALS:
    // The clear button emptied the text (after the binding was written).
    void cleared();

private:
    void sync();
    Binding<QString> m_text;
    QLineEdit *m_field;
    QWidget *m_clear;
    QWidget *m_hint = nullptr;
};

} // namespace olvane::ui
