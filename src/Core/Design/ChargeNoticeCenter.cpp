/*
 * Holds the single notice on show and the latest balance, and builds from them the text the card
 * displays. Showing a notice takes a ticket, fills the slot and starts a timed coroutine, which
 * empties the slot only if its ticket is still the latest. Balance updates arrive separately and
 * leave the notice itself alone.
 */
#include "Core/Design/ChargeNoticeCenter.h"

#include "Shared/Clock.h"

#include <QGuiApplication>
#include <QQmlEngine>

#include <cmath>

ChargeNoticeCenter::ChargeNoticeCenter(QObject* parent)
    : QObject(parent)
{
}

ChargeNoticeCenter& ChargeNoticeCenter::shared()
{
    static ChargeNoticeCenter* instance = new ChargeNoticeCenter(qApp);
    return *instance;
}

ChargeNoticeCenter* ChargeNoticeCenter::create(QQmlEngine*, QJSEngine*)
{
    ChargeNoticeCenter* c = &shared();
    // Keeps the QML engine from deleting an instance that C++ callers reach through shared().
    QQmlEngine::setObjectOwnership(c, QQmlEngine::CppOwnership);
    return c;
}

void ChargeNoticeCenter::setBalance(std::optional<qint64> balance)
{
    if (balance == m_balance)
        return;
    // The old line is kept for comparison: with no notice up, or a demo one, a new balance changes
    // no text and sublineTextChanged stays silent.
    const QString before = sublineText();
    m_balance = balance;
    Q_EMIT balanceChanged();
    if (sublineText() != before)
        Q_EMIT sublineTextChanged();
}

QVariant ChargeNoticeCenter::balanceValue() const
{
    return m_balance ? QVariant::fromValue(*m_balance) : QVariant();
}

void ChargeNoticeCenter::setBalanceValue(const QVariant& balance)
{
    // A null, invalid or non-numeric value clears the balance instead of turning into 0.
    bool ok = false;
    const qint64 value = balance.toLongLong(&ok);
    setBalance(balance.isValid() && !balance.isNull() && ok ? std::optional<qint64>(value) : std::nullopt);
}

QString ChargeNoticeCenter::sublineFor(const Notice& notice, std::optional<qint64> balance)
{
    QStringList parts;
    if (!notice.subline.isEmpty())
        parts << notice.subline;
    if (!notice.demo && balance)
        parts << QStringLiteral("余额 ") + QString::number(*balance);
    return parts.join(QStringLiteral(" · "));
}

QString ChargeNoticeCenter::sublineText() const
{
    return m_current ? sublineFor(*m_current, m_balance) : QString();
}

QString ChargeNoticeCenter::accessibleLabel() const
{
    if (!m_current)
        return {};
    return QStringList { m_current->title, m_current->headline, sublineText() }.join(QStringLiteral("，"));
}

void ChargeNoticeCenter::show(const Notice& notice, double durationSec)
{
    // Taken before setCurrent, which returns early for an equal notice: repeating a notice still
    // retires the earlier timer and gets its full time.
    const LatestReply::Ticket shown = m_shown.take();
    setCurrent(notice);
    // NaN and infinity become 0, negatives clamp to 0, and 2.5 gives 2500 ms.
    const double seconds = std::isfinite(durationSec) ? std::clamp(durationSec, 0.0, 1e9) : 0.0;
    expireAfter(qint64(std::llround(seconds * 1000.0)), shown);
}

void ChargeNoticeCenter::show(
    const QString& title, const QString& headline, const QString& subline, bool demo, double durationSec)
{
    show(Notice { title, headline, subline, demo }, durationSec);
}

void ChargeNoticeCenter::setCurrent(std::optional<Notice> notice)
{
    if (notice == m_current)
        return;
    m_current = std::move(notice);
    Q_EMIT currentChanged();
    Q_EMIT sublineTextChanged();
}

QCoro::Task<> ChargeNoticeCenter::expireAfter(qint64 ms, LatestReply::Ticket shown)
{
    co_await Clock::shared().sleep(std::chrono::milliseconds(ms));
    if (shown.current())
        setCurrent(std::nullopt);
}

#include "moc_ChargeNoticeCenter.cpp"
