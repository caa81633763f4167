/*
 * Holds one price list for the whole process and tells QML when it changes. A fetch either
 * installs the built-in list at once or awaits the service and then installs its reply, falling
 * back to the built-in list on failure. The source of the installed list decides whether a later
 * fetch has work to do and whether a failure may replace the list. Tickets and a cancel source
 * keep an overtaken load from touching the list or the loading flag. Price labels are looked up in
 * the installed list on each call.
 */
#include "Core/State/PricingStore.h"

#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>

// The example texts are written out, not computed, so they must change with their rate: 20 credits
// per second for 5s is the 100 shown. "credits" in the summary is a number or, for a range, a
// text.
const QByteArray PricingStore::demoPricingJson = QByteArrayLiteral(R"json({
"plans":[
 {"id":"basic_29","name":"轻量包","priceFen":2900,"credits":400,"bonusCredits":0,"tagline":"¥29 · 400 积分","perks":["日常练习与轻量出图","约 40 张标准 1K 出图"]},
 {"id":"pro_99","name":"创作包","priceFen":9900,"credits":1600,"bonusCredits":0,"tagline":"¥99 · 1600 积分","perks":["高频创作与精绘出图","约 160 张标准 1K 出图"]},
 {"id":"max_699","name":"团队包","priceFen":69900,"credits":24000,"bonusCredits":0,"tagline":"¥699 · 24000 积分","perks":["团队/工作室批量生产","约 2400 张标准 1K 出图"]}
],
"summary":[
 {"key":"seedream-lite","label":"标准 1K","credits":10},
 {"key":"seedream-pro","label":"2K 高清精绘","credits":"15–30"},
 {"key":"gpt-image","label":"高端精编辑（quality high）","credits":"80–150"},
 {"key":"upscale","label":"高清放大 · 4K","credits":5}
],
"studioModels":[
 {"id":"seedream-lite","base":10,"costLabel":"10"},
 {"id":"seedream-pro","base":15,"costLabel":"15–30"},
 {"id":"gpt-image-2.5","base":80,"costLabel":"80–150"}
],
"image2imageExtra":10,
"videoSummary":[
 {"key":"seedance-480p","label":"· 480p 流畅","creditsPerSec":20,"example":"5s = 100 积分"},
 {"key":"seedance-720p","label":"· 720p 标准","creditsPerSec":45,"example":"5s = 225 积分"},
 {"key":"seedance-1080p","label":"· 1080p 高清","creditsPerSec":110,"example":"5s = 550 积分"},
 {"key":"seedance20-480p","label":"· 480p 流畅","creditsPerSec":15,"example":"5s = 75 积分"},
 {"key":"seedance20-720p","label":"· 720p 标准","creditsPerSec":35,"example":"5s = 175 积分"},
 {"key":"seedance20-1080p","label":"· 1080p 高清","creditsPerSec":90,"example":"5s = 450 积分"},
 {"key":"minimax-768p","label":"· 768P 标准（需 Ultra 套餐）","creditsPerSec":15,"example":"6s = 90 积分"},
 {"key":"minimax-2k","label":"· 2K 高清（需 Ultra 套餐）","creditsPerSec":25,"example":"6s = 150 积分"},
 {"key":"minimax23-768p","label":"· 768P 标准","creditsPerSec":15,"example":"6s = 90 积分"},
 {"key":"minimax23-1080p","label":"· 1080P 高清","creditsPerSec":25,"example":"6s = 150 积分"}
],
"dramaRates":{"framePerShot":25,"videoPerSec":35,"voicePerShot":5}
})json");

const PricingResponse& PricingStore::demoPricing()
{
    // Function-local statics are initialised once, safely from any thread.
    static const PricingResponse decoded = [] {
        try {
            const QJsonDocument document = QJsonDocument::fromJson(demoPricingJson);
            return Json::read<PricingResponse>(QJsonValue(document.object()));
        } catch (...) {
            // If the built-in text does not decode, the list has no rows but keeps the same
            // image-to-image extra as the text above.
            PricingResponse empty;
            empty.image2imageExtra = 10;
            return empty;
        }
    }();
    return decoded;
}

PricingStore::PricingStore(QObject* parent)
    : QObject(parent)
{
}

