/*
 * Checks APIClient end to end against a local FakeService: how replies become results or an
 * APIError, what goes over the wire, and how drops, cancellation and deadlines end a call. Most
 * tests set a route, run a coroutine to its end with awaitTask or awaitError, then look at the
 * requests the service recorded. They share one client, whose requestStarted signal fills lastSent
 * and lastMethod, and init() resets the shared service before each row. Tests that break
 * connections build a service and a client of their own.
 */
#include "Await.h"
#include "FakeService.h"
#include "ManualClock.h"
#include "TestMain.h"

#include "Features/Create/PromptOptimize.h"
#include "Shared/APIClient.h"
#include "Shared/CookieJar.h"
#include "Shared/CreditShortage.h"
#include "Shared/NotificationCenter.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>

namespace {
// The record most calls ask for. Its one field must be a string, so data such as {"name":3} cannot
// be decoded and makes the call fail.
struct Item {
    QString name;
    static auto jsonFields() { return std::tuple { Json::required("name", &Item::name) }; }
};
// Needs nothing from a reply, yet is still a record: a reply without data must fail for it, unlike
// for EmptyOK. As a request body it is written as {}.
struct NoFields {
    static auto jsonFields() { return std::tuple {}; }
};
// JSON has no NaN, so this body cannot be encoded; it brings a call to its encoding error before
// anything is sent.
struct BadBody {
    double value = std::nan("");
    static auto jsonFields() { return std::tuple { Json::required("value", &BadBody::value) }; }
};
struct LoginBody {
    QString phone;
    QString password;
    // Left empty by the login test, where the expected body has no ref member at all, not even a
    // null one.
    std::optional<QString> ref;
    static auto jsonFields()
    {
        return std::tuple { Json::required("phone", &LoginBody::phone),
            Json::required("password", &LoginBody::password), Json::optional("ref", &LoginBody::ref) };
    }
};

// Picks the reply type of a row at run time, as a data column can hold a value but not a type;
// call() turns each value into its own get<T>().
enum class ReplyType { Record, Empty, NoFieldsRecord, OptionalEmpty };

// How a fault case calls the service: a plain GET (with the caller's time-out
// when one is given), an upload, or the streamed prompt polish.
enum class Call { Get, Upload, Stream };

// Flattens an event to one string, kind first, so that a row can list its expected events as a
// QStringList: a Delta with the text "a" becomes "delta:a".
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
    case Kind::Done:
        // A finished event has its text in result, not in text, and must carry a result since it
        // is dereferenced here.
        return QStringLiteral("done:") + event.result->optimized;
    }
    return {};
}
} // namespace
// Qt Test keeps the values of a row in typed columns, which need the enums known to the meta-type
// system.
Q_DECLARE_METATYPE(ReplyType)
Q_DECLARE_METATYPE(Call)

class APIClientTest : public QObject
{
    Q_OBJECT

    FakeService service;
    std::unique_ptr<APIClient> client;
    // Notifications since the last init(); executor() compares it with the count its row expects.
    int sessionExpiredPosts = 0;

    // Makes the call of an executor() row and drops the decoded value, leaving only success or a
    // thrown error to judge. A POST ignores type and decodes an Item, which fits the table, as its
    // POST rows all ask for Record. The arguments are taken by value so that they live in the
    // coroutine frame across each co_await.
    QCoro::Task<> call(ReplyType type, QByteArray method, QString path)
    {
        if (method == "POST") {
            const QJsonObject empty;
            co_await client->post<Item>(path, empty);
            co_return;
        }
        switch (type) {
        case ReplyType::Record:
            co_await client->get<Item>(path);
            break;
        case ReplyType::Empty:
            co_await client->get<EmptyOK>(path);
            break;
        case ReplyType::NoFieldsRecord:
            co_await client->get<NoFields>(path);
            break;
        case ReplyType::OptionalEmpty:
            co_await client->get<std::optional<EmptyOK>>(path);
            break;
        }
    }

    // The request as the client started it, with its transfer time-out, which never shows on the
    // wire. Each new request overwrites it, so it has to be read before the next call.
    QNetworkRequest lastSent;
    QByteArray lastMethod;

private Q_SLOTS:
    void initTestCase()
    {
        client = std::make_unique<APIClient>(service.baseUrl());
        NotificationCenter::shared().observe(NRNotification::sessionExpired, this, [this] { ++sessionExpiredPosts; });
        connect(client.get(), &APIClient::requestStarted, this, [this](const QNetworkRequest& r, const QByteArray& m) {
            lastSent = r;
            lastMethod = m;
        });
    }

    // Qt Test runs this slot before each test function and before each row of a data-driven one,
    // so that requests and notifications of one row are not counted in the next.
    void init()
    {
        service.reset();
        sessionExpiredPosts = 0;
    }

    // The rows show that ok decides, not the HTTP status: a 200 with ok false fails, while a 401
    // with ok true and data succeeds. The status matters for the texts and for the session
    // notification.
    void executor_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ReplyType>("type");
        QTest::addColumn<QString>("message"); // empty with ok=true: the call succeeds
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<qint64>("retryAfter"); // -1: none
        // One for the 401 rows on /api/generate and /api/works, none for those on /api/auth/me and
        // /api/auth/login, where a 401 does not mean that a running session ended.
        QTest::addColumn<int>("expiredPosts");

