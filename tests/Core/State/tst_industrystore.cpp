/*
 * Checks when an IndustryStore asks the service for its list, when it keeps what it has, and which
 * of several overlapping loads decides the result. Each test scripts replies for one path and
 * makes its own local store. Service lists, demo presets and failures then follow one another, and
 * the list, the loaded flag, the request count and the signals show which of them took effect.
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/Models/IndustryCatalog.h"
#include "Core/State/IndustryStore.h"
#include "Shared/APIClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// Gives each entry a slug and a name only, so other fields of the parsed industry show their
// defaults.
QJsonObject industriesJson(const QStringList& slugs)
{
    QJsonArray array;
    for (const QString& slug : slugs)
        array.append(QJsonObject { { "slug", slug }, { "name", slug.toUpper() } });
    return QJsonObject { { "industries", array } };
}

QStringList slugs(const IndustryStore& store)
{
    QStringList out;
    for (const NRIndustry& industry : store.industries())
        out << industry.slug;
    return out;
}

} // namespace

class IndustryStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    FakeService* service = nullptr;

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::ClientOnly);
        service = &fixture->service;
    }

    void cleanup()
    {
        // Points into the fixture, so it is cleared before the fixture goes. The stores are locals
        // of the tests and are already gone by then.
        service = nullptr;
        fixture.reset();
    }

    void servedListIsKeptAndNotFetchedAgain()
    {
        service->route("GET", "/api/industries", FakeReply::ok(industriesJson({ "b", "a", "a" })));
        IndustryStore store(nullptr);
        QSignalSpy changes(&store, &IndustryStore::industriesChanged);
        // The first argument is demo mode, the second forces a load even when a list is already
        // there.
        awaitTask(store.fetch(false, false));
        QCOMPARE(slugs(store), (QStringList { "b", "a", "a" })); // the service's order, duplicates kept
        QVERIFY(store.loaded());
        // The reply carried no count, and the missing member reads as 0.
        QCOMPARE(store.industries().first().templateCount, 0);
        awaitTask(store.fetch(false, false));
        QCOMPARE(service->count("GET", "/api/industries"), 1);

        // A forced reload that fails keeps what the service gave.
        service->route("GET", "/api/industries", FakeReply::fail(500, "x"));
        awaitTask(store.fetch(false, true));
        QCOMPARE(slugs(store), (QStringList { "b", "a", "a" }));
        // One change for three calls: the repeated fetch sent no request, and the failed reload
        // left the list untouched.
        QCOMPARE(changes.count(), 1);
    }

    void failedFirstLoadIsRetried()
    {
        // A failure leaves loaded() false, which is why the second call, though not forced, sends
        // a request again.
        service->routeSequence(
            "GET", "/api/industries", { FakeReply::fail(500, "x"), FakeReply::ok(industriesJson({})) });
        IndustryStore store(nullptr);
        awaitTask(store.fetch(false, false));
        QVERIFY(store.industries().isEmpty());
        QVERIFY(!store.loaded());
        awaitTask(store.fetch(false, false));
        QVERIFY(store.loaded()); // an empty list is a success
        QCOMPARE(service->count("GET", "/api/industries"), 2);
    }

    void demoListGivesWayToTheService()
    {
        service->route("GET", "/api/industries", FakeReply::ok(industriesJson({ "food" })));
        IndustryStore store(nullptr);
        awaitTask(store.fetch(false, false));
        awaitTask(store.fetch(true, false));
        QCOMPARE(store.industries(), IndustryCatalog::demoIndustries());
        // Still one request: the demo presets are installed without asking the service.
        QCOMPARE(service->count("GET", "/api/industries"), 1);
        // Out of demo mode the demo presets are not the user's list.
        awaitTask(store.fetch(false, false));
        QCOMPARE(slugs(store), QStringList { "food" });

        // A failure outside demo mode does not leave the demo presets either.
        service->route("GET", "/api/industries", FakeReply::fail(500, "x"));
        IndustryStore other(nullptr);
        awaitTask(other.fetch(true, false));
        awaitTask(other.fetch(false, false));
        QVERIFY(other.industries().isEmpty());
        // Reads true even though the list is empty and the service never delivered one, unlike
        // after the failed first load in failedFirstLoadIsRetried(). It must not be taken to mean
        // that there are entries.
        QVERIFY(other.loaded());
    }

    void newestLoadWinsAndCancelledLoadChangesNothing()
    {
        // The first request gets the held reply and the second an immediate one, so "old" arrives
        // after "new" and must be dropped.
        service->routeSequence("GET", "/api/industries",
            { FakeReply::ok(industriesJson({ "old" })).heldBack(), FakeReply::ok(industriesJson({ "new" })) });
        IndustryStore store(nullptr);
        QSignalSpy finished(&store, &IndustryStore::refreshFinished);
        auto first = store.fetch(false, true);
        // Makes sure the first request has taken the held reply before the second is sent; in the
        // other order the replies would swap.
        QVERIFY(service->waitForHeld("GET", "/api/industries"));
        awaitTask(store.fetch(false, true));
        service->release("GET", "/api/industries");
        awaitTask(std::move(first));
        QCOMPARE(slugs(store), QStringList { "new" });

        // A demo install overtakes a load in flight, whose failure then changes nothing.
        service->route("GET", "/api/industries", FakeReply::fail(500, "x").heldBack());
        // Forced, so that a request really goes out although a list is loaded.
        auto forced = store.fetch(false, true);
        QVERIFY(service->waitForHeld("GET", "/api/industries"));
        awaitTask(store.fetch(true, false));
        service->release("GET", "/api/industries");
        awaitTask(std::move(forced));
        // The failure arrives last but belongs to the older load, so it may not empty the list as
        // a current failure after demo mode would.
        QCOMPARE(store.industries(), IndustryCatalog::demoIndustries());

        service->route("GET", "/api/industries", FakeReply::fail(503, "维护中"));
        store.refresh(); // no application state: not demo
        // refresh() is not awaited here; its outcome comes through refreshFinished, first the
        // success flag and then the message. The last emission is read, so any earlier ones do not
        // matter.
        QVERIFY(finished.wait(SORVEX_TEST_WAIT_MS));
        QCOMPARE(finished.last().at(0).toBool(), false);
        // The text of the 503 reply reaches the signal unchanged.
        QCOMPARE(finished.last().at(1).toString(), QStringLiteral("维护中"));
    }
};

SORVEX_TEST_MAIN(IndustryStoreTest)
#include "tst_industrystore.moc"
