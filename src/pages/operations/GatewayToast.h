#pragma once

#include <QWidget>

#include <optional>

namespace olvane::ui {
class Transition;
} // namespace olvane::ui

namespace olvane::pages {

// The gateway page's error toast: one line of caption text on a faint red over the page colour.
// It fades in when a message is set and out when it is cleared.
class GatewayToast : public QWidget
{
    Q_OBJECT
public:
    explicit GatewayToast(QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    // The message while the toast is shown (or fading in), empty otherwise.
    QString message() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_message;
    bool m_shown = false;
    ui::Transition *m_fade;
};

} // namespace olvane::pages
