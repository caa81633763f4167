/*
 * Answers HTTP requests on the loopback address from tables that tests fill beforehand. Bytes from
 * a socket collect in its Connection buffer, onReadyRead cuts whole requests out of it, handle
 * looks up the reply by method and path, and respond writes it at once, after a timer, or when
 * release runs the stored continuation. The busy flag keeps one reply at a time on a connection,
 * so later requests wait in the buffer. Sockets and timers are driven by the event loop, so a test
 * must process events while it waits. The JSON builders and route helpers in the second half only
 * fill the same tables.
 */
#include "FakeService.h"

#include "Await.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {
// The shared key of routes and held replies, for example "GET /api/video". The method is compared
// as written, so "get" would be another route.
QString key(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

// A status outside the list still gets a phrase: 418 is sent as "HTTP/1.1 418 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

// Only the argument is lower-cased here, because onReadyRead stores the names in lower case. The
// first of several equal names wins. An empty result means absent or empty; hasHeader tells the
// two apart.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers) {
        if (h.first == lower)
            return h.second;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    const QByteArray lower = name.toLower();
    for (const auto& h : headers) {
        if (h.first == lower)
            return true;
    }
    return false;
}

// A body that is not JSON, or whose top level is an array, gives an empty object, the same as a
// body of "{}".
QJsonObject RecordedRequest::jsonBody() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeReply FakeReply::ok(const QJsonValue& data, int status)
{
    QJsonObject o { { QStringLiteral("ok"), true }, { QStringLiteral("data"), data } };
    return json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

FakeReply FakeReply::okEmpty(int status)
{
    return json(status, R"({"ok":true})");
}

FakeReply FakeReply::fail(int status, const QString& error)
{
    QJsonObject o { { QStringLiteral("ok"), false }, { QStringLiteral("error"), error } };
    return json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

FakeReply FakeReply::json(int status, const QByteArray& body)
{
    return text(status, body, "application/json");
}

// ok, okEmpty, fail and json all end here. No Content-Length is added, since respond counts the
// body when it writes the head.
FakeReply FakeReply::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    FakeReply r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    return r;
}

// The pause comes before each piece, the first included: three pieces at 5 ms are out after about
// 15 ms. Pieces must not be empty, because a chunk of size zero ends a chunked body. With no
// pieces at all, respond sends an ordinary reply with Content-Length 0.
FakeReply FakeReply::stream(const QList<QByteArray>& pieces, int pauseMs)
{
    FakeReply r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/event-stream")));
    for (const QByteArray& piece : pieces)
        r.chunks.append({ pauseMs, piece });
    return r;
}

// An empty `first` adds no chunk, as a zero-size one would end the body; the repeated piece then
// starts right after the headers.
FakeReply FakeReply::dripping(
    const QByteArray& contentType, const QByteArray& first, const QByteArray& piece, int intervalMs)
{
    FakeReply r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    if (!first.isEmpty())
        r.chunks.append({ 0, first });
    r.drip = piece;
    r.dripIntervalMs = intervalMs;
    return r;
}

// Appends without replacing, so a second value for a name, Content-Type included, goes out as a
// second header line.
FakeReply& FakeReply::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

// Works on a copy, so the same reply can be routed held in one place and immediate in another.
FakeReply FakeReply::heldBack() const
{
    FakeReply r = *this;
    r.held = true;
    return r;
}

FakeReply FakeReply::unanswered()
{
    FakeReply r;
    r.closeUnanswered = true;
    return r;
}

// State of one accepted socket. The record outlives the socket: it is deleted only in the
// service's destructor, while the socket deletes itself after disconnecting and leaves the
// QPointer null. Timers and held continuations can therefore keep the raw pointer and test
// `socket` when they run.
struct FakeService::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false; // a reply is in progress; later requests wait in the buffer
    RecordedRequest current; // the request being answered
    // Starts true, so a client that connects and leaves without a full request raises no
    // `abandoned`.
    bool answered = true; // its reply is written in full
};

