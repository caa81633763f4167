#pragma once

#include <QObject>

#include <memory>

namespace detail {
class CancelState : public QObject
{
    Q_OBJECT
public:
    bool cancelled = false;
    void cancel()
    {
        if (cancelled)
            return;
        cancelled = true;
        Q_EMIT triggered();
    }
Q_SIGNALS:
    void triggered();
};
} // namespace detail

/// The receiving end of a cancellation: handed to a request, a sleep or a
/// stream so that its owner can stop it. A default token is never cancelled.
class CancelToken
{
public:
    CancelToken() = default;

    [[nodiscard]] bool isCancelled() const { return m_state && m_state->cancelled; }

    /// Runs `f` (in `context`) when the owner cancels; at once if it already has.
    template<typename F> QMetaObject::Connection onCancel(QObject* context, F&& f) const
    {
        if (!m_state)
            return {};
        if (m_state->cancelled) {
            f();
            return {};
        }
        return QObject::connect(m_state.get(), &detail::CancelState::triggered, context, std::forward<F>(f));
    }

private:
    friend class CancelSource;
    explicit CancelToken(std::shared_ptr<detail::CancelState> state)
        : m_state(std::move(state))
    {
    }
    std::shared_ptr<detail::CancelState> m_state;
};

/// Held by the owner of some work. Cancelling, or destroying the source,
/// cancels every token it handed out.
class CancelSource
{
public:
    CancelSource()
        : m_state(std::make_shared<detail::CancelState>())
    {
    }
    ~CancelSource() { cancel(); }
    CancelSource(const CancelSource&) = delete;
    CancelSource& operator=(const CancelSource&) = delete;
    CancelSource(CancelSource&&) = default;
    CancelSource& operator=(CancelSource&& other) noexcept
    {
        if (this != &other) {
            cancel();
            m_state = std::move(other.m_state);
        }
        return *this;
    }

    void cancel()
    {
        if (m_state)
            m_state->cancel();
    }
    [[nodiscard]] bool isCancelled() const { return m_state && m_state->cancelled; }
    [[nodiscard]] CancelToken token() const { return CancelToken(m_state); }

private:
    std::shared_ptr<detail::CancelState> m_state;
};
