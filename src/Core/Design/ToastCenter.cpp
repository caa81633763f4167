/*
 * Fills and empties a single toast slot. show() takes a ticket, sets the toast and starts
 * expireAfter(), which clears the slot after its wait only while that ticket is current; dismiss()
 * outdates the ticket and clears at once.
 */
#include "Core/Design/ToastCenter.h"

#include "Shared/Clock.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include <cmath>

ToastCenter::ToastCenter(QObject* parent)
    : QObject(parent)
{
}

ToastCenter& ToastCenter::shared()
{
    static ToastCenter* instance = new ToastCenter(qApp);
    return *instance;
}

ToastCenter* ToastCenter::create(QQmlEngine*, QJSEngine*)
{
    ToastCenter* c = &shared();
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

void ToastCenter::show(const QString& text, bool isError, const QVariant& duration)
{
    const LatestReply::Ticket shown = m_shown.take();
    setCurrent(Toast { text, isError });

    qint64 lifetimeMs = isError ? errorLifetimeMs : defaultLifetimeMs;
    bool ok = false;
    const double seconds = duration.toDouble(&ok);
    // 1.5 gives 1500 ms and a negative number gives 0; the upper bound keeps the product within
    // qint64.
    if (duration.isValid() && !duration.isNull() && ok && std::isfinite(seconds))
        lifetimeMs = qint64(std::llround(std::clamp(seconds, 0.0, 1e9) * 1000.0));
    expireAfter(lifetimeMs, shown);
}

void ToastCenter::dismiss()
{
    m_shown.bump();
    setCurrent(std::nullopt);
}

void ToastCenter::setCurrent(std::optional<Toast> toast)
{
    // An equal toast shown again emits nothing, yet its time starts anew through the new ticket.
    if (toast == m_current)
        return;
    m_current = std::move(toast);
    Q_EMIT currentChanged();
}

QCoro::Task<> ToastCenter::expireAfter(qint64 ms, LatestReply::Ticket shown)
{
    co_await Clock::shared().sleep(std::chrono::milliseconds(ms));
    if (shown.current())
        setCurrent(std::nullopt);
}

#include "moc_ToastCenter.cpp"
