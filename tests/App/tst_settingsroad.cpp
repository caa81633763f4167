/*
 * Drives the settings window against a scripted service, by clicks for each appearance row and by
 * keyboard in a second test. Each test sets the replies first, then makes the application, waits
 * for sign-in and only then loads SettingsWindow.qml with the application's appState. After that,
 * input goes to items found by name, and results are read from the card's store, the status store,
 * the toast center and the requests the service recorded. The steps of a test are one chain: each
 * starts from the state the step before it left.
 */
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ScriptedLinkOpener.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/EditorText.h"
#include "Core/Design/ToastCenter.h"
#include "Features/Settings/ByokSettingsCard.h"
#include "Features/Settings/ServiceStatusStore.h"
#include "Shared/Network.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

// A static QML plugin has to be imported by name, or the linker may drop it and the Sorvex types
// would be missing at load.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 300 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

// `rate` is a fraction, so 0.987 stands for 98.7 percent and 1 for no failure. The check time is
// fixed at 06:07 UTC, three minutes before the clock that init() sets, so the age of a check is
// the same in every run.
QJsonObject engine(const char* name, bool ok, qint64 latency, double rate)
{
    return QJsonObject { { "engine", name }, { "ok", ok }, { "latencyMs", latency }, { "successRate24h", rate },
        { "checkedAt", "2026-03-05T06:07:00Z" } };
}
} // namespace

