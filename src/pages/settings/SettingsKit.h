#pragma once

#include "ui/Buttons.h"
#include "ui/Clickable.h"
#include "ui/Zel.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>

class QLineEdit;

namespace olvane::ui {
class ElidedLabel;
struct TextStyle;
class ZELFieldChrome;
class ZelLabel;
} // namespace olvane::ui

namespace olvane::pages {

// The building blocks every settings section is made of.

// A section: its caption over a square-cornered surface panel holding content.
QWidget *sectionCard(const QString &title, QWidget *content);
// The page's dark action button ("Save", "Save & restart").
ui::ZelButton *primaryButton(const QString &title);
// A plain text button (Clear, Reload from file, Reset to defaults) in the given colour.
ui::ZelButton *plainButton(const QString &title, const ui::ZelToken &colour);
// A caption as written ("API URL", "PROVIDER") over the control it names.
QWidget *labeledField(const QString &label, QWidget *content);

// The single-line text input of the settings forms; masked while secure. Its text is the form's:
// a user's edit calls onEdit, setText() from the form does not.
class SettingsField : public QWidget
{
    Q_OBJECT
public:
    SettingsField(const QString &placeholder, bool secure, std::function<void(const QString &)> onEdit,
                  QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    // Shows the form's value without reporting it back; the cursor stays where it was.
    void setText(const QString &text);
    void setSecure(bool secure);
    void setPlaceholder(const QString &placeholder);
    void setFill(const ui::ZelToken &fill);

private:
    QLineEdit *m_edit;
    ui::ZELFieldChrome *m_chrome;
};

// Help texts and introductions: our own words with `code spans`, wrapping as far as they need.
ui::ZelLabel *richHelp(const QString &markdown, const ui::TextStyle &role, QWidget *parent);
// A section's row of buttons and notices, kept to the leading edge.
QWidget *actionRow(std::initializer_list<QWidget *> items, QWidget *parent);
// A symbol before a wrapping monospaced line, both in one colour (hints and warnings).
QWidget *symbolNote(const QString &symbol, const QString &text, const ui::ZelToken &colour, QWidget *parent);
// The red line of a failed save or request; hidden while there is none.
ui::ZelLabel *errorLine(QWidget *parent);
// The amber line of a change that holds for this session only; hidden while there is none.
ui::ZelLabel *warningLine(QWidget *parent);
// Shows an error or warning line with that text, or hides it.
void showError(ui::ZelLabel *line, const std::optional<QString> &error);

// The green "✓ Saved" confirmation (or another text, "Saved · restarting server").
QWidget *savedIndicator(const QString &text = QStringLiteral("Saved"));

// One clickable row to a file or folder: icon, title, full path, chevron.
class FileRow : public ui::ZelClickable
{
    Q_OBJECT
public:
    FileRow(const QString &icon, const QString &title, const QString &subtitle, const ui::ZelToken &colour,
            std::function<void()> action, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const;
    void setSubtitle(const QString &subtitle);

protected:
    void activate() override;
    void paintEvent(QPaintEvent *) override;

private:
    QString m_title;
    ui::ElidedLabel *m_subtitle;
    std::function<void()> m_action;
};

// The engine's files as this build names them: ~/.olvane or ~/.olvane-enterprise.
struct DataFolder {
    QString folder;
    QString log;
    QString config;
    // Worked out again each time: the home folder and the build flavour as they are now.
    static DataFolder current();
    // "~/.olvane" or "~/.olvane-enterprise", as the help texts name it.
    static QString shortName();
};

} // namespace olvane::pages
