#pragma once

#include "Shared/APIError.h"
#include "Shared/Cancellation.h"
#include "Shared/Json.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

/// One query item of a GET or DELETE: a name and an optional value, kept in
/// the caller's order.
struct QueryItem {
    QString name;
    std::optional<QString> value;
};
using QueryItems = QList<QueryItem>;

/// The reply type of calls whose payload is not used: any `data` is accepted,
/// and an envelope without `data` still succeeds.
struct EmptyOK {
    static EmptyOK fromJson(const QJsonValue&) { return {}; }
};

/// A request as a builder hands it to the executor.
struct PreparedRequest {
    QNetworkRequest request;
    QByteArray method;
    std::optional<QByteArray> body;
    /// The least time the whole reply is allowed (see `APIClient::replyDeadline`);
    /// absent: `APIClient::replyDeadlineFloor`.
    std::optional<std::chrono::milliseconds> deadlineFloor;
};

/// What the transfer brought back before the envelope is read.
struct RawReply {
    qint64 status = -1;
    QByteArray body;
};

/// The program's one client of the service's JSON interface. Every plain
/// request goes through one of the builders (`get`, `post`, ...), which all end
/// in one executor that applies the session-expiry rule and reads the reply
/// envelope into the caller's reply type or an `APIError`.
///
/// Builders take their arguments by value: they are coroutines and may outlive
/// the caller's temporaries. Each accepts a `CancelToken`; cancelling aborts the
/// transfer and the call fails with the network-failure error marked as cancelled.
///
/// Besides the request's own wait for further data, every call has an overall
/// deadline on the shared clock (`replyDeadline`), so a reply that trickles in
/// cannot keep its caller waiting for ever; expiry fails the call with the
/// time-out error (kind `TimedOut`, the network-failure text). A reply body larger than `maxReplyBytes` is not
/// collected further: the call fails at once with the unrecognised-data error.
class APIClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutSec = 60;
    /// The whole reply may take this many times the request's own wait for further data...
    static constexpr int replyDeadlineFactor = 3;
    /// ... and never less than this (an upload never less than the upload floor).
    static constexpr std::chrono::milliseconds replyDeadlineFloor = std::chrono::minutes(3);
    static constexpr std::chrono::milliseconds uploadDeadlineFloor = std::chrono::minutes(10);
    /// No JSON reply of the service comes near this size.
    static constexpr qsizetype maxReplyBytes = qsizetype(32) << 20;
    /// Read buffer of every reply: the transfer pauses while this much is
    /// unread, so a sender faster than the reader cannot fill memory behind it.
    static constexpr qint64 readBufferBytes = qint64(1) << 20;

    /// A client of the service at `baseUrl`. An invalid base URL makes every
    /// builder fail with the invalid-address error.
    explicit APIClient(const QUrl& baseUrl, QObject* parent = nullptr);

    static APIClient& shared();
    /// Installs `client` as the shared client (for tests); null restores the default.
    static void setShared(APIClient* client);

    /// "https://" + the built-in host, or the environment's SORVEX_BASE_URL.
    /// Anything that is not an http(s) URL with a host yields an invalid URL.
    static QUrl defaultBaseUrl();
    /// The boundary text used by `upload`: "NRBoundary-" and an upper-case UUID.
    static QString makeBoundary();

    [[nodiscard]] QUrl baseUrl() const { return m_baseUrl; }
    /// The manager every request of this client goes through (tests send probes on it).
    [[nodiscard]] QNetworkAccessManager* networkManager() const { return m_manager; }

    /// Percent-encodes a service identifier as one path segment.
    [[nodiscard]] static QString pathSegment(const QString& identifier);

    // Request preparation. Public so that tests can check exactly what would be sent.
    enum class Join { Plain, Components };
    [[nodiscard]] PreparedRequest prepare(const QByteArray& method, const QString& path, Join join,
        const QueryItems& query = {}) const; // throws APIError
    [[nodiscard]] PreparedRequest prepareJson(
        const QByteArray& method, const QString& path, const QJsonValue& body) const;
    [[nodiscard]] PreparedRequest prepareUpload(const QString& path, const QByteArray& data, const QString& fileName,
        const QString& mimeType, const QString& fieldName, const QString& boundary) const;
    static void setTimeout(PreparedRequest& prepared, double seconds);
    /// The overall deadline of a prepared call: `replyDeadlineFactor` times its
    /// transfer timeout, at least its floor.
    [[nodiscard]] static std::chrono::milliseconds replyDeadline(const PreparedRequest& prepared);

    /// Starts `method` on `request` through `manager`, with `body` when there
    /// is one. Qt sends a request again by itself when its connection closes
    /// before the answer (a kept-alive connection the service closed after
    /// taking it, a drop): harmless for a GET, but any other request may
    /// create, charge or change something, so it leaves at most once. Qt
    /// still sends it on a new connection while nothing of it has gone out
    /// (the connection was found closed first). Also used by streamed calls.
    static QNetworkReply* start(QNetworkAccessManager* manager, const QNetworkRequest& request,
        const QByteArray& method, const std::optional<QByteArray>& body);
    /// The error of a reply started by `start` whose transfer broke (or was
    /// aborted when its time ran out, `timedOut`) before an answer: for a
    /// request that may change something and went out, the outcome is
    /// unknown (kind `Unanswered`); otherwise a network failure or a time-out.
    static APIError transferFailure(QNetworkReply* reply, bool timedOut);

    /// Gives `reply` the read buffer of `readBufferBytes`. Also used by streamed calls.
    static void limitReadBuffer(QNetworkReply* reply);
    /// Aborts `reply` once `limit` has passed on the shared clock, unless
    /// `stop` fires first (its owner cancels it when the reply ends). The
    /// owner sees the abort as a failed transfer. Also used by streamed calls.
    static void abortAfter(QNetworkReply* reply, std::chrono::milliseconds limit, CancelToken stop);

    /// Reads a reply body as the service envelope. Returns normally when the
    /// envelope holds a readable payload (handed to `readData`) or, when
    /// `emptyOK`, none at all; otherwise throws the matching APIError.
    static void readEnvelope(
        qint64 status, const QByteArray& body, bool emptyOK, const std::function<void(const QJsonValue&)>& readData);

    template<typename T> static T decodeReply(const RawReply& raw)
    {
        std::optional<T> value;
        readEnvelope(raw.status, raw.body, std::is_same_v<T, EmptyOK>,
            [&value](const QJsonValue& data) { value.emplace(Json::read<T>(data)); });
        if constexpr (std::is_same_v<T, EmptyOK>)
            return value.value_or(EmptyOK {});
        else
            return std::move(*value);
    }

    /// The executor: sends a finished request and waits for the whole reply.
    /// Throws APIError for a transport failure; posts "nr.sessionExpired" for a
    /// 401 outside the sign-in paths.
    QCoro::Task<RawReply> send(PreparedRequest prepared, bool exemptSessionExpiredBroadcast, CancelToken cancel);

    template<typename T>
    QCoro::Task<T> perform(PreparedRequest prepared, bool exemptSessionExpiredBroadcast, CancelToken cancel)
    {
        const RawReply raw = co_await send(std::move(prepared), exemptSessionExpiredBroadcast, std::move(cancel));
        co_return decodeReply<T>(raw);
    }

    // The builders -----------------------------------------------------------

    template<typename T>
    QCoro::Task<T> get(QString path, QueryItems query = {}, std::optional<double> timeout = std::nullopt,
        bool exemptSessionExpiredBroadcast = false, CancelToken cancel = {})
    {
        PreparedRequest p = prepare("GET", path, Join::Components, query);
        if (timeout)
            setTimeout(p, *timeout);
        co_return co_await perform<T>(std::move(p), exemptSessionExpiredBroadcast, std::move(cancel));
    }

    template<typename T, typename Body>
    QCoro::Task<T> post(QString path, Body body, std::optional<double> timeout = std::nullopt, CancelToken cancel = {})
    {
        PreparedRequest p = prepareJson("POST", path, encodeBody(body));
        if (timeout)
            setTimeout(p, *timeout);
        co_return co_await perform<T>(std::move(p), false, std::move(cancel));
    }

    template<typename T, typename Body> QCoro::Task<T> put(QString path, Body body, CancelToken cancel = {})
    {
        co_return co_await perform<T>(prepareJson("PUT", path, encodeBody(body)), false, std::move(cancel));
    }

    template<typename Body> QCoro::Task<> patch(QString path, Body body, CancelToken cancel = {})
    {
        co_await perform<EmptyOK>(prepareJson("PATCH", path, encodeBody(body)), false, std::move(cancel));
    }

    template<typename T, typename Body> QCoro::Task<T> patchJSON(QString path, Body body, CancelToken cancel = {})
    {
        co_return co_await perform<T>(prepareJson("PATCH", path, encodeBody(body)), false, std::move(cancel));
    }

    QCoro::Task<> deleteRequest(QString path, QueryItems query = {}, CancelToken cancel = {});

    template<typename T> QCoro::Task<T> deleteJSON(QString path, CancelToken cancel = {})
    {
        co_return co_await perform<T>(prepare("DELETE", path, Join::Plain), false, std::move(cancel));
    }

    QCoro::Task<> postEmpty(QString path, CancelToken cancel = {});

    template<typename T> QCoro::Task<T> postNoBody(QString path, CancelToken cancel = {})
    {
        co_return co_await perform<T>(prepare("POST", path, Join::Plain), false, std::move(cancel));
    }

    template<typename T>
    QCoro::Task<T> upload(
        QString path, QByteArray data, QString fileName, QString mimeType, QString fieldName, CancelToken cancel = {})
    {
        co_return co_await perform<T>(
            prepareUpload(path, data, fileName, mimeType, fieldName, makeBoundary()), false, std::move(cancel));
    }

Q_SIGNALS:
    /// Emitted as each request leaves, exactly as it is sent.
    void requestStarted(const QNetworkRequest& request, const QByteArray& method);

private:
    template<typename Body> static QJsonValue encodeBody(const Body& body)
    {
        if constexpr (std::is_same_v<Body, QJsonObject> || std::is_same_v<Body, QJsonValue>)
            return body;
        else
            return Json::write(body); // may throw Json::EncodeError: nothing is sent then
    }

    [[nodiscard]] QUrl plainJoin(const QString& path) const;

    QUrl m_baseUrl;
    QNetworkAccessManager* m_manager = nullptr;
};
