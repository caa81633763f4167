/*
 * Plays one signed-in session on the enterprise library page against scripted replies, once for
 * each appearance row. The starting replies are routed before the window opens and some are
 * replaced between steps, so a click is answered by whatever was routed last, and a new reply has
 * to be in place before the action that asks for it. Waits poll for visible items or app state;
 * the requests the service recorded and the stores are then read directly to confirm what was sent
 * and kept.
 */
#include "ImageFixtures.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/Brand.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Enterprise/EnterpriseStore.h"

#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

// The QML module's plugin is linked in statically, and this macro makes the program reference it;
// without it the engine could not load the module's types.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using Screen = RootController::Screen;

namespace {
// Milliseconds a QTRY check keeps polling before it fails. A condition that holds earlier ends the
// wait at once.
constexpr int kWait = SORVEX_TEST_WAIT_MS;
const QString kAssets = QStringLiteral("/api/enterprise/assets");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 1 } } }, { "demoMode", false } };
}
} // namespace

// The enterprise road through the real window: the account hub's library
// page with its grid and filter chips, the share picker sharing a finished
// image, an asset's detail and a replicate into the image page. With
// SORVEX_ROAD_SHOTS=<dir> the window is saved at every step.
class EnterpriseRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Members are initialised in declaration order, so the fixture has to stay above this
    // reference to it.
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("enterprise-") };

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row, so both appearances start from a
    // freshly begun fixture and leave nothing routed for the next.
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void enterpriseRoad_data() { addAppearanceRows(); }
    void enterpriseRoad()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        // The one finished job, g1. The share picker offers it later, and its id is what the share
        // request must carry.
        service.route("GET", "/api/generate",
            FakeReply::ok(QJsonObject { { "total", 1 },
                { "generations",
                    QJsonArray { QJsonObject { { "id", "g1" }, { "status", "succeeded" },
                        { "prompt", "霓虹雨夜的街角" }, { "model", "seedream-lite" }, { "size", "1024x1024" },
                        { "n", 1 }, { "images", QJsonArray { "/media/g1.png" } } } } } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 1 }, { "videoTasks", QJsonArray {} } }));
        // The image page shows the finished job once the replicate opens it.
        const QByteArray png = ImageFixtures::encode(ImageFixtures::halves(64, 64), "png");
        service.route("GET", "/media/g1.png", FakeReply { 200, { { "Content-Type", "image/png" } }, png });
        QJsonObject image = FakeService::enterpriseAssetJson("a1", "image", "品牌海报", "2026-01-05T06:30:00Z");
        image.insert("params", QJsonObject { { "size", "1024x1024" } });
        QJsonObject clip = FakeService::enterpriseAssetJson("v1", "video", "", "2026-01-06T08:00:00Z");
        // The clip loses its owner, so the page also has to cope with an asset that names nobody.
        clip.remove("owner");
        QJsonArray items { image, clip };
        // Indices 2 to 7 add six assets to the two above, which makes the eight that the page
        // total, the cell counts and the count label all expect.
        for (int i = 2; i < 8; ++i)
            items.append(FakeService::enterpriseAssetJson(QStringLiteral("a%1").arg(i)));
        service.routeEnterprise(FakeService::enterprisePageJson(items, 8));
        // This prompt differs from the text given to asset a1 above, so finding it in the draft at
        // the end proves that it came from this reply.
        service.route("POST", kAssets + "/a1/use",
            FakeReply::ok(QJsonObject { { "kind", "image" }, { "prompt", "品牌海报的咒语" },
                { "model", "seedream-pro" }, { "params", QJsonObject { { "size", "1024x1024" } } } }));
        {
            RoadRun run;
            SorvexApplication::Options options;
            options.page = QStringLiteral("enterprise");
            QVERIFY(run.start(appearance, options));
            QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
            QCOMPARE(Brand::shared().appearance(), appearance);

            // The library: the grid of the first page, once.
            QTRY_COMPARE_WITH_TIMEOUT(
                countVisible(run.window->contentItem(), QStringLiteral("enterpriseAssetCell")), 8, kWait);
            // Read once, after the cells are visible: a page that loaded its list twice on opening
            // would show 2 here.
            QCOMPARE(service.count("GET", kAssets), 1);
            QCOMPARE(
                findVisible(run.window, "enterpriseCount")->property("text").toString(), QStringLiteral("共 8 条"));
            shots.take(run, "library");

            // A kind chip loads that kind; "全部" again loads everything.
            service.route("GET", kAssets, FakeReply::ok(FakeService::enterprisePageJson({ clip }, 1)));
            clickVisible(run.window, "enterpriseFilter2");
            QTRY_COMPARE_WITH_TIMEOUT(
                countVisible(run.window->contentItem(), QStringLiteral("enterpriseAssetCell")), 1, kWait);
            // The query must end with the kind, so a parameter added after it would break this
            // check.
            QVERIFY(service.requestsTo("GET", kAssets).last().rawPath.endsWith("kind=video"));
            shots.take(run, "library-videos");
            service.route("GET", kAssets, FakeReply::ok(FakeService::enterprisePageJson(items, 8)));
            clickVisible(run.window, "enterpriseFilter0");
            QTRY_COMPARE_WITH_TIMEOUT(
                countVisible(run.window->contentItem(), QStringLiteral("enterpriseAssetCell")), 8, kWait);

            // The picker shares a finished image and closes after the reload.
            clickVisible(run.window, "enterpriseShareButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "enterpriseShareCell"), kWait);
            shots.take(run, "picker");
            clickVisible(run.window, "enterpriseShareCell");
            QTRY_COMPARE_WITH_TIMEOUT(ToastCenter::shared().text(), QStringLiteral("已分享到企业空间 🏢"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "enterpriseShareCell"), kWait);
            // The share sends the job id and nothing else. The extra parentheses keep the commas
            // inside the braces from splitting the macro's arguments.
            QCOMPARE(service.requestsTo("POST", kAssets).last().jsonBody(), (QJsonObject { { "generationId", "g1" } }));
            QTRY_VERIFY(!run.app->enterpriseStore()->sharing());
            shots.take(run, "shared");
            // Clears the share message so that it does not show in the detail shot.
            ToastCenter::shared().dismiss();

            // The detail of the first asset.
            QTRY_COMPARE_WITH_TIMEOUT(
                countVisible(run.window->contentItem(), QStringLiteral("enterpriseAssetCell")), 8, kWait);
            QList<QQuickItem*> cells;
            allVisible(run.window->contentItem(), QStringLiteral("enterpriseAssetCell"), cells);
            QQuickItem* first = cells.first();
            // Finds the topmost cell, then the leftmost in that row, without relying on the order
            // of the list. With cells at (0,0), (200,0) and (0,150) the first wins, the second
            // losing on x and the third on y.
            for (QQuickItem* c : std::as_const(cells)) {
                const QPointF p = c->mapToScene(QPointF());
                const QPointF f = first->mapToScene(QPointF());
                if (p.y() < f.y() || (p.y() == f.y() && p.x() < f.x()))
                    first = c;
            }
            click(run.window, first);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "enterpriseAssetDetailView"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "enterpriseReplicate"), kWait);
            // Needs the clicked cell to be an asset that kept its owner, which the clip did not.
            QCOMPARE(findVisible(run.window, "enterpriseOwner")->property("text").toString(),
                QStringLiteral("分享人：小林"));
            shots.take(run, "detail");

            // Replicate: the image draft is filled and the image tab of the create section shows.
            clickVisible(run.window, "enterpriseReplicate");
            // Only the section is waited for. The tab, the prompt and the toast are read once
            // after it, so they must be set by the time the section change is seen.
            QTRY_COMPARE_WITH_TIMEOUT(run.app->appState()->section(), AppSection::Create, kWait);
            QCOMPARE(run.app->appState()->createTab(), CreateTab::Image);
            QCOMPARE(run.app->createDraft()->prompt(), QStringLiteral("品牌海报的咒语"));
            QCOMPARE(ToastCenter::shared().text(), QStringLiteral("咒语与参数已回填到创作页"));
            shots.take(run, "replicated");
            // Comes after the last step, when the whole road has run.
            run.expectNoWarnings();
        }
    }
};

// The test class with its Q_OBJECT macro lives in this source file, which is why the moc output is
// included at the end.
SORVEX_TEST_MAIN(EnterpriseRoadTest)
#include "tst_enterpriseroad.moc"
