#pragma once

#include "pages/environment/PageEnvironment.h"
#include "ui/Binding.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLineEdit;
class QPlainTextEdit;

namespace olvane::ui {
class AsyncButton;
}

namespace olvane::pages {

// The tags typed into a comma-separated field: pieces trimmed of spaces and tabs, blank pieces
// dropped, typed order and duplicates kept.
QStringList parseTagList(const QString &input);

// The sheet in which the user writes one memory: text, type, space, tags and the evergreen flag,
// sent in one request. It closes once the engine accepted the memory; a failure is shown in the
// button's alert and every input stays as typed. The save is an action: it finishes when the sheet
// is closed (the memories page reloads when it ends), and one save runs at a time.
class NewMemorySheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize panelSize{500, 420};

    explicit NewMemorySheet(const PageEnvironment &environment, QWidget *parent = nullptr);

    QPlainTextEdit *contentEditor() const { return m_content; }
    QLineEdit *tagsField() const { return m_tags; }
    ui::AsyncButton *saveButton() const { return m_save; }
    void setMemoryType(const QString &type) { m_memoryType.set(type); }
    void setSpace(const QString &space) { m_space.set(space); }
    void setEvergreen(bool evergreen) { m_evergreen.set(evergreen); }

    QSize sizeHint() const override { return panelSize; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> save();
    void refresh();

    QPointer<ActionContext> m_actions;
    ui::State<QString> m_memoryType{QStringLiteral("semantic")};
    ui::State<QString> m_space{QStringLiteral("user")};
    ui::State<bool> m_evergreen{false};
    QPlainTextEdit *m_content = nullptr;
    QLineEdit *m_tags = nullptr;
    ui::AsyncButton *m_save = nullptr;
};

} // namespace olvane::pages
