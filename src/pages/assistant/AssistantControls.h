#pragma once

#include "ui/Clickable.h"
#include "ui/Zel.h"

#include <functional>

namespace olvane::pages {

// A welcome suggestion: its text on a pill with a soft outline. A click fills the input.
class SuggestionChip : public ui::ZelClickable
{
    Q_OBJECT
public:
    SuggestionChip(const QString &text, std::function<void()> action, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void activate() override { m_action(); }
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    std::function<void()> m_action;
};

// The composer's web-search switch: a globe, with "Web" on a blue tint while on.
class WebSearchToggle : public ui::ZelClickable
{
    Q_OBJECT
public:
    explicit WebSearchToggle(std::function<void()> action, QWidget *parent = nullptr);
    void setOn(bool on, const QString &toolName);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override;

protected:
    void activate() override { m_action(); }
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> m_action;
    bool m_on = false;
};

// A symbol-only button of a fixed square size in one tint (the dictation button).
class SymbolButton : public ui::ZelClickable
{
    Q_OBJECT
public:
    SymbolButton(qreal side, qreal points, std::function<void()> action, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol, const ui::ZelToken &tint);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {int(m_side), int(m_side)}; }

protected:
    void activate() override { m_action(); }
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *) override;

private:
    qreal m_side;
    qreal m_points;
    QString m_symbol;
    ui::ZelToken m_tint = ui::ZEL::inkMid;
    std::function<void()> m_action;
};

// The send button: the send pill, faded while it cannot send.
class SendButton : public ui::ZelClickable
{
    Q_OBJECT
public:
    SendButton(qreal size, std::function<void()> action, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {int(m_size), int(m_size)}; }

protected:
    void activate() override { m_action(); }
    void changeEvent(QEvent *) override;

private:
    qreal m_size;
    QWidget *m_pill;
    std::function<void()> m_action;
};

} // namespace olvane::pages
