#include "Shared/APIClient.h"

#include "Shared/Clock.h"
#include "Shared/Network.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ReplyTooLarge.h"

#include <QCoro/QCoroNetworkReply>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

APIClient* g_installed = nullptr;

// "%1" stands for the reply's status note, which is empty when the reply
// carried no status (a body refused before its head was read).
const QString kUnrecognised = QStringLiteral("服务返回了无法识别的数据%1，请稍后重试");
const QString kEmptyData = QStringLiteral("服务返回了空数据%1，请稍后重试");
const QString kRequestFailed = QStringLiteral("请求失败%1");

QString withStatus(const QString& text, qint64 status)
{
    return text.arg(APIError::statusNote(status));
}

bool isAbsent(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// The retry time of a failure reply: `data.retryAfterSec` when the body reads
// as {ok?: bool, data?: {retryAfterSec?: integer}}; nothing otherwise.
std::optional<qint64> retryAfter(const QJsonObject& object)
{
    const QJsonValue ok = object.value(QLatin1String("ok"));
    if (!isAbsent(ok) && !ok.isBool())
        return std::nullopt;
    const QJsonValue data = object.value(QLatin1String("data"));
    if (isAbsent(data))
        return std::nullopt;
    if (!data.isObject())
        return std::nullopt;
    const QJsonValue retry = data.toObject().value(QLatin1String("retryAfterSec"));
    if (isAbsent(retry) || !Json::isInteger(retry))
        return std::nullopt;
    return retry.toInteger();
}

struct DeleteLater {
    void operator()(QObject* o) const { o->deleteLater(); }
};

QCoro::Task<> abortWhenDue(QPointer<QNetworkReply> reply, std::chrono::milliseconds limit, CancelToken stop)
{
    co_await Clock::shared().sleepForTimeLimit(limit, stop);
    if (!stop.isCancelled() && reply && reply->isRunning())
        reply->abort();
}

// The body length the reply's head declares, where the body arrives as sent
// (a compressed body is longer once Qt has unpacked it); -1 where none is.
qint64 declaredLength(QNetworkReply* reply)
{
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid() || !(encoding.isEmpty() || encoding == "identity"))
        return -1;
    return declared.toLongLong();
}

// The body of a plain reply, collected while it arrives so that an oversized
// one is refused before it fills memory.
struct BodyReader {
    QByteArray bytes;
    bool tooLarge = false;
    qint64 status = -1;

    void refuse(QNetworkReply* reply)
    {
        tooLarge = true;
        bytes = QByteArray();
        const QVariant attribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        status = attribute.isValid() ? attribute.toLongLong() : -1;
        if (reply->isRunning())
            reply->abort();
    }
    void onMetaData(QNetworkReply* reply)
    {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && declared.isValid() && declared.toLongLong() > APIClient::maxReplyBytes)
            refuse(reply);
    }
    void take(QNetworkReply* reply)
    {
        if (tooLarge)
            return;
        bytes += reply->readAll();
        if (bytes.size() > APIClient::maxReplyBytes)
            refuse(reply);
    }
};

// The body of a request that must not be sent twice. Qt rewinds the body
// before it sends a request again; this one can be rewound only while none of
// it has been read, that is, before the request's bytes went out. A refused
// rewind makes Qt fail the request (ContentReSendError) instead of repeating
// it. Random access, so Qt reads it as it sends instead of copying it first.
class SendOnceBody final : public QIODevice
{
public:
    SendOnceBody(QByteArray bytes, QObject* parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return m_bytes.size(); }
    bool reset() override { return !hasLeft() && QIODevice::reset(); }
    bool seek(qint64 pos) override { return (!hasLeft() || pos == this->pos()) && QIODevice::seek(pos); }

    /// Whether the request may have gone out. Without a body nothing tells
    /// when its head was written, so a request without one counts as gone as
    /// soon as Qt wants it again: it is never repeated.
    [[nodiscard]] bool hasLeft() const { return m_read || m_bytes.isEmpty(); }
    [[nodiscard]] bool read() const { return m_read; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, qint64(m_bytes.size()) - pos());
        if (n <= 0)
            return 0;
        m_read = true;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_read = false;
};

// Failures that come before a connection exists: nothing of the request left.
bool failedBeforeConnecting(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return true;
    default:
        return false;
    }
}

} // namespace

APIClient::APIClient(const QUrl& baseUrl, QObject* parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_manager(Network::makeManager(this))
{
}

APIClient& APIClient::shared()
{
    if (g_installed)
        return *g_installed;
    static APIClient* client = new APIClient(defaultBaseUrl());
    return *client;
}

void APIClient::setShared(APIClient* client)
{
    g_installed = client;
}

QUrl APIClient::defaultBaseUrl()
{
    QString text = qEnvironmentVariable("SORVEX_BASE_URL");
    if (text.isEmpty())
        text = QStringLiteral("https://") + QStringLiteral(SORVEX_SERVICE_HOST);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        || url.hasQuery() || url.hasFragment())
        return {};
    return url;
}

