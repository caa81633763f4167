/*
 * Drives a MyWorksController against a fake HTTP service and checks the filtered lists, tile data,
 * detail sheets and tab it exposes. JSON built by genJson or FakeVideo::task goes into a route, a
 * store fetches it on refresh, and the controller's models are read afterwards. A route must
 * therefore be set before the refresh that needs it. The stores and the controller are rebuilt for
 * each test. The last test uses the controller inside a QML page instead, to check that the page
 * and the hub agree on one sub-filter.
 */
#include "TestMain.h"

#include "Await.h"
#include "QmlHarness.h"
#include "ServiceFixture.h"

#include "App/SorvexApplication.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoStore.h"
#include "Features/Create/CreateHubController.h"
#include "Features/Create/MyWorksController.h"
#include "Shared/Json.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// The defaults describe a complete job whose image path derives from the id: "x" gives
// "/media/x.png", which tileSource relies on.
QJsonObject genJson(const QString& id, const QString& status, const QJsonObject& extra = {})
{
    QJsonObject job { { "id", id }, { "status", status }, { "model", "seedream-lite" },
        { "prompt", QStringLiteral("灯塔 %1").arg(id) }, { "size", "1024x1024" }, { "n", 1 },
        { "images", QJsonArray { QStringLiteral("/media/%1.png").arg(id) } } };
    // insert replaces the value of an existing key, so extra wins over the defaults: an empty
    // "images" array takes the place of the default one-image list.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        job.insert(it.key(), it.value());
    return job;
}

QJsonObject genList(const QList<QJsonObject>& jobs)
{
    QJsonArray array;
    for (const QJsonObject& job : jobs)
        array.append(job);
    return QJsonObject { { "total", array.size() }, { "generations", array } };
}

// Reads the ids row by row through tileAt, so one comparison checks both which jobs are present
// and their order.
QStringList idsOf(const SucceededJobsModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids << model.tileAt(row).value("id").toString();
    return ids;
}

} // namespace

// Qt Test runs init and cleanup around each test slot, and around each data row of a slot that has
// a _data partner.
class MyWorksTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Borrowed from fixture, which owns it; valid between init and cleanup.
    FakeService* service = nullptr;
    // The controller gets raw pointers to this store and the next, so both have to outlive it.
    std::unique_ptr<GenerationStore> gens;
    std::unique_ptr<VideoStore> videos;
    std::unique_ptr<MyWorksController> works;

    // Returns once the refresh task has finished, so the caller can read the models on its next
    // line.
    void loadImages(const QList<QJsonObject>& jobs)
    {
        service->route("GET", "/api/generate", FakeReply::ok(genList(jobs)));
        awaitTask(gens->refresh(false));
    }
    void loadVideos(const QList<QJsonObject>& tasks)
    {
        FakeVideo::routeList(*service, tasks);
        awaitTask(videos->refresh(false));
    }

