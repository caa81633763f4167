/*
 * Walks through the gallery and home pages on generated data: a signed-in session in the full
 * window, then a guest with just the gallery view loaded. Small builders turn an index into a
 * work, a job or a prompt, and the same index picks the picture served for it, so tiles, details
 * and images agree. In the signed-in session a handler answers the latest feed according to the
 * query. Searches wait on the fixture's clock, which the test has to advance after changing the
 * text.
 */
#include "ImageFixtures.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Home/HomeController.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using Screen = RootController::Screen;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

// The link between the data and the picture routes: an index used in a work, job or prompt must
// also be routed by routePictures.
QString picturePath(int i)
{
    return QStringLiteral("/img/w%1.png").arg(i);
}

// The fields vary with the index so that one page mixes the cases. Work 0 is 1024x1536, has no
// author and is not liked; work 1 is 1344x768, by 小林, with one like that is the user's own.
QJsonObject work(int i)
{
    // Portrait, landscape and square take turns, which gives the feed tiles of different heights.
    static const char* sizes[] = { "1024x1536", "1344x768", "1024x1024" };
    return QJsonObject { { "id", QStringLiteral("w%1").arg(i) }, { "num", i + 1 },
        { "prompt", QStringLiteral("雨夜霓虹街角的第 %1 张").arg(i) }, { "model", "seedream-pro" },
        { "size", sizes[i % 3] }, { "likeCount", i }, { "likedByMe", i % 4 == 1 }, { "thumb", picturePath(i) },
        { "images", QJsonArray { picturePath(i) } }, { "author", i % 2 ? QJsonValue("小林") : QJsonValue() } };
}

// Builds a reply with `count` works starting at index `from`; a count of 0 gives an empty feed.
// Whether there is more to load is said by hasMore, as the total is the same for each reply.
QJsonObject page(int from, int count, bool hasMore)
{
    QJsonArray works;
    for (int i = from; i < from + count; ++i)
        works.append(work(i));
    return QJsonObject { { "total", 100 }, { "page", 1 }, { "pageSize", 12 }, { "hasMore", hasMore },
        { "works", works } };
}

// Job 0 is still rendering and has no picture yet; the others are finished with one each. Home
// thus gets both kinds in one list.
QJsonObject job(int i)
{
    return QJsonObject { { "id", QStringLiteral("g%1").arg(i) }, { "status", i == 0 ? "rendering" : "succeeded" },
        { "model", "seedream-pro" }, { "prompt", QStringLiteral("海边灯塔第 %1 版").arg(i) }, { "size", "1024x1024" },
        { "n", 1 }, { "images", i == 0 ? QJsonArray {} : QJsonArray { picturePath(i) } } };
}

// A count of 0 stands for an empty library, which the home page shows with a text of its own.
QJsonObject promptsData(int count)
{
    QJsonArray prompts;
    for (int i = 0; i < count; ++i)
        prompts.append(QJsonObject { { "id", QStringLiteral("p%1").arg(i) },
            { "title", QStringLiteral("霓虹咒语 %1").arg(i) },
            { "prompt", QStringLiteral("赛博朋克城市夜景，霓虹倒映在积水里，第 %1 句").arg(i) },
            { "model", "seedream-pro" }, { "size", i % 2 ? "1024x1536" : "1344x768" }, { "thumb", picturePath(i) } });
    return QJsonObject { { "total", count }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false },
        { "prompts", prompts } };
}

/// A small picture with something to look at, its colours drawn from `i`.
QByteArray picturePng(int i)
{
    QImage image(120, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 120, 120);
    // The hue has to stay within 0 to 359, hence the remainder. For i = 8 the first colour is 376
    // % 360 = 16 and the second 526 % 360 = 166.
    gradient.setColorAt(0, QColor::fromHsv((i * 47) % 360, 180, 220));
    gradient.setColorAt(1, QColor::fromHsv((i * 47 + 150) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(60, 60), 22, 22);
    // Ends the painting before the image is read by the encoder.
    painter.end();
    return ImageFixtures::encode(image, "png");
}

// Returns an empty string while the text is not on screen, so a waiting comparison simply goes on
// polling instead of reading through a null item.
QString emptyText(QQuickWindow* window)
{
    QQuickItem* text = findVisible(window, "feedEmptyText");
    return text ? text->property("text").toString() : QString();
}
} // namespace

