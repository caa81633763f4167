/*
 * Runs ServiceStatusStore against a fake HTTP service and checks which phase, texts and engine
 * rows come out of different replies. A test routes its replies, makes a fresh store, starts a
 * refresh and waits for the phase to leave Loading before it reads the result. Time comes from the
 * fixture's clock, so age texts can be compared exactly. The last test stands apart: it checks how
 * NRAppInfo joins a version and a build into one text.
 */
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Platform/NRAppInfo.h"
#include "Features/Settings/ServiceStatusStore.h"
#include "Shared/NotificationCenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>

using Phase = ServiceStatusStore::Phase;

namespace {

const QString kStatus = QStringLiteral("/api/status");

QJsonObject engine(const QString& name, bool ok)
{
    return QJsonObject { { "engine", name }, { "ok", ok } };
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// Lets a FakeReply travel inside a QVariant, which a QTest data column needs. The macro has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FakeReply)

class ServiceStatusTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;

    // Runs one refresh to its end. The phase has to be Loading as soon as startRefresh() returns;
    // otherwise the wait below would be satisfied at once by the phase the store had before.
    static void refreshed(ServiceStatusStore& store)
    {
        store.startRefresh();
        QCOMPARE(store.phase(), Phase::Loading);
        QTRY_VERIFY(store.phase() != Phase::Loading);
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        fixture.clock().setNow(QDateTime(QDate(2026, 3, 5), QTime(6, 10), Qt::UTC));
    }
    void cleanup() { fixture.end(); }

    void replyShapes_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("text"); // the summary title, or the failure
        const QJsonObject five { { "engines",
            QJsonArray {
                engine("a", true), engine("b", false), engine("c", true), engine("d", false), engine("e", true) } } };
        QTest::newRow("envelope without engines")
            << FakeReply::ok(QJsonObject { { "engines", QJsonArray {} } }) << Phase::Loaded << "暂无引擎数据";
        QTest::newRow("bare record") << FakeReply::json(200, json(five)) << Phase::Loaded << "2 个引擎异常";
        QTest::newRow("all fine") << FakeReply::ok(QJsonObject { { "engines", QJsonArray { engine("a", true) } } })
                                  << Phase::Loaded << "全部引擎正常";
        // The body decides here, not the status code: a readable envelope counts as loaded even
        // with a 500.
        QTest::newRow("500 with a valid envelope")
            << FakeReply::ok(QJsonObject { { "engines", QJsonArray { engine("a", true) } } }, 500) << Phase::Loaded
            << "全部引擎正常";
        QTest::newRow("ok alone") << FakeReply::json(200, R"({"ok":true})") << Phase::Failed
                                  << "服务状态接口返回了无法识别的数据（HTTP 200）";
        QTest::newRow("empty error") << FakeReply::json(200, R"({"ok":false,"error":""})") << Phase::Failed
                                     << "服务状态接口返回了无法识别的数据（HTTP 200）";
        QTest::newRow("failure reply") << FakeReply::fail(503, "维护中") << Phase::Failed << "维护中";
        // The second record has no engine name, and the store refuses the whole list instead of
        // showing the good record.
        QTest::newRow("one bad engine spoils the list")
            << FakeReply::ok(
                   QJsonObject { { "engines", QJsonArray { engine("a", true), QJsonObject { { "ok", true } } } } })
            << Phase::Failed << "服务状态接口返回了无法识别的数据（HTTP 200）";
        QTest::newRow("html page") << FakeReply::text(502, "<html>bad gateway</html>") << Phase::Failed
                                   << "服务状态接口返回了无法识别的数据（HTTP 502）";
        // The body would be valid if it arrived whole. A broken transfer gets its own message,
        // without an HTTP code.
        FakeReply dropped = FakeReply::ok(five);
        dropped.dropMidReply = true;
        QTest::newRow("dropped connection")
            << dropped << Phase::Failed << QStringLiteral("服务状态暂时拉取失败，请稍后重试");
    }
    void replyShapes()
    {
        QFETCH(FakeReply, reply);
        service.route("GET", kStatus, reply);
        ServiceStatusStore store;
        refreshed(store);
        QTEST(store.phase(), "phase");
        QFETCH(QString, text);
        QCOMPARE(store.phase() == Phase::Loaded ? store.summaryTitle() : store.message(), text);
    }

