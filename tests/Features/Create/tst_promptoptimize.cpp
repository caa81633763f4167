/*
 * Tests prompt polishing in its two forms, a streamed reply read as events and a plain call that
 * awaits one result, and then the flow object that holds a result and its editable copy. Most
 * stream tests set a route, call run and compare strings: run opens the stream, and drain collects
 * the events as text through describe, along with any error. What the service answers on a stream
 * arrives as a failure event, while a broken transfer arrives as an error. One fixture and one
 * process-wide shared client serve all tests, so a test that swaps the client has to put it back.
 */
#include "Await.h"
#include "ManualClock.h"
#include "ServiceFixture.h"
#include "StreamDrain.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Features/Create/PromptOptimize.h"
#include "Shared/APIClient.h"
#include "Shared/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

namespace {

// Routes are keyed by the path without its query: the streamed call, sent with ?stream=1, and the
// plain call both reach a route set for this path.
const QString kPath = QStringLiteral("/api/prompt/optimize");

// Builds a result as the service sends it. The arguments go in unescaped, so a quote in them would
// break the JSON. extra is placed right behind the source value and must begin with its own comma,
// as in ,"remainingToday":5.
QByteArray resultJson(
    const QString& optimized, const QString& source = QStringLiteral("llm"), const QString& extra = {})
{
    // The three-argument form of arg fills the places in one pass, so a "%2" inside the optimized
    // text would not be taken for a place.
    return (QStringLiteral(R"({"optimized":"%1","optimizedEn":"","negative":"模糊","dimensions":)"
                           R"([{"key":"light","label":"光线","value":"晨光","inherited":false}],"source":"%2"%3})")
                .arg(optimized, source, extra))
        .toUtf8();
}

// Turns an event into one short string, so that a whole stream can be compared as a QStringList
// and a mismatch is readable.
QString describe(const PromptOptimizeStreamEvent& event)
{
    using Kind = PromptOptimizeStreamEvent::Kind;
    switch (event.kind) {
    case Kind::Snapshot:
        return QStringLiteral("snapshot:") + event.text;
    case Kind::Delta:
        return QStringLiteral("delta:") + event.text;
    case Kind::Failure:
        return QStringLiteral("failure:") + event.text;
    case Kind::Done: {
        // Relies on a Done event carrying a result; the optional is not checked first.
        const PromptOptimizeResult& r = *event.result;
        // A missing count prints as "-", which keeps it distinct from a count of 0.
        return QStringLiteral("done:%1|%2|ref=%3|rem=%4")
            .arg(r.optimized, r.source, QString::number(int(r.hadRefImage)),
                r.remainingToday ? QString::number(*r.remainingToday) : QStringLiteral("-"));
    }
    }
    return {};
}

// Takes a raw pointer: the caller must keep the stream alive until the task has finished.
QCoro::Task<Drained> drain(PromptOptimizeStream* stream)
{
    return drainStream(stream, describe);
}

// Wraps next() in a Task, the form awaitTask and awaitError are given here. An empty optional
// means the stream has no further event.
QCoro::Task<std::optional<PromptOptimizeStreamEvent>> nextOf(PromptOptimizeStream* stream)
{
    co_return co_await stream->next();
}

} // namespace

// The fixture lives as long as the test object and is started again by init; routes and clients
// are set up by the single tests.
class PromptOptimizeTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::ClientOnly };
    // Declared after fixture because members are initialised in order and this one binds to a part
    // of it.
    FakeService& service = fixture.service;
    // Raised by the observer registered in initTestCase and zeroed before each test.
    int sessionExpiredPosts = 0;

    // Opens a stream with a fixed prompt and reads it to the end. The stream is a local, so it
    // outlives the drain that uses its raw pointer. Without a reference the request leaves the key
    // out altogether.
    Drained run(const std::optional<QString>& reference = std::nullopt)
    {
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("一只猫"), reference);
        return awaitTask(drain(stream.get()));
    }

