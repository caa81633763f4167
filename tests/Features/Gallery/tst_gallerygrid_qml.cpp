/*
 * Loads gallery pages into a real window and checks what they build, say, ask for and draw. Each
 * test makes a QmlHarness, lets it make the app, then loads a page given as a QML string, whose
 * bindings mostly reach the store through App. Works come either straight from the test, appended
 * to the store's model, or as replies of the fixture's fake service. The checks then read QML
 * properties by name, count objects by type or requests by page, or sample pixels. A test that
 * appends works does so before its page loads, so the page starts out with them.
 */
#include "AccessibleNames.h"
#include "ImageFixtures.h"
#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/State/GalleryStore.h"
#include "Shared/APIError.h"

#include <QAccessible>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

// A statically linked plugin is left out unless something refers to it. The macro declares a
// symbol with external linkage, so it has to stay outside the unnamed namespace below.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// Positive pixels zoom in and negative ones zoom out in the zoom test below; the point is in
// window coordinates.
void wheel(QQuickWindow* window, QPointF at, int pixels)
{
    // The angle is twice the pixel distance, so both deltas always point the same way: 120 pixels
    // go with an angle of 240, two notches of a common wheel.
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(0, pixels), QPoint(0, pixels * 2), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once and takes no ownership, so the event can live on the stack;
    // postEvent would need one from the heap.
    QCoreApplication::sendEvent(window, &event);
}
} // namespace

// The gallery's views with real items: the latest feed's grid with a very
// long list makes only the rows in view; the open work's picture zooms.
class GalleryGridQmlTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

