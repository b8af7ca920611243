#include "ui/Dialogs.h"

#include "ui/Buttons.h"
#include "ui/Zel.h"
#include "ui/ZelLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace olvane::ui {

DialogPanel::DialogPanel(const QString &title, const std::optional<QString> &message, bool selectableMessage, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto *titleLabel = new ZelLabel(title, withTracking(systemFont(15, QFont::DemiBold), -0.2), ZEL::ink, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    if (message) {
        auto *body = new ZelLabel(*message, systemFont(12), ZEL::inkMid, this);
        body->setWordWrap(true);
        body->setObjectName(QStringLiteral("message"));
        if (selectableMessage)
            body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(body);
    }
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(10);
    m_buttons->addStretch(1);
    column->addLayout(m_buttons);
}

void DialogPanel::addButton(QWidget *button)
{
    button->setParent(this);
    m_buttons->addWidget(button);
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

ZELModal *zelConfirm(QWidget *presenter, const QString &title, Binding<bool> isPresented, const std::optional<QString> &message,
                     const QString &confirmLabel, std::function<void()> onConfirm, bool destructive)
{
    Q_UNUSED(destructive);
    return zelModal(presenter, isPresented, 380, [=] {
        auto *panel = new DialogPanel(title, message, false);
        auto *cancel = new ZelButton(QObject::tr("Cancel"), ZELSecondary{ZELControlSize::regular});
        auto *confirm = new ZelButton(confirmLabel, ZELPrimary{ZELControlSize::regular});
        QObject::connect(cancel, &QAbstractButton::clicked, [isPresented] { isPresented.set(false); });
        QObject::connect(confirm, &QAbstractButton::clicked, [isPresented, onConfirm] {
            isPresented.set(false);
            if (onConfirm)
                onConfirm();
        });
        panel->addButton(cancel);
        panel->addButton(confirm);
        return panel;
    });
}

ZELModal *zelAlert(QWidget *presenter, const QString &title, Binding<bool> isPresented, const std::optional<QString> &message)
{
    return zelModal(presenter, isPresented, 380, [=] {
        auto *panel = new DialogPanel(title, message, true);
        auto *ok = new ZelButton(QObject::tr("OK"), ZELPrimary{ZELControlSize::regular});
        QObject::connect(ok, &QAbstractButton::clicked, [isPresented] { isPresented.set(false); });
        panel->addButton(ok);
        return panel;
    });
}

} // namespace olvane::ui