// Port 0 lets the system pick a free port, so several services can run side by side; baseUrl
// reports the one chosen.
FakeService::FakeService(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeService::onNewConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

FakeService::~FakeService()
{
    for (Connection* c : std::as_const(m_connections)) {
        if (c->socket) {
            // abort emits `disconnected` at once. Without this cut the slot would run, and could
            // emit `abandoned`, in the middle of destruction.
            QObject::disconnect(c->socket, nullptr, this, nullptr);
            c->socket->abort();
        }
        delete c;
    }
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

quint16 FakeService::port() const
{
    return m_server.serverPort();
}

// A fixed reply is a sequence of one: handle never takes out the last entry, so it keeps
// answering.
void FakeService::route(const QByteArray& method, const QString& path, const FakeReply& reply)
{
    // handle looks at handlers first, so one left here would hide the new reply.
    m_handlers.remove(key(method, path));
    m_sequences.insert(key(method, path), { reply });
}

// An empty list counts as no route and is answered with 404.
void FakeService::routeSequence(const QByteArray& method, const QString& path, const QList<FakeReply>& replies)
{
    m_handlers.remove(key(method, path));
    m_sequences.insert(key(method, path), replies);
}

void FakeService::routeHandler(const QByteArray& method, const QString& path, Handler handler)
{
    m_sequences.remove(key(method, path));
    m_handlers.insert(key(method, path), std::move(handler));
}

// Open connections and replies already under way are not touched: a delayed reply still goes out,
// and a running drip goes on counting from zero.
void FakeService::reset()
{
    m_sequences.clear();
    m_handlers.clear();
    m_requests.clear();
    m_dripCount = 0;
    // Replies still held stay unanswered, like hanging ones.
    m_held.clear();
}

// Compares the decoded path without its query, so "/a?x=1" and "/a?x=2" both match "/a".
QList<RecordedRequest> FakeService::requestsTo(const QByteArray& method, const QString& path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : m_requests) {
        if (r.method == method && r.path == path)
            out.append(r);
    }
    return out;
}

// Uses the raw path, so a wrong query or escape shows up in the message.
QByteArray FakeService::describeRequests() const
{
    QByteArrayList out;
    for (const RecordedRequest& r : m_requests)
        out.append(r.method + ' ' + r.rawPath);
    return out.join(", ");
}

int FakeService::count(const QByteArray& method, const QString& path) const
{
    return int(requestsTo(method, path).size());
}

// Waits for at least `n`, so it also succeeds when more are held already.
bool FakeService::waitForHeld(const QByteArray& method, const QString& path, int n, int timeoutMs)
{
    return waitUntil([&] { return heldCount(method, path) >= n; }, timeoutMs);
}

// Works in three steps: let the sockets drain, send the probe and wait for its answer, then read
// whatever reached other connections. False means the draining ran out of time or the probe
// failed.
bool FakeService::roundTrip(QNetworkAccessManager* manager, int timeoutMs)
{
    // One deadline covers both waits: with 1000 ms given and 300 ms spent on draining, the probe
    // has 700 ms left.
    QDeadlineTimer deadline(timeoutMs);
    // Everything written so far goes out first, so that it is ahead of the probe's reply.
    const auto flushed = [this] {
        return std::all_of(m_connections.begin(), m_connections.end(),
            [](const Connection* c) { return !c->socket || c->socket->bytesToWrite() == 0; });
    };
    if (!waitUntil(flushed, int(deadline.remainingTime())))
        return false;
    // The number makes each probe URL different and, with the cache switched off below, forces a
    // real exchange. The service compares the path without the query, so "/.sync?n=7" is still
    // seen as the probe.
    static int serial = 0;
    QUrl url = baseUrl().resolved(QUrl(syncPath()));
    url.setQuery(QStringLiteral("n=%1").arg(++serial));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = manager->get(request);
    // With the time used up the wait still gets 1 ms rather than 0.
    waitUntil([reply] { return reply->isFinished(); }, int(qMax<qint64>(1, deadline.remainingTime())));
    const bool done = reply->isFinished() && reply->error() == QNetworkReply::NoError;
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
    // The manager spreads requests over several connections: one written
    // before the probe on another connection is in the kernel's buffer by
    // now, but the event loop may not have read it yet.
    takeWhatArrived();
    return done;
}

void FakeService::takeWhatArrived()
{
    bool timedOut = false;
    // A timeout of 0 only polls. Each accepted connection emits newConnection, so onNewConnection
    // has registered it before the list is copied below.
    while (m_server.waitForNewConnection(0, &timedOut) && !timedOut) { }
    // Iterates over a copy, because reading a request runs handlers and slots that may lead to
    // more connections being added.
    const QList<Connection*> connections = m_connections;
    for (Connection* c : connections) {
        if (c->socket && c->socket->state() == QAbstractSocket::ConnectedState)
            c->socket->waitForReadyRead(0);
    }
}

bool FakeService::waitForRequests(int n, int timeoutMs)
{
    return waitUntil([&] { return m_requests.size() >= n; }, timeoutMs);
}

void FakeService::onNewConnection()
{
    // Takes all pending sockets, as one signal may stand for several connections.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* connection = new Connection { socket, {}, false };
        m_connections.append(connection);
        ++m_connectionsAccepted;
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
        connect(socket, &QTcpSocket::disconnected, this, [this, connection] {
            // A continuation of a closed connection must not stay in the list: release would pick
            // it as the oldest and report success with nobody to answer.
            m_held.removeIf([connection](const Held& h) { return h.connection == connection; });
            if (!connection->answered) {
                connection->answered = true;
                Q_EMIT abandoned(connection->current);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// Called for new data and again by respond after a finished reply, to take up requests that waited
// in the buffer. An incomplete request stays in the buffer untouched and is parsed afresh when
// more bytes come.
void FakeService::onReadyRead(Connection* connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    while (!connection->busy) {
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        RecordedRequest request;
        // value() gives an empty string for a missing part, so a malformed request line ends up as
        // an unknown route instead of an index out of range.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.rawPath = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            // A value that is not a number reads as 0, which means no body.
            if (name == "content-length")
                contentLength = value.toLongLong();
        }
        // For "POST /a HTTP/1.1", "Content-Length: 5" and the body "hello", headerEnd is 35 and
        // total is 35 + 4 + 5 = 44. With 41 bytes in the buffer it waits; bytes past 44 belong to
        // the next request.
        const qsizetype total = headerEnd + 4 + contentLength;
        if (connection->buffer.size() < total)
            return;
        request.body = connection->buffer.mid(headerEnd + 4, contentLength);
        // The request must leave the buffer before handle runs, since respond can call back into
        // onReadyRead, which would parse the same request again.
        connection->buffer.remove(0, total);

        const QUrl url = QUrl(QString::fromLatin1(request.rawPath));
        // "/a%20b?x=1" gives the path "/a b", the form routes are keyed by; the query is kept
        // apart.
        request.path = url.path(QUrl::FullyDecoded);
        request.query = QUrlQuery(url.query(QUrl::FullyEncoded));
        handle(connection, request);
    }
}

void FakeService::handle(Connection* connection, const RecordedRequest& request)
{
    // Set before anything can fail or wait, so a disconnect at any later point names the right
    // request in `abandoned`.
    connection->current = request;
    connection->answered = false;
    if (request.path == syncPath()) {
        connection->busy = true;
        respond(connection, FakeReply::okEmpty());
        return;
    }
    // Recorded before the lookup, so a handler already finds its own request in requests(), and
    // unrouted requests are listed too.
    m_requests.append(request);
    Q_EMIT requestReceived(request);

    const QString k = key(request.method, request.path);
    FakeReply reply;
    if (auto handler = m_handlers.find(k); handler != m_handlers.end()) {
        reply = (*handler)(request);
    } else if (auto sequence = m_sequences.find(k); sequence != m_sequences.end() && !sequence->isEmpty()) {
        // With replies A and B the first request takes A out, and the second and all later ones
        // get B.
        reply = sequence->size() > 1 ? sequence->takeFirst() : sequence->first();
    } else {
        reply = FakeReply::fail(404, QStringLiteral("no route for ") + k);
    }

    // Stays set until respond has written a complete reply; a second request sent meanwhile waits
    // its turn.
    connection->busy = true;
    if (reply.closeUnanswered) {
        // Nothing is owed any more; whatever else the client sent is dropped.
        connection->answered = true;
        // With `answered` set, this disconnect raises no `abandoned`, and `replied` is not emitted
        // either.
        connection->socket->disconnectFromHost();
        return;
    }
    // Unlike a held reply this leaves no entry in m_held: heldCount does not count it and release
    // cannot end it.
    if (reply.hang) {
        Q_EMIT holding(request);
        return;
    }
    // Checked before the delay, so a reply with both is written straight away on release and its
    // delayMs is ignored.
    if (reply.held) {
        hold(connection, [this, connection, reply] { respond(connection, reply); });
        return;
    }
    if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, this, [this, connection, reply] { respond(connection, reply); });
    } else {
        respond(connection, reply);
    }
}

void FakeService::respond(Connection* connection, const FakeReply& reply)
{
    // A delayed reply may find its client gone; the disconnect has dealt with `abandoned` by then.
    QTcpSocket* socket = connection->socket;
    if (!socket)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";

    if (!reply.chunks.isEmpty() || !reply.drip.isEmpty()) {
        head += "Transfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        // Each piece goes out as its own chunk after its pause.
        auto remaining = std::make_shared<QList<QPair<int, QByteArray>>>(reply.chunks);
        auto step = std::make_shared<std::function<void()>>();
        const bool dropAtEnd = reply.dropMidReply;
        // Only a pending timer or hold owns the next step: a step that owned
        // itself would never be freed when the connection closes early.
        const std::weak_ptr<std::function<void()>> weakStep = step;
        // Decides what starts the next step: a pause of -1 parks it in m_held until release, and
        // other values start a timer, negatives counting as 0.
        const auto schedule = [this, connection](int pause, const std::shared_ptr<std::function<void()>>& next) {
            if (pause == FakeReply::untilReleased)
                hold(connection, [next] { (*next)(); });
            else
                QTimer::singleShot(std::max(pause, 0), this, [next] { (*next)(); });
        };
        *step = [this, connection, remaining, weakStep, schedule, dropAtEnd, drip = reply.drip,
                    interval = reply.dripIntervalMs] {
            QTcpSocket* s = connection->socket;
            if (!s)
                return;
            // From here dripOn has the connection for good. `busy` stays set and `answered` false,
            // so the client's leaving is reported as `abandoned`.
            if (remaining->isEmpty() && !drip.isEmpty()) {
                dripOn(connection, drip, interval);
                return;
            }
            if (remaining->isEmpty()) {
                if (dropAtEnd) {
                    // The pieces are out; the closing chunk never comes.
                    s->flush();
                    finishReply(connection);
                    s->disconnectFromHost();
                    return;
                }
                s->write("0\r\n\r\n");
                connection->busy = false;
                finishReply(connection);
                // Requests that came in during the reply had their readyRead already, so nothing
                // else would start them. This can run a whole further request, so it comes last.
                onReadyRead(connection);
                return;
            }
            const auto piece = remaining->takeFirst();
            // The chunk size is written in hexadecimal: a piece of 26 bytes starts with "1a".
            s->write(QByteArray::number(piece.second.size(), 16) + "\r\n" + piece.second + "\r\n");
            s->flush();
            // The pause belongs to the piece that comes next. For pieces a after 5 ms and b with
            // untilReleased, a goes out, b waits for release, and one more step with pause 0
            // writes the closing chunk.
            const int pause = remaining->isEmpty() ? 0 : remaining->first().first;
            // The lock succeeds because the timer or hold that called this step still owns it
            // during the call.
            schedule(pause, weakStep.lock());
        };
        schedule(reply.chunks.isEmpty() ? 0 : reply.chunks.first().first, step);
        return;
    }

    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    // The head announces the full length: for a body of 10 bytes it says 10 but only 5 follow, so
    // the client sees a reply cut short.
    if (reply.dropMidReply) {
        socket->write(head + reply.body.left(reply.body.size() / 2));
        socket->flush();
        // Must come before the disconnect, which would otherwise report the request as `abandoned`
        // instead of `replied`.
        finishReply(connection);
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + reply.body);
    connection->busy = false;
    finishReply(connection);
    onReadyRead(connection);
}

// Sends one piece and sets a timer for the next, until the socket is no longer connected. With 1
// MiB or more unsent, the tick sends and counts nothing.
void FakeService::dripOn(Connection* connection, const QByteArray& piece, int intervalMs)
{
    QTcpSocket* socket = connection->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // A client slower than the drip is not buried: wait while much is unsent.
    if (socket->bytesToWrite() < (qint64(1) << 20)) {
        socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        socket->flush();
        ++m_dripCount;
    }
    // Set on skipped ticks as well, so the drip picks up again once the client has read enough.
    QTimer::singleShot(std::max(intervalMs, 0), this, [this, connection, piece, intervalMs] {
        if (m_connections.contains(connection))
            dripOn(connection, piece, intervalMs);
    });
}

// Emits `replied` at most once per request, and not for the probe. It means the bytes were handed
// to the socket, not that the client has read them.
void FakeService::finishReply(Connection* connection)
{
    if (connection->answered)
        return;
    connection->answered = true;
    if (connection->current.path != syncPath())
        Q_EMIT replied(connection->current);
}

void FakeService::hold(Connection* connection, std::function<void()> resume)
{
    // The entry is in the list before `holding` is emitted, so a slot may call release right away.
    m_held.append({ key(connection->current.method, connection->current.path), connection, std::move(resume) });
    Q_EMIT holding(connection->current);
}

bool FakeService::release(const QByteArray& method, const QString& path)
{
    const QString k = key(method, path);
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        if (m_held.at(i).key != k)
            continue;
        // Taken out before it runs, because resuming a stream can hold its next piece and append
        // to this list. A stream with two held pieces therefore needs two releases.
        const std::function<void()> resume = m_held.takeAt(i).resume;
        resume();
        return true;
    }
    return false;
}

int FakeService::heldCount(const QByteArray& method, const QString& path) const
{
    const QString k = key(method, path);
    return int(std::count_if(m_held.begin(), m_held.end(), [&k](const Held& h) { return h.key == k; }));
}

// Drama endpoints ----------------------------------------------------------------

QJsonObject FakeService::dramaShotJson(const QString& id, const QString& projectId, qint64 order,
    const QString& frameStatus, const QString& videoStatus, qint64 durationSec)
{
    // The order also goes into the description, so shots can be told apart by their text.
    return QJsonObject { { "id", id }, { "projectId", projectId }, { "order", order },
        { "sceneDesc", QStringLiteral("镜头 %1").arg(order) }, { "durationSec", durationSec },
        { "frameStatus", frameStatus }, { "videoStatus", videoStatus } };
}

QJsonObject FakeService::dramaProjectJson(
    const QString& id, const QJsonArray& shots, bool withShots, const QString& status)
{
    QJsonObject project { { "id", id }, { "title", QStringLiteral("雨夜") }, { "status", status }, { "episodeSec", 5 },
        { "updatedAt", "2026-01-01T00:00:00Z" } };
    // Leaving the key out differs from an empty list: with withShots true and no shots, "shots" is
    // sent as [].
    if (withShots)
        project.insert("shots", shots);
    return project;
}

// The replies are fixed copies of `project` as it is now: a PATCH or DELETE succeeds but later
// GETs still show the old data. A test that needs the change to show must set the route anew.
void FakeService::routeDrama(const QJsonObject& project)
{
    const QString id = project.value("id").toString();
    const QString base = QStringLiteral("/api/drama/projects/") + id;
    route("GET", "/api/drama/projects", FakeReply::ok(QJsonObject { { "projects", QJsonArray { project } } }));
    route("POST", "/api/drama/projects", FakeReply::ok(QJsonObject { { "project", project } }));
    route("GET", base, FakeReply::ok(QJsonObject { { "project", project } }));
    route("DELETE", base, FakeReply::ok(QJsonObject { { "deleted", true }, { "id", id } }));
    route("POST", base + "/shots", FakeReply::ok(QJsonObject { { "project", project } }));
    route("POST", base + "/compose",
        FakeReply::ok(QJsonObject { { "episodeUrl", "/media/episode.mp4" }, { "durationSec", 12.5 } }));
    // A project without "shots" gives an empty array here, so only the project routes are set.
    const QJsonArray shots = project.value("shots").toArray();
    for (const QJsonValue& value : shots) {
        const QJsonObject shot = value.toObject();
        const QString shotId = shot.value("id").toString();
        const QString path = QStringLiteral("/api/drama/shots/") + shotId;
        route("PATCH", path, FakeReply::ok(QJsonObject { { "shot", shot } }));
        route("DELETE", path, FakeReply::ok(QJsonObject { { "deleted", true }, { "id", shotId } }));
        for (const char* step : { "/frame", "/video" }) {
            route("POST", path + QLatin1String(step),
                FakeReply::ok(
                    QJsonObject { { "shotId", shotId }, { "order", shot.value("order") }, { "status", "done" } }));
        }
    }
}

// Video jobs ---------------------------------------------------------------------

QJsonObject FakeImage::job(const QString& id, const QString& status, const QStringList& images)
{
    // "n" stays 1 however many images are passed; with none, "images" is an empty array.
    return QJsonObject { { "id", id }, { "status", status }, { "model", "seedream-lite" }, { "prompt", "灯塔" },
        { "size", "1024x1024" }, { "n", 1 }, { "images", QJsonArray::fromStringList(images) } };
}

// "total" is the number of jobs passed, so this cannot stand for one page of a longer list.
QJsonObject FakeImage::list(const QList<QJsonObject>& jobs)
{
    QJsonArray array;
    for (const QJsonObject& job : jobs)
        array.append(job);
    return QJsonObject { { "total", array.size() }, { "generations", array } };
}

QJsonObject FakeVideo::task(const QString& id, const QString& status)
{
    return QJsonObject { { "id", id }, { "status", status }, { "model", "seedance-2.5" },
        { "prompt", QStringLiteral("雪山日出延时") }, { "mode", "text2video" }, { "duration", 5 }, { "ratio", "16:9" },
        { "resolution", "720p" } };
}

QJsonObject FakeVideo::list(const QList<QJsonObject>& tasks)
{
    QJsonArray array;
    for (const QJsonObject& task : tasks)
        array.append(task);
    return QJsonObject { { "total", array.size() }, { "videoTasks", array } };
}

// The id is under "videoTaskId" here, while a job record from task has it under "id".
QJsonObject FakeVideo::submitted(const QString& id, qint64 creditsFrozen, const QString& status)
{
    return QJsonObject { { "videoTaskId", id }, { "status", status }, { "creditsFrozen", creditsFrozen },
        { "demo", false } };
}

QString FakeVideo::taskPath(const QString& id)
{
    return QStringLiteral("/api/video/") + id;
}

QString FakeVideo::publishPath(const QString& id)
{
    return taskPath(id) + QStringLiteral("/publish");
}

void FakeVideo::routeList(FakeService& service, const QList<QJsonObject>& tasks)
{
    service.route("GET", QStringLiteral("/api/video"), FakeReply::ok(list(tasks)));
}

// The job must carry its "id", as the route's path is built from it.
void FakeVideo::routeTask(FakeService& service, const QJsonObject& task)
{
    service.route("GET", taskPath(task.value("id").toString()), FakeReply::ok(task));
}

// `reply` is only the data part, such as the result of submitted; the ok envelope is added here.
void FakeVideo::routeSubmit(FakeService& service, const QJsonObject& reply)
{
    service.route("POST", QStringLiteral("/api/video/generate"), FakeReply::ok(reply));
}

// The answer is fixed in advance and does not depend on what the request asks for.
void FakeVideo::routePublish(FakeService& service, const QString& id, bool isPublic)
{
    service.route("POST", publishPath(id), FakeReply::ok(QJsonObject { { "id", id }, { "isPublic", isPublic } }));
}

void FakeVideo::routeDelete(FakeService& service, const QString& id)
{
    service.route("DELETE", taskPath(id), FakeReply::okEmpty());
}

// Counts any method. The slash keeps ids apart: for "v1" it counts "/api/video/v1" and
// "/api/video/v1/publish", but not "/api/video/v10".
int FakeVideo::requestsFor(const FakeService& service, const QString& id)
{
    const QString path = taskPath(id);
    const QList<RecordedRequest>& requests = service.requests();
    return int(std::count_if(requests.begin(), requests.end(),
        [&path](const RecordedRequest& r) { return r.path == path || r.path.startsWith(path + QLatin1Char('/')); }));
}

// Enterprise endpoints ---------------------------------------------------------

QJsonObject FakeService::enterpriseAssetJson(
    const QString& id, const QString& kind, const QString& title, const QString& createdAt)
{
    QJsonObject asset { { "id", id }, { "kind", kind }, { "prompt", QStringLiteral("素材提示词 ") + id },
        { "model", "seedream-lite" }, { "owner", QJsonObject { { "id", "u1" }, { "nickname", "小林" } } },
        { "canDelete", true } };
    if (!title.isEmpty())
        asset.insert("title", title);
    if (!createdAt.isEmpty())
        asset.insert("createdAt", createdAt);
    return asset;
}

// `total` is given separately from the items, so a page can belong to a longer list: 2 items with
// a total of 50.
QJsonObject FakeService::enterprisePageJson(const QJsonArray& items, qint64 total, qint64 page)
{
    QJsonObject reply { { "items", items }, { "total", total } };
    if (page > 0)
        reply.insert("page", page);
    return reply;
}

// Only items on `page` get use and delete routes; another id is answered with 404. Deleting does
// not shorten the list, which keeps its first content.
void FakeService::routeEnterprise(const QJsonObject& page, const QString& useKind)
{
    const QString assets = QStringLiteral("/api/enterprise/assets");
    route("GET", assets, FakeReply::ok(page));
    route("POST", assets, FakeReply::okEmpty());
    const QJsonObject recipe { { "kind", useKind }, { "prompt", "复刻提示词" } };
    for (const QJsonValue& item : page.value("items").toArray()) {
        const QString path = assets + QLatin1Char('/') + item.toObject().value("id").toString();
        route("POST", path + QStringLiteral("/use"), FakeReply::ok(recipe));
        route("DELETE", path, FakeReply::okEmpty());
    }
}

void FakeService::goAway()
{
    // A second call would overwrite the remembered port with 0, and comeBack would then listen on
    // a different one.
    if (!m_server.isListening())
        return;
    m_awayFrom = m_server.serverPort();
    // Closed before the connections are cut, so a client that reconnects at once is refused.
    m_server.close();
    m_held.clear();
    const QList<Connection*> connections = m_connections;
    // abort runs the disconnect slot at once, so each unfinished request is reported as
    // `abandoned` before this returns.
    for (Connection* c : connections) {
        if (c->socket)
            c->socket->abort();
    }
}

// Does nothing and returns true when already listening. The old connections stay closed; clients
// have to open new ones.
bool FakeService::comeBack()
{
    return m_server.isListening() || m_server.listen(QHostAddress::LocalHost, m_awayFrom);
}
