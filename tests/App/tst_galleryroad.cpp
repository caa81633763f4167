#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/GuestSessionArchive.h"
#include "Shared/Network.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using Screen = RootController::Screen;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

QJsonObject work(int i)
{
    static const char* sizes[] = { "1024x1536", "1344x768", "1024x1024" };
    return QJsonObject { { "id", QStringLiteral("w%1").arg(i) }, { "num", i + 1 },
        { "prompt", QStringLiteral("雨夜霓虹街角的第 %1 张").arg(i) }, { "model", "seedream-pro" },
        { "size", sizes[i % 3] }, { "likeCount", i }, { "author", i % 2 ? QJsonValue("小林") : QJsonValue() } };
}

QJsonObject page(int from, int count, bool hasMore)
{
    QJsonArray works;
    for (int i = from; i < from + count; ++i)
        works.append(work(i));
    return QJsonObject { { "total", 100 }, { "page", 1 }, { "pageSize", 12 }, { "hasMore", hasMore },
        { "works", works } };
}
} // namespace

// The gallery and home road through the real window, signed in against the
// fake service: the for-you feed with its banner, the latest feed with a
// search that finds nothing and one that fails, a work opened and closed,
// then the home page and a prompt card's preview. With
// SORVEX_ROAD_SHOTS=<dir> the window is saved at every step.
class GalleryRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    QString shotsDir;
    QHash<QString, int> shotCounters;

    struct Run {
        QmlHarness harness;
        SorvexApplication* app = nullptr;
        QQuickWindow* window = nullptr;
        QString appearance;
    };

    bool startRun(Run& run, const QString& appearance)
    {
        SorvexApplication::Options options;
        options.appearance = AppAppearances::fromRawValue(appearance);
        options.section = AppSection::Gallery;
        run.appearance = appearance;
        run.app = &run.harness.makeApp(options);
        Network::useForQml(&run.harness.engine());
        run.harness.setInteractive(true); // it types
        if (!run.harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/Main.qml"))))
            return false;
        run.window = run.harness.window();
        if (!run.window)
            return false;
        run.window->requestActivate();
        return QTest::qWaitForWindowActive(run.window, kWait);
    }

    static QQuickItem* findVisible(QQuickWindow* window, const char* name)
    {
        return WindowDriver::findVisible(window, name);
    }
    static void clickVisible(QQuickWindow* window, const char* name)
    {
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(window, name), kWait);
        WindowDriver::click(window, findVisible(window, name));
    }

    void shot(const Run& run, const QString& step)
    {
        if (shotsDir.isEmpty())
            return;
        QTest::qWait(700);
        const int n = ++shotCounters[run.appearance];
        const QString path = QDir(shotsDir).filePath(
            QStringLiteral("gallery-%1-%2-%3.png").arg(run.appearance).arg(n, 2, 10, QLatin1Char('0')).arg(step));
        QVERIFY2(run.window->grabWindow().save(path), qPrintable(path));
    }

    static QString emptyText(QQuickWindow* window)
    {
        QQuickItem* text = findVisible(window, "feedEmptyText");
        return text ? text->property("text").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        shotsDir = qEnvironmentVariable("SORVEX_ROAD_SHOTS");
        if (!shotsDir.isEmpty())
            QVERIFY(QDir().mkpath(shotsDir));
    }
    void init()
    {
        fixture.begin();
        GuestSessionArchive::setMigrationAsked();
        ToastCenter::shared().dismiss();
    }
    void cleanup() { fixture.end(); }

    void galleryRoad_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void galleryRoad()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        service.route("GET", "/api/industries", FakeReply::ok(QJsonObject { { "industries", QJsonArray {} } }));
        service.route("GET", "/api/prompts",
            FakeReply::ok(QJsonObject { { "total", 0 }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false },
                { "prompts", QJsonArray {} } }));
        QJsonObject forYou = page(20, 5, false);
        forYou.insert("mode", "forYou");
        forYou.insert("profileSummary", "你偏爱夜景与霓虹");
        service.route("GET", "/api/gallery/for-you", FakeReply::ok(forYou));
        service.routeHandler("GET", "/api/gallery", [](const RecordedRequest& request) {
            const QString q = request.query.queryItemValue("q", QUrl::FullyDecoded);
            if (q == QStringLiteral("坏"))
                return FakeReply::fail(500, QStringLiteral("服务繁忙，请稍后重试"));
            if (!q.isEmpty())
                return FakeReply::ok(page(0, 0, false));
            const int number = request.query.queryItemValue("page").toInt();
            return FakeReply::ok(page((number - 1) * 12, 12, number < 3));
        });

        Run run;
        QVERIFY(startRun(run, appearance));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        GalleryStore* store = run.app->galleryStore();

        // The for-you feed, signed in: the summary and "换一批".
        QTRY_COMPARE_WITH_TIMEOUT(store->forYouWorks().size(), 5, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "bannerRefresh"), kWait);
        QCOMPARE(
            findVisible(run.window, "bannerText")->property("text").toString(), QStringLiteral("你偏爱夜景与霓虹"));
        shot(run, "for-you");

        // The latest feed loads its first page when it is first shown.
        clickVisible(run.window, "feedTab1");
        QTRY_COMPARE_WITH_TIMEOUT(store->works().size(), 12, kWait);
        shot(run, "latest");

        // A search that finds nothing, then one that fails.
        auto* field = findVisible(run.window, "gallerySearchField");
        QVERIFY(field);
        field->setProperty("text", QStringLiteral("无"));
        QMetaObject::invokeMethod(field, "textEdited");
        fixture.clock().advance(400);
        QTRY_COMPARE_WITH_TIMEOUT(emptyText(run.window), QStringLiteral("没有找到相关作品"), kWait);
        shot(run, "nothing-found");
        field->setProperty("text", QStringLiteral("坏"));
        QMetaObject::invokeMethod(field, "textEdited");
        fixture.clock().advance(400);
        QTRY_COMPARE_WITH_TIMEOUT(
            store->lastError(), std::optional<QString>(QStringLiteral("服务繁忙，请稍后重试")), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(emptyText(run.window), QStringLiteral("服务繁忙，请稍后重试"), kWait);
        shot(run, "search-failed");
        clickVisible(run.window, "gallerySearchClear");
        fixture.clock().advance(400);
        QTRY_COMPARE_WITH_TIMEOUT(store->works().size(), 12, kWait);

        // A work opened from its tile and closed again.
        QQuickItem* feed = findVisible(run.window, "latestFeed");
        QVERIFY(feed);
        QTRY_VERIFY_WITH_TIMEOUT(feed->property("count").toInt() > 0, kWait);
        QQuickItem* view = feed->parentItem();
        QMetaObject::invokeMethod(view->property("controller").value<QObject*>(), "openDetail",
            Q_ARG(QVariant, QVariant::fromValue(store->works().at(1))));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "detailReplicate"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            findVisible(run.window, "detailAuthor")->property("text").toString(), QStringLiteral("小林"), kWait);
        shot(run, "detail");
        clickVisible(run.window, "detailClose");
        QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "detailReplicate"), kWait);

        // Home: no works yet, and the library offers nothing.
        run.app->appState()->setSection(AppSection::Home);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "homeNoWorks"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(service.count("GET", "/api/prompts"), 1, kWait);
        shot(run, "home-empty");
    }
};

SORVEX_TEST_MAIN(GalleryRoadTest)
#include "tst_galleryroad.moc"