private Q_SLOTS:
    // Order matters: the service pointer comes from the fixture, and both stores must exist before
    // the controller is given them.
    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        service = &fixture->service;
        gens = std::make_unique<GenerationStore>(nullptr);
        gens->setLaunchArguments({});
        videos = std::make_unique<VideoStore>(nullptr);
        works = std::make_unique<MyWorksController>();
        works->setGenStore(gens.get());
        works->setVideoStore(videos.get());
    }
    void cleanup()
    {
        // Torn down in the reverse of init: the controller goes before the stores it points to,
        // and the fixture, which owns the service, goes last.
        works.reset();
        videos.reset();
        gens.reset();
        service = nullptr;
        fixture.reset();
    }

    // Only the exact status "succeeded" is a work, in the store's order, for both kinds.
    void onlySucceededJobsInStoreOrder()
    {
        // The testers are attached before the load, so the row signals sent while the lists fill
        // are checked too; QtTest mode turns a breach of the model contract into a test failure.
        QAbstractItemModelTester imageTester(works->images(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester videoTester(works->videos(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "b" differs from a match in case alone: a comparison that ignored case would give a, b,
        // e.
        loadImages({ genJson("a", "succeeded"), genJson("b", "Succeeded"), genJson("c", "failed"),
            genJson("d", "cancelled"), genJson("e", "succeeded") });
        loadVideos({ FakeVideo::task("v1", "failed"), FakeVideo::task("v2", "succeeded"),
            FakeVideo::task("v3", "SUCCEEDED"), FakeVideo::task("v4", "succeeded") });
        QCOMPARE(idsOf(*works->images()), (QStringList { "a", "e" }));
        QCOMPARE(idsOf(*works->videos()), (QStringList { "v2", "v4" }));
        // Read by name through the meta-object, the way QML sees it.
        QCOMPARE(works->images()->property("count").toInt(), 2);
    }

    // A job the poller moves to "succeeded" shows up at its place, as one inserted row.
    void jobTurningSucceededIsInsertedInPlace()
    {
        QAbstractItemModelTester tester(works->images(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // "b" sits between two finished jobs, so its place can be told apart from an append or a
        // prepend.
        loadImages({ genJson("a", "succeeded"), genJson("b", "processing"), genJson("c", "succeeded") });
        QCOMPARE(idsOf(*works->images()), (QStringList { "a", "c" }));
        // The spies start after the load, so the signals of the first fill are not counted.
        QSignalSpy inserted(works->images(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(works->images(), &QAbstractItemModel::modelReset);
        gens->applyUpdate(Json::decode<Generation>(QJsonValue(genJson("b", "succeeded"))));
        QCOMPARE(idsOf(*works->images()), (QStringList { "a", "b", "c" }));
        QCOMPARE(inserted.count(), 1);
        // Argument 1 of rowsInserted is the first new row: "b" has to land at row 1, between "a"
        // at 0 and "c", which moves to 2.
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        // A reset would leave the same ids, but a view would drop and rebuild all its tiles.
        QCOMPARE(reset.count(), 0);
    }

    // The aspect is width over height, held within 0.5 to 2: 1536/1024 gives 1.5, 3000/1000 is cut
    // from 3 to 2, and 500/2000 is raised from 0.25 to 0.5. A size that gives no usable ratio
    // counts as square.
    void tileAspect_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("aspect");
        QTest::newRow("square") << "1024x1024" << 1.0;
        QTest::newRow("landscape 3:2") << "1536x1024" << 1.5;
        QTest::newRow("wider than 2:1") << "3000x1000" << 2.0;
        QTest::newRow("taller than 1:2") << "500x2000" << 0.5;
        QTest::newRow("unparsable") << "auto" << 1.0;
        QTest::newRow("zero height") << "1024x0" << 1.0;
    }
    void tileAspect()
    {
        QFETCH(QString, size);
        Generation gen;
        gen.size = size;
        // QTEST compares with the "aspect" column of the current row.
        QTEST(MyWorksController::tileAspect(gen), "aspect");
    }

    // What a tile loads: thumbUrl first (an empty one means the placeholder,
    // images or not), else the first image; service paths join the base URL.
    void tileSource_data()
    {
        // Passed to genJson as its extra fields, so a row states just what differs from the
        // default job.
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("source"); // relative to the base URL unless absolute; empty = placeholder
        QTest::newRow("thumb with slash") << QJsonObject { { "thumbUrl", "/media/a.jpg" } } << "media/a.jpg";
        QTest::newRow("thumb without slash") << QJsonObject { { "thumbUrl", "media/a.jpg" } } << "media/a.jpg";
        QTest::newRow("absolute thumb") << QJsonObject { { "thumbUrl", "https://cdn.example/t.jpg" } }
                                        << "https://cdn.example/t.jpg";
        // The default image is still in the job here; the empty thumbUrl outranks it. In the next
        // row the key is absent, and the image is used.
        QTest::newRow("empty thumb, images") << QJsonObject { { "thumbUrl", "" } } << "";
        QTest::newRow("no thumb, images") << QJsonObject {} << "media/x.png";
        QTest::newRow("nothing") << QJsonObject { { "images", QJsonArray {} } } << "";
    }
    void tileSource()
    {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, source);
        loadImages({ genJson("x", "succeeded", extra) });
        const QUrl url = works->images()->tileAt(0).value("source").toUrl();
        // An expected value starting with "http" is compared as it stands; other non-empty ones
        // are first resolved against the service's base URL.
        if (source.isEmpty())
            QVERIFY2(url.isEmpty(), qPrintable(url.toString()));
        else if (source.startsWith("http"))
            QCOMPARE(url, QUrl(source));
        else
            QCOMPARE(url, service->baseUrl().resolved(QUrl(source)));
    }

    // Video cards: the parameter line, and the poster only from thumbUrl.
    void videoCard()
    {
        QJsonObject withPoster = FakeVideo::task("v1", "succeeded");
        withPoster.insert("thumbUrl", "/media/v1.jpg");
        QJsonObject withoutPoster = FakeVideo::task("v2", "succeeded");
        // A first frame is present, yet the card has to stay without a poster.
        withoutPoster.insert("firstFrameUrl", "/media/frame.jpg");
        loadVideos({ withPoster, withoutPoster });
        const QVariantMap first = works->videos()->tileAt(0);
        QCOMPARE(first.value("paramLine").toString(), QStringLiteral("5s · 16:9 · 720p"));
        QCOMPARE(first.value("source").toUrl(), service->baseUrl().resolved(QUrl("media/v1.jpg")));
        QVERIFY(works->videos()->tileAt(1).value("source").toUrl().isEmpty());
    }

    // A tap opens the sheet of exactly that job; closing and tapping another opens the other.
    void tapOpensThatJobsSheet()
    {
        loadImages({ genJson("a", "succeeded"), genJson("b", "failed"), genJson("c", "succeeded") });
        loadVideos({ FakeVideo::task("v1", "succeeded"), FakeVideo::task("v2", "succeeded") });
        // Rows count succeeded jobs, not stored ones: row 1 is "c", while index 1 of the loaded
        // list is the failed "b".
        works->openImage(1);
        QCOMPARE(works->detailGen()->id, QStringLiteral("c"));
        works->closeImage();
        QVERIFY(!works->detailGen());
        works->openImage(0);
        QCOMPARE(works->detailGen()->id, QStringLiteral("a"));
        // Image and video details are held apart: opening a video leaves detailGen at "a", as the
        // last check confirms.
        works->openVideo(1);
        QCOMPARE(works->detailTask()->id, QStringLiteral("v2"));
        works->openImage(7); // outside the list: nothing changes
        QCOMPARE(works->detailGen()->id, QStringLiteral("a"));
    }

    // Shown: images reload first, then videos.
    void refreshLoadsImagesThenVideos()
    {
        service->route("GET", "/api/generate", FakeReply::ok(genList({ genJson("a", "succeeded") })));
        FakeVideo::routeList(*service, { FakeVideo::task("v1", "succeeded") });
        awaitTask(works->refreshStores());
        QStringList paths;
        for (const RecordedRequest& request : service->requests())
            paths << request.path;
        // Comparing the whole log checks the order and also that neither list is requested twice.
        QCOMPARE(paths, (QStringList { "/api/generate", "/api/video" }));
        QCOMPARE(works->images()->rowCount(), 1);
        QCOMPARE(works->videos()->rowCount(), 1);
    }

    // Tab names match exactly, case included. A refused value leaves the tab as it was and sends
    // no tabChanged, hence one signal for three calls.
    void tabRefusesUnknownValues()
    {
        QSignalSpy changed(works.get(), &MyWorksController::tabChanged);
        works->setTab("video");
        works->setTab("Video");
        works->setTab("audio");
        QCOMPARE(works->tab(), QStringLiteral("video"));
        QCOMPARE(changed.count(), 1);
    }

    // In the hub the view follows the hub's sub-filter and writes its own taps back.
    void followsTheHubsSubFilter()
    {
        QmlHarness harness("dark");
        harness.makeApp();
        CreateHubController hub;
        QObject* page
            = harness.loadData("import QtQuick\nimport Sorvex\nMyWorksContent { width: 900; height: 640 }\n", {});
        QVERIFY2(page, qPrintable(harness.error()));
        page->setProperty("tabOwner", QVariant::fromValue(static_cast<QObject*>(&hub)));
        // This is the page's own controller, not the works member, whose tab plays no part here.
        auto* controller = page->property("controller").value<MyWorksController*>();
        QVERIFY(controller);
        // With an owner set, the page hides its own filter, since the hub's takes over.
        QCOMPARE(page->property("showsFilter").toBool(), false);
        // First direction, from hub to page; the selectTab call below tests the way back.
        hub.setWorksTab("video");
        QCOMPARE(controller->tab(), QStringLiteral("video"));
        // The call's success is not checked here, but a call that failed to arrive would leave the
        // hub at "video" and fail the next line.
        QMetaObject::invokeMethod(page, "selectTab", Q_ARG(QString, "image"));
        QCOMPARE(hub.worksTab(), QStringLiteral("image"));
        QCOMPARE(controller->tab(), QStringLiteral("image"));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

// The moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file.
SORVEX_TEST_MAIN(MyWorksTest)
#include "tst_myworks.moc"