    void engineRows()
    {
        QJsonObject a = engine("sora-x", true);
        a.insert("latencyMs", 812);
        // A rate up to 1 is read as a fraction, one above it as a percentage already: 0.987 gives
        // 98.7%, 1 gives 100.0% and 1.5 gives 1.5%. A rate of 0 is a real value and gives 0.0%,
        // not an empty text.
        a.insert("successRate24h", 0.987);
        // This is 3 minutes and 0.877 seconds before the fixture's time; ages are cut down to
        // whole units.
        a.insert("checkedAt", "2026-03-05T06:06:59.123Z");
        QJsonObject b = engine("kling", false);
        b.insert("successRate24h", 1);
        b.insert("checkedAt", "2026-03-05T04:10:00Z");
        QJsonObject c = engine("flux", true);
        c.insert("successRate24h", 1.5);
        c.insert("checkedAt", "2026-03-05T06:07:08");
        QJsonObject d = engine("mj", true);
        d.insert("successRate24h", 0);
        service.route("GET", kStatus, FakeReply::ok(QJsonObject { { "engines", QJsonArray { a, b, c, d } } }));
        ServiceStatusStore store;
        refreshed(store);
        QCOMPARE(store.phase(), Phase::Loaded);
        QCOMPARE(store.fetchedText(), "拉取于 现在");
        const QVariantList rows = store.engineRows();
        QCOMPARE(rows.size(), 4);
        const auto row = [&rows](int i, const char* key) { return rows.at(i).toMap().value(key).toString(); };
        QCOMPARE(row(0, "latencyText"), "延迟 812 ms");
        QCOMPARE(row(0, "rateText"), "24h 成功率 98.7%");
        QCOMPARE(row(0, "checkedText"), "3分钟前");
        QCOMPARE(row(0, "stateText"), "正常");
        QCOMPARE(row(1, "latencyText"), "");
        QCOMPARE(row(1, "rateText"), "24h 成功率 100.0%");
        QCOMPARE(row(1, "checkedText"), "2小时前");
        QCOMPARE(row(1, "stateText"), "异常");
        QCOMPARE(row(2, "rateText"), "24h 成功率 1.5%");
        QCOMPARE(row(2, "checkedText"), ""); // no zone: not read
        QCOMPARE(row(3, "rateText"), "24h 成功率 0.0%");
        // Ninety seconds are cut to one minute. retell() follows the advance so that the text
        // reflects the new time.
        fixture.clock().advance(90 * 1000);
        store.retell();
        QCOMPARE(store.fetchedText(), "拉取于 1分钟前");
    }

    // A 401 here is a reply like any other: nobody is signed out.
    void unauthorisedPostsNothing()
    {
        service.route("GET", kStatus, FakeReply::fail(401, "请先登录"));
        int expired = 0;
        auto* context = new QObject(this);
        NotificationCenter::shared().observe(
            NRNotification::sessionExpired, context, [&expired](const QVariant&) { ++expired; });
        ServiceStatusStore store;
        refreshed(store);
        // The handler holds a reference to the local counter, so the context it is tied to goes
        // before the function returns.
        delete context;
        QCOMPARE(store.message(), "请先登录");
        QCOMPARE(expired, 0);
        const RecordedRequest sent = service.requestsTo("GET", kStatus).constFirst();
        QVERIFY(sent.body.isEmpty());
        QVERIFY(sent.query.isEmpty());
    }

    void newestRefreshWins()
    {
        // The first request gets the held failure, the second the good list. Waiting for the held
        // one before refreshing again keeps the two requests from swapping replies.
        service.routeSequence("GET", kStatus,
            { FakeReply::fail(500, "旧的").heldBack(),
                FakeReply::ok(QJsonObject { { "engines", QJsonArray { engine("a", true) } } }) });
        ServiceStatusStore store;
        store.startRefresh();
        QVERIFY(service.waitForHeld("GET", kStatus));
        refreshed(store);
        QCOMPARE(store.phase(), Phase::Loaded);
        QVERIFY(service.release("GET", kStatus));
        // The late 500 gets its chance to reach the store before the phase is read again; had it
        // been applied, the phase would be Failed.
        QVERIFY(fixture.sync());
        QCOMPARE(store.phase(), Phase::Loaded);
    }

    void versionBuildText_data()
    {
        QTest::addColumn<QVariant>("version");
        QTest::addColumn<QVariant>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("both") << QVariant("1.4.0") << QVariant("27") << "1.4.0（27）";
        QTest::newRow("neither") << QVariant() << QVariant() << "—（—）";
        // The number 27 is not turned into text; a dash stands in for it, as for a missing build.
        QTest::newRow("not a text") << QVariant("1.4.0") << QVariant(27) << "1.4.0（—）";
    }
    void versionBuildText()
    {
        QFETCH(QVariant, version);
        QFETCH(QVariant, build);
        QTEST(NRAppInfo::versionBuildText(version, build), "text");
        // The program's own comes from its build.
        QVERIFY(NRAppInfo::versionBuildText().startsWith(NRAppInfo::shortVersion + "（"));
    }
};

SORVEX_TEST_MAIN(ServiceStatusTest)
#include "tst_servicestatus.moc"
