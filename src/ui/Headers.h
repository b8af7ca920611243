#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace olvane::ui {

// The first strip of a modal panel: title, optional subtitle and a close button (a Tab stop that Space
// and Return press), over a soft rule.
class ZELModalHeader : public QWidget
{
    Q_OBJECT
public:
    ZELModalHeader(const QString &title, const std::optional<QString> &subtitle, std::function<void()> onClose,
                   QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// A page's top strip: the title in the brand font and the page's actions on the right, over a rule.
class ZELPageHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ZELPageHeader(const QString &title, const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The same strip around any content row.
class ZELHeaderBand : public QWidget
{
    Q_OBJECT
public:
    explicit ZELHeaderBand(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_content;
};

} // namespace olvane::ui
