#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace olvane::ui {

class ErrorStateView;

// A pane that shows the error state for the current failure sentence. The error state is made
// again only when the sentence changes, and the old one is deleted later: its own Retry may be
// what led here.
class ErrorPane : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorPane(QWidget *parent = nullptr);

    void setMessage(const QString &message, std::function<void()> retry);
    ErrorStateView *errorState() const;
    QString message() const { return m_message; }

private:
    QPointer<ErrorStateView> m_errorState;
    QString m_message;
};

} // namespace olvane::ui
