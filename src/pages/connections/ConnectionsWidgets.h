#pragma once

#include "pages/environment/SavedFlag.h"
#include "ui/Buttons.h"
#include "ui/Clickable.h"
#include "ui/TextRoles.h"
#include "ui/Zel.h"

#include <QWidget>

class QVBoxLayout;

#include <functional>

namespace olvane::ui {
class Swatch;
class SymbolImage;
class ZelButton;
class ZelLabel;
class ZELIconButton;
} // namespace olvane::ui

namespace olvane::pages::connections {

// Text sizes of this page's cards beside the kit's roles.
inline constexpr ui::TextStyle cardTitle{12, QFont::DemiBold};
inline constexpr ui::TextStyle smallCaption{9};
inline constexpr ui::TextStyle snippetFont{10, QFont::Normal, true};
inline constexpr ui::TextStyle codeFont{11, QFont::Normal, true};
inline constexpr ui::TextStyle tableHeader{9, QFont::Normal, true, 0.8};
inline constexpr ui::TextStyle sectionTitle{13, QFont::DemiBold};
inline constexpr ui::TextStyle sheetTitle{17, QFont::Bold};

inline constexpr int cardInset = 14;
inline constexpr int folderCardHeight = 150;

// Puts one plain-text string on the clipboard (never the X11 selection), replacing what was there.
void copyToClipboard(const QString &text);

// The bullets that stand for the admin token on screen.
QString maskedSecret();

// Our own fixed text with inline Markdown, wrapping.
ui::ZelLabel *styledText(const QString &markdown, const ui::TextStyle &role, const ui::ZelToken &colour, QWidget *parent);
// A run-time text (a path, a URL, an error), plain and wrapping.
ui::ZelLabel *plainText(const QString &text, const ui::TextStyle &role, const ui::ZelToken &colour, QWidget *parent);

// A symbol-only plain button; its tooltip is also its accessible name.
ui::ZelButton *symbolButton(const QString &symbol, const QString &tooltip, QWidget *parent);

// A 6 pt status dot and its label.
class StatusLine : public QWidget
{
    Q_OBJECT
public:
    explicit StatusLine(QWidget *parent = nullptr);
    void setStatus(const QString &label, const ui::ZelToken &dot);
    QString label() const;
    ui::ZelToken dotColour() const;

private:
    ui::Swatch *m_dot;
    ui::ZelLabel *m_label;
};

// Monospaced text that may hold the admin token: the token shows as bullets until the reveal
// button is pressed; the copy button (when present) always copies the real text.
class SecretText : public QWidget
{
    Q_OBJECT
public:
    enum class Copy { none, button };

    SecretText(const ui::TextStyle &font, Copy copy, const QString &copyTooltip, QWidget *parent = nullptr);
    // secret: the part of text to mask; an empty one masks nothing.
    void setText(const QString &text, const QString &secret);
    QString text() const { return m_text; }
    QString shownText() const;
    bool revealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    bool hasRevealButton() const;
    ui::ZelButton *revealButton() const { return m_reveal; }
    ui::ZelButton *copyButton() const { return m_copy; }

private:
    void refresh();

    QString m_text;
    QString m_secret;
    bool m_revealed = false;
    ui::ZelLabel *m_label;
    ui::ZelButton *m_reveal;
    ui::ZelButton *m_copy = nullptr;
};

// A plain button whose label turns into "Copied!" with a check mark for a while after a copy.
class CopyButton : public QWidget
{
    Q_OBJECT
public:
    CopyButton(const QString &title, std::function<QString()> text, std::chrono::milliseconds confirmFor,
               DelayScheduler scheduler, const ui::ButtonStyle &style, QWidget *parent = nullptr);
    // The copy's button; a caller may restyle it.
    ui::ZelButton *button() const { return m_button; }
    bool confirming() const;

private:
    void refresh();

    QString m_title;
    std::function<QString()> m_text;
    SavedFlag *m_copied;
    ui::ZelButton *m_button;
};

// A full-width header that opens and closes what is under it: a title and a chevron at the end.
class DisclosureHeader : public ui::ZelClickable
{
    Q_OBJECT
public:
    DisclosureHeader(const QString &title, const ui::TextStyle &font, QWidget *parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    ui::ZelAccessibleInfo accessibleInfo() const override;
    void click() { activate(); }

Q_SIGNALS:
    void clicked();

protected:
    void activate() override { Q_EMIT clicked(); }

private:
    QString m_title;
    bool m_open = false;
    ui::SymbolImage *m_chevron;
};

// The frame of the page's two guides: a header with symbol, title, introduction and close button,
// a scrolling body and a footer whose "Done" is the default action (Return presses it).
class GuideSheet : public QWidget
{
    Q_OBJECT
public:
    GuideSheet(const QString &symbol, const QString &title, const QString &introMarkdown, QSize size,
               QWidget *parent = nullptr);
    ui::ZelButton *doneButton() const { return m_done; }
    ui::ZelButton *closeButton() const { return m_close; }

protected:
    // Where the guide's own blocks go.
    QVBoxLayout *body() const { return m_body; }
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void dismiss();

    QVBoxLayout *m_body;
    ui::ZelButton *m_close;
    ui::ZelButton *m_done;
};

} // namespace olvane::pages::connections
