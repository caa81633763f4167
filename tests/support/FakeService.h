#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>

/// One request as the fake service received it.
struct RecordedRequest {
    QByteArray method;
    QString path;      // percent-decoded, without the query
    QByteArray rawPath; // as sent on the request line, query included
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, in order
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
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

    /// An envelope {ok: true, data: ...}.
    static FakeReply ok(const QJsonValue &data, int status = 200);
    /// An envelope {ok: true} without data.
    static FakeReply okEmpty(int status = 200);
    /// An envelope {ok: false, error: ...}.
    static FakeReply fail(int status, const QString &error);
    static FakeReply json(int status, const QByteArray &body);
    static FakeReply text(int status, const QByteArray &body, const QByteArray &contentType = "text/html");
    /// A text/event-stream body delivered in `pieces`, `pauseMs` apart.
    static FakeReply stream(const QList<QByteArray> &pieces, int pauseMs = 5);
    /// A body of `contentType` that starts with `first` and then repeats
    /// `piece` every `intervalMs` for ever.
    static FakeReply dripping(const QByteArray &contentType, const QByteArray &first, const QByteArray &piece,
                              int intervalMs);
    FakeReply &withHeader(const QByteArray &name, const QByteArray &value);
};

/// An HTTP/1.1 server on 127.0.0.1 with a random port, answering each method
/// and path from a script and recording every request, for tests that drive
/// the real network client against it.
class FakeService : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    [[nodiscard]] QUrl baseUrl() const;
    [[nodiscard]] quint16 port() const;

    /// Answers every request of `method` on `path` (decoded, without query) with `reply`.
    void route(const QByteArray &method, const QString &path, const FakeReply &reply);
    /// Answers the next requests in turn; the last reply repeats.
    void routeSequence(const QByteArray &method, const QString &path, const QList<FakeReply> &replies);
    void routeHandler(const QByteArray &method, const QString &path, Handler handler);
    /// Forgets all routes and recorded requests.
    void reset();

    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    [[nodiscard]] int count(const QByteArray &method, const QString &path) const;
    /// Pieces of never-ending bodies sent since the last reset.
    [[nodiscard]] int dripCount() const { return m_dripCount; }
    /// Waits (processing events) until `n` requests have arrived in all.
    bool waitForRequests(int n, int timeoutMs = 5000);

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection *connection);
    void handle(Connection *connection, const RecordedRequest &request);
    void respond(Connection *connection, const FakeReply &reply);
    void dripOn(Connection *connection, const QByteArray &piece, int intervalMs);

    QTcpServer m_server;
    QHash<QString, QList<FakeReply>> m_sequences;
    QHash<QString, Handler> m_handlers;
    QList<RecordedRequest> m_requests;
    QList<Connection *> m_connections;
    int m_dripCount = 0;
};