        const auto R = ReplyType::Record;
        const auto E = ReplyType::Empty;
        // Two texts keep two cases apart: a reply that is no envelope or whose data does not fit
        // the type, and a readable ok reply that lacks the data its type needs.
        const QString unrecognised200 = QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试");
        const QString empty200 = QStringLiteral("服务返回了空数据（HTTP 200），请稍后重试");
        // clang-format off
        QTest::newRow("data returned") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true,"data":{"name":"a"}})") << R << "" << true << -1LL << 0;
        QTest::newRow("500 without error") << QByteArray("GET") << "/api/x" << 500 << QByteArray(R"({"ok":false})") << R << "请求失败（HTTP 500）" << false << -1LL << 0;
        QTest::newRow("502 html page") << QByteArray("GET") << "/api/x" << 502 << QByteArray("<html><body>Bad gateway</body></html>") << R << "服务返回了无法识别的数据（HTTP 502），请稍后重试" << false << -1LL << 0;
        QTest::newRow("ok without data, record") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true})") << R << empty200 << false << -1LL << 0;
        QTest::newRow("ok with null data, record") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true,"data":null})") << R << empty200 << false << -1LL << 0;
        // Only EmptyOK itself does without data. The next two rows show that neither a record
        // without fields nor an optional around EmptyOK gets the same leave.
        QTest::newRow("ok without data, empty type") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true})") << E << "" << true << -1LL << 0;
        QTest::newRow("ok without data, record without fields") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true})") << ReplyType::NoFieldsRecord << empty200 << false << -1LL << 0;
        QTest::newRow("ok without data, optional empty type") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true})") << ReplyType::OptionalEmpty << empty200 << false << -1LL << 0;
        // For EmptyOK the data is not looked at, so a number here and an array in the next row are
        // no misfit.
        QTest::newRow("ok with number data, empty type") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true,"data":5})") << E << "" << true << -1LL << 0;
        QTest::newRow("ok with array data, empty type") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true,"data":[1]})") << E << "" << true << -1LL << 0;
        QTest::newRow("data of wrong shape") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":true,"data":{"name":3}})") << R << unrecognised200 << false << -1LL << 0;
        // Without ok the reply is no envelope, so its error text must not reach the user; the
        // client's own text takes its place.
        QTest::newRow("error text without ok") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"error":"hidden"})") << R << unrecognised200 << false << -1LL << 0;
        // ok has to be a JSON boolean. The string "true" makes the whole reply unreadable,
        // although its data would decode as an Item.
        QTest::newRow("ok is a string") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":"true","data":{"name":"a"}})") << R << unrecognised200 << false << -1LL << 0;
        QTest::newRow("ok false without error, 200") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":false})") << R << "请求失败（HTTP 200）" << false << -1LL << 0;
        // An error that is there but empty is passed on as it stands; only a missing one, as in
        // the row above, is replaced by the text with the status.
        QTest::newRow("ok false with empty error") << QByteArray("GET") << "/api/x" << 200 << QByteArray(R"({"ok":false,"error":""})") << R << "" << false << -1LL << 0;
        QTest::newRow("429 with retry time") << QByteArray("GET") << "/api/x" << 429 << QByteArray(R"({"ok":false,"error":"发送太频繁","data":{"retryAfterSec":30}})") << R << "发送太频繁" << false << 30LL << 0;
        // The data would decode as an Item, but with ok false the call still fails and only
        // retryAfterSec is taken from it.
        QTest::newRow("429 with retry time, data also a record") << QByteArray("GET") << "/api/x" << 429 << QByteArray(R"({"ok":false,"error":"稍后","data":{"name":"a","retryAfterSec":30}})") << R << "稍后" << false << 30LL << 0;
        // The retry time must be a number inside an object. The string "30" here and the array in
        // the next row leave it unset, and the error text still comes through.
        QTest::newRow("429 retry time as string") << QByteArray("GET") << "/api/x" << 429 << QByteArray(R"({"ok":false,"error":"稍后","data":{"retryAfterSec":"30"}})") << R << "稍后" << false << -1LL << 0;
        QTest::newRow("429 data not an object") << QByteArray("GET") << "/api/x" << 429 << QByteArray(R"({"ok":false,"error":"稍后","data":[30]})") << R << "稍后" << false << -1LL << 0;
        // An empty body holds no envelope, so even a 204 for EmptyOK counts as unreadable.
        QTest::newRow("empty body, empty type") << QByteArray("GET") << "/api/x" << 204 << QByteArray() << E << "服务返回了无法识别的数据（HTTP 204），请稍后重试" << false << -1LL << 0;
        QTest::newRow("401 on generate") << QByteArray("POST") << "/api/generate" << 401 << QByteArray(R"({"ok":false})") << R << "请求失败（HTTP 401）" << false << -1LL << 1;
        QTest::newRow("401 on auth/me") << QByteArray("GET") << "/api/auth/me" << 401 << QByteArray(R"({"ok":false,"error":"未登录"})") << R << "未登录" << false << -1LL << 0;
        QTest::newRow("401 on auth/login") << QByteArray("POST") << "/api/auth/login" << 401 << QByteArray(R"({"ok":false})") << R << "请求失败（HTTP 401）" << false << -1LL << 0;
        // Notification and result are independent: the 401 posts one sessionExpired, and ok true
        // still hands the data to the caller.
        QTest::newRow("401 with data still returns it") << QByteArray("GET") << "/api/works" << 401 << QByteArray(R"({"ok":true,"data":{"name":"a"}})") << R << "" << true << -1LL << 1;
        // clang-format on
    }
    void executor()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(ReplyType, type);
        QFETCH(QString, message);
        QFETCH(bool, succeeds);
        QFETCH(qint64, retryAfter);
        QFETCH(int, expiredPosts);

        service.route(method, path, FakeReply::json(status, body));
        const std::optional<APIError> error = awaitError(call(type, method, path));
        // Stands before the branch for success, which returns early, so that rows that succeed are
        // held to their count as well.
        QCOMPARE(sessionExpiredPosts, expiredPosts);
        if (succeeds) {
            // The conditional keeps the failure message from reading an error that is not there.
            QVERIFY2(!error, error ? qPrintable(error->message) : "");
            return;
        }
        QVERIFY(error);
        QCOMPARE(error->message, message);
        QCOMPARE(error->status, qint64(status));
        // The client's own texts for a reply it cannot read; any other text is the service's.
        const bool unreadable = message.startsWith(QStringLiteral("服务返回了"));
        QCOMPARE(error->kind, unreadable ? APIError::Kind::Unrecognised : APIError::Kind::Service);
        // An unset retry time is mapped to -1, the table's mark for none, so a real 0 would still
        // be told apart from it.
        QCOMPARE(error->retryAfterSec.value_or(-1), retryAfter);
        QVERIFY(!error->cancelled);
    }

    // A reply that carried no HTTP status (a body refused before its head was
    // read) names none: no text the user sees shows "-1".
    void textsWithoutAStatus_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("unreadable") << -1LL << QByteArray() << "服务返回了无法识别的数据，请稍后重试";
        QTest::newRow("no data") << -1LL << QByteArray(R"({"ok":true})") << "服务返回了空数据，请稍后重试";
        QTest::newRow("no error") << -1LL << QByteArray(R"({"ok":false})") << "请求失败";
        QTest::newRow("a status is named")
            << 502LL << QByteArray() << "服务返回了无法识别的数据（HTTP 502），请稍后重试";
    }
    // Calls readEnvelope() directly with a status of -1, as a reply served over HTTP would bring a
    // real one. The reader does nothing, because each row fails before there is data to hand to
    // it.
    void textsWithoutAStatus()
    {
        QFETCH(qint64, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        std::optional<APIError> error;
        try {
            APIClient::readEnvelope(status, body, false, [](const QJsonValue&) {});
        } catch (const APIError& thrown) {
            error = thrown;
        }
        QVERIFY(error);
        QCOMPARE(error->message, message);
        // The prompt polish has a fallback text of its own under the same rule: -1 gives the bare
        // text, 502 is named. The literal 502 is enough because it is the only status in the table
        // that is not negative.
        const QString polish = PromptOptimizeService::httpFallbackText(status);
        QCOMPARE(polish, status < 0 ? QStringLiteral("服务异常") : QStringLiteral("服务异常（HTTP 502）"));
    }

    // Only the service's own refusal counts as a refusal of that status: an
    // unreadable reply of the same status, or no reply, says nothing.
    void statusIsReadWithTheKind_data()
    {
        QTest::addColumn<APIError>("error");
        QTest::addColumn<bool>("answered402");
        QTest::addColumn<bool>("shortage");
        QTest::newRow("service 402") << APIError(QStringLiteral("请先充值"), 402) << true << true;
        // Same status as the row above, but not an answer in the service's envelope, so it proves
        // neither a 402 nor a shortage.
        QTest::newRow("unreadable 402") << APIError::unrecognised(QStringLiteral("页"), 402) << false << false;
        // A shortage can also be known by its wording: this 500 counts as one, and so does the
        // client's own refusal in the last row, though neither is a 402 answer.
        QTest::newRow("service 500, credits named") << APIError(QStringLiteral("账户余额不足"), 500) << false << true;
        QTest::newRow("no reply") << APIError::networkFailure() << false << false;
        QTest::newRow("refused by the client") << APIError::refused(QStringLiteral("积分不足")) << false << true;
    }
    void statusIsReadWithTheKind()
    {
        QFETCH(APIError, error);
        // QTEST compares with the named column of the current row, so the two expected values need
        // no QFETCH.
        QTEST(error.serviceAnswered(402), "answered402");
        QTEST(isCreditShortage(error), "shortage");
    }

    void transportFailures()
    {
        // Dropped mid-reply. Qt may send the request again when the close
        // reaches it before the head, and may then finish the second try
        // without an error: whichever way, the half body is a broken transfer.
        // The drop has a service of its own, so that a second try can never
        // reach the service of the tests that follow.
        std::optional<APIError> error;
        {
            FakeService dropping;
            FakeReply dropped
                = FakeReply::ok(QJsonObject { { QStringLiteral("name"), QStringLiteral("long enough") } });
            dropped.dropMidReply = true;
            dropping.route("GET", QStringLiteral("/api/drop"), dropped);
            // Declared after its service, the client is destroyed before it, so it never outlives
            // the server it talks to. Only error, declared outside the block, is kept for the
            // checks.
            APIClient droppingClient(dropping.baseUrl());
            error = awaitError(droppingClient.get<Item>(QStringLiteral("/api/drop")));
        }
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("网络连接失败，请检查网络后重试"));
        QCOMPARE(error->kind, APIError::Kind::Transport);
        // Part of a reply came back, so the request did reach the service and may have taken
        // effect.
        QVERIFY(error->mayHaveGoneThrough());

        // Nothing listening: nothing left, so nothing of unknown outcome,
        // with a body or without.
        APIClient nowhere(QUrl(QStringLiteral("http://127.0.0.1:9")));
        // A braced list is evaluated from left to right and each awaitError() runs its call to the
        // end, so the three calls go one after another.
        for (auto failed : { awaitError(nowhere.get<Item>(QStringLiteral("/api/x"))),
                 awaitError(nowhere.post<Item>(QStringLiteral("/api/x"), QJsonObject { { "n", 1 } })),
                 awaitError(nowhere.postEmpty(QStringLiteral("/api/x"))) }) {
            QVERIFY(failed);
            // Transport even for the two POSTs: Unanswered is kept for requests that were sent,
            // and here no connection was made.
            QCOMPARE(failed->kind, APIError::Kind::Transport);
            QCOMPARE(failed->message, QStringLiteral("网络连接失败，请检查网络后重试"));
            QVERIFY(!failed->cancelled);
        }
    }

    // The service takes a request and closes the connection without a word,
    // on a connection kept alive from an earlier request or a fresh one,
    // once or every time. A GET may go again by itself; every other request
    // reaches the service once per call and tells that its outcome is unknown.
    void sentOnceWhenTheConnectionDrops_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("keptAlive");
        QTest::addColumn<bool>("always");

        // The last two names are calls of the client, not HTTP methods; both go out as POST. Seven
        // calls, two connection states and two drop patterns make 28 rows.
        for (const char* method : { "GET", "POST", "PUT", "PATCH", "DELETE", "postEmpty", "upload" }) {
            for (const bool keptAlive : { true, false }) {
                for (const bool always : { false, true }) {
                    QTest::addRow("%s %s %s", method, keptAlive ? "kept alive" : "fresh", always ? "always" : "once")
                        << QByteArray(method) << keptAlive << always;
                }
            }
        }
    }
    void sentOnceWhenTheConnectionDrops()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, keptAlive);
        QFETCH(bool, always);

        // A service of its own: a connection of the earlier rows' client is
        // never the one reused here.
        FakeService dropping;
        APIClient once(dropping.baseUrl());
        const QString path = QStringLiteral("/api/thing");
        // The method as the service sees it, under which routes are set and requests are counted:
        // "upload" and "postEmpty" become POST, the others stay as they are.
        const QByteArray wire = method == "postEmpty" || method == "upload" ? QByteArray("POST") : method;
        const FakeReply answer = FakeReply::ok(QJsonObject { { QStringLiteral("name"), QStringLiteral("made") } });
        // In the "once" rows the first arrival is dropped and the second is answered. A POST that
        // the client quietly sent again would therefore succeed and be counted twice, and the
        // checks below would catch both.
        if (always)
            dropping.route(wire, path, FakeReply::unanswered());
        else
            dropping.routeSequence(wire, path, { FakeReply::unanswered(), answer });
        dropping.route("GET", QStringLiteral("/api/warm"), FakeReply::okEmpty());

        // One lambda makes both the first call and the repeat, so the two requests are alike. A
        // coroutine lambda reaches its captures through the closure object, so the closure must
        // outlive the task; the named local does.
        const auto call = [&]() -> QCoro::Task<> {
            const QJsonObject body { { QStringLiteral("n"), 1 } };
            if (method == "GET")
                co_await once.get<Item>(path);
            else if (method == "POST")
                co_await once.post<Item>(path, body);
            else if (method == "PUT")
                co_await once.put<Item>(path, body);
            else if (method == "PATCH")
                co_await once.patch(path, body);
            else if (method == "DELETE")
                co_await once.deleteRequest(path);
            else if (method == "postEmpty")
                co_await once.postEmpty(path);
            else
                co_await once.upload<Item>(path, "bytes", "a.jpg", "image/jpeg", "file");
        };

        // The warm-up leaves one open connection behind. With the count fixed at 1 here, a request
        // that arrives while it is still 1 must have used that connection.
        if (keptAlive) {
            awaitTask(once.get<EmptyOK>(QStringLiteral("/api/warm")));
            QCOMPARE(dropping.connectionsAccepted(), 1);
        }
        // Connections accepted when path is first requested; -1 until then. It is taken on arrival
        // because a resend may open another connection, and a count read after the call would
        // include that one.
        int acceptedAtArrival = -1;
        connect(&dropping, &FakeService::requestReceived, this, [&](const RecordedRequest& r) {
            if (r.path == path && acceptedAtArrival < 0)
                acceptedAtArrival = dropping.connectionsAccepted();
        });
        const std::optional<APIError> error = awaitError(call());
        // The round trip through the same network manager comes before the counting, since a
        // resend may still be on its way when the call has already ended.
        QVERIFY(dropping.roundTrip(once.networkManager()));
        if (keptAlive)
            QCOMPARE(acceptedAtArrival, 1); // the request went on the warm connection

        if (method == "GET") {
            // A read may go again: once dropped, the second try is answered.
            QVERIFY(dropping.count(wire, path) >= 2);
            // A dropped-once GET ends without an error, as its second try is answered; one that is
            // always dropped ends in one. How many tries are made beyond two is left open.
            QCOMPARE(bool(error), always);
            if (error)
                QCOMPARE(error->message, QStringLiteral("网络连接失败，请检查网络后重试"));
            return;
        }
        QCOMPARE(dropping.count(wire, path), 1);
        QVERIFY(error);
        // Unanswered, not Transport: the request was sent and may have changed something, so the
        // text asks the user to check before trying again.
        QCOMPARE(error->kind, APIError::Kind::Unanswered);
        QVERIFY(error->outcomeUnknown());
        QVERIFY(error->mayHaveGoneThrough());
        QCOMPARE(error->message, QStringLiteral("网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作"));
        // The connection closed before a reply head came, so there is no status to report.
        QCOMPARE(error->status, -1);

        // Asking again sends it again, once.
        const std::optional<APIError> again = awaitError(call());
        QVERIFY(dropping.roundTrip(once.networkManager()));
        QCOMPARE(dropping.count(wire, path), 2);
        // In the "once" rows the first call used up the dropped reply, so this one is answered. In
        // the "always" rows it fails like the first, and the count of 2 shows one arrival per
        // call.
        QCOMPARE(bool(again), always);
    }

    // A request whose connection the service closed after the last answer
    // goes out on a new connection, once, and is answered.
    void closedKeptAliveConnectionIsReplacedQuietly()
    {
        FakeService closing;
        APIClient fresh(closing.baseUrl());
        // "Connection: close" ends the connection with this reply, so the POST cannot reuse it:
        // one connection for the warm-up and one for the POST make the 2 checked below.
        closing.route("GET", QStringLiteral("/api/warm"), FakeReply::okEmpty().withHeader("Connection", "close"));
        closing.route("POST", QStringLiteral("/api/thing"), FakeReply::ok(QJsonObject { { "name", "made" } }));
        awaitTask(fresh.get<EmptyOK>(QStringLiteral("/api/warm")));
        const Item made = awaitTask(fresh.post<Item>(QStringLiteral("/api/thing"), QJsonObject {}));
        QCOMPARE(made.name, QStringLiteral("made"));
        QCOMPARE(closing.count("POST", QStringLiteral("/api/thing")), 1);
        QCOMPARE(closing.connectionsAccepted(), 2);
    }

    void cancelledCallFailsAsNetworkFailureMarkedCancelled()
    {
        FakeReply hang;
        hang.hang = true;
        service.route("GET", QStringLiteral("/api/slow"), hang);
        CancelSource source;
        // awaitError() below blocks, so the cancelling has to come from the event loop it runs.
        // Waiting for the request first makes sure that a call already at the service is cut off,
        // not one that was never sent.
        QTimer::singleShot(0, this, [&] {
            QVERIFY(service.waitForRequests(1));
            source.cancel();
        });
        const auto error
            = awaitError(client->get<Item>(QStringLiteral("/api/slow"), {}, std::nullopt, false, source.token()));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("网络连接失败，请检查网络后重试"));
        QCOMPARE(error->kind, APIError::Kind::Transport);
        // Text and kind are those of a real network failure, so this flag alone tells a caller
        // that the call was given up on purpose.
        QVERIFY(error->cancelled);
    }

    void invalidBaseUrlSendsNothing()
    {
        // Apart from the empty one, these are bases the client cannot use: plain text, schemes
        // other than HTTP, and https without a host. Each must give an invalid QUrl, from which no
        // call may send anything.
        for (const char* base : { "", "not a url", "file:///tmp", "ftp://host", "https://" }) {
            qputenv("SORVEX_BASE_URL", base);
            const QUrl url = APIClient::defaultBaseUrl();
            if (QByteArray(base).isEmpty()) // empty falls back to the built-in host
                continue;
            QVERIFY2(!url.isValid(), base);
            APIClient invalid(url);
            for (auto error : { awaitError(invalid.get<Item>(QStringLiteral("/api/x"))),
                     awaitError(invalid.post<Item>(QStringLiteral("/api/x"), QJsonObject {})),
                     awaitError(invalid.deleteRequest(QStringLiteral("/api/x"))),
                     awaitError(invalid.upload<Item>(QStringLiteral("/api/x"), "x", "a", "b", "c")) }) {
                QVERIFY(error);
                QCOMPARE(error->message, QStringLiteral("非法请求地址"));
                // Refused means that the client stopped the call itself, so the request cannot
                // have taken effect and may be repeated freely.
                QCOMPARE(error->kind, APIError::Kind::Refused);
                QVERIFY(!error->mayHaveGoneThrough());
            }
        }
        // The slash at the end is dropped, as request paths such as /api/x bring their own.
        qputenv("SORVEX_BASE_URL", "http://127.0.0.1:4567/");
        QCOMPARE(APIClient::defaultBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:4567")));
        // The variable belongs to the whole process: unsetting it brings back the built-in host
        // for the next check and keeps the override from later tests.
        qunsetenv("SORVEX_BASE_URL");
        QCOMPARE(APIClient::defaultBaseUrl().toString(), QStringLiteral("https://" SORVEX_SERVICE_HOST));
        QCOMPARE(service.requests().size(), 0);
    }

    void urls_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("query"); // name=value pairs, "name" alone for no value
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::newRow("no query, no question mark")
            << QByteArray("GET") << "/api/gallery" << QStringList {} << QByteArray("/api/gallery");
        // A space in a query value is sent as %20, not as a plus sign.
        QTest::newRow("two items in order") << QByteArray("GET") << "/api/gallery" << QStringList { "page=2", "q=a b" }
                                            << QByteArray("/api/gallery?page=2&q=a%20b");
        QTest::newRow("plus is encoded") << QByteArray("GET") << "/api/prompts" << QStringList { "q=c++&x=1" }
                                         << QByteArray("/api/prompts?q=c%2B%2B%26x%3D1");
        // An item with no value is sent as its bare name, without an equals sign.
        QTest::newRow("item without value")
            << QByteArray("GET") << "/api/x" << QStringList { "flag" } << QByteArray("/api/x?flag");
        QTest::newRow("delete api key") << QByteArray("DELETE") << "/api/keys" << QStringList { "id=k1" }
                                        << QByteArray("/api/keys?id=k1");
        QTest::newRow("delete without items")
            << QByteArray("DELETE") << "/api/keys" << QStringList {} << QByteArray("/api/keys");
        // The path is given unescaped, so a question mark or hash in it is plain text. Both are
        // escaped; left alone, they would start a query or a fragment and cut the path short.
        QTest::newRow("space and question mark stay in the path")
            << QByteArray("GET") << "/api/a b?c#d" << QStringList {} << QByteArray("/api/a%20b%3Fc%23d");
        // pathSegment() has already turned the slash into %2F, and the client must send that as it
        // is: decoded it would split the identifier in two, escaped once more it would become
        // %252F.
        QTest::newRow("encoded identifier stays one segment")
            << QByteArray("GET") << "/api/generate/" + APIClient::pathSegment("a/b") << QStringList {}
            << QByteArray("/api/generate/a%2Fb");
    }
    void urls()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QStringList, query);
        QFETCH(QByteArray, expectedTarget);
        QueryItems items;
        for (const QString& pair : query) {
            // Split at the first equals sign only, so the value may hold more of them: "q=c++&x=1"
            // becomes the name "q" and the value "c++&x=1".
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            items.append(eq < 0 ? QueryItem { pair, std::nullopt } : QueryItem { pair.left(eq), pair.mid(eq + 1) });
        }
        // Routes are matched by decoded path, so the expected target is parsed as a URL to drop
        // its query and undo the escapes: /api/a%20b%3Fc%23d becomes "/api/a b?c#d". The host is
        // there only to make the URL complete.
        service.routeHandler(method,
            QUrl(QStringLiteral("http://h") + QString::fromLatin1(expectedTarget)).path(QUrl::FullyDecoded),
            [](const RecordedRequest&) { return FakeReply::okEmpty(); });
        if (method == "GET")
            awaitTask(client->get<EmptyOK>(path, items));
        else
            awaitTask(client->deleteRequest(path, items));
        QCOMPARE(service.requests().size(), 1);
        // Compared in the raw form, since a decoded path would hide wrong escaping: %2F and a
        // slash would look the same.
        QCOMPARE(service.requests().first().rawPath, expectedTarget);
    }

    void headersBodiesAndTimeouts()
    {
        service.route("POST", QStringLiteral("/api/auth/login"), FakeReply::ok(QJsonObject { { "name", "u" } }));
        service.route("POST", QStringLiteral("/api/auth/logout"), FakeReply::okEmpty());
        service.route("PUT", QStringLiteral("/api/p"), FakeReply::ok(QJsonObject { { "name", "u" } }));
        service.route("PATCH", QStringLiteral("/api/p"), FakeReply::okEmpty());
        service.route("DELETE", QStringLiteral("/api/d"), FakeReply::ok(QJsonObject { { "name", "u" } }));
        service.route("GET", QStringLiteral("/api/g"), FakeReply::okEmpty());

        awaitTask(
            client->post<Item>(QStringLiteral("/api/auth/login"), LoginBody { "13800000000", "pw", std::nullopt }));
        auto login = service.requests().last();
        QCOMPARE(login.header("Content-Type"), QByteArray("application/json"));
        QVERIFY(!login.hasHeader("Authorization"));
        // The members come out sorted by name, password before phone, although jsonFields() lists
        // phone first; the unset ref is left out.
        QCOMPARE(login.body, QByteArray(R"({"password":"pw","phone":"13800000000"})"));
        QCOMPARE(lastSent.transferTimeout(), 60000);

        // A record without fields still sends a body, {}, while postEmpty() further down sends
        // none. The last argument is the wait in seconds, which the request holds in milliseconds:
        // 280.0 becomes 280000.
        awaitTask(client->post<Item>(QStringLiteral("/api/auth/login"), NoFields {}, 280.0));
        QCOMPARE(service.requests().last().body, QByteArray("{}"));
        QCOMPARE(lastSent.transferTimeout(), 280000);

        awaitTask(client->put<Item>(QStringLiteral("/api/p"), QJsonObject { { "nickname", "n" } }));
        QCOMPARE(lastMethod, QByteArray("PUT"));
        QCOMPARE(lastSent.transferTimeout(), 60000);
        awaitTask(client->patch(QStringLiteral("/api/p"), QJsonObject { { "archived", true } }));
        QCOMPARE(service.requests().last().method, QByteArray("PATCH"));
        QCOMPARE(service.requests().last().header("Content-Type"), QByteArray("application/json"));

        // Three calls without a body, which must not name a content type either. Wrapping them in
        // std::function gives them one type for the list, and the loop variable keeps each closure
        // alive while its coroutine runs.
        for (auto sent : { std::function<QCoro::Task<>()>([&]() -> QCoro::Task<> {
                              co_await client->postEmpty(QStringLiteral("/api/auth/logout"));
                          }),
                 std::function<QCoro::Task<>()>(
                     [&]() -> QCoro::Task<> { co_await client->deleteJSON<Item>(QStringLiteral("/api/d")); }),
                 std::function<QCoro::Task<>()>(
                     [&]() -> QCoro::Task<> { co_await client->get<EmptyOK>(QStringLiteral("/api/g")); }) }) {
            awaitTask(sent());
            const RecordedRequest r = service.requests().last();
            QVERIFY2(!r.hasHeader("Content-Type"), r.method.constData());
            QVERIFY(r.body.isEmpty());
            QCOMPARE(lastSent.transferTimeout(), 60000);
        }

        awaitTask(client->get<EmptyOK>(QStringLiteral("/api/g"), {}, 5.0));
        QCOMPARE(lastSent.transferTimeout(), 5000);
    }

    void bodyThatCannotBeEncodedSendsNothing()
    {
        // Encoding comes before sending, so the caller gets the encoder's own exception, not an
        // APIError, and the service records no request.
        QVERIFY_THROWS_EXCEPTION(
            Json::EncodeError, awaitTask(client->post<Item>(QStringLiteral("/api/x"), BadBody {})));
        QCOMPARE(service.requests().size(), 0);
    }

    void multipartUpload_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The length of 9 is given because the bytes hold a zero, where a plain C string would
        // end. The line break with two hyphens looks like the start of a boundary and must still
        // arrive as data.
        QTest::newRow("jpeg bytes") << QByteArray("\xFF\xD8\xFF\x00\r\n--x", 9);
        QTest::newRow("zero bytes") << QByteArray();
    }
    void multipartUpload()
    {
        QFETCH(QByteArray, data);
        service.route("POST", QStringLiteral("/api/profile/avatar"), FakeReply::ok(QJsonObject { { "name", "u" } }));
        // Sent twice with the same content, so that a difference between the two requests can only
        // come from the boundary.
        awaitTask(
            client->upload<Item>(QStringLiteral("/api/profile/avatar"), data, "avatar.jpg", "image/jpeg", "file"));
        awaitTask(
            client->upload<Item>(QStringLiteral("/api/profile/avatar"), data, "avatar.jpg", "image/jpeg", "file"));
        QCOMPARE(service.requests().size(), 2);

        QStringList boundaries;
        for (const RecordedRequest& r : service.requests()) {
            const QByteArray contentType = r.header("Content-Type");
            QVERIFY(contentType.startsWith("multipart/form-data; boundary="));
            const QByteArray b = contentType.mid(int(qstrlen("multipart/form-data; boundary=")));
            QVERIFY(QRegularExpression(
                QStringLiteral("^NRBoundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                        .match(QString::fromLatin1(b))
                        .hasMatch());
            // Rebuilt byte for byte with the boundary this request named: CRLF line ends, an empty
            // line before the data, and two hyphens after the closing boundary. With zero bytes of
            // data the frame stays the same.
            const QByteArray expected = "--" + b + "\r\n"
                + "Content-Disposition: form-data; name=\"file\"; filename=\"avatar.jpg\"\r\n"
                + "Content-Type: image/jpeg\r\n" + "\r\n" + data + "\r\n--" + b + "--\r\n";
            QCOMPARE(r.body, expected);
            boundaries.append(QString::fromLatin1(b));
        }
        QVERIFY(boundaries[0] != boundaries[1]);
    }

    void cookiesTravelAndPersist()
    {
        service.route("POST", QStringLiteral("/api/auth/login"),
            FakeReply::ok(QJsonObject { { "name", "u" } })
                .withHeader("Set-Cookie", "sid=abc123; Path=/; Max-Age=3600; HttpOnly"));
        service.route("GET", QStringLiteral("/api/auth/me"), FakeReply::ok(QJsonObject { { "name", "u" } }));
        awaitTask(client->post<Item>(QStringLiteral("/api/auth/login"), QJsonObject {}));
        awaitTask(client->get<Item>(QStringLiteral("/api/auth/me")));
        QVERIFY(service.requests().last().header("Cookie").contains("sid=abc123"));

        const QString path = PersistentCookieJar::shared().filePath();
        // The mask looks at the read bits alone: the user must have one, group and others must
        // not, because the file holds the session cookie. Write bits are not checked.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ReadUser),
            QFileDevice::ReadUser);
        // A second jar on the same file stands for the next start of the program, as it can know
        // only what was written to disk.
        PersistentCookieJar restarted(path);
        const auto cookies = restarted.cookiesForUrl(service.baseUrl());
        QCOMPARE(cookies.size(), 1);
        QCOMPARE(cookies.first().value(), QByteArray("abc123"));

        // The removal has to reach the file too, which the fresh jar below proves. It also keeps
        // the cookie out of the requests of later tests, which go to the same host.
        PersistentCookieJar::shared().removeCookiesForHost(QStringLiteral("127.0.0.1"));
        QCOMPARE(PersistentCookieJar(path).cookiesForUrl(service.baseUrl()).size(), 0);
    }

    // Replies that never end or never stop growing: each call ends in its
    // error, by its own deadline (on the manual clock) or as soon as the
    // reply has gone too far.
    void faults_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<double>("timeout"); // the caller's wait for further data; 0: the default
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<qint64>("deadlineMs"); // -1: the call must end without the clock moving
        QTest::addColumn<QString>("error"); // the call's APIError; empty: none
        QTest::addColumn<QStringList>("events"); // what a stream yielded before its end

        const QString network = QStringLiteral("网络连接失败，请检查网络后重试");
        const QByteArray json = "application/json";
        const QByteArray sse = "text/event-stream";
        // Blanks are allowed at this point of the JSON, so the reply always looks like the start
        // of a good one. Each piece renews the wait for further data, so only a limit on the whole
        // call can end it.
        const FakeReply drips = FakeReply::dripping(json, "{\"ok\":true,\"data\":", " ", 5);
        const QByteArray megabyte(1 << 20, ' ');
        // A well-formed reply, only too large.
        const QByteArray overCap
            = "{\"ok\":true,\"data\":{\"name\":\"" + QByteArray(APIClient::maxReplyBytes, 'x') + "\"}}";
        // The string is never closed, so only its size can stop this reply. Its status of 502 must
        // still appear in the error text.
        FakeReply floods502 = FakeReply::dripping(json, "{\"ok\":false,\"error\":\"", QByteArray(64 << 10, 'x'), 0);
        floods502.status = 502;
        // Finite bodies for the streams: a flood that never ends would outlast
        // its row on the connection the client gave up.
        QList<QByteArray> lineParts { "data: {\"text\":\"a\"}\ndata: " };
        for (int i = 0; i < 70; ++i) // 1.1 MiB without a line break
            lineParts.append(QByteArray(16 << 10, 'x'));
        // Only the first line of this stream is complete. Its delta must still be delivered before
        // the endless second line makes the stream fail.
        const FakeReply longLine = FakeReply::stream(lineParts, 0);
        FakeReply plainOverCap;
        plainOverCap.headers.append({ "Content-Type", json });
        // The loop runs once more when sent equals the cap, so the total always ends above it:
        // with a cap of 2 MiB, sent would be 0, 1 and 2 MiB, and three pieces would be added.
        for (qint64 sent = 0; sent <= APIClient::maxReplyBytes; sent += megabyte.size())
            plainOverCap.chunks.append({ 0, megabyte });
        // clang-format off
        QTest::newRow("body drips but never ends") << Call::Get << 0.0 << drips << 180000LL << network << QStringList{};
        // The limit for a whole GET is three times the wait for further data: 280 s give 840000 ms
        // here, and the default of 60 s gives 180000 ms in the row above.
        QTest::newRow("body drips, the caller waits long for data") << Call::Get << 280.0 << drips << 840000LL << network << QStringList{};
        // The upload went out and its answer never ended: it may have been kept.
        QTest::newRow("upload reply drips") << Call::Upload << 0.0 << drips << 600000LL
                                            << "网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作" << QStringList{};
        QTest::newRow("declared body over the cap") << Call::Get << 0.0 << FakeReply::json(200, overCap) << -1LL
                                                    << "服务返回了无法识别的数据（HTTP 200），请稍后重试" << QStringList{};
        QTest::newRow("body grows past the cap") << Call::Get << 0.0 << floods502 << -1LL
                                                 << "服务返回了无法识别的数据（HTTP 502），请稍后重试" << QStringList{};
        QTest::newRow("event-stream line past the cap")
            << Call::Stream << 0.0 << longLine << -1LL << network << QStringList{"delta:a"};
        // Lines that begin with a colon are comments in an event stream: they yield no event, yet
        // they keep data coming. Only the limit of 300000 ms on the whole stream can end it.
        QTest::newRow("stream that only keeps alive")
            << Call::Stream << 0.0 << FakeReply::dripping(sse, "data: {\"text\":\"a\"}\n", ": keep-alive\n\n", 5)
            << 300000LL << network << QStringList{"delta:a"};
        // The reply is plain JSON, not an event stream, so the stream yields one failure event
        // with the fallback text and ends without throwing; hence the empty error column.
        QTest::newRow("plain reply of the stream grows past the cap")
            << Call::Stream << 0.0 << plainOverCap << -1LL << QString() << QStringList{"failure:服务异常（HTTP 200）"};
        // clang-format on
    }
    void faults()
    {
        QFETCH(Call, call);
        QFETCH(double, timeout);
        QFETCH(FakeReply, reply);
        QFETCH(qint64, deadlineMs);
        QFETCH(QString, error);
        QFETCH(QStringList, events);

        // Has to stand before the call starts, so that the call sets its deadline on this clock
        // and not on real time.
        ScopedManualClock manual;
        ManualClock& clock = manual.clock;
        // optimizeStream() is given no client, so the test's own is made the shared one. The guard
        // takes it back on every way out, including the early return of a failed check.
        APIClient::setShared(client.get());
        const auto unshare = qScopeGuard([] { APIClient::setShared(nullptr); });

        // drive() reports the end of a plain call here, in done and error, and lets the test go on
        // meanwhile. Awaiting the call would block, and nobody could move the clock it waits for.
        TestAwait::State<Item> plain;
        CancelSource leaving; // a call still running when the test returns early ends before `plain` goes
        // Stays null for the plain calls; from here on that tells the two kinds apart.
        std::unique_ptr<PromptOptimizeStream> stream;
        switch (call) {
        case Call::Get: {
            service.route("GET", QStringLiteral("/api/x"), reply);
            // A 0 in the table means that the caller names no wait, so nothing is passed on and
            // the client's default holds.
            const std::optional<double> wait = timeout > 0 ? std::optional(timeout) : std::nullopt;
            TestAwait::drive<Item>(
                client->get<Item>(QStringLiteral("/api/x"), {}, wait, false, leaving.token()), &plain);
            break;
        }
        case Call::Upload:
            service.route("POST", QStringLiteral("/api/upload"), reply);
            TestAwait::drive<Item>(client->upload<Item>(QStringLiteral("/api/upload"), "x", "a.jpg", "image/jpeg",
                                       "file", leaving.token()),
                &plain);
            break;
        case Call::Stream:
            service.route("POST", QString::fromLatin1(PromptOptimizeService::path), reply);
            stream = PromptOptimizeService::optimizeStream(QStringLiteral("p"), std::nullopt);
            break;
        }
        const auto ended = [&] { return stream ? stream->hasEnded() : plain.done; };

        // The events sent before the stall reach the client before its
        // deadline does: take them as they come, then move the clock.
        QStringList seen;
        // With a deadline, the row's events all come before the stall and are taken now, such as
        // the one "delta:a" of the keep-alive row. With -1 the call ends by itself, and the loop
        // at the end reads them.
        const qsizetype before = deadlineMs >= 0 ? events.size() : 0;
        while (stream && seen.size() < before) {
            const auto event = awaitTask(stream->next());
            QVERIFY(event);
            seen.append(describe(*event));
        }
        if (deadlineMs >= 0) {
            // Three pieces show that the reply is under way before the clock moves; an earlier
            // jump could test a call that is still connecting.
            QVERIFY(waitUntil([&] { return service.dripCount() >= 3; }));
            QCOMPARE(clock.pendingTimeLimits(), 1);
            // The manual clock has not moved since the call began, so the time left is the full
            // deadline.
            QCOMPARE(clock.nextTimeLimit() - clock.monotonicMs(), deadlineMs);
            // Stops one millisecond short, at 179999 of 180000, where the call must still be
            // running; the last step of 1 then has to end it. Together they pin the limit exactly.
            clock.advance(deadlineMs - 1);
            // Still dripping, still waiting.
            const int dripped = service.dripCount();
            // New pieces after the jump give the client time to end too early, which the next
            // check would then see.
            QVERIFY(waitUntil([&] { return service.dripCount() >= dripped + 3; }));
            QVERIFY(!ended());
            clock.advance(1);
        }
        QVERIFY(waitUntil(ended));

        std::optional<APIError> thrown;
        try {
            if (stream) {
                // Takes the events that are left. next() gives an empty value at a normal end and
                // throws if the stream failed, so a failed stream and a failed plain call both
                // land in the catch below.
                while (auto event = awaitTask(stream->next()))
                    seen.append(describe(*event));
            } else if (plain.error) {
                std::rethrow_exception(plain.error);
            }
        } catch (const APIError& e) {
            thrown = e;
        }
        QCOMPARE(seen, events);
        // An empty column means that nothing may be thrown, so a missing error is compared as an
        // empty string.
        QCOMPARE(thrown ? thrown->message : QString(), error);
        if (thrown) {
            QVERIFY(!thrown->cancelled);
            QVERIFY(!thrown->retryAfterSec);
        }
        // A reply cut off by its deadline may still have been acted on; an
        // oversized one was read as far as needed to refuse it.
        if (thrown && !stream) {
            const APIError::Kind cutOff = call == Call::Upload ? APIError::Kind::Unanswered : APIError::Kind::TimedOut;
            // Among the plain calls, -1 leaves only the two GETs with oversized replies, so
            // Unrecognised is the one kind to expect there. Streams are judged by their events and
            // text alone.
            QCOMPARE(thrown->kind, deadlineMs >= 0 ? cutOff : APIError::Kind::Unrecognised);
        }
        // The deadline went with the call.
        QCOMPARE(clock.pendingTimeLimits(), 0);
    }
};

SORVEX_TEST_MAIN(APIClientTest)
#include "tst_apiclient.moc"
