#pragma once

#include "ui/Card.h"

#include <optional>

namespace olvane::ui {

class ZelLabel;

// The inline message of a page, in the manner of KDE's KMessageWidget: a warning symbol and one
// sentence on a faint red band, above what the page still lists. It has no close button: the
// page's next load takes the message away. Hidden while there is no message.
class MessageBanner : public Card
{
    Q_OBJECT
public:
    explicit MessageBanner(QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    const std::optional<QString> &message() const { return m_message; }

private:
    std::optional<QString> m_message;
    ZelLabel *m_text;
};

} // namespace olvane::ui
