#pragma once

#include <QWidget>

#include <optional>

namespace olvane::ui {

// The short report of an action laid over the bottom of a list: a green tick or a red cross and
// one sentence on a faint fill of the same colour. Hidden while it has no message.
class ActionBanner : public QWidget
{
    Q_OBJECT
public:
    explicit ActionBanner(QWidget *parent = nullptr);

    void show(const std::optional<QString> &message, bool success);
    QString message() const { return m_message; }
    bool isSuccess() const { return m_success; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_message;
    bool m_success = true;
};

} // namespace olvane::ui
