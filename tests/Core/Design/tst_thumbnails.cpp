/*
 * Exercises the thumbnail view and its cache end to end: pictures are drawn and encoded in memory,
 * served by a fake HTTP service, and loaded by views placed in a window that is never shown. Each
 * test gets a fresh service and window and an emptied shared cache, because that cache outlives a
 * single test. A view starts its work once it is complete and has a window, then reports through
 * its phase, which the tests either poll or read at once where no request should be needed. The
 * downsampling and eviction rules are tested directly on the cache class, without a view.
 */
#include "ImageFixtures.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/NRThumbView.h"
#include "Core/Design/ThumbCache.h"

#include <QQuickWindow>
#include <QSignalSpy>

namespace {
// The transformation is only written as a tag; the pixels stay stored as drawn, so a 400 × 200
// picture remains 400 × 200 in the bytes whatever the tag says.
QByteArray encoded(QSize size, const char* format = "jpeg",
    QImageIOHandler::Transformations transform = QImageIOHandler::TransformationNone)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // A marker in the top-left corner shows where the picture's top ends up.
    for (int y = 0; y < size.height() / 4; ++y)
        for (int x = 0; x < size.width() / 4; ++x)
            image.setPixel(x, y, qRgb(250, 20, 20));
    return ImageFixtures::encode(image, format, 90, transform);
}

FakeReply picture(const QByteArray& bytes, int status = 200)
{
    return FakeReply::text(status, bytes, "image/jpeg");
}
} // namespace

class ThumbnailsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture, so it is valid only between init and cleanup.
    FakeService* service = nullptr;
    std::unique_ptr<QQuickWindow> window;

    // The setters run between classBegin and componentComplete, as they would when QML creates the
    // item, so URL and target size are both known before the view acts on them. With attach false
    // the view belongs to the window object but is in no scene.
    NRThumbView* makeView(const QUrl& url, qreal target, bool attach = true)
    {
        auto* view = new NRThumbView;
        // A parent item does not own the view; the window does.
        view->setParent(window.get());
        static_cast<QQmlParserStatus*>(view)->classBegin();
        view->setUrl(url);
        view->setTargetPixels(target);
        static_cast<QQmlParserStatus*>(view)->componentComplete();
        if (attach)
            view->setParentItem(window->contentItem());
        return view;
    }

    static bool waitForPhase(NRThumbView* view, NRThumbView::Phase phase)
    {
        return QTest::qWaitFor([&] { return view->phase() == phase; }, SORVEX_TEST_WAIT_MS);
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::ClientOnly);
        fixture->begin();
        service = &fixture->service;
        window = std::make_unique<QQuickWindow>();
        // A picture left by an earlier test could otherwise answer a load, and the request counts
        // would be wrong.
        NRThumbCache::shared().clear();
    }
    void cleanup()
    {
        // The window deletes the views it owns, so it goes while the service they load from still
        // exists.
        window.reset();
        service = nullptr;
        fixture.reset();
    }

    void downsample_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("target");
        QTest::addColumn<QSize>("expected");
        // The longer side is brought to the target and the other follows: 3000 × 256 / 4000 = 192.
        QTest::newRow("landscape") << encoded({ 4000, 3000 }) << 256.0 << QSize(256, 192);
        QTest::newRow("fraction truncated") << encoded({ 400, 400 }, "png") << 100.9 << QSize(100, 100);
        QTest::newRow("smaller keeps its size") << encoded({ 120, 80 }) << 256.0 << QSize(120, 80);
        // Stored 400 × 200, tagged to rotate: comes out upright as 100 × 200.
        QTest::newRow("orientation tag") << encoded({ 400, 200 }, "jpeg", QImageIOHandler::TransformationRotate90)
                                         << 200.0 << QSize(100, 200);
        // Bytes that do not decode give a null image, whose size is 0 × 0.
        QTest::newRow("html is no picture") << QByteArray("<html>502 Bad Gateway</html>") << 256.0 << QSize(0, 0);
    }
    void downsample()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, target);
        QFETCH(QSize, expected);
        const QImage image = NRThumbCache::downsample(bytes, target);
        QCOMPARE(image.size(), expected);
    }

    void orientationPutsTheTopRight()
    {
        const QImage image
            = NRThumbCache::downsample(encoded({ 400, 200 }, "jpeg", QImageIOHandler::TransformationRotate90), 200.0);
        // Rotated 90° clockwise, the marker moves from the top-left to the top-right.
        QVERIFY(qRed(image.pixel(image.width() - 5, 5)) > 200);
        // The upright thumbnail is 100 × 200 and the marker covers its rightmost 25 columns and
        // top 50 rows, so x = 95 lies inside it and x = 5 lies in the cyan, which has no red. The
        // wide thresholds leave room for JPEG loss.
        QVERIFY(qRed(image.pixel(5, 5)) < 100);
    }

    void loadsOnceThenServesFromCache()
    {
        service->route("GET", "/a.jpg", picture(encoded({ 800, 600 })));
        const QUrl url = service->baseUrl().resolved(QUrl("/a.jpg?v=1"));
        NRThumbView* first = makeView(url, 64);
        QVERIFY(waitForPhase(first, NRThumbView::Success));
        QCOMPARE(first->imageSize(), QSize(64, 48));
        QCOMPARE(service->count("GET", "/a.jpg"), 1);

        // A second view of the URL, even asking for more pixels, gets the cached thumbnail at once.
        NRThumbView* second = makeView(url, 512);
        // Checked without waiting: a cache hit must settle the phase before makeView returns. The
        // size stays 64 × 48 although 512 was asked for, so the target size is no part of the
        // cache key.
        QCOMPARE(second->phase(), NRThumbView::Success);
        QCOMPARE(second->imageSize(), QSize(64, 48));
        QCOMPARE(service->count("GET", "/a.jpg"), 1);
    }

    void failures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        // The body would decode, so only the 404 status can make this row fail.
        QTest::newRow("error status with a picture body") << picture(encoded({ 50, 50 }), 404);
        QTest::newRow("html error page") << FakeReply::text(200, "<html>oops</html>");
        QTest::newRow("server error") << FakeReply::text(500, "");
    }
    void failures()
    {
        QFETCH(FakeReply, reply);
        service->route("GET", "/b.jpg", reply);
        const QUrl url = service->baseUrl().resolved(QUrl("/b.jpg"));
        NRThumbView* view = makeView(url, 64);
        QVERIFY(waitForPhase(view, NRThumbView::Failure));
        // A failure leaves nothing in the cache that a later view could take for a result.
        QVERIFY(!NRThumbCache::shared().find(url));
    }

    void noUrlFailsWithoutRequest()
    {
        NRThumbView* view = makeView(QUrl(), 64);
        QCOMPARE(view->phase(), NRThumbView::Failure);
        QVERIFY(service->requests().isEmpty());
    }

    void newUrlKeepsOldPictureUntilItsLoadEnds()
    {
        service->route("GET", "/one.jpg", picture(encoded({ 100, 100 })));
        service->route("GET", "/two.jpg", FakeReply::text(404, "").heldBack());
        NRThumbView* view = makeView(service->baseUrl().resolved(QUrl("/one.jpg")), 64);
        QVERIFY(waitForPhase(view, NRThumbView::Success));
        view->setUrl(service->baseUrl().resolved(QUrl("/two.jpg")));
        // While the new picture is on its way, the old one stays.
        QVERIFY(service->waitForHeld("GET", "/two.jpg"));
        QCOMPARE(view->phase(), NRThumbView::Success);
        QVERIFY(!view->image().isNull());
        QVERIFY(service->release("GET", "/two.jpg"));
        QVERIFY(waitForPhase(view, NRThumbView::Failure));
    }

    void leavingTheWindowCancelsAndComingBackLoadsAgain()
    {
        service->route("GET", "/c.jpg", picture(encoded({ 100, 100 })).heldBack());
        const QUrl url = service->baseUrl().resolved(QUrl("/c.jpg"));
        NRThumbView* view = makeView(url, 64);
        // The request must have reached the service first, or there would be no transfer to
        // abandon.
        QVERIFY(service->waitForHeld("GET", "/c.jpg"));
        // Leaving the window gives the transfer up: the service sees it go.
        QSignalSpy abandoned(service, &FakeService::abandoned);
        view->setParentItem(nullptr);
        QVERIFY(abandoned.wait(SORVEX_TEST_WAIT_MS));
        QCOMPARE(abandoned.first().first().value<RecordedRequest>().path, QStringLiteral("/c.jpg"));
        QCOMPARE(view->phase(), NRThumbView::Empty);
        QVERIFY(!NRThumbCache::shared().find(url));
        // Replaces the held reply, so the second request is answered straight away.
        service->route("GET", "/c.jpg", picture(encoded({ 100, 100 })));
        view->setParentItem(window->contentItem());
        QVERIFY(waitForPhase(view, NRThumbView::Success));
        // The abandoned request counts too, so two means exactly one new load after the return.
        QCOMPARE(service->count("GET", "/c.jpg"), 2);
        delete view;
    }

    void cacheKeepsItsByteBudgetLeastRecentlyUsedFirst()
    {
        // Room for exactly three tiles: 100 × 100 pixels of 4 bytes are 40,000 bytes each, 120,000
        // in all.
        NRThumbCache cache(3 * 100 * 100 * 4);
        QImage tile(100, 100, QImage::Format_ARGB32);
        tile.fill(Qt::red);
        cache.insert(QUrl("http://x/1"), tile);
        cache.insert(QUrl("http://x/2"), tile);
        cache.insert(QUrl("http://x/3"), tile);
        QVERIFY(cache.find(QUrl("http://x/1"))); // 1 is now the most recently used
        // A fourth tile would bring the total to 160,000 bytes, so one must go: 2, because the
        // lookup above moved 1 ahead of it.
        cache.insert(QUrl("http://x/4"), tile);
        QVERIFY(cache.totalBytes() <= 3 * 100 * 100 * 4);
        QVERIFY(cache.find(QUrl("http://x/1")));
        QVERIFY(!cache.find(QUrl("http://x/2")));
        QVERIFY(cache.find(QUrl("http://x/4")));
        // An entry larger than the budget is not kept, and evicts nothing.
        cache.insert(QUrl("http://x/big"), QImage(1000, 1000, QImage::Format_ARGB32));
        QVERIFY(!cache.find(QUrl("http://x/big")));
        // Tiles 1, 3 and 4 are left; the 4,000,000-byte picture pushed none of them out.
        QCOMPARE(cache.count(), 3);
    }
};

SORVEX_TEST_MAIN(ThumbnailsTest)
#include "tst_thumbnails.moc"
