/*
 * Checks SettingsController and the settings kept in AppState: cache size and clearing, version
 * taps, appearance, stored switches, links and logout. Tests that need an account state make an
 * AppState, hand it to a controller with setAppState() and read the outcome from the AppState, the
 * toast, the preferences or the fake service's request log. One test starts a whole
 * SorvexApplication instead, since it needs the job stores and their pollers as well. Time moves
 * only when a test advances the fixture's clock.
 */
#include "Await.h"
#include "ScriptedLinkOpener.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ThumbCache.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoStore.h"
#include "Features/Settings/SettingsController.h"
#include "Shared/Network.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <QCoro/QCoroNetworkReply>

namespace {

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

} // namespace

class SettingsControllerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    QTemporaryDir cacheDir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(cacheDir.isValid());
        // The cache goes to a directory of this run alone, so the cache test can count its files.
        // cleanupTestCase() lets go of it before QTemporaryDir removes it.
        Network::setUrlCacheDirectory(cacheDir.path());
    }
    void cleanupTestCase() { Network::setUrlCacheDirectory({}); }
    void init()
    {
        fixture.begin();
        // The toast is shared between tests, and versionTaps() expects none when demo mode was not
        // entered.
        ToastCenter::shared().dismiss();
    }
    void cleanup() { fixture.end(); }

    void byteText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 KB";
        // The unit is chosen before rounding: 1048575 bytes are less than 1048576, so they stay in
        // KB, and 1023.999 rounds up to 1024.
        QTest::newRow("just under a megabyte") << qint64(1048575) << "1024 KB";
        QTest::newRow("one megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("one and a half") << qint64(1572864) << "1.5 MB";
    }
    void byteText()
    {
        QFETCH(qint64, bytes);
        QTEST(SettingsController::byteText(bytes), "text");
    }

    // A picture loaded through a manager of the program (here the
    // thumbnails') lands in the cache; the service's JSON replies never do.
    // Clearing empties it.
    void cacheIsMeasuredAndCleared()
    {
        Network::clearUrlCache();
        SettingsController settings;
        settings.measure();
        QCOMPARE(settings.cacheText(), "磁盘 0 KB · 内存 0 KB");
        QVERIFY(!settings.canClearCache());

        FakeReply picture = FakeReply::text(200, QByteArray(300 * 1024, 'x'), "image/png");
        picture.withHeader("Cache-Control", "max-age=3600");
        service.route("GET", "/media/a.png", picture);
        // The reply carries the same max-age as the picture, so its absence from the cache cannot
        // be put down to its headers.
        service.route("GET", "/api/thing",
            FakeReply::ok(QJsonObject { { "secret", "s3cret" } }).withHeader("Cache-Control", "max-age=3600"));
        std::unique_ptr<QNetworkAccessManager> manager(Network::makeManager());
        QNetworkReply* thumbnail
            = NRThumbCache::shared().network()->get(QNetworkRequest(service.baseUrl().resolved(QUrl("/media/a.png"))));
        QVERIFY(waitUntil([thumbnail] { return thumbnail->isFinished(); }));
        thumbnail->deleteLater();
        awaitTask(fixture.client().get<EmptyOK>("/api/thing"));
        QDirIterator files(cacheDir.path(), QDir::Files, QDirIterator::Subdirectories);
        int cached = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains("s3cret"), "a reply of the service was cached");
            ++cached;
        }
        // The one file is the picture. Together with the search above, this shows that the JSON
        // reply left nothing on disk.
        QCOMPARE(cached, 1);
        settings.measure();
        QVERIFY(settings.diskUsage() >= 300 * 1024);
        QVERIFY(settings.canClearCache());
        QCOMPARE(settings.memoryUsage(), 0);
        QVERIFY(settings.cacheText().startsWith("磁盘 3"));

        settings.clearCache();
        // No measure() call comes between, so clearCache() has to bring the figures up to date
        // itself.
        QCOMPARE(settings.diskUsage(), 0);
        QVERIFY(!settings.canClearCache());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("缓存已清理"));
        QVERIFY(!ToastCenter::shared().isError());

        // The cache fills again after a clear.
        QNetworkReply* again = manager->get(QNetworkRequest(service.baseUrl().resolved(QUrl("/media/a.png"))));
        QVERIFY(waitUntil([again] { return again->isFinished(); }));
        again->deleteLater();
        settings.measure();
        QVERIFY(settings.diskUsage() > 0);
    }

    void versionTaps_data()
    {
        QTest::addColumn<QList<int>>("gapsMs"); // before taps 2..n
        QTest::addColumn<int>("entries");
        QTest::newRow("five quick taps") << QList<int> { 500, 500, 500, 500 } << 1;
        // The limit is inclusive and applies between neighbouring taps, not to the series: these
        // five span twelve seconds.
        QTest::newRow("exactly three seconds apart") << QList<int> { 3000, 3000, 3000, 3000 } << 1;
        // 3001 ms is over the limit, so the fourth tap counts as the first of a new series and the
        // seventh is just its fourth. The row below adds one more tap and gets in.
        QTest::newRow("a longer gap starts again") << QList<int> { 100, 100, 3001, 100, 100, 100 } << 0;
        QTest::newRow("then a new series") << QList<int> { 100, 100, 3001, 100, 100, 100, 100 } << 1;
        // The count starts over after an entry, so taps five and ten each enter.
        QTest::newRow("ten quick taps enter twice") << QList<int>(9, 200) << 2;
    }
    void versionTaps()
    {
        QFETCH(QList<int>, gapsMs);
        // Declared before the controller, which is given its address, so that it outlives it.
        AppState appState;
        SettingsController settings;
        settings.setAppState(&appState);
        int demoUsers = 0;
        // Counts entries through the signal, because demoMode() stays true after the first and
        // could not show a second.
        connect(&appState, &AppState::userChanged, this, [&] { demoUsers += appState.demoMode() ? 1 : 0; });
        settings.registerVersionTap();
        for (int gap : gapsMs) {
            fixture.clock().advance(gap);
            settings.registerVersionTap();
        }
        QFETCH(int, entries);
        QCOMPARE(demoUsers, entries);
        if (entries > 0) {
            QVERIFY(appState.demoMode());
            QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已进入演示模式，退出登录即可恢复真实账户"));
        } else {
            QVERIFY(!appState.demoMode());
            QVERIFY(!ToastCenter::shared().active());
        }
    }

    // Entering demo mode from here empties both job stores and stops their
    // pollers, as every entry into demo mode does.
    void demoEntryEmptiesJobStores()
    {
        SorvexApplication app { LaunchOptions {} };
        app.start();
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(app.appState()->refreshMe());
        // A queued job is not finished, so the store goes on polling it.
        const QJsonObject job { { "id", "job-1" }, { "status", "queued" }, { "model", "seedream-lite" },
            { "prompt", "灯塔" }, { "size", "1024x1024" }, { "n", 1 }, { "images", QJsonArray {} } };
        service.route("GET", "/api/generate",
            FakeReply::ok(QJsonObject { { "total", 1 }, { "generations", QJsonArray { job } } }));
        service.route("GET", "/api/generate/job-1", FakeReply::ok(job));
        awaitTask(app.genStore()->refresh(false));
        QCOMPARE(app.genStore()->rowCount(), 1);
        // Waits for the poller to be asleep on the fixture's clock; without this, the zero count
        // at the end could merely mean that polling had not begun.
        QVERIFY(waitUntil([&] { return fixture.clock().pendingSleeps() > 0; }));

        SettingsController settings;
        settings.setAppState(app.appState());
        for (int i = 0; i < SettingsController::versionTapsForDemo; ++i)
            settings.registerVersionTap();
        QVERIFY(app.appState()->demoMode());
        QCOMPARE(app.genStore()->rowCount(), 0);
        QCOMPARE(app.videoStore()->activeCount(), 0);
        // A minute passes and sync() follows, so a poller left running would have had the chance
        // to ask. The count covers the whole test: the poller had not asked before the taps
        // either, as it sleeps first.
        fixture.clock().advance(60 * 1000);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/generate/job-1"), 0);
    }

    void appearanceChoices()
    {
        AppState appState;
        SettingsController settings;
        settings.setAppState(&appState);
        const QVariantList choices = settings.appearanceChoices();
        QCOMPARE(choices.size(), 3);
        QStringList labels;
        for (const QVariant& choice : choices)
            labels << choice.toMap().value("label").toString();
        QCOMPARE(labels, (QStringList { "跟随系统", "浅色", "深色" }));
        settings.chooseAppearance(int(AppAppearance::Dark));
        QCOMPARE(appState.appearance(), AppAppearance::Dark);
        QCOMPARE(fixture.prefs().value("nr.appearance").toString(), "dark");
        // Choosing the current one changes nothing.
        QSignalSpy changed(&appState, &AppState::appearanceChanged);
        // Watching starts after the first choice, so the count covers the repeated one alone.
        settings.chooseAppearance(int(AppAppearance::Dark));
        QCOMPARE(changed.count(), 0);
    }

    void switchesWriteTheirKeys_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("key");
        QTest::newRow("memory") << QByteArray("copilotMemory") << "nr.copilot.memory";
        QTest::newRow("enter to send") << QByteArray("enterToSend") << "nr.enterToSend";
        QTest::newRow("completion") << QByteArray("notifyOnCompletion") << "nr.notify.completion";
        QTest::newRow("social") << QByteArray("notifySocial") << "nr.notify.social";
    }
    void switchesWriteTheirKeys()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, key);
        AppState appState;
        // Flipping the present value makes the write a real change whatever the default is.
        const bool before = appState.property(property).toBool();
        // setProperty() returns false for a name that is not a declared property, so a misspelt
        // row fails here.
        QVERIFY(appState.setProperty(property, !before));
        QCOMPARE(fixture.prefs().value(key).toBool(), !before);
    }

    void links()
    {
        ScopedLinkOpener links;
        SettingsController settings;
        QVERIFY(settings.linksAvailable());
        settings.openWebsite();
        settings.openTerms();
        settings.openPrivacy();
        const QUrl base = APIClient::shared().baseUrl();
        // Compares the whole list, so order and number count as well as the addresses. The two
        // legal pages are resolved against the service's base URL.
        QCOMPARE(links.opener.handedOver,
            (QList<QUrl> { LinkOpener::servicePage(), base.resolved(QUrl("/legal/terms")),
                base.resolved(QUrl("/legal/privacy")) }));
        QCOMPARE(links.opener.handedOver.constFirst().host(), base.host());
    }

    void logout()
    {
        AppState appState;
        appState.enterDemoMode();
        SettingsController settings;
        settings.setAppState(&appState);
        settings.logout();
        QTRY_VERIFY(!appState.signedIn());
        QVERIFY(!appState.demoMode());
        // Gives a late request time to arrive before the count: logging out of demo mode must not
        // call the service.
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }
};

SORVEX_TEST_MAIN(SettingsControllerTest)
#include "tst_settingscontroller.moc"
