/*
 * Fetches the engines' health over HTTP and turns it into texts and rows for QML. `refresh` takes
 * a ticket, enters `Loading`, awaits `fetch` and applies the outcome only while its ticket is
 * current; `fetch` hands the body to `readReply`, which tries three reply shapes in turn. The
 * getters compute from the stored reply, its time and the phase at every call. `phaseChanged` is
 * the one signal behind them, so data has to be stored before `setPhase` is called.
 */
#include "Features/Settings/ServiceStatusStore.h"

#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"
#include "Shared/Clock.h"
#include "Shared/NRFormat.h"
#include "Shared/Network.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroNetworkReply>

const QString ServiceStatusStore::fetchFailedText = QStringLiteral("服务状态暂时拉取失败，请稍后重试");

namespace {

/// The reply shapes tried in turn.
struct StatusEnvelope {
    // Both fields are optional, so decoding alone proves little; `readReply` has to check the
    // values as well.
    std::optional<bool> ok;
    std::optional<NRServiceStatus> data;
    static auto jsonFields()
    {
        return std::tuple { Json::optional("ok", &StatusEnvelope::ok), Json::optional("data", &StatusEnvelope::data) };
    }
};

struct StatusFailure {
    std::optional<bool> ok;
    std::optional<QString> error;
    static auto jsonFields()
    {
        return std::tuple { Json::optional("ok", &StatusFailure::ok), Json::optional("error", &StatusFailure::error) };
    }
};

// Turns a decoding error into an empty result so that `readReply` can go on to the next shape;
// other exceptions pass through.
template<typename T> std::optional<T> tryDecode(const QJsonValue& value)
{
    try {
        return Json::decode<T>(value);
    } catch (const Json::DecodeError&) {
        return std::nullopt;
    }
}

QNetworkAccessManager* statusManager()
{
    // Made at the first call and shared by all stores from then on. `instance()` is null until the
    // application object exists, so the first call belongs after that.
    static QNetworkAccessManager* manager = Network::makeManager(QCoreApplication::instance());
    return manager;
}

} // namespace

QString NREngineStatus::rateText(double rate)
{
    // The boundary belongs to the fractions: 0.987 gives "98.7%", 1 gives "100.0%", while 1.5 is
    // taken as a percentage and gives "1.5%".
    const double percent = rate <= 1 ? rate * 100 : rate;
    return QString::asprintf("%.1f%%", percent);
}

ServiceStatusStore::ServiceStatusStore(QObject* parent)
    : QObject(parent)
{
}

// Emits even when the phase stays the same, since the texts behind the signal may have changed.
// Leaving out `message` clears an earlier failure text.
void ServiceStatusStore::setPhase(Phase phase, const QString& message)
{
    m_phase = phase;
    m_message = message;
    Q_EMIT phaseChanged();
}

bool ServiceStatusStore::allFine() const
{
    // `none_of` is true for an empty list, so without the first test a reply with no engines would
    // count as fine.
    return !m_status.engines.isEmpty()
        && std::none_of(m_status.engines.cbegin(), m_status.engines.cend(),
            [](const NREngineStatus& engine) { return !engine.ok; });
}

QString ServiceStatusStore::summaryTitle() const
{
    // Neither this nor `allFine` looks at the phase: during a reload, or after one fails, both
    // still describe the last stored reply.
    if (m_status.engines.isEmpty())
        return QStringLiteral("暂无引擎数据");
    if (allFine())
        return QStringLiteral("全部引擎正常");
    const auto failing = std::count_if(
        m_status.engines.cbegin(), m_status.engines.cend(), [](const NREngineStatus& engine) { return !engine.ok; });
    return QStringLiteral("%1 个引擎异常").arg(failing);
}

QString ServiceStatusStore::fetchedText() const
{
    if (m_phase != Phase::Loaded)
        return {};
    return QStringLiteral("拉取于 ") + NRFormat::relativeTime(m_fetchedAt, Clock::shared().now());
}

