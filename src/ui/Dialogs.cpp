#include "ui/Dialogs.h"

#include "ui/Buttons.h"
#include "ui/FittedScroll.h"
#include "ui/ReadingText.h"
#include "ui/SpacedLabel.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace olvane::ui {

namespace {

// The size of a message's type.
constexpr qreal messagePoints = 12;
// Extra space between the lines of a message.
constexpr qreal messageLineGap = 3;
// The least of a message a window too short for the whole dialog still shows, in lines.
constexpr int leastMessageLines = 3;

} // namespace

QWidget *DialogPanel::messageView(const QString &message)
{
    if (message.size() > ReadingText::growLimit) {
        // Too long to lay out at once (an engine's error body of megabytes): a reading text lays
        // out only the lines it shows and takes the rest in over the next passes of the event loop.
        auto *body = new ReadingText(m_title, TextStyle{messagePoints}, ZEL::inkMid, this);
        body->setObjectName(QStringLiteral("message"));
        if (m_kind == Kind::confirm)
            body->setTextInteractionFlags(Qt::NoTextInteraction);
        body->setText(message);
        return body;
    }
    auto *body = new SpacedLabel(message, systemFont(messagePoints), ZEL::inkMid, messageLineGap, this);
    body->setObjectName(QStringLiteral("message"));
    body->setSelectable(m_kind == Kind::alert);
    // As tall as the whole message; it scrolls only in a window too short for the dialog, so
    // that every line and the buttons can still be reached, by keyboard too.
    auto *area = new FittedScroll(body, m_title, this);
    area->setLeastHeight(leastMessageLines * int(std::ceil(body->fontMetrics().lineSpacing() + messageLineGap)));
    return area;
}

DialogPanel::DialogPanel(Kind kind, const QString &title, const std::optional<QString> &message, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_title(title)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *titleLabel = new ZelLabel(title, withTracking(systemFont(15, QFont::DemiBold), -0.2), ZEL::ink, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    if (message) {
        column->addWidget(messageView(*message), 1);
        setAccessibleDescription(*message);
    }
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(10);
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
}

ZelAccessibleInfo DialogPanel::accessibleInfo() const
{
    ZelAccessibleInfo info;
    info.role = m_kind == Kind::alert ? QAccessible::AlertMessage : QAccessible::Dialog;
    info.label = m_title;
    return info;
}

void DialogPanel::addButton(QWidget *button)
{
    button->setParent(this);
    m_buttons->addWidget(button);
    if (!m_firstButton)
        m_firstButton = button;
}

void DialogPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A message that scrolls is a Tab stop before the buttons; the keyboard still starts on the
    // first button, once.
    if (m_firstButton && !m_focusPlaced) {
        m_focusPlaced = true;
        m_firstButton->setFocus(Qt::OtherFocusReason);
    }
}

int DialogPanel::heightForWidth(int width) const
{
    return layout()->heightForWidth(width);
}

QSize DialogPanel::sizeHint() const
{
    return QSize(380, heightForWidth(380));
}

QSize DialogPanel::minimumSizeHint() const
{
    return QSize(layout()->minimumSize().width(), 0);
}

QWidget *confirmPanel(const QString &title, const std::optional<QString> &message, const QString &confirmLabel,
                      std::function<void()> cancel, std::function<void()> confirm)
{
    // The confirm button is a primary button whether or not the confirmation is destructive.
    auto *panel = new DialogPanel(DialogPanel::Kind::confirm, title, message);
    auto *cancelButton = new ZelButton(QObject::tr("Cancel"), ZELSecondary{ZELControlSize::regular});
    auto *confirmButton = new ZelButton(confirmLabel, ZELPrimary{ZELControlSize::regular});
    QObject::connect(cancelButton, &QAbstractButton::clicked, std::move(cancel));
    QObject::connect(confirmButton, &QAbstractButton::clicked, std::move(confirm));
    panel->addButton(cancelButton);
    panel->addButton(confirmButton);
    return panel;
}

ZELModal *ZELConfirm::apply(QWidget *presenter) const
{
    const auto flag = isPresented;
    const auto action = onConfirm;
    const auto t = title;
    const auto m = message;
    const auto label = confirmLabel;
    return zelModal(presenter, flag, 380, [=] {
        return confirmPanel(t, m, label, [flag] { flag.set(false); },
                            [flag, action] {
                                flag.set(false);
                                if (action)
                                    action();
                            });
    });
}

QWidget *alertPanel(const QString &title, const std::optional<QString> &message, const Binding<bool> &isPresented)
{
    auto *panel = new DialogPanel(DialogPanel::Kind::alert, title, message);
    auto *ok = new ZelButton(QObject::tr("OK"), ZELPrimary{ZELControlSize::regular});
    QObject::connect(ok, &QAbstractButton::clicked, [isPresented] { isPresented.set(false); });
    panel->addButton(ok);
    return panel;
}

ZELModal *ZELAlert::apply(QWidget *presenter) const
{
    const auto flag = isPresented;
    const auto t = title;
    const auto m = message;
    return zelModal(presenter, flag, 380, [=] { return alertPanel(t, m, flag); });
}

ZELModal *zelConfirm(QWidget *presenter, const QString &title, Binding<bool> isPresented, const std::optional<QString> &message,
                     const QString &confirmLabel, std::function<void()> onConfirm, bool destructive)
{
    return ZELConfirm{std::move(isPresented), title, message, confirmLabel, destructive, std::move(onConfirm)}.apply(presenter);
}

ZELModal *zelAlert(QWidget *presenter, const QString &title, Binding<bool> isPresented, const std::optional<QString> &message)
{
    return ZELAlert{std::move(isPresented), title, message}.apply(presenter);
}

} // namespace olvane::ui