// The gallery and home road through the real window, signed in against the
// fake service: the for-you feed with its banner, the latest feed with a
// search that finds nothing and one that fails, a work opened and closed,
// then the home page empty, refreshed with Ctrl+R into a full one, and a
// prompt card's preview. A guest's gallery page shows its own banner and the
// empty latest feed. With SORVEX_ROAD_SHOTS=<dir> the window is saved at
// every step.
class GalleryRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("gallery-") };

    // Covers indices 0 to 39. The highest one used is 35, the last work on the third page of the
    // latest feed; data with higher indices would need more routes.
    void routePictures()
    {
        for (int i = 0; i < 40; ++i)
            service.route("GET", picturePath(i), FakeReply::text(200, picturePng(i), "image/png"));
    }

private Q_SLOTS:
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void galleryRoad_data() { addAppearanceRows(); }
    void galleryRoad()
    {
        QFETCH(QString, appearance);
        routePictures();
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        service.route("GET", "/api/industries", FakeReply::ok(QJsonObject { { "industries", QJsonArray {} } }));
        service.route("GET", "/api/prompts", FakeReply::ok(promptsData(0)));
        // Works 20 to 24, which are not on the first page of the latest feed (0 to 11), so the two
        // feeds can be told apart.
        QJsonObject forYou = page(20, 5, false);
        forYou.insert("mode", "forYou");
        forYou.insert("profileSummary", "你偏爱夜景与霓虹");
        service.route("GET", "/api/gallery/for-you", FakeReply::ok(forYou));
        // Answers by query: the search "坏" fails, any other search finds nothing, and no search
        // gives a page. The failing word has to be tested first, as it is also a search that is
        // not empty.
        service.routeHandler("GET", "/api/gallery", [](const RecordedRequest& request) {
            // The search text arrives percent-encoded and is fully decoded before it is compared
            // with the Chinese words.
            const QString q = request.query.queryItemValue("q", QUrl::FullyDecoded);
            if (q == QStringLiteral("坏"))
                return FakeReply::fail(500, QStringLiteral("服务繁忙，请稍后重试"));
            if (!q.isEmpty())
                return FakeReply::ok(page(0, 0, false));
            const int number = request.query.queryItemValue("page").toInt();
            // Pages count from 1: page 1 holds works 0 to 11, page 2 holds 12 to 23, and page 3
            // holds 24 to 35 and reports that nothing follows.
            return FakeReply::ok(page((number - 1) * 12, 12, number < 3));
        });

        RoadRun run;
        SorvexApplication::Options options;
        options.section = AppSection::Gallery;
        QVERIFY(run.start(appearance, options));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        GalleryStore* store = run.app->galleryStore();

        // The for-you feed, signed in: the summary and "换一批".
        QTRY_COMPARE_WITH_TIMEOUT(store->forYouWorks().size(), 5, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "bannerRefresh"), kWait);
        QCOMPARE(
            findVisible(run.window, "bannerText")->property("text").toString(), QStringLiteral("你偏爱夜景与霓虹"));
        shots.take(run, "for-you");

        // The latest feed loads its first page when it is first shown.
        clickVisible(run.window, "feedTab1");
        // Twelve works are exactly the first page.
        QTRY_COMPARE_WITH_TIMEOUT(store->works().size(), 12, kWait);
        shots.take(run, "latest");

        // A search that finds nothing, then one that fails.
        auto* field = findVisible(run.window, "gallerySearchField");
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("无"));
        // Setting the text from code does not emit textEdited, which a text input sends for the
        // user's own edits, so the signal is raised by hand to start the search.
        QMetaObject::invokeMethod(field, "textEdited");
        // Moves the fixture's clock past the search delay; real time spent waiting would not do
        // it.
        fixture.clock().advance(400);
        QTRY_COMPARE_WITH_TIMEOUT(emptyText(run.window), QStringLiteral("没有找到相关作品"), kWait);
        shots.take(run, "nothing-found");
        field->setProperty("text", QStringLiteral("坏"));
        QMetaObject::invokeMethod(field, "textEdited");
        fixture.clock().advance(400);
        QTRY_COMPARE_WITH_TIMEOUT(
            store->lastError(), std::optional<QString>(QStringLiteral("服务繁忙，请稍后重试")), kWait);
        // The same place that said nothing was found must now show the service's message, so a
        // failed search is not mistaken for an empty one.
        QTRY_COMPARE_WITH_TIMEOUT(emptyText(run.window), QStringLiteral("服务繁忙，请稍后重试"), kWait);
        shots.take(run, "search-failed");
        // With the search text gone the handler returns the first page again, hence the 12 works
        // below.
        clickVisible(run.window, "gallerySearchClear");
        fixture.clock().advance(400);
        QTRY_COMPARE_WITH_TIMEOUT(store->works().size(), 12, kWait);

        // A work opened from its tile and closed again.
        QQuickItem* feed = findVisible(run.window, "latestFeed");
        QVERIFY(feed);
        QTRY_VERIFY_WITH_TIMEOUT(feed->property("count").toInt() > 0, kWait);
        // The controller is a property of the view around the feed. The detail is opened through
        // it, in place of a click on a tile.
        QQuickItem* view = feed->parentItem();
        QMetaObject::invokeMethod(view->property("controller").value<QObject*>(), "openDetail",
            Q_ARG(QVariant, QVariant::fromValue(store->works().at(1))));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "detailReplicate"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            findVisible(run.window, "detailAuthor")->property("text").toString(), QStringLiteral("小林"), kWait);
        shots.take(run, "detail");
        clickVisible(run.window, "detailClose");
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "detailReplicate"), kWait);

        // Home: no works yet, and the library offers nothing.
        run.app->appState()->setSection(AppSection::Home);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "homeNoWorks"), kWait);
        // The library is asked for when home is first shown, so the count is still 1 here and must
        // be 2 after the refresh.
        QTRY_COMPARE_WITH_TIMEOUT(service.count("GET", "/api/prompts"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "homePromptsEmpty"), kWait);
        shots.take(run, "home-empty");

        // Ctrl+R fills it: the job list is asked for once, then the library.
        QJsonArray jobs;
        for (int i = 0; i < 7; ++i)
            jobs.append(job(i));
        service.route("GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 7 }, { "generations", jobs } }));
        service.route("GET", "/api/prompts", FakeReply::ok(promptsData(6)));
        // The job list may already have been loaded several times by now, so the refresh is
        // measured against this count and not against a fixed number.
        const int jobListsBefore = service.count("GET", "/api/generate");
        run.press(Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(ToastCenter::shared().text(), QStringLiteral("已刷新创作数据"), kWait);
        // Lets outstanding work settle before the exact counts are read; otherwise a second
        // request still on its way could go unnoticed.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/generate"), jobListsBefore + 1);
        QCOMPARE(service.count("GET", "/api/prompts"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "homeRecentWorks"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "homePromptCards"), kWait);
        // Takes the refresh message off the window before the shot.
        ToastCenter::shared().dismiss();
        shots.take(run, "home-full");

        // A prompt card's preview.
        auto* home = run.window->findChild<HomeController*>();
        QVERIFY(home);
        QTRY_COMPARE_WITH_TIMEOUT(home->promptCards().size(), 6, kWait);
        home->openPreview(QVariant::fromValue(home->promptCards().at(1)));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "previewUse"), kWait);
        shots.take(run, "prompt-preview");
        clickVisible(run.window, "previewCancel");
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "previewUse"), kWait);
        run.expectNoWarnings();
    }

    // A guest sees the gallery page on its own (as the window shows it before
    // signing in would): the for-you feed explains why popular works show, and
    // an empty latest feed is quiet.
    void guestGallery_data() { galleryRoad_data(); }
    // Unlike the signed-in road it routes no account, jobs or prompts, since the gallery view is
    // loaded without the rest of the window.
    void guestGallery()
    {
        QFETCH(QString, appearance);
        routePictures();
        QJsonObject forYou = page(0, 6, false);
        // The "hot" mode, with no profile summary, is what the guest's banner goes with; the
        // signed-in road uses "forYou" and a summary.
        forYou.insert("mode", "hot");
        service.route("GET", "/api/gallery/for-you", FakeReply::ok(forYou));
        service.route("GET", "/api/gallery", FakeReply::ok(page(0, 0, false)));

        RoadRun run;
        // Loads the view by its address in place of the whole window, so there is no main screen
        // to wait for first.
        QVERIFY(run.start(appearance, {}, QUrl(QStringLiteral("qrc:/Sorvex/Features/Gallery/GalleryView.qml"))));
        GalleryStore* store = run.app->galleryStore();
        QTRY_COMPARE_WITH_TIMEOUT(store->forYouWorks().size(), 6, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "bannerSignIn"), kWait);
        QCOMPARE(findVisible(run.window, "bannerGuestText")->property("text").toString(),
            QStringLiteral("当前为你展示热门作品"));
        shots.take(run, "guest-for-you");

        clickVisible(run.window, "feedTab1");
        // An empty feed without a search has its own text, different from the one for a search
        // that finds nothing.
        QTRY_COMPARE_WITH_TIMEOUT(emptyText(run.window), QStringLiteral("广场还很安静"), kWait);
        shots.take(run, "guest-latest-empty");
        run.expectNoWarnings();
    }
};

SORVEX_TEST_MAIN(GalleryRoadTest)
#include "tst_galleryroad.moc"
