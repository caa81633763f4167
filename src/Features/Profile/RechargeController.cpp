/*
 * Turns the price list held by a PricingStore and the balance held by an AppState into ready-made
 * texts and rows for QML. Nothing is cached here: each getter reads the store or the session
 * again, and the change signals tell QML when to do so. The store is shared or injected and is not
 * owned, so both sources sit in QPointers and a missing one gives empty lists or a zero balance.
 * Fetches are only started here; their results come back through the store's pricingChanged.
 */
#include "Features/Profile/RechargeController.h"

#include "Core/State/AppState.h"
#include "Core/State/PricingStore.h"
#include "Shared/APIClient.h"
#include "Shared/APIModels/ModelSupport.h"

RechargeController::RechargeController(QObject* parent)
    : RechargeController(&PricingStore::shared(), parent)
{
}

RechargeController::RechargeController(PricingStore* store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
    // A null store is accepted: the getters then see no prices, and the fetch methods do nothing.
    if (store)
        connect(store, &PricingStore::pricingChanged, this, &RechargeController::pricingChanged);
}

void RechargeController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    // The old session must be cut off first, or its credit changes would still announce a balance
    // that is no longer the one shown.
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    if (appState)
        connect(appState, &AppState::creditsChanged, this, &RechargeController::balanceChanged);
    Q_EMIT appStateChanged();
    // The balance is read through the session, so swapping the session changes it without any
    // creditsChanged.
    Q_EMIT balanceChanged();
}

bool RechargeController::demo() const
{
    return m_appState && m_appState->demoMode();
}

const std::optional<PricingResponse>& RechargeController::pricing() const
{
    // The function returns a reference, so the empty case needs an object that outlives the call;
    // a temporary would dangle.
    static const std::optional<PricingResponse> none;
    return m_store ? m_store->pricing() : none;
}

qint64 RechargeController::balance() const
{
    // Zero stands both for no session and for credits that have not arrived.
    return m_appState && m_appState->credits() ? m_appState->credits()->balance : 0;
}

QVariantMap RechargeController::planOf(const NRCreditPlan& plan)
{
    // A plan without a bonus counts as 0. With 1000 credits and a bonus of 200 the total reads
    // "1200" and the badge "含赠 200"; with a bonus of 0 the badge is empty. The sum avoids a plain
    // +, whose signed overflow would be undefined.
    const qint64 bonus = plan.bonusCredits.value_or(0);
    QStringList perks;
    if (plan.perks)
        perks = *plan.perks;
    return QVariantMap { { QStringLiteral("id"), plan.id }, { QStringLiteral("name"), plan.name },
        { QStringLiteral("tagline"), plan.tagline.value_or(QString()) },
        { QStringLiteral("total"), QString::number(ModelSupport::saturatingAdd(plan.credits, bonus)) },
        { QStringLiteral("bonusBadge"), bonus >= 1 ? QStringLiteral("含赠 %1").arg(bonus) : QString() },
        { QStringLiteral("perks"), perks }, { QStringLiteral("price"), plan.priceYuan() } };
}

QVariantList RechargeController::plans() const
{
    QVariantList list;
    if (!pricing())
        return list;
    for (const NRCreditPlan& plan : pricing()->plans)
        list.append(planOf(plan));
    return list;
}

QVariantList RechargeController::imageRows() const
{
    QVariantList list;
    if (!pricing() || pricing()->summary.isEmpty())
        return list;
    // The list is known to be non-empty here, which last() requires. The divider is decided by
    // comparing keys, not positions, so keys have to be unique: a second row with the last key
    // would lose its divider too.
    const QString lastKey = pricing()->summary.last().key;
    for (const NRPricingSummaryRow& row : pricing()->summary)
        list.append(QVariantMap { { QStringLiteral("key"), row.key }, { QStringLiteral("label"), row.brandedLabel() },
            { QStringLiteral("hint"), QString() },
            { QStringLiteral("value"), row.credits.text() + QStringLiteral(" 积分/张") },
            { QStringLiteral("divider"), row.key != lastKey } });
    return list;
}

QString RechargeController::image2imageText() const
{
    return pricing() ? QStringLiteral("+%1 积分/张").arg(pricing()->image2imageExtra) : QString();
}

QVariantList RechargeController::videoRows() const
{
    QVariantList list;
    if (!pricing() || pricing()->videoSummary.isEmpty())
        return list;
    // Same key-based divider rule as in imageRows().
    const QString lastKey = pricing()->videoSummary.last().key;
    for (const NRVideoPricingRow& row : pricing()->videoSummary)
        list.append(QVariantMap { { QStringLiteral("key"), row.key }, { QStringLiteral("label"), row.brandedLabel() },
            { QStringLiteral("hint"), row.example },
            { QStringLiteral("value"), QStringLiteral("%1 积分/秒").arg(row.creditsPerSec) },
            { QStringLiteral("divider"), row.key != lastKey } });
    return list;
}

QVariantList RechargeController::dramaRows() const
{
    if (!pricing() || !pricing()->dramaRates)
        return {};
    const NRDramaRates& rates = *pricing()->dramaRates;
    const auto row = [](const QString& label, const QString& value) {
        return QVariantMap { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } };
    };
    // A voice rate below 1 is shown as free: 0 gives "免费", 2 gives "2 积分/镜".
    return QVariantList { row(QStringLiteral("分镜静帧"), QStringLiteral("%1 积分/镜").arg(rates.framePerShot)),
        row(QStringLiteral("分镜视频"), QStringLiteral("%1 积分/秒").arg(rates.videoPerSec)),
        row(QStringLiteral("配音"),
            rates.voicePerShot < 1 ? QStringLiteral("免费") : QStringLiteral("%1 积分/镜").arg(rates.voicePerShot)) };
}

QString RechargeController::footerText()
{
    return QStringLiteral("支付与发票请在网页版 %1 完成，到账积分全端通用").arg(APIClient::shared().baseUrl().host());
}

void RechargeController::show()
{
    if (m_store)
        m_store->startFetch(demo(), false);
}

void RechargeController::refresh()
{
    if (m_store)
        m_store->startFetch(demo(), true);
}

QCoro::Task<RefreshOutcome> RechargeController::reloadSection()
{
    // The page can be closed during the fetch, so after the co_await no member may be touched
    // until `self` is checked. demo() is evaluated before the wait.
    QPointer<RechargeController> self(this);
    QPointer<PricingStore> store = m_store;
    if (!store)
        co_return RefreshOutcome::done();
    co_await store->fetch(demo(), true);
    if (!self)
        co_return RefreshOutcome::cancelled();
    // A failed fetch installs the built-in list: the page has no error to report.
    co_return RefreshOutcome::done();
}

#include "moc_RechargeController.cpp"
