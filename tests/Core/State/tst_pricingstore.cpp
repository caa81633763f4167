/*
 * Drives PricingStore against a fake service and checks which price list it shows after demo
 * loads, served loads, failed loads and overlapping ones. Each test sets the service's reply,
 * awaits fetch on a store of its own, then reads back the cost labels and, in most tests, the
 * source of the list. The two helpers build the served JSON, so a label such as "9" can be
 * followed from the reply to the store's "9 分".
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/State/PricingStore.h"
#include "Shared/APIClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// Leaves out dramaRates, which the built-in list has; the tests still expect such a reply to count
// as served. One summary entry has its credits as a number, the other as a text range.
QJsonObject pricingJson(const QJsonArray& studioModels)
{
    return QJsonObject { { "plans", QJsonArray {} },
        { "summary",
            QJsonArray { QJsonObject { { "key", "a" }, { "label", "A" }, { "credits", 10 } },
                QJsonObject { { "key", "b" }, { "label", "B" }, { "credits", "15–30" } } } },
        { "studioModels", studioModels }, { "image2imageExtra", 12 }, { "videoSummary", QJsonArray {} } };
}

// The label goes in without its unit: "20–40" is expected back from the store as "20–40 分".
QJsonObject row(const char* id, const char* label)
{
    return QJsonObject { { "id", id }, { "base", 1 }, { "costLabel", label } };
}

} // namespace

class PricingStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture, so it is valid only between init and cleanup.
    FakeService* service = nullptr;

private Q_SLOTS:
    // Qt Test runs this before each test function, so routes and request counts start afresh.
    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::ClientOnly);
        service = &fixture->service;
    }

    void cleanup()
    {
        service = nullptr;
        fixture.reset();
    }

    void builtInList()
    {
        const PricingResponse& demo = PricingStore::demoPricing();
        QCOMPARE(demo.plans.size(), 3);
        QCOMPARE(demo.plans.at(2).credits, 24000);
        QCOMPARE(demo.summary.at(1).credits.text(), QStringLiteral("15–30"));
        QCOMPARE(demo.summary.at(3).credits.number, 5);
        QCOMPARE(demo.videoSummary.size(), 10);
        QCOMPARE(demo.image2imageExtra, 10);
        QVERIFY(demo.dramaRates);
        QCOMPARE(demo.dramaRates->videoPerSec, 35);
        // Counts keys in the raw JSON, not in the parsed struct, so a new top-level key fails here
        // even if parsing ignores it.
        const QStringList keys = QJsonDocument::fromJson(PricingStore::demoPricingJson).object().keys();
        QCOMPARE(keys.size(), 6);

        PricingStore store(nullptr);
        QVERIFY(!store.costLabel(NRModel::seedreamLite)); // nothing before a load
        awaitTask(store.fetch(true, false));
        QCOMPARE(store.costLabel(NRModel::seedreamLite), QStringLiteral("10 分"));
        QCOMPARE(store.costLabel(NRModel::seedreamPro), QStringLiteral("15–30 分"));
        QCOMPARE(store.costLabel(QStringLiteral("gpt-image-2.5")).toString(), QStringLiteral("80–150 分"));
        // Ids match whole: the start of a listed id finds no label.
        QVERIFY(store.costLabel(QStringLiteral("gpt-image")).isNull());
        QVERIFY(service->requests().isEmpty());
    }

    void servedLabelsAndSingleRequest()
    {
        // Two rows share one id to pin that the first wins: "20–40" shows, "later" does not.
        service->route("GET", "/api/pricing",
            FakeReply::ok(pricingJson({ row("seedream-pro", "20–40"), row("seedream-pro", "later") })));
        PricingStore store(nullptr);
        auto first = store.fetch(false, false);
        auto second = store.fetch(false, false); // a load is in flight: returns at once
        QVERIFY(store.loading());
        awaitTask(std::move(second));
        awaitTask(std::move(first));
        QCOMPARE(service->count("GET", "/api/pricing"), 1);
        QCOMPARE(store.costLabel(NRModel::seedreamPro), QStringLiteral("20–40 分"));
        QVERIFY(!store.costLabel(NRModel::seedreamLite)); // no row, even though others exist
        QCOMPARE(store.costLabels(), (QVariantMap { { "seedream-pro", "20–40 分" } }));
        QVERIFY(!store.loading());
        // With a served list in place, an unforced fetch sends nothing, so the count stays at 1.
        awaitTask(store.fetch(false, false));
        QCOMPARE(service->count("GET", "/api/pricing"), 1);

        // A forced reload that fails keeps the served list.
        service->route("GET", "/api/pricing", FakeReply::fail(500, "x"));
        // The second argument forces the reload; without it no request would go out and the
        // failure would go untested.
        awaitTask(store.fetch(false, true));
        QCOMPARE(store.source(), PricingStore::Source::Service);
        QCOMPARE(store.costLabel(NRModel::seedreamPro), QStringLiteral("20–40 分"));
    }

    void fallbackGivesWayToALaterSuccess()
    {
        // The first reply has status 200 but an unreadable body, so the failure comes from
        // decoding, not from the status.
        service->routeSequence("GET", "/api/pricing",
            { FakeReply::json(200, "not json"), FakeReply::ok(pricingJson({ row("seedream-lite", "9") })) });
        PricingStore store(nullptr);
        awaitTask(store.fetch(false, false));
        QVERIFY(store.loaded());
        QCOMPARE(store.source(), PricingStore::Source::Fallback);
        QCOMPARE(*store.pricing(), PricingStore::demoPricing());
        // The store already counts as loaded, yet a fallback list doesn't stop an unforced fetch
        // from asking again.
        awaitTask(store.fetch(false, false));
        QCOMPARE(store.source(), PricingStore::Source::Service);
        QCOMPARE(store.costLabel(NRModel::seedreamLite), QStringLiteral("9 分"));
    }

    void demoOvertakesALoadInFlight()
    {
        service->route("GET", "/api/pricing", FakeReply::ok(pricingJson({ row("seedream-lite", "9") })).heldBack());
        PricingStore store(nullptr);
        QSignalSpy changes(&store, &PricingStore::pricingChanged);
        auto load = store.fetch(false, false);
        // Makes sure the request has reached the service before the demo load starts, so the two
        // really overlap.
        QVERIFY(service->waitForHeld("GET", "/api/pricing"));
        awaitTask(store.fetch(true, false));
        QVERIFY(!store.loading());
        service->release("GET", "/api/pricing");
        awaitTask(std::move(load));
        QCOMPARE(store.source(), PricingStore::Source::Demo);
        QCOMPARE(store.costLabel(NRModel::seedreamLite), QStringLiteral("10 分"));
        // One change in all, the demo list's; the late reply with "9" is dropped without a signal.
        QCOMPARE(changes.count(), 1);
        // Out of demo mode, the next load replaces the demo list.
        service->route("GET", "/api/pricing", FakeReply::ok(pricingJson({ row("seedream-lite", "9") })));
        awaitTask(store.fetch(false, false));
        QCOMPARE(store.costLabel(NRModel::seedreamLite), QStringLiteral("9 分"));
    }
};

SORVEX_TEST_MAIN(PricingStoreTest)
#include "tst_pricingstore.moc"
