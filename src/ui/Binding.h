#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace olvane::ui {

// Tells the controls bound to a value that its owner changed it.
class Notifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void notify() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

// A two-way binding to a value owned elsewhere: controls read it when they paint and write
// through it, and keep no copy. The optional notifier tells them when the owner changed it.
template<typename T>
class Binding
{
public:
    Binding() = default;
    Binding(std::function<T()> get, std::function<void(const T &)> set, Notifier *notifier = nullptr)
        : m_get(std::move(get))
        , m_set(std::move(set))
        , m_notifier(notifier)
    {
    }

    T get() const { return m_get ? m_get() : T{}; }
    void set(const T &value) const
    {
        if (m_set)
            m_set(value);
    }
    Notifier *notifier() const { return m_notifier; }
    bool isValid() const { return bool(m_get); }

private:
    std::function<T()> m_get;
    std::function<void(const T &)> m_set;
    QPointer<Notifier> m_notifier;
};

// Storage owned by a page that hands out bindings; every assignment notifies, even of an equal value.
template<typename T>
class State
{
public:
    explicit State(T initial = T{})
        : m_data(std::make_shared<Data>())
    {
        m_data->value = std::move(initial);
    }

    const T &get() const { return m_data->value; }
    void set(const T &value)
    {
        m_data->value = value;
        m_data->notifier.notify();
    }
    Notifier *notifier() const { return &m_data->notifier; }

    Binding<T> binding() const
    {
        std::weak_ptr<Data> weak = m_data;
        return Binding<T>(
            [weak] {
                auto d = weak.lock();
                return d ? d->value : T{};
            },
            [weak](const T &v) {
                if (auto d = weak.lock()) {
                    d->value = v;
                    d->notifier.notify();
                }
            },
            &m_data->notifier);
    }

private:
    struct Data {
        T value;
        mutable Notifier notifier;
    };
    std::shared_ptr<Data> m_data;
};

} // namespace olvane::ui