PricingStore& PricingStore::shared()
{
    // The application object becomes the parent and deletes the store, so the first call belongs
    // after the application is created.
    static PricingStore* instance = new PricingStore(QCoreApplication::instance());
    return *instance;
}

PricingStore* PricingStore::create(QQmlEngine*, QJSEngine*)
{
    PricingStore* store = &shared();
    // The engine would otherwise own what a singleton factory returns and delete the instance that
    // C++ still uses.
    QQmlEngine::setObjectOwnership(store, QQmlEngine::CppOwnership);
    return store;
}

QVariant PricingStore::pricingValue() const
{
    return ModelSupport::optionalValue(m_pricing);
}

void PricingStore::install(const PricingResponse& pricing, Source source)
{
    // The source is set before the signals, so a handler sees it match the new list.
    // pricingChanged fires on each install, loadedChanged on the first one alone.
    m_source = source;
    m_pricing = pricing;
    Q_EMIT pricingChanged();
    setLoaded(true);
}

void PricingStore::setLoaded(bool on)
{
    if (m_loaded == on)
        return;
    m_loaded = on;
    Q_EMIT loadedChanged();
}

void PricingStore::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    Q_EMIT loadingChanged();
}

QCoro::Task<> PricingStore::fetch(bool demo, bool force)
{
    if (demo) {
        // The built-in list overtakes a load still on its way.
        m_loads.bump();
        m_loadCancel.cancel();
        // The overtaken load no longer lowers the flag itself, so it is lowered here.
        setLoading(false);
        install(demoPricing(), Source::Demo);
        co_return;
    }
    // Force skips only the check for a served list, not the one for a running load. A Demo or
    // Fallback list does not stop a load, even without force.
    if ((!force && m_source == Source::Service) || m_loading)
        co_return;

    const LatestReply::Ticket mine = m_loads.take();
    // A fresh source, because the previous one may already be cancelled.
    m_loadCancel = CancelSource();
    CancelToken token = m_loadCancel.token();

    // Declared outside the block so that the guard inside it lowers the loading flag before the
    // list is installed.
    CallOutcome<PricingResponse> loaded;
    {
        setLoading(true);
        // Only the newest load lowers the flag: a newer one may be running.
        const auto lowered = lowerIfNewest(mine, [this] { setLoading(false); });
        const QString path = QStringLiteral("/api/pricing");
        const QueryItems noQuery;
        const std::optional<double> defaultTimeout;
        loaded
            = co_await outcomeOf(APIClient::shared().get<PricingResponse>(path, noQuery, defaultTimeout, false, token));
        // A dropped load must not count as a failure. If demo mode installed its list during the
        // wait, this return keeps the late reply from replacing it.
        if (!mine.current() || token.isCancelled() || (loaded.error && loaded.error->cancelled))
            co_return;
    }
    if (loaded.reply)
        install(*loaded.reply, Source::Service);
    else if (m_source != Source::Service)
        install(demoPricing(), Source::Fallback); // a served list is never traded for the built-in one
}

void PricingStore::startFetch(bool demo, bool force)
{
    // The task is not kept: a QCoro task starts at once and runs on without its handle. With demo
    // set, the list is in place when this returns.
    fetch(demo, force);
}

std::optional<QString> PricingStore::costLabel(NRModel model) const
{
    // No list yet and no row for the engine give the same answer. A row with the label "10" gives
    // "10 分".
    if (!m_pricing)
        return std::nullopt;
    const QString id = model.rawValue();
    for (const NRStudioModelPricing& row : m_pricing->studioModels) {
        if (row.id == id)
            return row.costLabel + QStringLiteral(" 分");
    }
    return std::nullopt;
}

QVariant PricingStore::costLabel(const QString& modelId) const
{
    const std::optional<NRModel> model = NRModel::fromRawValue(modelId);
    // An id that names no known engine reaches QML as null, not undefined.
    if (!model)
        return QVariant::fromValue(nullptr);
    return ModelSupport::optionalValue(costLabel(*model));
}

QVariantMap PricingStore::costLabels() const
{
    QVariantMap labels;
    // Engines without a row are left out of the map, so a missing key means no known price.
    for (const NRModel model : NRModel::allCases()) {
        if (const std::optional<QString> label = costLabel(model))
            labels.insert(model.rawValue(), *label);
    }
    return labels;
}

#include "moc_PricingStore.cpp"
