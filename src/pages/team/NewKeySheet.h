#pragma once

#include "ui/Binding.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace olvane::ui {
class ZelButton;
}

namespace olvane::pages {

class TenantDetailState;

// The sheet that shows a new API key once. The key is masked until revealed, is not selectable
// (so it never reaches the primary selection), and "Copy" puts it on the clipboard marked as a
// secret. Closing before copying asks first; closing wipes the key from the state.
class NewKeySheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal maxWidth = 460;

    explicit NewKeySheet(TenantDetailState *state, QWidget *parent = nullptr);

    // What the key box shows now (bullets while masked).
    QString shownText() const;
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    void copy();
    // "Done" and the modal host's own dismissal: asks when the key was never copied.
    void requestClose();
    bool isAskingToClose() const { return m_asking.get(); }

private:
    void refresh();

    QPointer<TenantDetailState> m_state;
    QLabel *m_key;
    ui::ZelButton *m_reveal;
    bool m_revealed = false;
    ui::State<bool> m_asking{false};
};

} // namespace olvane::pages
