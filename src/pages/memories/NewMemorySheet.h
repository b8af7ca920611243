#pragma once

#include "pages/environment/Drafts.h"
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

// A new memory's inputs, as typed, whose save failed or had not ended when its sheet closed.
// A sheet opened afresh shows a default-constructed one.
struct NewMemoryDraft {
    QString content;
    QString memoryType = QStringLiteral("semantic");
    QString space = QStringLiteral("user");
    QString tags;
    bool evergreen = false;

    bool operator==(const NewMemoryDraft &) const = default;
};
using NewMemoryDrafts = Drafts<NewMemoryDraft>;

// The sheet in which the user writes one memory: text, type, space, tags and the evergreen flag,
// sent in one request. It closes once the engine accepted the memory; a failure is shown in the
// button's alert and every input stays as typed. The save is an action: it finishes when the sheet
// is closed (the memories page reloads when it ends), and one save runs at a time.
//
// Inputs that went into a save are never lost: when the save fails, or the sheet closes before it
// ended, they stay in `drafts` and the next sheet opens with them, until a save succeeds or the
// user empties the text. Inputs never sent go with their sheet.
class NewMemorySheet : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize panelSize{500, 420};
    // The one new memory's place among the drafts.
    static inline const QString draftId = QStringLiteral("new");

    explicit NewMemorySheet(const PageEnvironment &environment, NewMemoryDrafts *drafts = &NewMemoryDrafts::shared(),
                            QWidget *parent = nullptr);
    ~NewMemorySheet() override;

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
    NewMemoryDraft inputs() const;
    void showInputs(const NewMemoryDraft &draft);
    bool saving() const;
    // A save from an earlier sheet ended well: when this sheet still shows the inputs it took
    // back from that one, they are stored, and this sheet starts afresh.
    void savedByEarlierSheet();
    QCoro::Task<> save();
    void refresh();

    QPointer<ActionContext> m_actions;
    NewMemoryDrafts *m_drafts;
    // The inputs this sheet opened with.
    std::optional<NewMemoryDraft> m_resumed;
    // Its save succeeded: nothing is left to keep.
    bool m_stored = false;
    ui::State<QString> m_memoryType{NewMemoryDraft().memoryType};
    ui::State<QString> m_space{NewMemoryDraft().space};
    ui::State<bool> m_evergreen{NewMemoryDraft().evergreen};
    QPlainTextEdit *m_content = nullptr;
    QLineEdit *m_tags = nullptr;
    ui::AsyncButton *m_save = nullptr;
};

} // namespace olvane::pages
