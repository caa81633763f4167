/*
 * Scripts a fake HTTP service and checks what the assistant's client makes of it: the chat event
 * stream, conversations, attachments and limits on size and time. A row registers a route on the
 * fixture first, then calls CopilotService, whose request travels through the real client to that
 * route. Chat events are mostly flattened to short strings by describe() and compared as lists,
 * while failures of the transfer itself come back separately as an APIError. The fixture is begun
 * and ended around each row, so routes and recorded requests belong to one row. Tests that depend
 * on timing hold pieces back until released, or move a manual clock.
 */
#include "Await.h"
#include "ManualClock.h"
#include "ServiceFixture.h"
#include "SseBodies.h"
#include "StreamDrain.h"
#include "TestMain.h"

#include "Core/Assistant/CopilotService.h"
#include "Shared/APIClient.h"
#include "Shared/EventStreamParser.h"
#include "Shared/NotificationCenter.h"
#include "Shared/ScopeGuard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>

// Lets FakeReply travel in a QVariant, which QTest::addColumn and QFETCH need for the tables that
// carry whole replies as a column.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Routes and requestsTo() both use the path without its query; the chat call's "stream=1" is
// checked apart, in requestAndBody.
const QString kChat = QStringLiteral("/api/copilot/chat");
const QString kSessions = QStringLiteral("/api/copilot/sessions");

// Flattens an event to one string so that tables can list what they expect. A done event with text
// "r" and engineVia "e" becomes "done:r|e", and without engineVia "done:r|-". Changing a format
// here means changing the expected strings in the tables below.
QString describe(const CopilotStreamEvent& event)
{
    using Kind = CopilotStreamEvent::Kind;
    switch (event.kind) {
    case Kind::Delta:
        return QStringLiteral("delta:") + event.text;
    case Kind::Actions: {
        QStringList kinds;
        // Only the type names are kept, so the tables do not compare an action's other fields. An
        // empty list still gives "actions:", which tells an event without actions apart from no
        // event.
        for (const CopilotAction& a : event.actions)
            kinds.append(CopilotAction::typeName(a.kind));
        return QStringLiteral("actions:") + kinds.join(u',');
    }
    case Kind::Done:
        return QStringLiteral("done:") + event.text + u'|' + event.engineVia.value_or(QStringLiteral("-"));
    case Kind::Failure:
        return QStringLiteral("failure:") + event.text;
    }
    // Reached only for a kind outside the cases above. The empty string is also what eventTable
    // uses for "no event".
    return {};
}

// Collects the rest of a stream as described strings, with the error that ended it, if one did.
// The stream is passed as a plain pointer, so the caller must keep its owner alive until the task
// has finished; callers do so by awaiting it while their local `stream` is in scope.
QCoro::Task<Drained> drain(CopilotChatStream* stream)
{
    return drainStream(stream, describe);
}

// Wraps a single next() in a task that awaitTask can run, for tests that must stop between events.
// An empty result means the stream has ended; a transfer error is thrown to the caller instead.
// The pointer has to stay valid until the task is done.
QCoro::Task<std::optional<CopilotStreamEvent>> nextOf(CopilotChatStream* stream)
{
    co_return co_await stream->next();
}

// Builds a message with a fresh random id on each call, so two messages with equal text still
// differ. The literals are read as UTF-8, which the Chinese texts rely on.
CopilotMessage message(const char* role, const char* content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = QString::fromUtf8(role);
    m.content = QString::fromUtf8(content);
    return m;
}

// A conversation row with every field the list tests need; sessionList_data removes one key from
// it to make a row that cannot be read.
QJsonObject row(const QString& id)
{
    return QJsonObject { { "id", id }, { "title", "t" }, { "archived", false }, { "messageCount", 2 },
        { "lastMessage", "m" }, { "updatedAt", "2026-01-01T00:00:00Z" } };
}

} // namespace

