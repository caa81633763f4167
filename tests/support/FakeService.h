#pragma once

#include "WaitUntil.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QNetworkAccessManager;

/// One request as the fake service received it.
struct RecordedRequest {
    QByteArray method;
    QString path; // percent-decoded, without the query
    QByteArray rawPath; // as sent on the request line, query included
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in order
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    [[nodiscard]] QJsonObject jsonBody() const;
};

/// A scripted reply.
struct FakeReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;
    /// When set, the body is sent in these pieces (chunked transfer encoding),
    /// each after its pause in milliseconds.
    QList<QPair<int, QByteArray>> chunks;
    /// Sends the headers and half of the body, then closes the connection.
    bool dropMidReply = false;
    /// Accepts the request and never answers.
    bool hang = false;
    /// When set, the body never ends: after `chunks` (if any) this piece is
    /// sent again and again, `dripIntervalMs` apart, as chunks of a chunked
    /// body, until the client goes away.
    QByteArray drip;
    int dripIntervalMs = 0;
    /// Holds the reply back, the request open, until `FakeService::release`.
    bool held = false;
    /// Takes the request (it is recorded, as if acted on) and closes the
    /// connection without a byte of answer: a service that went down after
    /// taking it, or closed a kept-alive connection under it.
    bool closeUnanswered = false;
    /// A pause in `chunks` that lasts until `FakeService::release`.
    static constexpr int untilReleased = -1;

    /// An envelope {ok: true, data: ...}.
    static FakeReply ok(const QJsonValue& data, int status = 200);
    /// An envelope {ok: true} without data.
    static FakeReply okEmpty(int status = 200);
    /// An envelope {ok: false, error: ...}.
    static FakeReply fail(int status, const QString& error);
    static FakeReply json(int status, const QByteArray& body);
    static FakeReply text(int status, const QByteArray& body, const QByteArray& contentType = "text/html");
    /// A text/event-stream body delivered in `pieces`, `pauseMs` apart.
    static FakeReply stream(const QList<QByteArray>& pieces, int pauseMs = 5);
    /// A body of `contentType` that starts with `first` and then repeats
    /// `piece` every `intervalMs` for ever.
    static FakeReply dripping(
        const QByteArray& contentType, const QByteArray& first, const QByteArray& piece, int intervalMs);
    FakeReply& withHeader(const QByteArray& name, const QByteArray& value);
    /// This reply, held back until released.
    [[nodiscard]] FakeReply heldBack() const;
    /// A reply of `closeUnanswered`: route it for "always", or first in a
    /// sequence for "once".
    static FakeReply unanswered();
};

/// An HTTP/1.1 server on 127.0.0.1 with a random port, answering each method
/// and path from a script and recording every request, for tests that drive
/// the real network client against it.
class FakeService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    explicit FakeService(QObject* parent = nullptr);
    ~FakeService() override;

    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] quint16 port() const;

    /// Answers every request of `method` on `path` (decoded, without query) with `reply`.
    void route(const QByteArray& method, const QString& path, const FakeReply& reply);
    /// Answers the next requests in turn; the last reply repeats.
    void routeSequence(const QByteArray& method, const QString& path, const QList<FakeReply>& replies);
    void routeHandler(const QByteArray& method, const QString& path, Handler handler);
    /// Forgets all routes and recorded requests.
    void reset();

    [[nodiscard]] const QList<RecordedRequest>& requests() const { return m_requests; }
    /// "GET /a, POST /b": what arrived, for a failure message.
    [[nodiscard]] QByteArray describeRequests() const;
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray& method, const QString& path) const;
    [[nodiscard]] int count(const QByteArray& method, const QString& path) const;
    /// Pieces of never-ending bodies sent since the last reset.
    [[nodiscard]] int dripCount() const { return m_dripCount; }
    /// Connections accepted since the service started: a request sent on a
    /// kept-alive connection adds none.
    [[nodiscard]] int connectionsAccepted() const { return m_connectionsAccepted; }
    /// Waits (processing events) until `n` requests have arrived in all.
    bool waitForRequests(int n, int timeoutMs = SORVEX_TEST_WAIT_MS);

    /// Lets the oldest held reply (or held piece of a stream) of `method` on
    /// `path` go on; false when none is held there.
    bool release(const QByteArray& method, const QString& path);
    /// How many replies of `method` on `path` are held now.
    [[nodiscard]] int heldCount(const QByteArray& method, const QString& path) const;
    /// Waits (processing events) until `n` replies of `method` on `path` are held.
    bool waitForHeld(const QByteArray& method, const QString& path, int n = 1, int timeoutMs = SORVEX_TEST_WAIT_MS);
    /// Sends a probe through `manager` and waits for its reply. Requests the
    /// manager sent before have reached the service by then, and replies the
    /// service wrote before have reached the manager's owners: a negative check
    /// ("nothing was sent", "the late reply changed nothing") waits for this.
    bool roundTrip(QNetworkAccessManager* manager, int timeoutMs = SORVEX_TEST_WAIT_MS);
    /// The path of the round-trip probe (`roundTrip`): answered at
    /// once, never routed, recorded or signalled.
    static QString syncPath() { return QStringLiteral("/.sync"); }

    // Drama endpoints ------------------------------------------------------------
    /// A shot as the drama service sends it (optional members left out).
    static QJsonObject dramaShotJson(const QString& id, const QString& projectId, qint64 order,
        const QString& frameStatus = QStringLiteral("pending"), const QString& videoStatus = QStringLiteral("pending"),
        qint64 durationSec = 5);
    /// A project with `shots` (left out when `withShots` is false).
    static QJsonObject dramaProjectJson(const QString& id, const QJsonArray& shots = {}, bool withShots = true,
        const QString& status = QStringLiteral("boarding"));
    /// Scripts every drama endpoint around `project`: the list holds it; its
    /// detail, shot add, move, save and delete, the frame and video steps of
    /// each shot (answered "done"), composition and deletion all succeed.
    /// Routes set afterwards replace these one by one.
    void routeDrama(const QJsonObject& project);

    // Enterprise endpoints ---------------------------------------------------------

    /// An asset of the shared space; `title` and `createdAt` are left out when empty.
    static QJsonObject enterpriseAssetJson(const QString& id, const QString& kind = QStringLiteral("image"),
        const QString& title = {}, const QString& createdAt = {});
    /// A list page: `items` and `total`, and `page` when it is above 0.
    static QJsonObject enterprisePageJson(const QJsonArray& items, qint64 total, qint64 page = 0);
    /// Scripts the shared space: the list answers `page` every time, sharing
    /// and removing an asset of the page succeed, and using one returns a
    /// recipe of `useKind` with a prompt. Routes set afterwards replace these.
    void routeEnterprise(const QJsonObject& page, const QString& useKind = QStringLiteral("image"));

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);
    /// The reply to `request` is held back: the request stays open until `release`
    /// (for a stream: the pieces before the held one are out). Also for a hanging reply.
    void holding(const RecordedRequest& request);
    /// The whole reply to `request` has been written (for a dropped
    /// connection: all that is sent before the drop).
    void replied(const RecordedRequest& request);
    /// The client closed the connection before the reply to `request` was complete.
    void abandoned(const RecordedRequest& request);

