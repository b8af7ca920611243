#pragma once

#include <exception>
#include <memory>

namespace olvane::pages {

// The error an action failed with, kept for the button that started it: its alert shows the
// error's own description, while the action's outcome words it for the tray. The work keeps it
// (copies share it) and the page rethrows it once the action has ended, if the page is still there.
class ButtonFailure
{
public:
    void keep(std::exception_ptr error) const { *m_error = std::move(error); }
    // Throws what was kept, if anything.
    void rethrow() const
    {
        if (*m_error)
            std::rethrow_exception(*m_error);
    }

private:
    std::shared_ptr<std::exception_ptr> m_error = std::make_shared<std::exception_ptr>();
};

} // namespace olvane::pages
