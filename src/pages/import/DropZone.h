#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

namespace olvane::pages {

// A box that takes dropped files: a dashed hairline frame that turns blue, over a blue wash, while
// a drag of file addresses hovers over it. It reports the hover and the dropped addresses; what
// they mean is its owner's.
class DropZone : public QWidget
{
    Q_OBJECT
public:
    explicit DropZone(QWidget *parent = nullptr);

    void setTargeted(bool targeted);
    bool isTargeted() const { return m_targeted; }

Q_SIGNALS:
    void targetedChanged(bool targeted);
    void dropped(const QList<QUrl> &urls);

protected:
    void paintEvent(QPaintEvent *) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_targeted = false;
};

} // namespace olvane::pages