private:
    struct Connection;
    void onNewConnection();
    /// Accepts the connections and reads the requests that have reached this
    /// machine's sockets without waiting for the event loop to notice them.
    void takeWhatArrived();
    void onReadyRead(Connection* connection);
    void handle(Connection* connection, const RecordedRequest& request);
    void respond(Connection* connection, const FakeReply& reply);
    void dripOn(Connection* connection, const QByteArray& piece, int intervalMs);
    void hold(Connection* connection, std::function<void()> resume);
    void finishReply(Connection* connection);

    QTcpServer m_server;
    QHash<QString, QList<FakeReply>> m_sequences;
    QHash<QString, Handler> m_handlers;
    QList<RecordedRequest> m_requests;
    QList<Connection*> m_connections;
    int m_dripCount = 0;
    int m_connectionsAccepted = 0;
    struct Held {
        QString key;
        Connection* connection = nullptr;
        std::function<void()> resume;
    };
    QList<Held> m_held;

    // Going away and coming back -----------------------------------------------
public:
    /// The service goes away, as when it stops or the network drops: the
    /// connections it holds close (replies on their way never come) and new
    /// ones are refused. Routes and recorded requests stay. Ask `baseUrl`
    /// before: while away it names no port.
    void goAway();
    /// It listens again on the port it had; false when that port was taken meanwhile.
    bool comeBack();

private:
    quint16 m_awayFrom = 0;
};

/// The image job service ("/api/generate..."): its records.
namespace FakeImage {
/// An image job as the service writes it: "seedream-lite", one 1024x1024 picture.
[[nodiscard]] QJsonObject job(const QString& id, const QString& status, const QStringList& images = {});
/// The data of GET /api/generate.
[[nodiscard]] QJsonObject list(const QList<QJsonObject>& jobs);
} // namespace FakeImage

/// The video job service ("/api/video..."): its records and routes, for the
/// tests of the video store and the video pages.
namespace FakeVideo {
/// A video job as the service writes it: "seedance-2.5", 5 s, "16:9", "720p".
[[nodiscard]] QJsonObject task(const QString& id, const QString& status);
/// The data of GET /api/video.
[[nodiscard]] QJsonObject list(const QList<QJsonObject>& tasks);
/// The data of POST /api/video/generate.
[[nodiscard]] QJsonObject submitted(
    const QString& id, qint64 creditsFrozen, const QString& status = QStringLiteral("queued"));
/// The path of one job ("/api/video/<id>"), as the service records it.
[[nodiscard]] QString taskPath(const QString& id);
[[nodiscard]] QString publishPath(const QString& id);

/// GET /api/video answers these jobs.
void routeList(FakeService& service, const QList<QJsonObject>& tasks);
/// GET /api/video/<id> answers this job (its "id" names the path).
void routeTask(FakeService& service, const QJsonObject& task);
/// POST /api/video/generate answers this reply.
void routeSubmit(FakeService& service, const QJsonObject& reply);
/// POST /api/video/<id>/publish confirms `isPublic`.
void routePublish(FakeService& service, const QString& id, bool isPublic);
/// DELETE /api/video/<id> succeeds.
void routeDelete(FakeService& service, const QString& id);
/// Requests the service received about the job `id`: fetches, publish, delete.
[[nodiscard]] int requestsFor(const FakeService& service, const QString& id);
} // namespace FakeVideo
