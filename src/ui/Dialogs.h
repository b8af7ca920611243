#pragma once

#include "ui/Accessible.h"
#include "ui/Binding.h"
#include "ui/Modal.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::ui {

// The panel of the confirm and alert dialogs: title, optional message (3 pt between its lines), and
// the trailing buttons. An alert's message can be selected and copied, a confirmation's cannot.
// A message is shown whole; one that scrolls is a Tab stop named by the title, though the keyboard
// starts on the first button. One longer than ReadingText::growLimit is a ReadingText, laid out a
// little per pass of the event loop (at the reading text's own line spacing), so that an engine's
// error body of megabytes opens at once. Accessibility sees a dialog or an alert, named by the
// title and described by the message.
class DialogPanel : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    enum class Kind { confirm, alert };
    DialogPanel(Kind kind, const QString &title, const std::optional<QString> &message, QWidget *parent = nullptr);
    ZelAccessibleInfo accessibleInfo() const override;
    // Adds a button to the trailing row (10 pt apart).
    void addButton(QWidget *button);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *messageView(const QString &message);

    Kind m_kind;
    QString m_title;
    QHBoxLayout *m_buttons;
    QPointer<QWidget> m_firstButton;
    bool m_focusPlaced = false;
};

// The confirmation as a value a page can build and apply itself; zelConfirm() builds one.
struct ZELConfirm {
    Binding<bool> isPresented;
    QString title;
    std::optional<QString> message;
    QString confirmLabel;
    bool destructive = false;
    std::function<void()> onConfirm;

    ZELModal *apply(QWidget *presenter) const;
};

// The alert as a value; zelAlert() builds one.
struct ZELAlert {
    Binding<bool> isPresented;
    QString title;
    std::optional<QString> message;

    ZELModal *apply(QWidget *presenter) const;
};

// The confirmation's panel: "Cancel" runs cancel; the confirm button runs confirm.
QWidget *confirmPanel(const QString &title, const std::optional<QString> &message, const QString &confirmLabel,
                      std::function<void()> cancel, std::function<void()> confirm);
// The alert's panel: title, optional selectable message and "OK", which writes false.
QWidget *alertPanel(const QString &title, const std::optional<QString> &message, const Binding<bool> &isPresented);

// A confirmation ("Cancel" and the confirm label) presented while isPresented is true, 380 pt wide.
// The confirm button writes false, then runs onConfirm. `destructive` marks it as such; it draws the same.
ZELModal *zelConfirm(QWidget *presenter, const QString &title, Binding<bool> isPresented, const std::optional<QString> &message,
                     const QString &confirmLabel, std::function<void()> onConfirm, bool destructive = false);

// An alert with one "OK" button presented while isPresented is true; its message can be selected.
ZELModal *zelAlert(QWidget *presenter, const QString &title, Binding<bool> isPresented, const std::optional<QString> &message);

} // namespace olvane::ui
