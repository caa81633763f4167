#pragma once

#include <type_traits>
#include <utility>

/// Runs a callable when the scope ends, however it ends (return, co_return,
/// exception). Busy flags are cleared this way so that no exit path can leave
/// a spinner turning:
///
///     setLoading(true);
///     ScopeGuard done([&] { setLoading(false); });
///
/// In a coroutine the guard is a local of the frame: it runs when the body is
/// left, not at a suspension. `dismiss()` keeps it from running.
template<typename F>
class [[nodiscard]] ScopeGuard
{
public:
    explicit ScopeGuard(F f) noexcept(std::is_nothrow_move_constructible_v<F>)
        : m_f(std::move(f))
    {
    }
    ~ScopeGuard()
    {
        if (m_active)
            m_f();
    }
    ScopeGuard(const ScopeGuard &) = delete;
    ScopeGuard &operator=(const ScopeGuard &) = delete;
    ScopeGuard(ScopeGuard &&) = delete;
    ScopeGuard &operator=(ScopeGuard &&) = delete;

    void dismiss() noexcept { m_active = false; }

private:
    F m_f;
    bool m_active = true;
};
