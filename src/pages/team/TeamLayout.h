#pragma once

#include "ui/Zel.h"

#include <QLineEdit>
#include <QWidget>

class QHBoxLayout;

namespace olvane::ui {
class ActionBanner;
class ZelButton;
} // namespace olvane::ui

namespace olvane::pages::team {

// The list column on the panel fill, a soft divider, and the detail column on the page fill. The
// list column is `fraction` of the width, never narrower than `minimum` points.
class SplitPane : public QWidget
{
    Q_OBJECT
public:
    SplitPane(qreal fraction, int minimum, QWidget *parent = nullptr);
    static int listWidthFor(int width, qreal fraction, int minimum);

    QWidget *listColumn() const { return m_list; }
    QWidget *detailColumn() const { return m_detail; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    qreal m_fraction;
    int m_minimum;
    QWidget *m_list;
    QWidget *m_detail;
};

// A column's placeholder: a faint symbol, a title and a hint, centred.
QWidget *placeholder(const QString &symbol, const QString &title, const QString &hint, QWidget *parent);

// A page title in the brand face at 20 pt.
QWidget *columnTitle(const QString &text, QWidget *parent);

// The 20 x 20 ink square that opens and closes a form ("plus" / "xmark").
ui::ZelButton *formToggle(QWidget *parent);

// A plain single-line field on the page fill with a hairline border. Return creates nothing.
QWidget *themedField(QLineEdit *field, const QString &placeholderText);

// A one-line message in the error colour that hides itself while empty.
class ErrorLine : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorLine(QWidget *parent = nullptr);
    void setMessage(const std::optional<QString> &message);
    QString text() const;

private:
    QWidget *m_label;
};

// content with a ui::ActionBanner laid over its bottom, centred (the banner takes no clicks, so
// the list under it stays usable). The banner is made here; see banner().
class UnderActionBanner : public QWidget
{
    Q_OBJECT
public:
    explicit UnderActionBanner(QWidget *content, QWidget *parent = nullptr);
    ui::ActionBanner *banner() const { return m_banner; }

private:
    ui::ActionBanner *m_banner;
};

// Sets a field's text only when it differs, so the cursor stays where the user left it.
void syncText(QLineEdit *field, const QString &text);

} // namespace olvane::pages::team