// The settings window against the fake service: the page, the own-model card
// opened, filled, tested, its model list, saved and switched off, and the
// service status page pushed from the page, loaded and failed. With
// SORVEX_ROAD_SHOTS=<dir> the window is saved at every step.
class SettingsRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Refers into `fixture`, so it has to be declared after it: members are initialized in the
    // order of declaration.
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("settings-") };

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        fixture.clock().setNow(QDateTime(QDate(2026, 3, 5), QTime(6, 10), Qt::UTC));
        // The toast center is shared by the whole process; a toast left by an earlier row could
        // satisfy this row's check of the text.
        ToastCenter::shared().dismiss();
    }
    void cleanup() { fixture.end(); }

    void road_data() { addAppearanceRows(); }
    void road()
    {
        QFETCH(QString, appearance);
        ScopedLinkOpener links;
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        // Nothing is configured yet, so the form opens empty. The same route is replaced further
        // down, just before the save.
        service.route("GET", "/api/copilot/byok",
            FakeReply::ok(QJsonObject { { "configured", false }, { "enabled", false }, { "has_key", false } }));
        service.route("POST", "/api/copilot/byok/models",
            FakeReply::ok(QJsonObject { { "models",
                QJsonArray { QJsonObject { { "id", "kimi-k2" } }, QJsonObject { { "id", "gpt-4o-mini" } } } } }));
        service.route(
            "POST", "/api/copilot/byok/test", FakeReply::ok(QJsonObject { { "ok", true }, { "latencyMs", 238 } }));
        service.route("PUT", "/api/copilot/byok", FakeReply::okEmpty());
        service.route("GET", "/api/status",
            FakeReply::ok(QJsonObject { { "engines",
                QJsonArray { engine("tolven-image", true, 812, 0.987), engine("tolven-video", false, 4012, 0.62),
                    engine("tolven-voice", true, 120, 1) } } }));

        QmlHarness harness;
        SorvexApplication::Options options;
        options.appearance = AppAppearances::fromRawValue(appearance);
        SorvexApplication& app = harness.makeApp(options);
        Network::useForQml(&harness.engine());
        awaitSignIn(app);
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/SettingsWindow.qml")),
            { { QStringLiteral("appState"), QVariant::fromValue(app.appState()) } }));
        QQuickWindow* window = harness.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, SORVEX_TEST_WAIT_MS));
        auto* card = window->findChild<ByokSettingsCard*>();
        QVERIFY(card);
        // The switch is clicked only after the saved settings have arrived, so that their reply
        // cannot land in the middle of the form steps.
        QTRY_COMPARE(card->store()->loadState(), ByokSettingsStore::LoadState::Ready);
        shots.take(window, appearance, "page");

        // Open the card: the empty form.
        click(window, findVisible(window, "byokSwitch"));
        QTRY_VERIFY(card->expanded());
        QTRY_VERIFY(findVisible(window, "byokEndpointField"));
        const QStringList unguarded = QmlHarness::unguardedFields(window);
        QVERIFY2(unguarded.isEmpty(), qPrintable(unguarded.join(u'\n')));
        // The values go straight into the store, past the text fields, so fieldEdited() is called
        // by hand. Real typing is the subject of ownModelFormTypedInTheWindow().
        card->store()->setEndpoint("https://api.example.com/v1");
        card->store()->setApiKey("sk-road");
        card->fieldEdited();
        shots.take(window, appearance, "form");

        click(window, findVisible(window, "byokFetchModelsButton"));
        QTRY_COMPARE(card->store()->modelsState(), ByokSettingsStore::ModelsState::Loaded);
        QTRY_VERIFY(findVisible(window, "byokModelMenuButton"));
        shots.take(window, appearance, "models");
        card->chooseModel("kimi-k2");

        click(window, findVisible(window, "byokTestButton"));
        QTRY_COMPARE(card->store()->testState(), ByokSettingsStore::TestState::Ok);
        shots.take(window, appearance, "tested");

        // Replaced before the click, so that a reload following the save already reads the saved
        // state. The address comes back masked: in "api.example.com" the four characters ".exa"
        // have become asterisks.
        service.route("GET", "/api/copilot/byok",
            FakeReply::ok(QJsonObject { { "configured", true }, { "enabled", true }, { "has_key", true },
                { "endpoint", "https://api****mple.com/v1" }, { "model", "kimi-k2" } }));
        click(window, findVisible(window, "byokSaveButton"));
        QTRY_VERIFY(card->store()->enabled());
        QTRY_VERIFY(!card->expanded());
        // Compared without waiting: once the card has folded, the toast must already be up.
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已保存，阿澜将使用你的自配模型"));
        shots.take(window, appearance, "saved");

        // The status page, pushed onto the window's own stack.
        click(window, findVisible(window, "serviceStatusRow"));
        auto* status = window->findChild<ServiceStatusStore*>();
        QTRY_VERIFY(status);
        QTRY_COMPARE(status->phase(), ServiceStatusStore::Phase::Loaded);
        QTRY_VERIFY(findVisible(window, "statusSummaryTitle"));
        shots.take(window, appearance, "status");
        service.route("GET", "/api/status", FakeReply::text(502, "<html>bad gateway</html>"));
        click(window, findVisible(window, "statusRefreshButton"));
        // One request came from opening the page and one from the refresh. Waiting for the second
        // makes sure the failure belongs to the 502 reply, whose body is not JSON either.
        QTRY_COMPARE(service.count("GET", "/api/status"), 2);
        QTRY_COMPARE(status->phase(), ServiceStatusStore::Phase::Failed);
        QTRY_VERIFY(findVisible(window, "statusRetryButton"));
        shots.take(window, appearance, "status-failed");

        // Back on the page, sign-out asks first; "取消" changes nothing.
        click(window, findVisible(window, "pageBackButton"));
        QTRY_VERIFY(findVisible(window, "logoutButton"));
        click(window, findVisible(window, "logoutButton"));
        auto* confirm = window->findChild<QObject*>(QStringLiteral("logoutConfirm"));
        QVERIFY(confirm);
        // In Qt Quick's popups `opened` turns true only when the enter transition has ended, and
        // `visible` turns false only when the exit transition has. Each wait therefore covers the
        // whole animation.
        QTRY_VERIFY(confirm->property("opened").toBool());
        shots.take(window, appearance, "logout-confirm");
        QVERIFY(QMetaObject::invokeMethod(confirm, "reject"));
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QVERIFY(app.appState()->signedIn());
        QCOMPARE(service.count("POST", "/api/auth/logout"), 0);

        // Unloaded before the check, so that warnings raised while the window is torn down count
        // too.
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The own-model form driven by the keyboard in the window: the model name
    // loaded from the saved settings stays at the first Undo, an address
    // pasted over two lines is joined, one with a space inside is refused
    // with the reason, Redo brings back every undone step, and what was typed
    // into the three fields is what the test and the save send.
    void ownModelFormTypedInTheWindow()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        // Saved but switched off: the card starts closed, and its switch opens a form that already
        // has a model name.
        service.route("GET", "/api/copilot/byok",
            FakeReply::ok(QJsonObject { { "configured", true }, { "enabled", false }, { "has_key", true },
                { "endpoint", "https://api****mple.com/v1" }, { "model", "kimi-k2" } }));
        service.route(
            "POST", "/api/copilot/byok/test", FakeReply::ok(QJsonObject { { "ok", true }, { "latencyMs", 90 } }));
        service.route("PUT", "/api/copilot/byok", FakeReply::okEmpty());

        RoadRun run;
        run.harness.setInteractive(true);
        run.app = &run.harness.makeApp();
        Network::useForQml(&run.harness.engine());
        awaitSignIn(*run.app);
        QVERIFY(run.harness.load(QUrl(QStringLiteral("qrc:/Sorvex/App/SettingsWindow.qml")),
            { { QStringLiteral("appState"), QVariant::fromValue(run.app->appState()) } }));
        run.window = run.harness.window();
        QVERIFY(run.window);
        run.activate();
        QQuickWindow* window = run.window;
        auto* card = window->findChild<ByokSettingsCard*>();
        QVERIFY(card);
        QTRY_COMPARE_WITH_TIMEOUT(card->store()->loadState(), ByokSettingsStore::LoadState::Ready, kWait);
        click(window, findVisible(window, "byokSwitch"));
        QTRY_VERIFY(findVisible(window, "byokModelField"));
        QQuickItem* endpoint = findVisible(window, "byokEndpointField");
        QQuickItem* key = findVisible(window, "byokKeyField");
        QQuickItem* model = findVisible(window, "byokModelField");
        const auto text = [](QQuickItem* field) { return field->property("text").toString(); };

        // Filled from the settings: that is where its history starts.
        QCOMPARE(text(model), QStringLiteral("kimi-k2"));
        click(window, model);
        // Had filling the field been recorded as an edit, this Undo would empty it, and the store
        // with it.
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(model), QStringLiteral("kimi-k2"));
        QCOMPARE(card->store()->model(), QStringLiteral("kimi-k2"));

        click(window, endpoint);
        // Goes through the real clipboard and the shortcut, so the field's own paste handling
        // runs. The text lands in whichever field has the focus, at its cursor.
        const auto paste = [&](const QString& pasted) {
            QGuiApplication::clipboard()->setText(pasted);
            run.press(Qt::Key_V, Qt::ControlModifier);
        };
        // A long paste, a key, two Undos and two Redos: every step comes back, in order.
        QString long3000;
        // 3,000 different characters, U+4E00 to U+59B7, each one UTF-16 unit: a piece lost,
        // doubled or moved anywhere breaks the comparison.
        for (int i = 0; i < 3000; ++i)
            long3000 += QChar(char16_t(0x4E00 + i));
        paste(long3000);
        // Equal to the paste alone, so the field was empty before: the masked address from the
        // service is not put there as text to edit.
        QCOMPARE(card->store()->endpoint(), long3000);
        run.typeText(QStringLiteral("Z"));
        QCOMPARE(card->store()->endpoint(), long3000 + u'Z');
        // The paste and the key are separate steps. The Undos go from paste plus Z to the paste,
        // then to empty; the Redos return the same way, one step each.
        run.press(Qt::Key_Z, Qt::ControlModifier);
        run.press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(card->store()->endpoint(), QString());
        run.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(card->store()->endpoint(), long3000);
        run.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(card->store()->endpoint(), long3000 + u'Z');
        run.press(Qt::Key_A, Qt::ControlModifier);
        run.press(Qt::Key_Delete);
        QCOMPARE(card->store()->endpoint(), QString());

        // An address copied where it wrapped is one address again; one with
        // a space inside is refused, saying why.
        paste(QStringLiteral("https://api.good.\n  com/v1\n"));
        // The line break, the two spaces that start the second line and the final line break are
        // all dropped, so "api.good." and "com/v1" meet without a gap. The field must show the
        // joined address as well, not just the store.
        QCOMPARE(card->store()->endpoint(), QStringLiteral("https://api.good.com/v1"));
        QCOMPARE(text(endpoint), QStringLiteral("https://api.good.com/v1"));
        // This space does not belong to a line wrap, so the paste is refused as a whole: not even
        // "/extra" is added to the address.
        paste(QStringLiteral("/extra path"));
        QCOMPARE(card->store()->endpoint(), QStringLiteral("https://api.good.com/v1"));
        QCOMPARE(ToastCenter::shared().text(), EditorText::addressSpaceRefusal);
        QVERIFY(ToastCenter::shared().isError());

        click(window, key);
        run.typeText(QStringLiteral("sk-typed"));
        QCOMPARE(card->store()->apiKey(), QStringLiteral("sk-typed"));
        click(window, model);
        // Selects the loaded name first, so that typing replaces "kimi-k2" and does not add to it.
        run.press(Qt::Key_A, Qt::ControlModifier);
        run.typeText(QStringLiteral("gpt-4o-mini"));
        QCOMPARE(text(model), QStringLiteral("gpt-4o-mini"));
        QCOMPARE(card->store()->model(), QStringLiteral("gpt-4o-mini"));

        click(window, findVisible(window, "byokTestButton"));
        QTRY_COMPARE_WITH_TIMEOUT(card->store()->testState(), ByokSettingsStore::TestState::Ok, kWait);
        click(window, findVisible(window, "byokSaveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(service.count("PUT", "/api/copilot/byok"), 1, kWait);
        // The save sends `enabled` on top of the three fields, though the settings were loaded as
        // switched off; the test request carries the three fields alone. Whole objects are
        // compared, so an extra key fails as well.
        const QJsonObject sent { { "endpoint", "https://api.good.com/v1" }, { "apiKey", "sk-typed" },
            { "model", "gpt-4o-mini" }, { "enabled", true } };
        // first() needs a recorded request: the Ok state awaited above proves there was a test,
        // and the awaited count proves the save.
        QCOMPARE(service.requestsTo("POST", "/api/copilot/byok/test").first().jsonBody(),
            QJsonObject(
                { { "endpoint", "https://api.good.com/v1" }, { "apiKey", "sk-typed" }, { "model", "gpt-4o-mini" } }));
        QCOMPARE(service.requestsTo("PUT", "/api/copilot/byok").first().jsonBody(), sent);
        run.expectNoWarnings();
    }

private:
    // The reply for /api/auth/me has to be routed before this is called. The wait keeps the event
    // loop running, which the bootstrap needs to finish.
    void awaitSignIn(SorvexApplication& app)
    {
        app.appState()->startBootstrap();
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->signedIn(), kWait);
    }
};

SORVEX_TEST_MAIN(SettingsRoadTest)
#include "tst_settingsroad.moc"