private Q_SLOTS:
    // Runs once for the whole class. Registering the observer in init instead would add one per
    // test and count a single post several times.
    void initTestCase()
    {
        NotificationCenter::shared().observe(NRNotification::sessionExpired, this, [this] { ++sessionExpiredPosts; });
    }

    void init()
    {
        fixture.begin();
        sessionExpiredPosts = 0;
    }

    // The optional itself, not the text in it, decides whether a reference is sent: the last row
    // holds an empty string and still counts as given.
    void streamedRequest_data()
    {
        QTest::addColumn<std::optional<QString>>("reference");
        QTest::newRow("prompt only") << std::optional<QString>();
        QTest::newRow("with reference") << std::optional<QString>(QStringLiteral("data:image/png;base64,iVBO"));
        QTest::newRow("empty reference is still sent") << std::optional<QString>(QString());
    }

    void streamedRequest()
    {
        QFETCH(std::optional<QString>, reference);
        service.route("POST", kPath, FakeReply::stream({ "data: " + resultJson(QStringLiteral("x")) + "\n" }));
        const Drained drained = run(reference);
        QCOMPARE(drained.events.size(), 1);
        // The reply names no reference image and no remaining count, so ref mirrors the call's
        // argument and rem is "-".
        QVERIFY(drained.events[0].endsWith(reference ? QStringLiteral("ref=1|rem=-") : QStringLiteral("ref=0|rem=-")));

        QCOMPARE(service.requests().size(), 1);
        const RecordedRequest& r = service.requests().first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.rawPath, QByteArray("/api/prompt/optimize?stream=1"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json, text/event-stream"));
        const QJsonObject body = r.jsonBody();
        QCOMPARE(body.value(QLatin1String("prompt")).toString(), QStringLiteral("一只猫"));
        QCOMPARE(body.contains(QLatin1String("referenceImage")), reference.has_value());
        // For the empty row this compares "" with a null QString, which Qt treats as equal.
        if (reference)
            QCOMPARE(body.value(QLatin1String("referenceImage")).toString(), *reference);
        // Pins the whole body: the prompt, plus the reference when given, and no further key.
        QCOMPARE(body.size(), reference ? 2 : 1);
    }

    // The event-stream reader: each row is the body, cut into the pieces it
    // arrives in, and the events it must yield.
    void eventStream_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QStringList>("expected");

        // A complete result. Its expected text ends in ref=0 because eventStream calls run without
        // a reference.
        const QByteArray result = resultJson(QStringLiteral("晨光中的猫"));
        const QString done = QStringLiteral("done:晨光中的猫|llm|ref=0|rem=-");
        // The text used when an error event brings no usable message of its own.
        const QString failed = QStringLiteral("failure:优化失败，请稍后重试");

        // Both data lines fall under the one event name, and each gives an event of its own; the
        // key in the payload decides between snapshot and delta.
        QTest::newRow("delta: optimized is a snapshot, text is a delta")
            << QList<QByteArray> { "event: delta\ndata: {\"optimized\":\"一只猫\"}\ndata: {\"text\":\"在窗边\"}\n" }
            << QStringList { "snapshot:一只猫", "delta:在窗边" };
        // One piece is taken per payload, by rank: chunk comes before segment, and delta before
        // chunk.
        QTest::newRow("draft is read like delta, pieces in key order") << QList<QByteArray> {
            "event: draft\ndata: {\"segment\":\"s\",\"chunk\":\"c\"}\ndata: {\"delta\":\"d\",\"chunk\":\"c\"}\n"
        } << QStringList { "delta:c", "delta:d" };
        // The usual end marker has no effect here; the stream ends with the body.
        QTest::newRow("[DONE] and empty data do not end the stream")
            << QList<QByteArray> { "data: [DONE]\ndata:\ndata: {\"text\":\"later\"}\n" }
            << QStringList { "delta:later" };
        // The empty line clears the name, so the first copy of the result is unnamed and the
        // second belongs to vision. The same JSON therefore gives one event, not two.
        QTest::newRow("an unnamed result is done, under vision it is nothing")
            << QList<QByteArray> { "data: " + result + "\n\nevent: vision\ndata: " + result + "\n" }
            << QStringList { done };
        // A consumer that wants to stop at the first result or failure has to do so itself.
        QTest::newRow("nothing stops the reading, not even done or failure")
            << QList<QByteArray> { "event: done\ndata: " + result
                   + "\n\nevent: error\ndata: {\"error\":\"坏了\"}\n\n"
                     "data: {\"text\":\"after\"}\n" }
            << QStringList { done, "failure:坏了", "delta:after" };
        // The payload shows whether the name was taken: under error it gives the general failure
        // text, while unnamed it would give delta:t, as in the next two rows.
        QTest::newRow("event without a blank is recognised")
            << QList<QByteArray> { "event:error\ndata: {\"text\":\"t\"}\n" } << QStringList { failed };
        QTest::newRow("event with a leading blank is ignored")
            << QList<QByteArray> { " event: error\ndata: {\"text\":\"t\"}\n" } << QStringList { "delta:t" };
        QTest::newRow("event in another case is ignored")
            << QList<QByteArray> { "Event: error\ndata: {\"text\":\"t\"}\n" } << QStringList { "delta:t" };
        // U+3000 and U+00A0 take several bytes in UTF-8. A trim that knew ASCII blanks alone would
        // leave U+3000 in front of the JSON, and the payload would be skipped.
        QTest::newRow("horizontal spaces trimmed, ideographic and no-break included")
            << QList<QByteArray> { "event:\t\u3000delta \ndata:\u3000 {\"optimized\":\"x\"}\u00a0\t\n" }
            << QStringList { "snapshot:x" };
        // In the second payload "data" is a string, so the outer object is read and its text is
        // used.
        QTest::newRow("an object under data is unwrapped, a string is not") << QList<QByteArray> {
            "event: delta\ndata: {\"data\":{\"delta\":\"d\"}}\ndata: {\"data\":\"s\",\"text\":\"t\"}\n"
        } << QStringList { "delta:d", "delta:t" };
        QTest::newRow("a result under result decodes from the inner object")
            << QList<QByteArray> { "event: final\ndata: {\"result\":" + result + "}\n" } << QStringList { done };
        // Without dimensions the payload is no result. Under done that yields nothing; after the
        // empty line the same payload is unnamed and is read as a snapshot.
        QTest::newRow("optimized without dimensions: nothing under done, a snapshot unnamed")
            << QList<QByteArray> { "event: done\ndata: {\"optimized\":\"o\"}\n\ndata: {\"optimized\":\"o\"}\n" }
            << QStringList { "snapshot:o" };
        // No partial result is handed out, and no failure either: the event is dropped.
        QTest::newRow("a dimension without inherited fails the whole result") << QList<QByteArray> {
            "event: result\ndata: {\"optimized\":\"o\",\"optimizedEn\":\"\",\"negative\":\"\","
            "\"dimensions\":[{\"key\":\"k\",\"label\":\"l\",\"value\":\"v\"}],\"source\":\"llm\"}\n"
        } << QStringList {};
        QTest::newRow("remaining count read when present") << QList<QByteArray> { "data: "
            + resultJson(QStringLiteral("r"), QStringLiteral("vision"),
                QStringLiteral(R"(,"remainingToday":5,"visionDesc":null)"))
            + "\n" } << QStringList { "done:r|vision|ref=0|rem=5" };
        // The second payload no longer has a name and fails all the same, because an error key is
        // enough in an unnamed event.
        QTest::newRow("an empty line resets the event name")
            << QList<QByteArray> { "event: error\ndata: {\"error\":\"e1\"}\n\ndata: {\"error\":\"e2\"}\n" }
            << QStringList { "failure:e1", "failure:e2" };
        // The value 42 is not a string, so it is not shown; the general text replaces it.
        QTest::newRow("an error event without an error text")
            << QList<QByteArray> { "event: error\ndata: {\"error\":42}\n" } << QStringList { failed };
        // Arrays and bare strings are valid JSON but not objects, so they are skipped like the
        // broken line; comment, id and retry lines produce nothing either.
        QTest::newRow("payloads that are no JSON object are skipped")
            << QList<QByteArray> { "data: not json\ndata: [1,2]\ndata: \"s\"\n: comment\nid: 7\nretry: 10\n"
                                   "data: {\"text\":\"ok\"}\n" }
            << QStringList { "delta:ok" };
        // The event-stream standard would join the two lines into one valid object. Here each line
        // is parsed alone, and neither half is JSON.
        QTest::newRow("data lines of one event are not joined")
            << QList<QByteArray> { "data: {\"text\":\n", "data: \"a\"}\n" } << QStringList {};
        QTest::newRow("an empty text is emitted")
            << QList<QByteArray> { "data: {\"text\":\"\"}\n" } << QStringList { "delta:" };
        // Three ways to end a line in one body, the last being the end of the body itself: the
        // unfinished line is still read.
        QTest::newRow("CRLF, CR and a last line without a break") << QList<QByteArray> {
            "event: delta\r\ndata: {\"text\":\"a\"}\r\n\r\ndata: {\"text\":\"b\"}\rdata: {\"text\":\"c\"}"
        } << QStringList { "delta:a", "delta:b", "delta:c" };
        // If \r and \n counted as two breaks, an empty line would lie between them and clear the
        // name, and the payload would come out as delta:t instead of a failure.
        QTest::newRow("a CRLF split across chunks is one break")
            << QList<QByteArray> { "event: error\r", "\ndata: {\"text\":\"t\"}\n" } << QStringList { failed };
        QTest::newRow("a line split across chunks comes out whole") << QList<QByteArray> { "event: del",
            "ta\ndata: {\"te", "xt\":\"ab\"}", "\n" } << QStringList { "delta:ab" };
        // The character is three bytes long in UTF-8 and is cut into single bytes. Decoding each
        // chunk by itself would turn them into replacement characters.
        const QByteArray cat = QStringLiteral("猫").toUtf8();
        QTest::newRow("a character split across chunks comes out whole")
            << QList<QByteArray> { "data: {\"text\":\"" + cat.left(1), cat.mid(1, 1), cat.mid(2) + "咪\"}\n" }
            << QStringList { "delta:猫咪" };
        // An empty body is a normal end, without an error.
        QTest::newRow("an empty body ends with no event") << QList<QByteArray> { "" } << QStringList {};
    }

    void eventStream()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, expected);
        service.route("POST", kPath, FakeReply::stream(pieces, 2));
        const Drained drained = run();
        // Checked before the events, so that rows expecting none cannot pass on a transfer that
        // broke.
        QVERIFY2(!drained.error, drained.error ? qPrintable(drained.error->message) : "");
        QCOMPARE(drained.events, expected);
    }

    // The content type alone makes a reply an event stream, with or without a charset parameter.
    // The status is not consulted, so even a 401 is read for its events and posts no session
    // expiry.
    void eventStreamIgnoresStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("500 with a charset") << 500 << QByteArray("text/event-stream; charset=utf-8");
        QTest::newRow("401 is read as usual") << 401 << QByteArray("text/event-stream");
    }

    void eventStreamIgnoresStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        FakeReply reply = FakeReply::stream({ "data: {\"text\":\"a\"}\n" });
        reply.status = status;
        // Replaces the reply's whole header list, so the content type is the row's own.
        reply.headers = { { "Content-Type", contentType } };
        service.route("POST", kPath, reply);
        const Drained drained = run();
        QVERIFY(!drained.error);
        QCOMPARE(drained.events, QStringList { "delta:a" });
        QCOMPARE(sessionExpiredPosts, 0);
    }

    // A reply that is no event stream yields one event, then the end.
    void plainReply_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("expected");
        QJsonObject result = QJsonDocument::fromJson(resultJson(QStringLiteral("好"))).object();
        // ref=1 although the JSON says nothing of an image, because plainReply passes a reference.
        QTest::newRow("ok with data") << FakeReply::ok(result) << QStringLiteral("done:好|llm|ref=1|rem=-");
        QTest::newRow("ok false with error")
            << FakeReply::fail(429, QStringLiteral("今日次数已用完")) << QStringLiteral("failure:今日次数已用完");
        QTest::newRow("401 is no session expiry")
            << FakeReply::fail(401, QStringLiteral("请先登录")) << QStringLiteral("failure:请先登录");
        // When the service gives no usable error text, the message is built from the HTTP status,
        // even if that is 200.
        QTest::newRow("ok without data") << FakeReply::okEmpty(200) << QStringLiteral("failure:服务异常（HTTP 200）");
        QTest::newRow("empty error") << FakeReply::fail(400, QString())
                                     << QStringLiteral("failure:服务异常（HTTP 400）");
        // A number where optimized should be a string: the data is there but does not decode,
        // which is treated like missing data.
        QTest::newRow("data that does not decode") << FakeReply::ok(QJsonObject { { QStringLiteral("optimized"), 1 } })
                                                   << QStringLiteral("failure:服务异常（HTTP 200）");
        QTest::newRow("html page") << FakeReply::text(502, "<html>bad gateway</html>")
                                   << QStringLiteral("failure:服务异常（HTTP 502）");
        QTest::newRow("no body") << FakeReply::text(503, "", "text/plain")
                                 << QStringLiteral("failure:服务异常（HTTP 503）");
        // The type is compared with case, so this body is read as a plain JSON reply, does not
        // parse, and gives the status message.
        QTest::newRow("event-stream upper case is not an event stream") << FakeReply::text(
            200, "data: {\"text\":\"a\"}\n", "Text/Event-Stream") << QStringLiteral("failure:服务异常（HTTP 200）");
    }

    void plainReply()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, expected);
        service.route("POST", kPath, reply);
        const Drained drained = run(QStringLiteral("data:image/jpeg;base64,/9j/"));
        QVERIFY(!drained.error);
        QCOMPARE(drained.events, QStringList { expected });
        // Holds for the 401 row as well: a streamed call reports it as a failure and leaves the
        // session alone. The plain call differs, see plainCallFailures.
        QCOMPARE(sessionExpiredPosts, 0);
    }

    void hadRefImageComesFromTheCall()
    {
        // The reply's own claim is not read; the call's argument decides.
        const QByteArray claim
            = resultJson(QStringLiteral("o"), QStringLiteral("vision"), QStringLiteral(R"(,"hadRefImage":true)"));
        service.route("POST", kPath, FakeReply::stream({ "data: " + claim + "\n" }));
        QCOMPARE(run().events, QStringList { "done:o|vision|ref=0|rem=-" });
        // The converse: no claim in the reply, but an argument in the call. The expected source
        // changes from vision to llm, so this route has to replace the earlier one.
        service.route("POST", kPath, FakeReply::stream({ "data: " + resultJson(QStringLiteral("o")) + "\n" }));
        QCOMPARE(run(QStringLiteral("data:image/png;base64,AA")).events, QStringList { "done:o|llm|ref=1|rem=-" });
    }

    void transportFailure_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("connection dropped mid reply") << false;
        QTest::newRow("connection refused") << true;
    }

    // Both ways of losing the connection must give the same error, with no retry time and no
    // events.
    void transportFailure()
    {
        QFETCH(bool, refused);
        // Declared outside the branch so that the client is still alive when run uses it and when
        // the shared pointer is moved off it.
        std::unique_ptr<APIClient> closed;
        if (refused) {
            // Listening on port 0 lets the system pick a free port; closing the server again
            // leaves a port on which nothing listens, so the connection is refused.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            closed = std::make_unique<APIClient>(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
            APIClient::setShared(closed.get());
        } else {
            // The body would be a valid result if it arrived whole, so an event here would mean
            // that a cut reply had been accepted.
            FakeReply reply = FakeReply::json(200, "{\"ok\":true,\"data\":" + resultJson(QStringLiteral("o")) + "}");
            reply.dropMidReply = true;
            service.route("POST", kPath, reply);
        }
        const Drained drained = run();
        // Put back before the checks: a failing QVERIFY returns at once, and the shared pointer
        // would be left on a client that is destroyed with this test.
        APIClient::setShared(&fixture.client());
        QVERIFY(drained.error);
        QCOMPARE(drained.error->message, QStringLiteral("网络连接失败，请检查网络后重试"));
        QCOMPARE(drained.error->kind, APIError::Kind::Transport);
        QVERIFY(!drained.error->retryAfterSec);
        QVERIFY(drained.events.isEmpty());
    }

    void invalidBaseUrlEndsAtOnce()
    {
        APIClient invalid { QUrl() };
        APIClient::setShared(&invalid);
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt);
        // The shared client can be restored straight away, because the stream has already ended
        // with its error by the time optimizeStream returns.
        APIClient::setShared(&fixture.client());
        // The end is visible without a turn of the event loop; the error is kept until someone
        // asks for the next event.
        QVERIFY(stream->hasEnded());
        const auto error = awaitError(nextOf(stream.get()));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("非法请求地址"));
        QCOMPARE(service.requests().size(), 0);
    }

    // The limit covers the transfer as a whole. With a clock moved by hand, the test can stand
    // just before the limit and then on it.
    void wholeTransferDeadline()
    {
        ScopedManualClock manual;
        FakeReply hang;
        hang.hang = true;
        service.route("POST", kPath, hang);
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt);
        // Waits until the request has reached the service, so that the limit runs out on a request
        // that was really sent; the expected message depends on that.
        QVERIFY(service.waitForRequests(1));
        QCOMPARE(manual.clock.pendingTimeLimits(), 1);
        QCOMPARE(manual.clock.nextTimeLimit(), 300 * 1000);
        // One step short of 300000 the stream is still open; the single step after it ends the
        // stream.
        manual.clock.advance(300 * 1000 - 1);
        QVERIFY(!stream->hasEnded());
        manual.clock.advance(1);
        QVERIFY(stream->hasEnded());
        const auto error = awaitError(nextOf(stream.get()));
        QVERIFY(error);
        // A wait that ran out before any answer, after which the service may
        // have acted all the same: the request is not sent again.
        QCOMPARE(error->message, QStringLiteral("网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作"));
        QCOMPARE(error->kind, APIError::Kind::Unanswered);
        // Running out of time is not reported as a cancellation, so callers can tell it from a
        // stop they asked for.
        QVERIFY(!error->cancelled);
    }

    // A limit left armed after the end would later fire for a stream that is already finished.
    void deadlineStopsWithTheStream()
    {
        ScopedManualClock manual;
        service.route("POST", kPath, FakeReply::stream({ "data: {\"text\":\"a\"}\n" }));
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt);
        // The limit is armed as soon as optimizeStream returns, before any reply is read.
        QCOMPARE(manual.clock.pendingTimeLimits(), 1);
        QCOMPARE(awaitTask(drain(stream.get())).events, QStringList { "delta:a" });
        QCOMPARE(manual.clock.pendingTimeLimits(), 0);
    }

    void cancellationEndsWithoutFurtherEvents()
    {
        // Two events arrive together; the owner takes one, then cancels. The
        // third comes only after that.
        FakeReply reply
            = FakeReply::stream({ "data: {\"text\":\"1\"}\ndata: {\"text\":\"2\"}\n", "data: {\"text\":\"3\"}\n" });
        // Holds the second chunk back until release is called, which puts the cancellation between
        // the two chunks.
        reply.chunks[1].first = FakeReply::untilReleased;
        service.route("POST", kPath, reply);
        CancelSource owner;
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt, owner.token());
        const auto first = awaitTask(nextOf(stream.get()));
        QVERIFY(first);
        QCOMPARE(describe(*first), QStringLiteral("delta:1"));
        // At this point "2" has arrived with "1" but has not been taken; it has to be discarded,
        // not handed out late.
        owner.cancel();
        QVERIFY(stream->wasCancelled());
        // Lets "3" go now, so the drain below would see it if the stream were still reading.
        service.release("POST", kPath);
        QCOMPARE(awaitTask(drain(stream.get())).events, QStringList {});
        // A second drain of the same stream also ends, and quietly: cancelling is no error.
        QVERIFY(!awaitTask(drain(stream.get())).error);
    }

    void cancellationWakesAWaitingConsumer()
    {
        FakeReply hang;
        hang.hang = true;
        service.route("POST", kPath, hang);
        CancelSource owner;
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt, owner.token());
        // Stays empty until the consumer's drain returns, so it shows whether the consumer is
        // still waiting.
        std::optional<Drained> drained;
        // The pointers are parameters, not captures: a coroutine copies its parameters into its
        // own frame, while captures stay behind in the lambda object.
        auto consumer
            = [](PromptOptimizeStream* s, std::optional<Drained>* out) -> QCoro::Task<> { *out = co_await drain(s); };
        // A QCoro task starts running at the call and goes on without its Task object, so the
        // consumer is already waiting while the test continues.
        consumer(stream.get(), &drained);
        QVERIFY(service.waitForRequests(1));
        QVERIFY(!drained);
        owner.cancel();
        // The consumer may need a turn of the event loop to wake up, hence the retrying check.
        QTRY_VERIFY(drained.has_value());
        QVERIFY(drained->events.isEmpty());
        QVERIFY(!drained->error);
    }

    void droppingTheStreamMidBodyIsQuiet()
    {
        FakeReply reply = FakeReply::stream({ "data: {\"text\":\"1\"}\n", "data: {\"text\":\"2\"}\n" });
        reply.chunks[1].first = FakeReply::untilReleased;
        service.route("POST", kPath, reply);
        auto stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt);
        // Takes the first event, so the stream is dropped in the middle of a body and not before
        // its start.
        QVERIFY(awaitTask(nextOf(stream.get())));
        stream.reset();
        service.release("POST", kPath); // the rest of the dropped stream, if anyone still listens
        // The event loop keeps running through a whole later polish: nothing
        // of the dropped one may reach anyone.
        service.route("POST", kPath, FakeReply::stream({ "data: {\"text\":\"next\"}\n" }));
        QCOMPARE(run().events, QStringList { "delta:next" });
    }

    void plainCall()
    {
        service.route("POST", kPath,
            FakeReply::ok(QJsonDocument::fromJson(resultJson(QStringLiteral("好"), QStringLiteral("rule"))).object()));
        const PromptOptimizeResult result = awaitTask(
            PromptOptimizeService::optimize(QStringLiteral("一只猫"), QStringLiteral("data:image/png;base64,AA")));
        QCOMPARE(result.optimized, QStringLiteral("好"));
        QCOMPARE(result.source, QStringLiteral("rule"));
        QVERIFY(result.hadRefImage);
        QCOMPARE(result.dimensions.size(), 1);
        // The identity joins key, label and value with dashes, here from the single dimension in
        // resultJson.
        QCOMPARE(result.dimensions[0].identity(), QStringLiteral("light-光线-晨光"));

        const RecordedRequest& r = service.requests().first();
        QCOMPARE(r.rawPath, QByteArray("/api/prompt/optimize"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        // The plain call may send no Accept header or another one, but must not ask for an event
        // stream.
        QVERIFY(!r.hasHeader("Accept") || r.header("Accept") != "application/json, text/event-stream");
        QCOMPARE(
            r.jsonBody().value(QLatin1String("referenceImage")).toString(), QStringLiteral("data:image/png;base64,AA"));

        // A second call on the same route, now without a reference: the key is missing from the
        // body instead of being null.
        const PromptOptimizeResult plain
            = awaitTask(PromptOptimizeService::optimize(QStringLiteral("p"), std::nullopt));
        QVERIFY(!plain.hadRefImage);
        QVERIFY(!service.requests().last().jsonBody().contains(QLatin1String("referenceImage")));
    }

    void plainCallFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("expiredPosts");
        QTest::newRow("service error passed on")
            << FakeReply::fail(429, QStringLiteral("今日次数已用完")) << QStringLiteral("今日次数已用完") << 0;
        // The same 401 that a stream merely reports does post a session expiry here, exactly once.
        QTest::newRow("401 raises session expiry")
            << FakeReply::fail(401, QStringLiteral("请先登录")) << QStringLiteral("请先登录") << 1;
        // The plain call has its own text for missing data, unlike the status message of the
        // streamed form.
        QTest::newRow("ok without data") << FakeReply::okEmpty()
                                         << QStringLiteral("服务返回了空数据（HTTP 200），请稍后重试") << 0;
    }

    void plainCallFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(int, expiredPosts);
        service.route("POST", kPath, reply);
        const auto error = awaitError(PromptOptimizeService::optimize(QStringLiteral("p"), std::nullopt));
        QVERIFY(error);
        QCOMPARE(error->message, message);
        QCOMPARE(sessionExpiredPosts, expiredPosts);
    }

    void resultDecoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // Kept apart from base so that rows which spell out the other fields can reuse it. Neither
        // has outer braces, which lets a row add fields before closing the object.
        const QByteArray dims = R"("dimensions":[{"key":"k","label":"l","value":"v","inherited":true}])";
        const QByteArray base = R"("optimized":"o","optimizedEn":"e","negative":"n","source":"s",)" + dims;
        QTest::newRow("all required") << "{" + base + "}" << true;
        // For an optional field, null means the same as absent.
        QTest::newRow("optionals null") << "{" + base + R"(,"visionDesc":null,"remainingToday":null})" << true;
        // An optional field that is present with the wrong type fails the whole result; it is not
        // just left out.
        QTest::newRow("optional of another type") << "{" + base + R"(,"remainingToday":"3"})" << false;
        // 1.5 is refused, not rounded.
        QTest::newRow("remaining not an integer") << "{" + base + R"(,"remainingToday":1.5})" << false;
        QTest::newRow("required null") << R"({"optimized":"o","optimizedEn":null,"negative":"n","source":"s",)" + dims
                + "}" << false;
        QTest::newRow("source missing") << R"({"optimized":"o","optimizedEn":"e","negative":"n",)" + dims + "}"
                                        << false;
        QTest::newRow("dimensions null") << QByteArray(
            R"({"optimized":"o","optimizedEn":"e","negative":"n","source":"s","dimensions":null})")
                                         << false;
        // The number 1 is not accepted as true.
        QTest::newRow("inherited not a boolean") << QByteArray(
            R"({"optimized":"o","optimizedEn":"e","negative":"n","source":"s","dimensions":[{"key":"k","label":"l","value":"v","inherited":1}]})")
                                                 << false;
    }

    void resultDecoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const auto result = PromptOptimizeService::decodeResultNode(QJsonDocument::fromJson(json).object());
        QCOMPARE(result.has_value(), decodes);
        // The decoder sees the JSON and not the call, so the flag starts out false; the call fills
        // it in from its argument.
        if (result)
            QVERIFY(!result->hadRefImage);
    }

    void flowNotifications()
    {
        PromptOptimizeFlow flow;
        PromptOptimizeFlow other;
        QVERIFY(flow.id() != other.id());
        QVERIFY(!flow.hasResult());
        QVERIFY(flow.resultValue().isNull());
        QSignalSpy text(&flow, &PromptOptimizeFlow::streamedTextChanged);
        QSignalSpy result(&flow, &PromptOptimizeFlow::resultChanged);

        // Three calls, one signal: the text is empty to begin with, so the first changes nothing,
        // the second does, and the third repeats it.
        flow.setStreamedText(QString());
        flow.setStreamedText(QStringLiteral("a"));
        flow.setStreamedText(QStringLiteral("a"));
        QCOMPARE(text.size(), 1);

        PromptOptimizeResult r;
        r.optimized = QStringLiteral("o");
        flow.setResult(r);
        // Unlike the text, a result is announced again even when it equals the one already held,
        // hence two signals.
        flow.setResult(r);
        QCOMPARE(result.size(), 2);
        QCOMPARE(flow.resultValue().value<PromptOptimizeResult>(), r);

        // A flow built on a finished result has that result but no streamed text.
        PromptOptimizeFlow opened(r);
        QVERIFY(opened.hasResult());
        QCOMPARE(opened.streamedText(), QString());
    }

    // The editable copy of the polished prompt: filled with it when the
    // result comes, the user's from then on; its editor holds the end of a
    // long one, and a paste is judged over the whole copy.
    void editableCopy()
    {
        PromptOptimizeFlow flow;
        DraftEditorText* copy = flow.editedText();
        QCOMPARE(copy->input(), QString());
        PromptOptimizeResult r;
        // Each of the 3999 characters is a surrogate pair, so size() is 7998 while the character
        // count stays one below the limit of 4000. That separates counting characters from
        // counting UTF-16 units.
        for (int i = 0; i < 3999; ++i)
            r.optimized += QStringLiteral("\U0001F600");
        flow.setResult(r);
        QVERIFY(copy->input() == r.optimized);
        // The copy as it came is where undo stops: it never empties it.
        QVERIFY(!copy->undo());
        QVERIFY(copy->input() == r.optimized);
        // The editor holds just the tail of the text; the note tells the user that the hidden
        // front part is still used.
        QVERIFY(copy->shownStart() > 0);
        QVERIFY(copy->hiddenNote().endsWith(QStringLiteral("替换或插入时一并使用")));

        // The editor passes back the part it shows. The copy has to put the hidden front before it
        // again, or the edit would cut the text down to the tail.
        copy->editorEdited(copy->shownInput() + QLatin1Char('a'));
        QVERIFY(copy->input() == r.optimized + QLatin1Char('a'));
        // The same result arriving again must not overwrite what the user has typed.
        flow.setResult(r);
        QVERIFY(copy->input() == r.optimized + QLatin1Char('a'));

        copy->setPasteRule(FieldRules::passage());
        QGuiApplication::clipboard()->setText(QStringLiteral("b"));
        // Start and end are equal, so the paste is an insertion at the end of the shown part and
        // selects nothing to replace.
        const int end = int(copy->shownInput().size());
        // The copy now holds 3999 + 1 = 4000 characters, so one more would make 4001. Judged by
        // the shown tail alone, the paste would seem to fit. paste returns true although nothing
        // is inserted.
        QVERIFY(copy->paste(end, end));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("粘贴后将超过此栏上限 4000 字，未粘贴"));
        QVERIFY(copy->input() == r.optimized + QLatin1Char('a'));

        // A flow opened on a result fills its copy in the constructor, with the same floor for
        // undo as one filled by setResult.
        PromptOptimizeFlow opened(r);
        QVERIFY(opened.editedText()->input() == r.optimized);
        QVERIFY(!opened.editedText()->undo());
        QVERIFY(opened.editedText()->input() == r.optimized);
    }
};

SORVEX_TEST_MAIN(PromptOptimizeTest)
#include "tst_promptoptimize.moc"
