#pragma once

// Small RAII helpers so that every way out of a function (a return, an
// exception, a coroutine that ends early) restores what it set on entry.

#include <QObject>
#include <QPointer>

#include <type_traits>
#include <utility>

/// Runs `action` when the guard goes out of scope, unless dismissed.
///
///     const ScopeGuard restore([&] { m_editing = false; });
template<typename Action> class [[nodiscard]] ScopeGuard
{
public:
    explicit ScopeGuard(Action action)
        : m_action(std::move(action))
    {
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
    ~ScopeGuard()
    {
        if (m_armed)
            m_action();
    }

    /// The action will not run.
    void dismiss() { m_armed = false; }

private:
    Action m_action;
    bool m_armed = true;
};

template<typename Action> ScopeGuard(Action) -> ScopeGuard<Action>;

/// Raises a busy flag through its setter now and lowers it through the same
/// setter when the scope ends, but only while its owner still exists: a
/// coroutine that resumes after its page was closed must not touch it.
///
///     QCoro::Task<> Page::submitTask()
///     {
///         const BusyFlag busy(this, &Page::setBusy);
///         co_await ...;   // whatever happens here, setBusy(false) follows
///     }
template<typename Owner> class [[nodiscard]] BusyFlag
{
    static_assert(std::is_base_of_v<QObject, Owner>, "BusyFlag watches a QObject");

public:
    using Setter = void (Owner::*)(bool);

    BusyFlag(Owner* owner, Setter setter)
        : m_owner(owner)
        , m_setter(setter)
    {
        if (owner)
            (owner->*setter)(true);
    }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;
    ~BusyFlag()
    {
        if (Owner* owner = m_owner.data())
            (owner->*m_setter)(false);
    }

private:
    QPointer<Owner> m_owner;
    Setter m_setter;
};
