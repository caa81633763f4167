/*
 * Checks how the recharge page turns a price list into display texts, and when it asks the service
 * for one. A PricingStore holds the prices and is shared by the pages built over it; each page
 * also gets an AppState for balance and demo mode. show() starts a fetch only if the store has no
 * prices yet, whereas reloadSection() always asks. The tests poll until plans appear, then read
 * the rows by column.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Core/State/PricingStore.h"
#include "Features/Profile/RechargeController.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The amounts are picked for their edges: 2900 fen is a whole price, 2990 needs two decimals and 1
// is the smallest. Summary credits come both as a range in text and as a number, and two entries
// share the key `gpt-image`. A null `dramaVoice` leaves out `dramaRates` altogether.
QJsonObject pricingJson(const QJsonValue& dramaVoice)
{
    QJsonObject reply {
        { "plans",
            QJsonArray { QJsonObject { { "id", "a" }, { "name", "入门" }, { "priceFen", 2900 }, { "credits", 290 } },
                QJsonObject { { "id", "b" }, { "name", "进阶" }, { "priceFen", 2990 }, { "credits", 1600 },
                    { "bonusCredits", 200 }, { "tagline", "热门" }, { "perks", QJsonArray { "优先队列" } } },
                QJsonObject { { "id", "c" }, { "name", "试用" }, { "priceFen", 1 }, { "credits", 1 },
                    { "bonusCredits", 0 }, { "tagline", "" } } } },
        { "summary",
            QJsonArray { QJsonObject { { "key", "upscale" }, { "label", "x" }, { "credits", "15–30" } },
                QJsonObject { { "key", "gpt-image" }, { "label", "y" }, { "credits", 10 } },
                QJsonObject { { "key", "gpt-image" }, { "label", "z" }, { "credits", 12 } } } },
        { "studioModels", QJsonArray {} }, { "image2imageExtra", 0 }, { "videoSummary", QJsonArray {} }
    };
    if (!dramaVoice.isNull())
        reply.insert(
            "dramaRates", QJsonObject { { "framePerShot", 4 }, { "videoPerSec", 6 }, { "voicePerShot", dramaVoice } });
    return reply;
}

// Reads one key from each row as text, so numbers and booleans can be compared as strings; a key
// the row lacks gives an empty string, not a shorter list.
QStringList column(const QVariantList& rows, const char* key)
{
    QStringList values;
    for (const QVariant& row : rows)
        values << row.toMap().value(QLatin1String(key)).toString();
    return values;
}

} // namespace

class RechargeControllerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    // Before prices: no plans (the page shows "套餐加载中…" and no
    // enterprise card) and no rate sections; no credits show 0.
    void nothingBeforePrices()
    {
        // Store and state are declared before the page that gets pointers to them, so they are
        // destroyed after it.
        PricingStore store(nullptr);
        AppState state;
        RechargeController page(&store);
        page.setAppState(&state);
        QVERIFY(page.plans().isEmpty());
        QVERIFY(page.imageRows().isEmpty());
        QVERIFY(page.videoRows().isEmpty());
        QVERIFY(page.dramaRows().isEmpty());
        QCOMPARE(page.balance(), 0);
        QVERIFY(page.footerText().contains("127.0.0.1"));
    }

    void texts_data()
    {
        QTest::addColumn<QJsonValue>("voice");
        QTest::addColumn<QStringList>("drama");
        QTest::newRow("free voice") << QJsonValue(0) << QStringList { "4 积分/镜", "6 积分/秒", "免费" };
        QTest::newRow("paid voice") << QJsonValue(5) << QStringList { "4 积分/镜", "6 积分/秒", "5 积分/镜" };
        // A default QJsonValue is null, which makes pricingJson() drop the rates, and the page
        // then has no drama rows. A voice rate of 0 is different: its row stays and reads as free.
        QTest::newRow("no drama rates") << QJsonValue() << QStringList {};
    }
    // The service's list: prices from whole fen, totals with the bonus, rate
    // texts, and no divider after rows sharing the last row's key. A second
    // opening sends nothing.
    void texts()
    {
        QFETCH(QJsonValue, voice);
        service.route("GET", "/api/pricing", FakeReply::ok(pricingJson(voice)));
        PricingStore store(nullptr);
        AppState state;
        RechargeController page(&store);
        page.setAppState(&state);
        page.show();
        QTRY_VERIFY(!page.plans().isEmpty());
        const QVariantList plans = page.plans();
        QCOMPARE(column(plans, "price"), QStringList({ "¥29", "¥29.90", "¥0.01" }));
        // The total adds the bonus, 1600 + 200 = 1800 for the second plan. A missing bonus and a
        // bonus of 0 both add nothing and show no badge.
        QCOMPARE(column(plans, "total"), QStringList({ "290", "1800", "1" }));
        QCOMPARE(column(plans, "bonusBadge"), QStringList({ "", "含赠 200", "" }));
        QCOMPARE(column(plans, "tagline"), QStringList({ "", "热门", "" }));
        QCOMPARE(plans[1].toMap().value("perks").toStringList(), QStringList({ "优先队列" }));
        QCOMPARE(column(page.imageRows(), "value"), QStringList({ "15–30 积分/张", "10 积分/张", "12 积分/张" }));
        // The keys are upscale, gpt-image, gpt-image. The second row shares the last row's key and
        // so loses its divider although it is not last.
        QCOMPARE(column(page.imageRows(), "divider"), QStringList({ "true", "false", "false" }));
        QCOMPARE(page.image2imageText(), "+0 积分/张");
        QVERIFY(page.videoRows().isEmpty());
        QTEST(column(page.dramaRows(), "value"), "drama");

        // A new page over the same store finds the prices there; the sync() before the count gives
        // a needless request time to be recorded.
        RechargeController again(&store);
        again.setAppState(&state);
        again.show();
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/pricing"), 1);
        QCOMPARE(again.plans().size(), 3);
    }

    // A failed fetch shows the built-in list; demo mode asks nothing.
    void builtInList_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::newRow("failed fetch") << false;
        QTest::newRow("demo mode") << true;
    }
    void builtInList()
    {
        QFETCH(bool, demo);
        // The failing route is set in demo mode too, so the count of 0 there comes from the page
        // not asking.
        service.route("GET", "/api/pricing", FakeReply::fail(500, "坏了"));
        PricingStore store(nullptr);
        AppState state;
        if (demo)
            state.enterDemoMode();
        RechargeController page(&store);
        page.setAppState(&state);
        page.show();
        QTRY_VERIFY(!page.plans().isEmpty());
        QCOMPARE(page.plans().size(), PricingStore::demoPricing().plans.size());
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/pricing"), demo ? 0 : 1);
    }

    // The refresh command asks again even with prices in place.
    void refreshForcesAFetch()
    {
        service.route("GET", "/api/pricing", FakeReply::ok(pricingJson(QJsonValue(0))));
        PricingStore store(nullptr);
        AppState state;
        RechargeController page(&store);
        page.setAppState(&state);
        page.show();
        QTRY_VERIFY(!page.plans().isEmpty());
        // reloadSection() is awaited, so its request is complete here: one from show() and one
        // from the reload make 2.
        const RefreshOutcome outcome = awaitTask(page.reloadSection());
        QCOMPARE(outcome.kind, RefreshOutcome::Kind::Done);
        QCOMPARE(service.count("GET", "/api/pricing"), 2);
    }
};

SORVEX_TEST_MAIN(RechargeControllerTest)
#include "tst_rechargecontroller.moc"