private Q_SLOTS:
    // Qt Test runs init before each test function and cleanup after it, also when a check has
    // failed and returned early, so every test gets a newly begun fixture.
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void longListMakesOnlyRowsInView()
    {
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        GalleryStore* store = app.galleryStore();
        QList<GalleryWork> works;
        // Portrait and landscape sizes take turns, so the feed has to lay out tiles of unequal
        // shape.
        for (int i = 0; i < 10000; ++i) {
            GalleryWork w;
            w.id = QStringLiteral("w%1").arg(i);
            w.prompt = QStringLiteral("p%1").arg(i);
            w.size = i % 2 ? QStringLiteral("1024x1536") : QStringLiteral("1344x768");
            works.append(w);
        }
        store->worksModel()->append(works);
        QVERIFY2(harness.loadPage("Item { anchors.fill: parent; "
                                  "GalleryPageController { id: c; store: App.galleryStore; appState: App.appState } "
                                  "GalleryFeed { objectName: \"feed\"; anchors.fill: parent; page: c; "
                                  "store: App.galleryStore; works: App.galleryStore.works; latest: true } }"),
            qPrintable(harness.error()));
        QVERIFY(harness.frame());
        auto* feed = harness.find<QQuickItem>(QStringLiteral("feed"));
        QVERIFY(feed);
        // The column count is read from the feed's own model, so the bounds below hold for
        // whatever number of columns it chose.
        const int columns = feed->property("model").value<QObject*>()->property("columns").toInt();
        QVERIFY(columns >= 1);
        // At most six rows' worth may exist: with 4 columns that is 24 cells out of 10000 works.
        // The lower bound keeps an empty feed from passing.
        const qsizetype cells = harness.objectsOfType(QStringLiteral("GalleryCell")).size();
        QVERIFY2(cells > 0 && cells <= columns * 6, qPrintable(QString::number(cells)));
        // Scrolled to the end, the last rows are made and the early ones are gone.
        QMetaObject::invokeMethod(feed, "positionViewAtEnd");
        QVERIFY(harness.frame());
        // The same bound as before the jump, so cells kept from the top and cells made at the end
        // must fit into six rows together.
        const qsizetype afterScroll = harness.objectsOfType(QStringLiteral("GalleryCell")).size();
        QVERIFY2(afterScroll > 0 && afterScroll <= columns * 6, qPrintable(QString::number(afterScroll)));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Under an empty feed, why it could not load (or that it holds nothing)
    // reaches screen readers, not only the eye: the text comes after the
    // feed is shown, and changes.
    void statusTextIsRead()
    {
        // Turns accessibility on without a screen reader being attached, before the page exists.
        QAccessible::setActive(true);
        QmlHarness harness(QStringLiteral("light"));
        harness.makeApp();
        QVERIFY2(harness.loadPage("property string why: \"\"\n"
                                  "Item { anchors.fill: parent; "
                                  "GalleryPageController { id: c; store: App.galleryStore; appState: App.appState } "
                                  "GalleryFeed { anchors.fill: parent; page: c; store: App.galleryStore; "
                                  "works: App.galleryStore.works; status: GalleryPageController.Empty; "
                                  "emptyText: why } }"),
            qPrintable(harness.error()));
        QVERIFY(harness.frame());
        // Two texts in turn: the first shows that a text set after loading arrives, the second
        // that a later change replaces it.
        for (const QString& text : { APIError::networkFailureText, QStringLiteral("广场还很安静") }) {
            harness.root()->setProperty("why", text);
            QTRY_VERIFY2(accessibleNames(harness.window()).contains(text),
                qPrintable(accessibleNames(harness.window()).join(u'\n')));
        }
        // The old text must be gone, not read out beside the new one.
        QVERIFY(!accessibleNames(harness.window()).contains(APIError::networkFailureText));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
        QAccessible::setActive(false);
    }

    // The open work's picture zooms from half its fitted size to four times
    // it, however far the wheel turns; enlarged, a drag moves the picture and
    // leaves the detail open.
    void detailPictureZoomsWithinItsBounds()
    {
        QmlHarness harness(QStringLiteral("dark"));
        SorvexApplication& app = harness.makeApp();
        GalleryWork work;
        work.id = QStringLiteral("w1");
        work.prompt = QStringLiteral("雨夜霓虹");
        work.size = QStringLiteral("1024x1024");
        work.images = QStringList { QStringLiteral("/img/w1.png") };
        app.galleryStore()->worksModel()->append({ work });
        QVERIFY2(harness.loadPage("GalleryDetailOverlay { objectName: \"overlay\"; anchors.fill: parent; "
                                  "work: App.galleryStore.works.get(0) }"),
            qPrintable(harness.error()));
        QVERIFY(harness.frame());
        QObject* overlay = harness.find(QStringLiteral("overlay"));
        QVERIFY(overlay);
        // The overlay is known here only as a QObject, so its signal is named by string. Watching
        // starts before any input is sent.
        QSignalSpy closed(overlay, SIGNAL(closed()));
        const QList<QObject*> zoomables = harness.objectsOfType(QStringLiteral("ZoomableImage"), true);
        QCOMPARE(zoomables.size(), 1);
        auto* picture = qobject_cast<QQuickItem*>(zoomables.first());
        auto* zoom = picture->property("zoom").value<QObject*>();
        QVERIFY(zoom);
        QQuickWindow* window = harness.window();
        // Taken once, before any zooming, and used for the wheel, the double click and the start
        // of the drag.
        const QPointF centre = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2));
        const auto scale = [zoom] { return zoom->property("scale").toReal(); };

        // Far more turns than the range needs, so landing on exactly 4.0 shows a limit and not a
        // lucky step. The way back crosses the whole range, from 4.0 to 0.5.
        for (int i = 0; i < 20; ++i)
            wheel(window, centre, 120);
        QCOMPARE(scale(), 4.0);
        for (int i = 0; i < 20; ++i)
            wheel(window, centre, -200);
        QCOMPARE(scale(), 0.5);

        // Double click from below the fitted size enlarges to twice.
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTRY_COMPARE(scale(), 2.0);
        QVERIFY(harness.frame());
        // Ten moves of 20 pixels make 200, and the offset must be the full 200: nothing may be
        // lost to the distance a drag needs before it is recognised.
        const QPoint from = centre.toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(window, from + QPoint(0, step * 20));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 200));
        QCOMPARE(zoom->property("offsetY").toReal(), 200.0);
        QCOMPARE(overlay->property("settled").toBool(), true);
        QVERIFY(closed.isEmpty());
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The latest feed's next page fails while its last row is in view: the
    // feed says why under its tiles and asks no more, however often it lays
    // itself out, until "重试"; the feed of the other tab asks nothing.
    void failedPageWaitsForRetry()
    {
        FakeService& service = fixture.service;
        bool fails = true;
        // The handler holds fails by reference, so the test can change the answer later without a
        // new route. A request without a page number reads as 0 and is served like a first page.
        service.routeHandler("GET", "/api/gallery", [&fails](const RecordedRequest& request) {
            QJsonArray works;
            const int number = request.query.queryItemValue("page").toInt();
            if (number > 1 && fails)
                return FakeReply::fail(500, QStringLiteral("服务繁忙"));
            // Ids carry the page number, w1-0 to w2-2, so the two pages give six distinct works.
            for (int i = 0; i < 3; ++i)
                works.append(QJsonObject { { "id", QStringLiteral("w%1-%2").arg(number).arg(i) }, { "prompt", "p" },
                    { "model", "m" }, { "size", "1024x1024" } });
            return FakeReply::ok(QJsonObject {
                { "total", 6 }, { "page", number }, { "pageSize", 3 }, { "hasMore", number < 2 }, { "works", works } });
        });
        // Counts failed and answered requests alike; each comparison adds 0 or 1.
        const auto secondPages = [&service] {
            int n = 0;
            for (const RecordedRequest& request : service.requestsTo("GET", "/api/gallery"))
                n += request.query.queryItemValue("page") == "2";
            return n;
        };
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        GalleryStore* store = app.galleryStore();
        store->setTab(GalleryStore::Tab::Latest);
        QVERIFY2(harness.loadPage("Item { anchors.fill: parent; "
                                  "GalleryPageController { id: c; store: App.galleryStore; appState: App.appState } "
                                  "GalleryFeed { anchors.fill: parent; page: c; store: App.galleryStore; "
                                  "works: App.galleryStore.works; latest: true; status: c.latestStatus; "
                                  "emptyText: c.latestEmptyText; failure: c.latestFailure; "
                                  "onRetryRequested: c.retryNextPage() } }"),
            qPrintable(harness.error()));
        // One call here, yet two pages are asked for below: the loaded page must make the other
        // request itself.
        store->startLoadNextPage(false);
        QTRY_VERIFY(secondPages() >= 1);
        QQuickWindow* window = harness.window();
        QTRY_VERIFY(WindowDriver::findVisible(window, "pageFooterFailure"));
        QCOMPARE(WindowDriver::findVisible(window, "pageFooterFailure")->property("text").toString(),
            QStringLiteral("服务繁忙"));
        // The failure leaves the first page's works in place.
        QCOMPARE(store->works().size(), 3);

        // Nobody acts.
        fixture.clock().advance(10 * 60 * 1000);
        // Several rounds of frames and syncs after the clock's jump give a repeated request the
        // chance to show up before the count is taken.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(harness.frame());
            QVERIFY(fixture.sync());
        }
        // Exactly one now, where the wait above accepted one or more.
        QCOMPARE(secondPages(), 1);

        // Changed before the click, so the retried request is already answered with works.
        fails = false;
        WindowDriver::clickVisible(window, "pageFooterRetry");
        QTRY_COMPARE(store->works().size(), 6);
        QTRY_VERIFY(!WindowDriver::findVisible(window, "pageFooterFailure"));
        // The failed request and the retried one.
        QCOMPARE(secondPages(), 2);

        // Behind the other tab, the feed asks for nothing, even with more to come.
        store->setTab(GalleryStore::Tab::ForYou);
        store->startReload(false);
        // The list held six works before the reload, so waiting for three makes sure the new first
        // page has arrived. Its hasMore is true, which gives the feed something it could ask for.
        QTRY_VERIFY(!store->isLoading() && store->works().size() == 3);
        QVERIFY(harness.frame());
        QVERIFY(fixture.sync());
        QCOMPARE(secondPages(), 2);
        service.reset(); // the handler holds this function's locals
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A tile's picture has round corners under the software renderer too,
    // where no mask effect draws: what lies behind shows in the corners.
    void pictureCornersAreRound()
    {
        // One plain colour, so scaling or cropping to the 200 by 160 item can't change what is
        // sampled.
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        fixture.service.route(
            "GET", "/img/red.png", FakeReply::text(200, ImageFixtures::encode(red, "png"), "image/png"));
        const QByteArray url = fixture.service.baseUrl().toString().toUtf8() + "/img/red.png";
        QmlHarness harness(QStringLiteral("light"));
        harness.makeApp();
        QVERIFY2(harness.loadPage("Rectangle { color: \"white\"; width: 240; height: 240; "
                                  "GalleryPicture { objectName: \"picture\"; x: 20; y: 20; width: 200; height: 160; "
                                  "radius: 40; url: \""
                     + url + "\" } }"),
            qPrintable(harness.error()));
        auto* picture = harness.find<QQuickItem>(QStringLiteral("picture"));
        QVERIFY(picture);
        // The picture comes over HTTP from the fake service, so it is not there as soon as the
        // page is.
        QTRY_VERIFY(picture->property("ready").toBool());
        QVERIFY(harness.frame());
        const QImage shown = harness.window()->grabWindow();
        const qreal dpr = harness.window()->devicePixelRatio();
        // Takes item coordinates; the grabbed image is in device pixels, hence the factor.
        const auto at = [&](qreal x, qreal y) {
            const QPointF p = picture->mapToScene(QPointF(x, y)) * dpr;
            return shown.pixelColor(p.toPoint());
        };
        // Each point lies 3 pixels in from both sides. With radius 40 the arc's centre is at (40,
        // 40), so (3, 3) is about 52 away from it and outside the curve.
        for (const QPointF corner : { QPointF(3, 3), QPointF(197, 3), QPointF(3, 157), QPointF(197, 157) })
            QCOMPARE(at(corner.x(), corner.y()), QColor(Qt::white));
        // The middles of two edges, also 3 pixels in, must be red: the picture reaches its sides
        // and only the corners are cut.
        for (const QPointF inside : { QPointF(100, 80), QPointF(3, 80), QPointF(100, 3), QPointF(40, 40) })
            QCOMPARE(at(inside.x(), inside.y()), QColor(Qt::red));
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class.
SORVEX_TEST_MAIN(GalleryGridQmlTest)
#include "tst_gallerygrid_qml.moc"