// The assistant's service calls against the fake service.
class CopilotServiceTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::ClientOnly };
    // Must stay declared after fixture: members are initialised in declaration order, and this
    // reference binds to a part of it.
    FakeService& service = fixture.service;
    // Counts posts of the session-expired notification. The chat tests that answer with 401 expect
    // it to stay 0, since a chat reply must not sign the user out.
    int sessionExpiredPosts = 0;

    // Runs one default chat turn to its end; the chat route has to be registered before. The
    // stream is gone on return, so tests that ask it for replyTooLong(), hasEnded() or
    // wasCancelled() make their own.
    Drained run()
    {
        auto stream = CopilotService::chatStream({ message("user", "你好") }, std::nullopt, {}, std::nullopt);
        return awaitTask(drain(stream.get()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Observed once for the whole run, while init() only sets the count back; a post is
        // therefore counted for the row in which it arrives.
        NotificationCenter::shared().observe(NRNotification::sessionExpired, this, [this] { ++sessionExpiredPosts; });
    }

    void init()
    {
        fixture.begin();
        sessionExpiredPosts = 0;
    }

    // Qt Test calls this after each row, including one that failed a check and returned early, so
    // every begin() is matched by an end().
    void cleanup() { fixture.end(); }

    // The data lines of an event stream, one event each (or none).
    void eventTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("event"); // empty: none
        // The stream's fallback text ends in a paw print; the fallback for a plain reply in
        // plainReplies_data does not. The two strings cannot be swapped.
        const QString nap = QStringLiteral("failure:副驾打了个盹，请再试一次 🐾");
        // clang-format off
        QTest::newRow("no name, text") << QString() << QByteArray(R"({"text":"你好"})") << QStringLiteral("delta:你好");
        // Without an event name the keys decide the kind: "text" makes a delta, "reply" a done,
        // "error" a failure.
        QTest::newRow("no name, reply") << QString() << QByteArray(R"({"reply":"r","engineVia":"e"})") << QStringLiteral("done:r|e");
        QTest::newRow("no name, error") << QString() << QByteArray(R"({"error":"x"})") << QStringLiteral("failure:x");
        // The "delta" key counts only under the event name "delta"; unnamed, the same object
        // yields nothing.
        QTest::newRow("no name, nothing known") << QString() << QByteArray(R"({"delta":"d"})") << QString();
        // A "text" that is not a string is passed over rather than converted, so the object is
        // taken for a done by its "reply".
        QTest::newRow("no name, text a number") << QString() << QByteArray(R"({"text":1,"reply":"r"})") << QStringLiteral("done:r|-");
        // With both keys present "text" wins; "delta" is the second choice, as the next row shows.
        QTest::newRow("delta, text") << QStringLiteral("delta") << QByteArray(R"({"text":"a","delta":"b"})") << QStringLiteral("delta:a");
        QTest::newRow("delta, delta key") << QStringLiteral("delta") << QByteArray(R"({"delta":"b"})") << QStringLiteral("delta:b");
        // An empty text is still an event, unlike a missing one two rows on the way down, which
        // gives none.
        QTest::newRow("delta, empty") << QStringLiteral("delta") << QByteArray(R"({"text":""})") << QStringLiteral("delta:");
        QTest::newRow("delta, none") << QStringLiteral("delta") << QByteArray(R"({"reply":"r"})") << QString();
        QTest::newRow("Delta is another name") << QStringLiteral("Delta") << QByteArray(R"({"delta":"b"})") << QString();
        // Two degrees of bad action are told apart. One of unknown type, or a navigate without
        // "to", is dropped and the others stay. One of a known type with a field of the wrong
        // type, such as a balance given as a string, voids the whole event.
        QTest::newRow("actions") << QStringLiteral("actions") << QByteArray(R"({"actions":[{"type":"navigate","to":"/a"},{"type":"x"}]})") << QStringLiteral("actions:navigate");
        QTest::newRow("actions, all dropped") << QStringLiteral("actions") << QByteArray(R"({"actions":[{"type":"navigate"}]})") << QStringLiteral("actions:");
        QTest::newRow("actions, a bad one") << QStringLiteral("actions") << QByteArray(R"({"actions":[{"type":"query_balance","balance":"5"}]})") << QString();
        // "actions" has to be an array. A string, null, an object or a missing key gives no event
        // at all, not an event with an empty list.
        QTest::newRow("actions, a string") << QStringLiteral("actions") << QByteArray(R"({"actions":"x"})") << QString();
        QTest::newRow("actions, null") << QStringLiteral("actions") << QByteArray(R"({"actions":null})") << QString();
        QTest::newRow("actions, an object") << QStringLiteral("actions") << QByteArray(R"({"actions":{}})") << QString();
        QTest::newRow("actions, missing") << QStringLiteral("actions") << QByteArray(R"({})") << QString();
        QTest::newRow("done") << QStringLiteral("done") << QByteArray(R"({"reply":"r","engineVia":"e"})") << QStringLiteral("done:r|e");
        // A named done is made even when its reply cannot be used: the number 3 reads as empty
        // text. The end of the turn is thus not lost over a bad field.
        QTest::newRow("done, empty") << QStringLiteral("done") << QByteArray(R"({"reply":3})") << QStringLiteral("done:|-");
        QTest::newRow("error") << QStringLiteral("error") << QByteArray(R"({"error":"坏了"})") << QStringLiteral("failure:坏了");
        QTest::newRow("error, no text") << QStringLiteral("error") << QByteArray(R"({})") << nap;
        // clang-format on
    }

    void eventTable()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, data);
        QFETCH(QString, event);
        // eventFor is static and needs no stream or request. The data must be a valid JSON object:
        // a typing error in a row would parse to an empty object and could look like a row that
        // expects no event.
        const auto got = CopilotChatStream::eventFor(name, QJsonDocument::fromJson(data).object());
        QCOMPARE(got ? describe(*got) : QString(), event);
    }

    // Whole bodies through the line reader: names, blank lines, skipped lines.
    void parserTable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        // clang-format off
        QTest::newRow("name holds for two data lines") << QByteArray("event: delta\ndata: {\"delta\":\"a\"}\ndata: {\"delta\":\"b\"}\n")
            << QStringList { "delta:a", "delta:b" };
        // After the blank line the data has no event name, and an unnamed "delta" key means
        // nothing, so the row expects an empty list.
        QTest::newRow("blank line resets the name") << QByteArray("event: delta\n\ndata: {\"delta\":\"a\"}\n") << QStringList {};
        // An object nested under "data" is unwrapped before the keys are looked at; otherwise this
        // done would come out with empty text.
        QTest::newRow("inner data object") << QByteArray("event: done\ndata: {\"data\":{\"reply\":\"r\",\"engineVia\":\"e\"}}\n")
            << QStringList { "done:r|e" };
        QTest::newRow("DONE and junk skipped") << QByteArray("data: [DONE]\ndata: nope\ndata: [1]\n: c\nid: 4\ndata: {\"text\":\"x\"}\n")
            << QStringList { "delta:x" };
        // Covers the loose spacing a server may use: a tab before the name, a space after it, no
        // space after "data:", and a carriage return at the end. The id and retry fields pass
        // without clearing the name.
        QTest::newRow("other lines keep the name") << QByteArray("event:\tdelta \nid: 1\nretry: 5\ndata:{\"delta\":\"a\"}\r\n")
            << QStringList { "delta:a" };
        QTest::newRow("CR LF and last line without break") << QByteArray("event: done\r\ndata: {\"reply\":\"r\"}")
            << QStringList { "done:r|-" };
        // clang-format on
    }

    void parserTable()
    {
        QFETCH(QByteArray, body);
        EventStreamParser parser;
        parser.append(body);
        // Marks the end of the input, so that a last line without a line break is handed out as
        // well; the CR LF row depends on it.
        parser.finish();
        QStringList got;
        // Data that means no event is skipped inside the loop and does not end it; only an empty
        // next() does.
        while (auto data = parser.next()) {
            if (auto event = CopilotChatStream::eventFor(data->event, data->data))
                got.append(describe(*event));
        }
        QTEST(got, "events");
    }

    void requestAndBody()
    {
        service.route("POST", kChat, FakeReply::stream({ "data: {\"text\":\"a\"}\n" }));
        // The attachment exists only on the client side here: the expected body has the message's
        // role and content and nothing about the voice clip. The system message is left out of the
        // body altogether.
        CopilotMessage voice = message("user", "说话");
        voice.voice = NRVoiceAttachment { QStringLiteral("v.m4a"), 2 };
        const QList<CopilotMessage> messages { message("system", "附件摘要"), voice, message("assistant", "好") };
        auto stream = CopilotService::chatStream(
            messages, QStringLiteral("s1"), { QStringLiteral("a1") }, QStringLiteral("retail"));
        // The stream is drained before the request is looked up, so by then the service has
        // answered it and recorded it.
        QCOMPARE(awaitTask(drain(stream.get())).events, QStringList { "delta:a" });
        // value(0) gives a default request when none was recorded, so the checks below fail with a
        // message instead of reading past the list.
        const RecordedRequest request = service.requestsTo("POST", kChat).value(0);
        QCOMPARE(request.query.toString(), QStringLiteral("stream=1"));
        QCOMPARE(request.header("accept"), QByteArray("text/event-stream"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        // Compared as JSON objects, so neither key order nor white space matters, but an extra key
        // would fail.
        QCOMPARE(request.jsonBody(),
            QJsonDocument::fromJson(
                R"({"messages":[{"role":"user","content":"说话"},{"role":"assistant","content":"好"}],
                "sessionId":"s1","attachmentIds":["a1"],"industry":"retail"})")
                .object());

        // Absent values leave their keys out.
        QCOMPARE(CopilotService::chatBody({}, std::nullopt, {}, std::nullopt),
            QJsonDocument::fromJson(R"({"messages":[]})").object());
    }

    void streamedInPieces()
    {
        // A line and a character split across pieces come out whole.
        const QByteArray body = QByteArray("event: delta\ndata: {\"text\":\"你好\"}\n\ndata: {\"reply\":\"完\"}\n");
        // 好 is the three bytes E5 A5 BD and starts at byte 31, so split is 32. The pieces are
        // bytes 0-4 ("event"), 5-31 (ending in E5), 32-34 (A5 BD and the closing quote) and the
        // rest. Decoding each piece on its own would spoil the character.
        const qsizetype split = body.indexOf("\xe5\xa5\xbd") + 1; // inside 好
        service.route("POST", kChat,
            FakeReply::stream({ body.left(5), body.mid(5, split - 5), body.mid(split, 3), body.mid(split + 3) }, 2));
        const Drained drained = run();
        QVERIFY(!drained.error);
        QCOMPARE(drained.events, (QStringList { "delta:你好", "done:完|-" }));
    }

    void manyEventsKeepTheirOrder()
    {
        QList<QByteArray> pieces;
        QStringList expected;
        for (int i = 0; i < 200; ++i) {
            // The number inside each text shows a lost, repeated or swapped event at its exact
            // place in the list.
            pieces.append(QStringLiteral("data: {\"text\":\"%1\"}\n").arg(i).toUtf8());
            expected.append(QStringLiteral("delta:%1").arg(i));
        }
        service.route("POST", kChat, FakeReply::stream(pieces, 0));
        QCOMPARE(run().events, expected);
    }

    void plainReplies_data()
    {
        // A reply that is not an event stream is one JSON envelope, turned into the same events a
        // stream would give. A success makes two, actions and then done, and the actions event
        // comes even when the reply has none.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QStringList>("events");
        const QString nap = QStringLiteral("failure:副驾打了个盹，请再试一次");
        // clang-format off
        QTest::newRow("ok with reply") << FakeReply::json(200, R"({"ok":true,"data":{"reply":"hi"}})") << QStringList { "actions:", "done:hi|-" };
        QTest::newRow("ok with actions") << FakeReply::json(200, R"({"ok":true,"data":{"reply":"hi","engineVia":"e","actions":[{"type":"navigate","to":"/a"}]}})")
            << QStringList { "actions:navigate", "done:hi|e" };
        QTest::newRow("ok false") << FakeReply::json(200, R"({"ok":false})") << QStringList { nap };
        // An empty "error" is kept as it is; the fallback text steps in only when the key is
        // missing, as in the row above.
        QTest::newRow("ok false, empty error") << FakeReply::json(400, R"({"ok":false,"error":""})") << QStringList { "failure:" };
        QTest::newRow("ok false, error") << FakeReply::json(429, R"({"ok":false,"error":"太快了"})") << QStringList { "failure:太快了" };
        QTest::newRow("ok without reply") << FakeReply::json(200, R"({"ok":true,"data":{}})") << QStringList { nap };
        // Here one unreadable action fails the whole reply, and the text names the HTTP status
        // even though it is 200. The stream, by contrast, only drops that event.
        QTest::newRow("a bad action") << FakeReply::json(200, R"({"ok":true,"data":{"reply":"x","actions":[{"type":"query_balance","balance":"5"}]}})")
            << QStringList { "failure:服务异常（HTTP 200）" };
        QTest::newRow("ok a string") << FakeReply::json(200, R"({"ok":"yes"})") << QStringList { "failure:服务异常（HTTP 200）" };
        QTest::newRow("plain-text 500") << FakeReply::text(500, "Internal Server Error", "text/plain") << QStringList { "failure:服务异常（HTTP 500）" };
        QTest::newRow("empty body") << FakeReply::text(502, "", "text/html") << QStringList { "failure:服务异常（HTTP 502）" };
        // The content type is matched with its case, so this reply goes to the JSON reader
        // although it names an event stream.
        QTest::newRow("upper-case event-stream type read as JSON") << FakeReply::text(200, R"({"ok":true,"data":{"reply":"j"}})", "TEXT/EVENT-STREAM")
            << QStringList { "actions:", "done:j|-" };
        QTest::newRow("a 401 is read like any reply") << FakeReply::fail(401, QStringLiteral("请先登录")) << QStringList { "failure:请先登录" };
        // clang-format on
    }

    void plainReplies()
    {
        QFETCH(FakeReply, reply);
        service.route("POST", kChat, reply);
        const Drained drained = run();
        // What the service refuses arrives as a failure event, not as a thrown error; the error is
        // kept for a transfer that broke, as in droppedConnectionAfterEvents.
        QVERIFY(!drained.error);
        QTEST(drained.events, "events");
        QCOMPARE(sessionExpiredPosts, 0);
    }

    void eventStreamIgnoresStatus()
    {
        FakeReply reply = FakeReply::stream({ "data: {\"text\":\"a\"}\n" });
        // The content type alone picks the reader: with an event stream, even a 401 status is not
        // looked at and the events are delivered.
        reply.status = 401;
        service.route("POST", kChat, reply);
        QCOMPARE(run().events, QStringList { "delta:a" });
        QCOMPARE(sessionExpiredPosts, 0);
    }

    void droppedConnectionAfterEvents()
    {
        FakeReply reply
            = FakeReply::stream({ "data: {\"text\":\"a\"}\ndata: {\"text\":\"b\"}\n", "data: {\"text\":\"c\"}\n" });
        // The first piece carries two events and the second is held back. The test takes "a" while
        // the connection is still up, then lets "c" go and the connection drop behind it. "b" and
        // "c" must both be delivered before the error.
        reply.chunks[1].first = FakeReply::untilReleased;
        reply.dropMidReply = true;
        service.route("POST", kChat, reply);
        auto stream = CopilotService::chatStream({ message("user", "x") }, std::nullopt, {}, std::nullopt);
        QVERIFY(awaitTask(nextOf(stream.get())));
        // The second piece has to be waiting at the service before it can be released, hence the
        // wait first.
        QVERIFY(service.waitForHeld("POST", kChat));
        service.release("POST", kChat);
        const Drained drained = awaitTask(drain(stream.get()));
        QCOMPARE(drained.events, (QStringList { "delta:b", "delta:c" }));
        QVERIFY(drained.error);
        QCOMPARE(drained.error->message, QStringLiteral("网络连接失败，请检查网络后重试"));
        QCOMPARE(drained.error->status, -1);
    }

    // A reply's text is capped: the piece that passes the cap ends the
    // stream quietly with its part up to the cap (never half a character;
    // the pieces before it stay), and the stream says why.
    void replyTextIsCapped_data()
    {
        // Four quarters must make exactly the cap, so these rows rely on maxReplyChars being
        // divisible by 4. With a remainder, the fifth piece would still have room for a few units
        // and the expected lists would be wrong.
        const qsizetype quarter = CopilotChatStream::maxReplyChars / 4;
        const QString piece(quarter, u'x'); // each line well under the reader's cap
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("tooLong");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("up to the cap") << QStringList(4, piece) << false << QStringList(4, piece);
        QTest::newRow("past the cap") << QStringList(5, piece) << true << QStringList(4, piece);
        // Three full quarters leave room for one more. This piece is 5 units longer, so its first
        // quarter is kept and the last 5 units are dropped.
        const QString across = QString(quarter + 5, u'y');
        QTest::newRow("a piece across the cap keeps its part up to it") << QStringList { piece, piece, piece,
            across } << true << QStringList { piece, piece, piece, QString(quarter, u'y') };
        // The emoji takes two UTF-16 units. Three quarters plus quarter - 1 units leave room for
        // one, so a plain cut would keep half the pair; the cut moves back and the text ends one
        // unit short of the cap.
        const QString pairAtCut = QString(quarter - 1, u'y') + QStringLiteral("😀z");
        QTest::newRow("a pair across the cap stays whole") << QStringList { piece, piece, piece,
            pairAtCut } << true << QStringList { piece, piece, piece, QString(quarter - 1, u'y') };
    }

    void replyTextIsCapped()
    {
        QFETCH(QStringList, pieces);
        QFETCH(bool, tooLong);
        QFETCH(QStringList, kept);
        QList<QByteArray> body;
        for (const QString& piece : pieces)
            body.append(SseBodies::delta(piece));
        // This done has no reply of its own, so it reads "done:|e". It is expected only in the row
        // within the cap: a stream cut at the cap ends without a done event.
        body.append(SseBodies::sse("done", { { "engineVia", "e" } }));
        service.route("POST", kChat, FakeReply::stream(body, 0));

        auto stream = CopilotService::chatStream({ message("user", "x") }, std::nullopt, {}, std::nullopt);
        const Drained drained = awaitTask(drain(stream.get()));
        QVERIFY(!drained.error);
        QCOMPARE(stream->replyTooLong(), tooLong);
        QStringList expected;
        for (const QString& piece : kept)
            expected << QStringLiteral("delta:") + piece;
        if (!tooLong)
            expected << QStringLiteral("done:|e");
        // QCOMPARE prints both sizes on a mismatch; the long texts are compared with QVERIFY,
        // which does not print them.
        QCOMPARE(drained.events.size(), expected.size());
        QVERIFY(drained.events == expected);
    }

    // A whole text (a plain reply, its error) is capped too: it keeps the
    // cap's worth of units, never half a character, and the stream says why.
    void wholeTextIsCapped_data()
    {
        QTest::addColumn<QByteArray>("key"); // "reply" or "error"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("tooLong");
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        const QString full(cap, u'x');
        QTest::newRow("reply up to the cap") << QByteArray("reply") << full << full << false;
        QTest::newRow("reply past the cap") << QByteArray("reply") << full + "yz" << full << true;
        // The text is cap + 2 units long, with the emoji on units cap - 1 and cap. Cutting at the
        // cap would split it, so cap - 1 units remain.
        const QString pairAtCut = QString(cap - 1, u'x') + QStringLiteral("😀y");
        QTest::newRow("a pair across the cut stays whole")
            << QByteArray("reply") << pairAtCut << QString(cap - 1, u'x') << true;
        QTest::newRow("error past the cap") << QByteArray("error") << full + "y" << full << true;
    }

    void wholeTextIsCapped()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(bool, tooLong);
        const bool isReply = key == "reply";
        // A reply travels under "data" with ok true, an error beside ok false. The cap has to hold
        // on both paths.
        const QJsonObject envelope = isReply
            ? QJsonObject { { "ok", true }, { "data", QJsonObject { { "reply", text } } } }
            : QJsonObject { { "ok", false }, { "error", text } };
        service.route("POST", kChat, FakeReply::json(200, QJsonDocument(envelope).toJson(QJsonDocument::Compact)));

        auto stream = CopilotService::chatStream({ message("user", "x") }, std::nullopt, {}, std::nullopt);
        QList<CopilotStreamEvent> events;
        while (std::optional<CopilotStreamEvent> event = awaitTask(nextOf(stream.get())))
            events.append(std::move(*event));
        QCOMPARE(stream->replyTooLong(), tooLong);
        QVERIFY(!events.isEmpty());
        const CopilotStreamEvent& last = events.constLast();
        // The last event is checked because a successful plain reply puts an actions event first.
        // Unlike a stream of deltas cut at the cap, a capped whole text still arrives as its usual
        // done or failure, and only replyTooLong() tells of the cut.
        QCOMPARE(last.kind, isReply ? CopilotStreamEvent::Kind::Done : CopilotStreamEvent::Kind::Failure);
        QCOMPARE(last.text.size(), kept.size());
        QVERIFY(last.text == kept);
    }

    // A closing reply the client takes is read whole however it is written
    // (a unit escaped in JSON takes six bytes): the line that carries it is
    // never too long for the reader. A line longer than any reply within the
    // cap can take ends the stream as a reply beyond the cap does, after the
    // text that came before, never as a broken transfer.
    void longClosingReplyIsRead_data()
    {
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        // Writes 字 as its six-byte JSON escape, where UTF-8 takes three bytes. The same number of
        // units thus makes a line twice as long.
        const auto escaped = [](qsizetype units) { return QByteArray("\\u5b57").repeated(units); };
        QTest::addColumn<QByteArray>("replyJson"); // the reply as the done event writes it
        QTest::addColumn<qsizetype>("keptUnits"); // of the done event's reply; -1: no done event
        QTest::addColumn<bool>("tooLong");
        QTest::newRow("the cap's worth of Chinese characters") << QString(cap, u'字').toUtf8() << cap << false;
        QTest::newRow("the cap's worth, every unit escaped") << escaped(cap) << cap << false;
        // Relies on maxLineBytes leaving room for 6000 bytes more than an escaped reply at the
        // cap, plus the JSON around it. The line is then read, and the reply cut by units.
        QTest::newRow("beyond the cap, within the longest line") << escaped(cap + 1000) << cap << true;
        // Rounding down and adding one always passes the limit: were it 100 bytes, 100 / 6 + 1 is
        // 17 units, or 102 bytes, before the JSON around them is counted.
        QTest::newRow("beyond the longest line")
            << escaped(CopilotChatStream::maxLineBytes / 6 + 1) << qsizetype(-1) << true;
    }
    void longClosingReplyIsRead()
    {
        QFETCH(QByteArray, replyJson);
        QFETCH(qsizetype, keptUnits);
        QFETCH(bool, tooLong);
        // Put together as raw bytes so that the escapes go out just as the row writes them.
        const QByteArray done = "event: done\ndata: {\"reply\":\"" + replyJson + "\",\"engineVia\":\"e\"}\n\n";
        replyJson = QByteArray();
        service.route("POST", kChat, FakeReply::stream({ SseBodies::delta(QStringLiteral("前")), done }, 0));

        auto stream = CopilotService::chatStream({ message("user", "x") }, std::nullopt, {}, std::nullopt);
        QList<CopilotStreamEvent> events;
        std::optional<APIError> error;
        // nextOf() throws when the transfer breaks. Catching it here lets the check below report
        // the message, and keeps the events read so far.
        try {
            while (std::optional<CopilotStreamEvent> event = awaitTask(nextOf(stream.get())))
                events.append(std::move(*event));
        } catch (const APIError& e) {
            error = e;
        }
        QVERIFY2(!error, qPrintable(error ? error->message : QString()));
        QCOMPARE(stream->replyTooLong(), tooLong);
        QVERIFY(!events.isEmpty());
        QCOMPARE(describe(events.constFirst()), QStringLiteral("delta:前"));
        // In the row beyond the longest line only the delta that came before is left; in the
        // others the done event follows it.
        QCOMPARE(events.size(), keptUnits < 0 ? 1 : 2);
        if (keptUnits >= 0) {
            const CopilotStreamEvent& last = events.constLast();
            QCOMPARE(last.kind, CopilotStreamEvent::Kind::Done);
            QCOMPARE(last.text.size(), keptUnits);
            // Raw and escaped forms must decode to the same characters, so one expected text
            // serves each row that has a done event.
            QVERIFY(last.text == QString(keptUnits, u'字'));
            QCOMPARE(last.engineVia, std::optional<QString>(QStringLiteral("e")));
        }
    }

    void idleAndWholeLimits_data()
    {
        QTest::addColumn<bool>("trickle"); // data keeps coming, so only the whole limit ends it
        QTest::newRow("no data for 60 s") << false;
        QTest::newRow("data, but 300 s in all") << true;
    }

    void idleAndWholeLimits()
    {
        QFETCH(bool, trickle);
        ScopedManualClock manual;
        // Every piece after the first waits for the test to let it go.
        QList<QByteArray> pieces;
        // Of the seven pieces the first goes out at once, the trickle row releases five, and one
        // stays held. The reply therefore cannot finish by itself, and only a time limit can end
        // the stream.
        for (int i = 0; i < 7; ++i)
            pieces.append(QStringLiteral("data: {\"text\":\"%1\"}\n").arg(i).toUtf8());
        FakeReply reply = FakeReply::stream(pieces);
        for (qsizetype i = 1; i < reply.chunks.size(); ++i)
            reply.chunks[i].first = FakeReply::untilReleased;
        service.route("POST", kChat, reply);
        auto stream = CopilotService::chatStream({ message("user", "x") }, std::nullopt, {}, std::nullopt);
        // Taking the first event makes sure the reply is under way before the clock is moved.
        QVERIFY(awaitTask(nextOf(stream.get())));
        // One second short of the idle limit, so a step by itself never reaches it.
        const qint64 step = CopilotChatStream::idleTimeoutMs - 1000;
        if (!trickle) {
            // Stops one millisecond before the limit and then takes that last one, which pins the
            // limit exactly.
            manual.clock.advance(CopilotChatStream::idleTimeoutMs - 1);
            QVERIFY(!stream->hasEnded());
            manual.clock.advance(1);
        } else {
            // Each piece restarts the wait for data; the whole reply still
            // ends at its own limit.
            for (int i = 0; i < 5; ++i) {
                manual.clock.advance(step);
                QVERIFY(!stream->hasEnded());
                QVERIFY(service.waitForHeld("POST", kChat));
                QVERIFY(service.release("POST", kChat));
                // Waiting for the event makes sure the piece has arrived and restarted the idle
                // wait; otherwise the next step would add to the previous one and pass the idle
                // limit.
                QVERIFY(awaitTask(nextOf(stream.get())));
            }
            // With the limits named in the rows, five steps of 59 s make 295 s, so this advances
            // 4,999 ms and the next call the last one. That is far less than the idle limit, so it
            // must be the whole limit that ends the stream.
            manual.clock.advance(CopilotChatStream::wholeReplyTimeoutMs - 5 * step - 1);
            QVERIFY(!stream->hasEnded());
            manual.clock.advance(1);
        }
        QTRY_VERIFY(stream->hasEnded());
        const Drained drained = awaitTask(drain(stream.get()));
        QVERIFY(drained.error);
        QCOMPARE(drained.error->message, QStringLiteral("网络连接失败，请检查网络后重试"));
        // The text is the same as for a dropped connection; only the kind tells a time limit from
        // it.
        QCOMPARE(drained.error->kind, APIError::Kind::TimedOut);
    }

    void cancelledTurnEndsQuietly()
    {
        FakeReply reply = FakeReply::stream({ "data: {\"text\":\"1\"}\n", "data: {\"text\":\"2\"}\n" });
        reply.chunks[1].first = FakeReply::untilReleased;
        service.route("POST", kChat, reply);
        // Set up before the request, so the signal cannot be missed. It may come while the stream
        // is drained, and wait() sees only later signals, which is why the count is looked at
        // first.
        QSignalSpy closed(&service, &FakeService::abandoned);
        CancelSource owner;
        auto stream
            = CopilotService::chatStream({ message("user", "x") }, std::nullopt, {}, std::nullopt, owner.token());
        QVERIFY(awaitTask(nextOf(stream.get())));
        owner.cancel();
        // The stream knows of the cancel as soon as cancel() returns, without a turn of the event
        // loop. The drain then finds neither an event nor an error.
        QVERIFY(stream->wasCancelled());
        const Drained drained = awaitTask(drain(stream.get()));
        QVERIFY(drained.events.isEmpty());
        QVERIFY(!drained.error);
        // The connection was closed, not left to run.
        QVERIFY(closed.count() > 0 || closed.wait(SORVEX_TEST_WAIT_MS));
    }

    // Conversations and attachments ---------------------------------------------

    void sessionList_data()
    {
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<int>("count"); // -1: the call fails
        QJsonObject withoutPreview = row("b");
        withoutPreview.remove("lastMessage");
        QTest::newRow("empty") << QJsonArray {} << 0;
        QTest::newRow("two") << QJsonArray { row("a"), row("b") } << 2;
        // The list is read as a whole: one row that cannot be read fails the call instead of being
        // left out, so no conversation goes missing unnoticed.
        QTest::newRow("a row without lastMessage fails all") << QJsonArray { row("a"), withoutPreview } << -1;
    }

    void sessionList()
    {
        QFETCH(QJsonArray, rows);
        QFETCH(int, count);
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", rows } }));
        if (count < 0) {
            const auto error = awaitError(CopilotService::fetchSessions());
            QVERIFY(error);
            // The status in the text is 200 because the service did answer; it was the reading
            // that failed.
            QCOMPARE(error->message, QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试"));
        } else {
            QCOMPARE(awaitTask(CopilotService::fetchSessions()).size(), count);
        }
    }

    void sessionDetail()
    {
        // The slash and the space both need escaping. An unescaped slash would turn one id into
        // two path segments.
        const QString id = QStringLiteral("a/b c");
        const QJsonObject detail = QJsonDocument::fromJson(R"({"id":"x","title":"t","archived":false,"messages":[
            {"id":"m1","role":"user","content":"hi"},
            {"id":"m2","role":"assistant","content":"yo","engineVia":"e","actions":[{"type":"navigate"},{"type":"navigate","to":"/a"}]},
            {"id":"m3","role":"system","content":"card"}]})")
                                       .object();
        // The route is registered with the id as it is, while the check on rawPath further down
        // sees the escaped form that was sent.
        service.route("GET", kSessions + u'/' + id, FakeReply::ok(detail));
        const QList<CopilotMessage> first = awaitTask(CopilotService::fetchSessionMessages(id));
        // Read twice because message ids are made anew on each read, not taken from the service's
        // "m1". The loop below copies the id across, so that a full comparison covers the other
        // fields.
        const QList<CopilotMessage> second = awaitTask(CopilotService::fetchSessionMessages(id));
        QCOMPARE(first.size(), 3);
        // The navigate without "to" is dropped and its neighbour kept, the same rule as in the
        // stream.
        QCOMPARE(first[1].actions.size(), 1);
        QCOMPARE(first[1].engineVia, QStringLiteral("e"));
        QCOMPARE(first[2].role, QStringLiteral("system"));
        QVERIFY(first[0].id != second[0].id);
        for (qsizetype i = 0; i < first.size(); ++i) {
            CopilotMessage other = second[i];
            other.id = first[i].id;
            QCOMPARE(other, first[i]);
        }
        // The id went out as one path segment.
        QCOMPARE(service.requests().constFirst().rawPath, QByteArray("/api/copilot/sessions/a%2Fb%20c"));

        // A bad action inside a message fails the whole read.
        service.route("GET", kSessions + QStringLiteral("/bad"),
            FakeReply::ok(QJsonDocument::fromJson(R"({"id":"x","title":"t","archived":false,"messages":[
                {"id":"m1","role":"user","content":"hi","actions":[{"type":"query_balance","balance":"5"}]}]})")
                              .object()));
        QVERIFY(awaitError(CopilotService::fetchSessionMessages(QStringLiteral("bad"))));
    }

    // A conversation's history is read off the main thread: with every
    // worker of the pool busy, its reply has arrived and been let go while
    // the event loop goes on, unread; it is read once a worker is free.
    void historyIsReadOffTheMainThread()
    {
        const QJsonObject detail = QJsonDocument::fromJson(R"({"id":"x","title":"t","archived":false,"messages":[
            {"id":"m1","role":"user","content":"hi"}]})")
                                       .object();
        service.route("GET", kSessions + QStringLiteral("/off"), FakeReply::ok(detail));
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore hold;
        // With one worker allowed and that one blocked on `hold`, work handed to the pool can only
        // wait in its queue.
        pool->setMaxThreadCount(1);
        pool->start([&hold] { hold.acquire(); });
        // Runs on an early return too, when a check fails before the release below. It has to wait
        // for the pool, since the blocked job refers to the local `hold`. On the normal path the
        // semaphore is released twice, which only raises its count.
        const ScopeGuard freeWorkers([&] {
            hold.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        });
        // Context object of both connections, so they end with this test and do not fire during
        // later ones.
        QObject watch;
        bool replyGone = false;
        connect(APIClient::shared().networkManager(), &QNetworkAccessManager::finished, &watch,
            [&](QNetworkReply* reply) { connect(reply, &QObject::destroyed, &watch, [&] { replyGone = true; }); });
        TestAwait::State<QList<CopilotMessage>> read;
        // Starts the task without waiting for it; `read` is filled in once it finishes, which
        // leaves the test free to look at the state in between.
        TestAwait::drive(CopilotService::fetchSessionMessages(QStringLiteral("off")), &read);
        QVERIFY(waitUntil([&] { return replyGone; }, SORVEX_TEST_WAIT_MS));
        // The reply object is gone but the result is not there yet: what remains is the reading,
        // waiting for a worker.
        QVERIFY(!read.done);
        hold.release();
        QVERIFY(waitUntil([&] { return read.done; }, SORVEX_TEST_WAIT_MS));
        QVERIFY(!read.error);
        QCOMPARE(read.value->size(), 1);
        QCOMPARE(read.value->constFirst().content, QStringLiteral("hi"));
    }

    // A conversation whose reply is over the client's limit says it is too
    // large to open here, however its size shows; a failure page that large
    // keeps the unreadable-reply text with its status.
    void conversationTooLargeToOpen_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        const QByteArray json = "application/json";
        // The content alone is as large as the limit, so the envelope around it puts the reply
        // over.
        const QByteArray overLimit = "{\"ok\":true,\"data\":{\"id\":\"x\",\"title\":\"t\",\"archived\":false,"
                                     "\"messages\":[{\"id\":\"m1\",\"role\":\"user\",\"content\":\""
            + QByteArray(APIClient::maxReplyBytes, 'x') + "\"}]}}";
        FakeReply grows;
        grows.headers.append({ "Content-Type", json });
        const QByteArray megabyte(1 << 20, 'x');
        grows.chunks.append({ 0, overLimit.left(200) });
        // Since the loop includes the limit itself, the pieces always add up to more than it: were
        // the limit 10 MiB, 11 pieces of 1 MiB would be sent. The reply starts as a valid
        // conversation and never closes.
        for (qint64 sent = 0; sent <= APIClient::maxReplyBytes; sent += megabyte.size())
            grows.chunks.append({ 0, megabyte });
        FakeReply failurePage = FakeReply::dripping(json, "{\"ok\":false,\"error\":\"", QByteArray(64 << 10, 'x'), 0);
        // With a failure status the size is not blamed: the user sees the general text with 502,
        // as the conversation may well not be the cause.
        failurePage.status = 502;
        QTest::newRow("declared over the limit") << FakeReply::json(200, overLimit) << "对话内容过大，无法在此打开";
        QTest::newRow("grows past the limit") << grows << "对话内容过大，无法在此打开";
        QTest::newRow("a failure page past the limit")
            << failurePage << "服务返回了无法识别的数据（HTTP 502），请稍后重试";
    }
    void conversationTooLargeToOpen()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        service.route("GET", kSessions + QStringLiteral("/big"), reply);
        const auto failure = awaitError(CopilotService::fetchSessionMessages(QStringLiteral("big")));
        QVERIFY(failure);
        QCOMPARE(failure->message, error);
    }

    // A message kept in the history is capped as a live reply ends: its
    // cap's worth of units with a note under it that fits who wrote it. A
    // message that was capped before comes back as it was.
    void historyRepliesAreCapped_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shown");
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        const QString full(cap, u'x');
        // Cut as it is loaded, a reply says so: nothing was being received.
        const QString note = QStringLiteral("\n\n回复过长，仅载入了开头部分");
        // A reply capped live carries this note, which makes it longer than the cap. When read
        // back it must be recognised and left alone, or it would be cut again and its note
        // replaced.
        const QString liveNote = QStringLiteral("\n\n") + CopilotChatStream::replyTooLongText;
        const QString userNote = QStringLiteral("\n\n消息过长，仅显示开头部分");
        QTest::newRow("up to the cap") << "assistant" << full << full;
        QTest::newRow("far past the cap") << "assistant" << full + QString(cap, u'y') << full + note;
        QTest::newRow("capped live") << "assistant" << full + liveNote << full + liveNote;
        QTest::newRow("capped as it was loaded before") << "assistant" << full + note << full + note;
        // The first half of the emoji is the last unit within the cap, so the cut falls before it:
        // cap - 1 units stay, then the note.
        QTest::newRow("a pair across the cut stays whole")
            << "assistant" << QString(cap - 1, u'x') + QStringLiteral("😀") + QString(cap, u'y')
            << QString(cap - 1, u'x') + note;
        // A role other than user or system falls under the reply's note.
        QTest::newRow("another role, shown as a reply") << "tool" << full + QString(cap, u'y') << full + note;
        QTest::newRow("the user's, with the user's note") << "user" << full + QString(cap, u'y') << full + userNote;
        QTest::newRow("the user's capped before") << "user" << full + userNote << full + userNote;
        QTest::newRow("the user's up to the cap") << "user" << full << full;
        QTest::newRow("a notice, with a message's note") << "system" << full + QString(cap, u'y') << full + userNote;
    }
    void historyRepliesAreCapped()
    {
        QFETCH(QString, role);
        QFETCH(QString, content);
        QFETCH(QString, shown);
        // The short second message shows that a cut in one message leaves its neighbours as they
        // are.
        const QJsonObject detail { { "id", "x" }, { "title", "t" }, { "archived", false },
            { "messages",
                QJsonArray { QJsonObject { { "id", "m1" }, { "role", role }, { "content", content } },
                    QJsonObject { { "id", "m2" }, { "role", "assistant" }, { "content", "short" } } } } };
        service.route("GET", kSessions + QStringLiteral("/long"), FakeReply::ok(detail));
        const QList<CopilotMessage> messages = awaitTask(CopilotService::fetchSessionMessages(QStringLiteral("long")));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].content.size(), shown.size());
        QVERIFY(messages[0].content == shown);
        QCOMPARE(messages[1].content, QStringLiteral("short"));
    }

    void bodies_data()
    {
        // Picks the branch of the switch in bodies(), so a new row needs a new number there and,
        // if its call reads a result, a matching reply.
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body"); // empty: none
        // clang-format off
        QTest::newRow("create") << 0 << QByteArray("POST") << kSessions << QByteArray("{}");
        // A patch sends only what changes: a rename has no "archived" key, and archiving has no
        // "title".
        QTest::newRow("rename") << 1 << QByteArray("PATCH") << kSessions + "/s1" << QByteArray(R"({"title":"新名"})");
        QTest::newRow("archive") << 2 << QByteArray("PATCH") << kSessions + "/s1" << QByteArray(R"({"archived":true})");
        QTest::newRow("restore") << 3 << QByteArray("PATCH") << kSessions + "/s1" << QByteArray(R"({"archived":false})");
        QTest::newRow("delete") << 4 << QByteArray("DELETE") << kSessions + "/s1" << QByteArray();
        QTest::newRow("upload") << 5 << QByteArray("POST") << QStringLiteral("/api/copilot/attachments")
            << QByteArray(R"({"fileName":"a.txt","mimeType":"text/plain","dataBase64":"aGk="})");
        // An empty file still sends its "dataBase64" key, with an empty string.
        QTest::newRow("empty upload") << 6 << QByteArray("POST") << QStringLiteral("/api/copilot/attachments")
            << QByteArray(R"({"fileName":"e.txt","mimeType":"text/plain","dataBase64":""})");
        QTest::newRow("switch-off") << 7 << QByteArray("PUT") << QStringLiteral("/api/copilot/byok") << QByteArray(R"({"enabled":false})");
        // clang-format on
    }

    void bodies()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Each call gets the least it can read: creating needs an id, both uploads an
        // attachmentId, and the rest only an empty success.
        service.route(method, path,
            call == 0                    ? FakeReply::ok(QJsonObject { { "id", "n1" }, { "title", "t" } })
                : call >= 5 && call <= 6 ? FakeReply::ok(QJsonObject { { "attachmentId", "at1" } })
                                         : FakeReply::okEmpty());
        const QString id = QStringLiteral("s1");
        switch (call) {
        case 0:
            QCOMPARE(awaitTask(CopilotService::createSession()), QStringLiteral("n1"));
            break;
        case 1:
            awaitTask(CopilotService::patchSession(id, QStringLiteral("新名"), std::nullopt));
            break;
        case 2:
        case 3:
            // Call 2 archives and call 3 restores. Passing false is not the same as passing
            // nothing: false is sent, an absent value leaves the key out.
            awaitTask(CopilotService::patchSession(id, std::nullopt, call == 2));
            break;
        case 4:
            awaitTask(CopilotService::deleteSession(id));
            break;
        case 5: {
            const auto upload = awaitTask(
                CopilotService::uploadAttachment(QStringLiteral("a.txt"), QStringLiteral("text/plain"), "hi"));
            QCOMPARE(upload.attachmentId, QStringLiteral("at1"));
            // The summary may be missing from the reply, while a missing attachmentId fails the
            // call, as uploadWithoutIdFails checks.
            QVERIFY(!upload.summary);
            break;
        }
        case 6:
            awaitTask(CopilotService::uploadAttachment(QStringLiteral("e.txt"), QStringLiteral("text/plain"), {}));
            break;
        case 7:
            awaitTask(CopilotService::putByok(ByokPutBody {}));
            break;
        }
        const RecordedRequest request = service.requestsTo(method, path).value(0);
        QCOMPARE(request.method, method);
        // An empty column means no bytes at all were sent, which is different from the "{}" that
        // creating sends.
        if (body.isEmpty())
            QVERIFY(request.body.isEmpty());
        else
            QCOMPARE(request.jsonBody(), QJsonDocument::fromJson(body).object());
    }

    void uploadWithoutIdFails()
    {
        // The reply is a success and has a summary, yet without the id the attachment could not be
        // named in a later chat request, so the call must fail.
        service.route(
            "POST", QStringLiteral("/api/copilot/attachments"), FakeReply::ok(QJsonObject { { "summary", "s" } }));
        QVERIFY(awaitError(CopilotService::uploadAttachment(QStringLiteral("a"), QStringLiteral("b"), "c")));
    }
};

// The .moc include that follows has to stay: the Q_OBJECT class is defined in a .cpp, so its
// generated code is compiled in here.
SORVEX_TEST_MAIN(CopilotServiceTest)
#include "tst_copilotservice.moc"
