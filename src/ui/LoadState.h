#pragma once

#include "api/ApiError.h"
#include "ui/Accessible.h"
#include "ui/SpinnerTurn.h"

#include <QStackedLayout>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <variant>

namespace olvane::ui {

// The one-line wording of an engine client failure for people.
QString humanMessage(const api::ApiError &error);
// The same for anything an action threw: engine errors as above, others by their own description.
QString humanMessage(std::exception_ptr error);
// An error's own description, without the wording for people (what the async button shows).
QString errorDescription(std::exception_ptr error);

// The state of one load.
template<typename T>
class Loadable
{
public:
    struct Idle { };
    struct Loading { };
    struct Loaded {
        T value;
    };
    struct Failed {
        QString message;
    };

    Loadable() = default;
    static Loadable idle() { return Loadable(Idle{}); }
    static Loadable loading() { return Loadable(Loading{}); }
    static Loadable loaded(T value) { return Loadable(Loaded{std::move(value)}); }
    static Loadable failed(QString message) { return Loadable(Failed{std::move(message)}); }

    bool isIdle() const { return std::holds_alternative<Idle>(m_state); }
    bool isLoading() const { return std::holds_alternative<Loading>(m_state); }
    const T *value() const
    {
        const auto *l = std::get_if<Loaded>(&m_state);
        return l ? &l->value : nullptr;
    }
    const QString *failure() const
    {
        const auto *f = std::get_if<Failed>(&m_state);
        return f ? &f->message : nullptr;
    }

private:
    template<typename S>
    explicit Loadable(S s)
        : m_state(std::move(s))
    {
    }
    std::variant<Idle, Loading, Loaded, Failed> m_state;
};

// A small indeterminate spinner; it turns only while on screen. Accessibility sees a busy progress bar.
class ZelSpinner : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    explicit ZelSpinner(qreal side = 16, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    ZelAccessibleInfo accessibleInfo() const override;
    // Paints one frame of the spinner into rect in colour.
    static void paintFrame(QPainter &painter, const QRectF &rect, const QColor &colour, qreal phase);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_side;
    SpinnerTurn m_turn{this, true};
};

// The error panel: warning symbol, the message (at most 360 pt wide) and a "Retry" button.
// Accessibility sees an alert named by the message.
class ErrorStateView : public QWidget, public ZelAccessible
{
    Q_OBJECT
public:
    ErrorStateView(const QString &message, std::function<void()> retry, QWidget *parent = nullptr);
    ZelAccessibleInfo accessibleInfo() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_message;
};

// Shows a spinner while idle or loading, the page's content once loaded, the error panel when failed.
class LoadableContentBase : public QWidget
{
    Q_OBJECT
public:
    // The widget currently shown (the spinner's pane, the content or the error panel).
    QWidget *currentView() const { return m_stack->currentWidget(); }

protected:
    LoadableContentBase(std::function<void()> retry, QWidget *parent);
    void showSpinner();
    void showFailure(const QString &message);
    void showContent(QWidget *content);
    void paintEvent(QPaintEvent *) override;

private:
    void replace(QWidget *view);
    std::function<void()> m_retry;
    QStackedLayout *m_stack;
    QWidget *m_spinnerPane;
};

template<typename T>
class LoadableContent : public LoadableContentBase
{
public:
    LoadableContent(Loadable<T> state, std::function<void()> retry, std::function<QWidget *(const T &)> content,
                    QWidget *parent = nullptr)
        : LoadableContentBase(std::move(retry), parent)
        , m_content(std::move(content))
    {
        setState(std::move(state));
    }

    void setState(Loadable<T> state)
    {
        if (const T *v = state.value())
            showContent(m_content(*v));
        else if (const QString *f = state.failure())
            showFailure(*f);
        else
            showSpinner();
    }

private:
    std::function<QWidget *(const T &)> m_content;
};

} // namespace olvane::ui
