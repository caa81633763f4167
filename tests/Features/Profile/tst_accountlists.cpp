/*
 * Checks the profile's account lists, boards and orders, by running AccountListController against
 * a scripted service and comparing what it exposes. A test sets the reply for a path, gives the
 * controller an AppState, calls load() and waits until loading() is false before it reads rows,
 * texts or errors. Rows are maps read by string keys, so a renamed key shows up here as an empty
 * value. The fixture begins and ends around each test function and data row, so request counts
 * start afresh.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Features/Profile/AccountListController.h"

#include <QJsonArray>
#include <QJsonObject>

class AccountListsTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Refers to a member of fixture, so fixture must stay declared above it: members are
    // initialised in declaration order.
    FakeService& service = fixture.service;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    // Demo rows, without a request.
    void demoRows()
    {
        AppState state;
        // Demo mode is on before either controller gets the state. The first controller has no
        // setKind() call, so boards is the default kind.
        state.enterDemoMode();
        AccountListController boards;
        boards.setAppState(&state);
        boards.load();
        QCOMPARE(boards.rows().size(), 2);
        QCOMPARE(boards.rows()[0].toMap().value("title").toString(), "霓虹企鹅系列");
        QCOMPARE(boards.rows()[1].toMap().value("title").toString(), "品牌海报灵感");
        QCOMPARE(boards.rows()[0].toMap().value("detail").toString(), QString());
        QCOMPARE(boards.footer(), "画板编辑请在网页版进行");

        AccountListController orders;
        orders.setKind("orders");
        orders.setAppState(&state);
        orders.load();
        const QVariantList rows = orders.rows();
        QCOMPARE(rows.size(), 2);
        const QVariantMap first = rows[0].toMap();
        QCOMPARE(first.value("title").toString(), "400 积分");
        QCOMPARE(first.value("channel").toString(), "微信支付");
        QCOMPARE(first.value("amount").toString(), "¥29.00");
        QCOMPARE(first.value("status").toString(), "已支付");
        QVERIFY(first.value("paid").toBool());
        QCOMPARE(first.value("date").toString(), QString());
        const QVariantMap second = rows[1].toMap();
        QCOMPARE(second.value("title").toString(), "1600 积分");
        QCOMPARE(second.value("channel").toString(), "支付宝");
        QCOMPARE(second.value("amount").toString(), "¥99.00");
        QCOMPARE(second.value("status").toString(), "待支付");
        QVERIFY(!second.value("paid").toBool());
        // The sync comes before the count, so that a request sent late by either load() is not
        // missed.
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    void orderRows_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dated");
        // Builds one order of 400 credits. A null bonus or createdAt leaves its key out
        // altogether, a different case from sending 0 or an empty string; the rows below use both.
        const auto order = [](const char* channel, qint64 fen, const QJsonValue& bonus, const char* status,
                               const QJsonValue& createdAt) {
            QJsonObject o { { "id", "o" }, { "channel", channel }, { "amountFen", fen }, { "credits", 400 },
                { "status", status } };
            if (!bonus.isNull())
                o.insert("bonusCredits", bonus);
            if (!createdAt.isNull())
                o.insert("createdAt", createdAt);
            return o;
        };
        // The title counts credits plus bonus, 400 + 100 = 500. Amounts are in hundredths of a
        // yuan, so 1 gives ¥0.01.
        QTest::newRow("bonus added, jsapi")
            << order("wechat_jsapi", 1, 100, "closed", "2026-01-05T06:30:00Z") << "500 积分"
            << "微信支付"
            << "¥0.01"
            << "已关闭" << true;
        // A channel or status without a label of its own is shown as it came. 100000 fen reads
        // ¥1000.00, with no thousands separator, and a createdAt that is no timestamp gives an
        // empty date.
        QTest::newRow("unknown channel and status")
            << order("paypal", 100000, QJsonValue(), "frozen", "昨天") << "400 积分"
            << "paypal"
            << "¥1000.00"
            << "frozen" << false;
        // The yuan part, 9007199254740993, is 2^53 + 1, the first whole number a double cannot
        // hold, so a step through floating point would change the digits. Integer division by 100
        // gives it exactly, with remainder 1 for the ".01". A bonus of 0 leaves 400.
        QTest::newRow("large amount stays exact")
            << order("alipay", 900719925474099301, 0, "refunded", "") << "400 积分"
            << "支付宝"
            << "¥9007199254740993.01"
            << "已退款" << false;
    }
    void orderRows()
    {
        QFETCH(QJsonObject, order);
        service.route("GET", "/api/orders", FakeReply::ok(QJsonObject { { "orders", QJsonArray { order } } }));
        AppState state;
        AccountListController list;
        list.setKind("orders");
        list.setAppState(&state);
        list.load();
        // Loading must be on as soon as load() returns, or the wait below could pass before the
        // reply is in.
        QVERIFY(list.loading());
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.rows().size(), 1);
        const QVariantMap row = list.rows().first().toMap();
        QTEST(row.value("title").toString(), "title");
        QTEST(row.value("channel").toString(), "channel");
        QTEST(row.value("amount").toString(), "amount");
        QTEST(row.value("status").toString(), "status");
        // Compares only whether a date is shown, not its text.
        QTEST(!row.value("date").toString().isEmpty(), "dated");
    }

    // An empty list gives the empty state's texts; a failure its message, and
    // the rows shown before stay.
    void emptyAndFailed()
    {
        service.route("GET", "/api/boards", FakeReply::ok(QJsonObject { { "boards", QJsonArray {} } }));
        AppState state;
        AccountListController list;
        list.setAppState(&state);
        list.load();
        QTRY_VERIFY(!list.loading());
        QVERIFY(list.rows().isEmpty());
        QCOMPARE(list.emptyText(), "还没有画板");
        QCOMPARE(list.emptyHint(), "画板编辑请在网页版 127.0.0.1 进行");

        service.route("GET", "/api/boards",
            FakeReply::ok(QJsonObject { { "boards",
                QJsonArray { QJsonObject {
                    { "id", "b" }, { "name", "<b>x</b>" }, { "updatedAt", "2026-01-05T06:30:00Z" } } } } }));
        list.load();
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.rows().size(), 1);
        QVERIFY(list.rows().first().toMap().value("detail").toString().startsWith("更新于 "));

        // One row is left from the load above, so a size of 1 afterwards shows that the failure
        // did not clear it.
        service.route("GET", "/api/boards", FakeReply::fail(503, "画板服务维护中"));
        list.load();
        QTRY_VERIFY(!list.loading());
        QCOMPARE(list.error(), "画板服务维护中");
        QCOMPARE(list.rows().size(), 1);
    }

    // The refresh command loads the list again: a failure is reported, and
    // the service back clears the page's error.
    void refreshReloads()
    {
        service.route("GET", "/api/orders", FakeReply::fail(503, "订单服务维护中"));
        AppState state;
        AccountListController list;
        list.setAppState(&state);
        // The kind is set after the state here and before it in the tests above; both orders have
        // to work.
        list.setKind("orders");
        QVERIFY(qobject_cast<SectionReloader*>(&list));
        list.load();
        QTRY_VERIFY(!list.loading());
        QCOMPARE(awaitTask(list.reloadSection()), RefreshOutcome::failed(QStringLiteral("订单服务维护中")));
        service.route("GET", "/api/orders", FakeReply::ok(QJsonObject { { "orders", QJsonArray {} } }));
        QCOMPARE(awaitTask(list.reloadSection()), RefreshOutcome::done());
        QCOMPARE(list.error(), QString());
        // One load() and two reloadSection() calls, one request each.
        QCOMPARE(service.count("GET", "/api/orders"), 3);
    }
};

// The class has Q_OBJECT in a .cpp file, so its moc output must be included here, after the class.
SORVEX_TEST_MAIN(AccountListsTest)
#include "tst_accountlists.moc"
