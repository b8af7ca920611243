#pragma once

#include "pages/memories/NewBlockState.h"
#include "ui/Binding.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QScrollArea;

namespace olvane::ui {
class AsyncButton;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The sheet in which the user creates a memory block: name, kind and initial content. It closes
// once the engine stored the block; a failure stays on the sheet in red with everything typed.
class NewBlockSheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize panelSize{520, 460};

    NewBlockSheet(const PageEnvironment &environment, QStringList existingNames, std::function<void(const QString &)> onSave,
                  QWidget *parent = nullptr);

    NewBlockState *state() const { return m_state; }
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *contentEditor() const { return m_content; }
    ui::AsyncButton *createButton() const { return m_create; }

    QSize sizeHint() const override { return panelSize; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refresh();

    NewBlockState *m_state;
    ui::Notifier m_notifier;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    ui::ZelLabel *m_error = nullptr;
    ui::AsyncButton *m_create = nullptr;
};

} // namespace olvane::pages