QVariantList ServiceStatusStore::engineRows() const
{
    if (m_phase != Phase::Loaded)
        return {};
    // Read once, so that all rows measure their age against the same moment.
    const QDateTime now = Clock::shared().now();
    QVariantList rows;
    rows.reserve(m_status.engines.size());
    for (const NREngineStatus& engine : m_status.engines) {
        // A missing or unreadable time ends up empty here and gives an empty `checkedText`.
        const std::optional<QDateTime> checked
            = engine.checkedAt ? NRFormat::parseTimestamp(*engine.checkedAt) : std::nullopt;
        // Every map has all six keys; an absent value becomes an empty string, not a missing key.
        rows.append(QVariantMap {
            { QStringLiteral("engine"), engine.engine },
            { QStringLiteral("ok"), engine.ok },
            { QStringLiteral("stateText"), engine.ok ? QStringLiteral("正常") : QStringLiteral("异常") },
            { QStringLiteral("latencyText"),
                engine.latencyMs ? QStringLiteral("延迟 %1 ms").arg(*engine.latencyMs) : QString() },
            { QStringLiteral("rateText"),
                engine.successRate24h ? QStringLiteral("24h 成功率 ") + NREngineStatus::rateText(*engine.successRate24h)
                                      : QString() },
            { QStringLiteral("checkedText"), checked ? NRFormat::relativeTime(*checked, now) : QString() },
        });
    }
    return rows;
}

NRServiceStatus ServiceStatusStore::readReply(qint64 httpStatus, const QByteArray& body)
{
    // Stays null when the body is not JSON, so such a body ends at the last throw.
    QJsonValue json;
    try {
        json = Json::parse(body);
    } catch (const Json::DecodeError&) {
    }
    // An absent `ok` equals neither true nor false, so it fails this test and the one for failures
    // below.
    if (const auto envelope = tryDecode<StatusEnvelope>(json); envelope && envelope->ok == true && envelope->data)
        return *envelope->data;
    if (auto bare = tryDecode<NRServiceStatus>(json))
        return *bare;
    // With status 503, {"ok": false, "error": "busy"} throws "busy" along with 503; an empty
    // `error` falls through to the general text.
    if (const auto failure = tryDecode<StatusFailure>(json);
        failure && failure->ok == false && failure->error && !failure->error->isEmpty())
        throw APIError(*failure->error, httpStatus);
    throw APIError::unrecognised(
        QStringLiteral("服务状态接口返回了无法识别的数据") + APIError::statusNote(httpStatus), httpStatus);
}

QCoro::Task<NRServiceStatus> ServiceStatusStore::fetch()
{
    const QUrl base = APIClient::shared().baseUrl();
    if (!base.isValid())
        throw APIError::invalidAddress();
    QUrl url = base;
    QString path = base.path();
    // Avoids a double slash: a base path of "/v1/" becomes "/v1/api/status", and "/" becomes
    // "/api/status".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/status"));
    QNetworkRequest request(url);
    request.setTransferTimeout(APIClient::defaultTimeoutSec * 1000);
    // Every visit asks the service afresh.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = statusManager()->get(request);
    // No status comes near this size: stop reading rather than fill memory.
    bool tooLarge = false;
    // The flag lives in the coroutine's frame, which outlasts the wait below. It is set before
    // `abort`, because aborting can finish the reply at once.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64) {
        if (received > APIClient::maxReplyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await qCoro(reply).waitForFinished();
    // Deletion waits for the event loop, so the reply can still be read below as long as no
    // further `co_await` comes between.
    reply->deleteLater();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const qint64 httpStatus = statusAttribute.isValid() ? statusAttribute.toLongLong() : -1;
    // Must come before the error check: an aborted reply carries a code below 200 and would
    // otherwise pass for a transport failure.
    if (tooLarge)
        throw APIError::unrecognised(
            QStringLiteral("服务状态接口返回了无法识别的数据") + APIError::statusNote(httpStatus), httpStatus);
    // A reply with an HTTP status is read whatever the status. Failures of
    // the connection itself (codes below 200: network and proxy) are
    // transport failures, even after the headers came.
    const int error = reply->error();
    // A refused connection (code 1) throws here, while a 404 (code 203) goes on to `readReply`
    // with its body.
    if ((error != QNetworkReply::NoError && error < 200) || httpStatus < 0)
        throw std::runtime_error("transport failure");
    co_return readReply(httpStatus, reply->readAll());
}

QCoro::Task<> ServiceStatusStore::refresh()
{
    const LatestReply::Ticket mine = m_refreshes.take();
    setPhase(Phase::Loading);
    auto fetched = co_await outcomeOf(fetch());
    // An overtaken refresh leaves without touching the state; the newer one sets the phase itself.
    if (!mine.current())
        co_return;
    if (fetched.ok()) {
        m_status = std::move(*fetched.reply);
        m_fetchedAt = Clock::shared().now();
        setPhase(Phase::Loaded);
    } else {
        setPhase(Phase::Failed, fetched.failureText(fetchFailedText));
    }
}

#include "moc_ServiceStatusStore.cpp"