QString APIClient::makeBoundary()
{
    return QStringLiteral("NRBoundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString APIClient::pathSegment(const QString& identifier)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

QUrl APIClient::plainJoin(const QString& path) const
{
    QUrl url = m_baseUrl;
    // Tolerant mode keeps escapes the caller made (an identifier's "%2F") and
    // encodes the rest; a "?" or "#" in the path is encoded, never a delimiter.
    url.setPath(m_baseUrl.path() + path, QUrl::TolerantMode);
    return url;
}

PreparedRequest APIClient::prepare(
    const QByteArray& method, const QString& path, Join join, const QueryItems& query) const
{
    if (!m_baseUrl.isValid())
        throw APIError::invalidAddress();
    QUrl url = plainJoin(path);
    if (join == Join::Components && !query.isEmpty()) {
        QByteArray encoded;
        for (const QueryItem& item : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            // toPercentEncoding leaves only unreserved characters, so "+",
            // "&" and "=" inside a value cannot change its meaning.
            encoded += QUrl::toPercentEncoding(item.name);
            if (item.value)
                encoded += '=' + QUrl::toPercentEncoding(*item.value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    if (!url.isValid())
        throw APIError::invalidAddress();

    PreparedRequest prepared;
    prepared.request = QNetworkRequest(url);
    prepared.request.setTransferTimeout(defaultTimeoutSec * 1000);
    // The service's answers are about the account and change all the time:
    // never served from the URL cache, and never written to it.
    prepared.request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    prepared.request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    prepared.method = method;
    return prepared;
}

PreparedRequest APIClient::prepareJson(const QByteArray& method, const QString& path, const QJsonValue& body) const
{
    PreparedRequest prepared = prepare(method, path, Join::Plain);
    prepared.request.setRawHeader("Content-Type", "application/json");
    prepared.body = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                   : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return prepared;
}

PreparedRequest APIClient::prepareUpload(const QString& path, const QByteArray& data, const QString& fileName,
    const QString& mimeType, const QString& fieldName, const QString& boundary) const
{
    PreparedRequest prepared = prepare("POST", path, Join::Plain);
    const QByteArray b = boundary.toUtf8();
    prepared.request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + b);
    QByteArray body;
    body.reserve(data.size() + 256);
    body += "--" + b + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + fieldName.toUtf8() + "\"; filename=\"" + fileName.toUtf8()
        + "\"\r\n";
    body += "Content-Type: " + mimeType.toUtf8() + "\r\n";
    body += "\r\n";
    body += data;
    body += "\r\n--" + b + "--\r\n";
    prepared.body = std::move(body);
    prepared.deadlineFloor = uploadDeadlineFloor;
    return prepared;
}

void APIClient::setTimeout(PreparedRequest& prepared, double seconds)
{
    // The caller's value goes through unchanged; only what a millisecond
    // integer cannot hold is clamped.
    double ms = seconds * 1000.0;
    if (!std::isfinite(ms) || ms > double(std::numeric_limits<int>::max()))
        ms = double(std::numeric_limits<int>::max());
    if (ms < 0)
        ms = 0;
    prepared.request.setTransferTimeout(int(ms));
}

std::chrono::milliseconds APIClient::replyDeadline(const PreparedRequest& prepared)
{
    const std::chrono::milliseconds floor = prepared.deadlineFloor.value_or(replyDeadlineFloor);
    const std::chrono::milliseconds scaled(
        qint64(replyDeadlineFactor) * std::max(0, prepared.request.transferTimeout()));
    return std::max(floor, scaled);
}

QNetworkReply* APIClient::start(QNetworkAccessManager* manager, const QNetworkRequest& request,
    const QByteArray& method, const std::optional<QByteArray>& body)
{
    if (method == "GET" || method == "HEAD") {
        return body ? manager->sendCustomRequest(request, method, *body) : manager->sendCustomRequest(request, method);
    }
    // Without a body Qt would repeat the request freely: an empty one, which
    // goes out as "Content-Length: 0", gives it something it cannot rewind.
    auto* device = new SendOnceBody(body.value_or(QByteArray()), nullptr);
    QNetworkReply* reply = manager->sendCustomRequest(request, method, device);
    device->setParent(reply);
    return reply;
}

APIError APIClient::transferFailure(QNetworkReply* reply, bool timedOut)
{
    const auto* body = reply->findChild<SendOnceBody*>(QString(), Qt::FindDirectChildrenOnly);
    const QNetworkReply::NetworkError error = reply->error();
    const bool left = body
        && (body->read() || error == QNetworkReply::ContentReSendError
            || (body->hasLeft() && !failedBeforeConnecting(error)));
    if (left)
        return APIError::unanswered();
    return timedOut ? APIError::timedOut() : APIError::networkFailure();
}

void APIClient::limitReadBuffer(QNetworkReply* reply)
{
    reply->setReadBufferSize(readBufferBytes);
    // A request with a body can reach the transfer thread before the size
    // does, which then forgets it; once the head is in, it is kept.
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [reply] { reply->setReadBufferSize(readBufferBytes); });
}

void APIClient::abortAfter(QNetworkReply* reply, std::chrono::milliseconds limit, CancelToken stop)
{
    abortWhenDue(reply, limit, std::move(stop));
}

void APIClient::readEnvelope(
    qint64 status, const QByteArray& body, bool emptyOK, const std::function<void(const QJsonValue&)>& readData)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw APIError::unrecognised(withStatus(kUnrecognised, status), status);
    const QJsonObject object = document.object();
    const QJsonValue ok = object.value(QLatin1String("ok"));
    const QJsonValue error = object.value(QLatin1String("error"));
    const QJsonValue data = object.value(QLatin1String("data"));

    // The typed reading: ok a boolean, error absent or a string, data absent
    // or readable as the reply type.
    bool typed = ok.isBool() && (isAbsent(error) || error.isString());
    if (typed && !isAbsent(data)) {
        try {
            readData(data);
        } catch (const Json::DecodeError&) {
            typed = false;
        }
    }

    if (!typed) {
        // The bare reading: an explicit failure with a text is still shown.
        const bool bareReads = (isAbsent(ok) || ok.isBool()) && (isAbsent(error) || error.isString());
        if (bareReads && ok.isBool() && !ok.toBool() && error.isString() && !error.toString().isEmpty())
            throw APIError(error.toString(), status, retryAfter(object));
        throw APIError::unrecognised(withStatus(kUnrecognised, status), status);
    }

    if (ok.toBool()) {
        if (!isAbsent(data) || emptyOK)
            return;
        throw APIError::unrecognised(withStatus(kEmptyData, status), status);
    }

    const QString message = error.isString() ? error.toString() : withStatus(kRequestFailed, status);
    throw APIError(message, status, retryAfter(object));
}

QCoro::Task<RawReply> APIClient::send(PreparedRequest prepared, bool exemptSessionExpiredBroadcast, CancelToken cancel)
{
    if (cancel.isCancelled())
        throw APIError::networkFailure(true);

    Q_EMIT requestStarted(prepared.request, prepared.method);
    QNetworkReply* raw = start(m_manager, prepared.request, prepared.method, prepared.body);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);
    limitReadBuffer(raw);
    bool cancelled = false;
    const QMetaObject::Connection onCancel = cancel.onCancel(raw, [&cancelled, raw] {
        cancelled = true;
        raw->abort();
    });
    // Shared with the reply's connections, which may outlive this frame until
    // the reply is deleted.
    const auto body = std::make_shared<BodyReader>();
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [body, raw] { body->onMetaData(raw); });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [body, raw] { body->take(raw); });
    // Stopped when this frame ends, however it ends.
    CancelSource deadline;
    abortAfter(raw, replyDeadline(prepared), deadline.token());

    co_await reply.get();
    // The reply is deleted later than this frame ends; a cancel arriving in
    // between must not reach the frame's variables.
    QObject::disconnect(onCancel);
    deadline.cancel();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports 4xx and 5xx replies as errors too; a reply that carries an
    // HTTP status is an HTTP reply unless the transfer itself broke (errors
    // below 200 are connection, timeout, proxy and cancellation failures).
    // A body refused for its size ended in our own abort, but is a reply.
    const bool transportFailure = !statusAttribute.isValid()
        || (error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied));
    if (cancelled || (transportFailure && !body->tooLarge)) {
        if (cancelled || cancel.isCancelled())
            throw APIError::networkFailure(true);
        // Nobody else aborts a reply: an abort or a timeout here is a wait
        // that ran out, after which the service may still have done the work.
        throw transferFailure(
            raw, error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError);
    }

    RawReply result;
    result.status = body->tooLarge ? body->status : statusAttribute.toLongLong();
    body->take(raw);
    // A connection that closes before the declared length is in is a broken
    // transfer, though Qt can finish such a reply without an error when the
    // close beats the body's first bytes.
    if (!body->tooLarge && body->bytes.size() < declaredLength(raw))
        throw transferFailure(raw, false);

    if (result.status == 401 && !exemptSessionExpiredBroadcast) {
        QString path = prepared.request.url().path(QUrl::FullyDecoded);
        const QString basePath = m_baseUrl.path(QUrl::FullyDecoded);
        if (!basePath.isEmpty() && path.startsWith(basePath))
            path.remove(0, basePath.size());
        if (!path.startsWith(QLatin1String("/api/auth/")))
            NotificationCenter::shared().post(NRNotification::sessionExpired);
    }
    if (body->tooLarge)
        throw ReplyTooLargeError(APIError::unrecognised(withStatus(kUnrecognised, result.status), result.status));
    result.body = std::move(body->bytes);
    co_return result;
}

QCoro::Task<> APIClient::deleteRequest(QString path, QueryItems query, CancelToken cancel)
{
    co_await perform<EmptyOK>(prepare("DELETE", path, Join::Components, query), false, std::move(cancel));
}

QCoro::Task<> APIClient::postEmpty(QString path, CancelToken cancel)
{
    co_await perform<EmptyOK>(prepare("POST", path, Join::Plain), false, std::move(cancel));
}

#include "moc_APIClient.cpp"
