#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

// Every page loads offscreen in demo mode, in both appearances, is drawn,
// switches to the other appearance and is drawn again, all without a QML
// warning. A new page is one more row: the QML that places it in the window
// (`App` and its stores are at hand).
class PagesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void pageLoadsWithoutWarnings_data()
    {
        QmlHarness::addPageColumns();
        // With the overlays it makes after the window's first frame.
        QmlHarness::addPageRows("root view",
            "RootView { anchors.fill: parent; "
            "Component.onCompleted: App.root.watchFirstFrame(Window.window) }");
        QmlHarness::addPageRows("splash", "SplashView { anchors.fill: parent }");
        QmlHarness::addPageRows("sign-in", "LoginView { anchors.fill: parent }");
        QmlHarness::addPageRows("password reset", "ResetPasswordView { Component.onCompleted: open() }");
        QmlHarness::addPageRows("create hub",
            "CreateHub { anchors.fill: parent; appState: App.appState; "
            "draft: App.createDraft; genStore: App.genStore; "
            "industryStore: App.industryStore; commands: App.commands }");
        QmlHarness::addPageRows("image page",
            "CreatePage { anchors.fill: parent; appState: App.appState; "
            "draft: App.createDraft; genStore: App.genStore; "
            "industryStore: App.industryStore }");
        QmlHarness::addPageRows("settings page", "StackView { anchors.fill: parent; initialItem: SettingsView {} }");
        QmlHarness::addPageRows("settings page, own-model card open",
            "StackView { anchors.fill: parent; initialItem: SettingsView { "
            "Component.onCompleted: modelCard.card.setEnableSwitch(true) } }");
        QmlHarness::addPageRows(
            "service status page", "StackView { anchors.fill: parent; initialItem: ServiceStatusView {} }");
        QmlHarness::addPageRows("fold list, demo", "FoldHomeView { anchors.fill: parent }");
        QmlHarness::addPageRows("fold project placeholder",
            "FoldProjectPlaceholder { anchors.fill: parent; projectID: \"f1\"; projectTitle: \"<b>x</b>\" }");
        QmlHarness::addPageRows("empty state",
            "Column { width: 400; NREmptyState { width: 400; icon: \"key\"; "
            "text: \"还没有 API 密钥\" } NREmptyState { width: 400; icon: \"bell\"; "
            "text: \"暂无消息\"; hint: \"提示\" } }");
        QmlHarness::addPageRows(
            "section placeholder", "SectionPlaceholder { anchors.fill: parent; title: \"阿澜\"; icon: \"sparkles\" }");
        QmlHarness::addPageRows("gallery, for you", "GalleryView { anchors.fill: parent }");
        QmlHarness::addPageRows("gallery, latest",
            "GalleryView { anchors.fill: parent; Component.onCompleted: store.tab = GalleryStore.Latest }");
        QmlHarness::addPageRows("gallery, detail open",
            "GalleryView { anchors.fill: parent; Component.onCompleted: { controller.start(); "
            "controller.openDetail(App.galleryStore.works.get(1)) } }");
        QmlHarness::addPageRows("home page", "HomeView { anchors.fill: parent }");
        QmlHarness::addPageRows("home page, prompt preview",
            "HomeView { id: home; anchors.fill: parent; Connections { target: home.controller; "
            "function onPromptCardsChanged() { if (home.controller.promptCards.length > 0 "
            "&& home.controller.previewCard === null) "
            "home.controller.openPreview(home.controller.promptCards[0]) } } }");
        QmlHarness::addPageRows(
            "conversation list, embedded", "CopilotSessionsView { anchors.fill: parent; embedded: true }");
        QmlHarness::addPageRows("conversation list, sheet", "CopilotSessionsSheet { Component.onCompleted: open() }");
        for (const char* state : { "guest", "signedin", "archived" }) {
            for (const char* embedded : { "true", "false" }) {
                const QByteArray name = QByteArray("conversation list, fixture ") + state + ", embedded " + embedded;
                QmlHarness::addPageRows(name.constData(),
                    QByteArray("CopilotSessionsView { anchors.fill: parent; appState: null; embedded: ") + embedded
                        + "; store: CopilotSessionsFixtures.harnessStore(); "
                          "Component.onCompleted: CopilotSessionsFixtures.populate(store, \""
                        + state + "\") }");
            }
        }
        QmlHarness::addPageRows("assistant page", "CopilotPageView { anchors.fill: parent }");
        QmlHarness::addPageRows("assistant page, guest", "CopilotPageView { anchors.fill: parent; appState: null }");
        for (const char* state : { "rows", "typing", "archive", "strip", "rename", "delete", "share" }) {
            const QByteArray name = QByteArray("assistant page, ") + state;
            QmlHarness::addPageRows(
                name.constData(), QByteArray("CopilotPageView { anchors.fill: parent; fixture: \"") + state + "\" }");
        }
        QmlHarness::addPageRows("assistant page, prompt preview",
            "CopilotPageView { id: chat; anchors.fill: parent; fixture: \"rows\"; Component.onCompleted: "
            "chat.controller.openPreview(CopilotPageFixtures.sampleCard()) }");
        QmlHarness::addPageRows("assistant page, media preview",
            "CopilotPageView { id: chat; anchors.fill: parent; fixture: \"rows\"; Component.onCompleted: "
            "chat.controller.openMedia(\"video\", \"http://127.0.0.1:9/v.mp4\") }");
        QmlHarness::addPageRows("account hub", "ProfileView { anchors.fill: parent }");
        QmlHarness::addPageRows(
            "account hub on the ledger", "ProfileView { anchors.fill: parent; startPage: \"ledger\" }");
        QmlHarness::addPageRows(
            "account hub on a page not built", "ProfileView { anchors.fill: parent; startPage: \"keys\" }");
        QmlHarness::addPageRows(
            "account hub on the status page", "ProfileView { anchors.fill: parent; startPage: \"status\" }");
        QmlHarness::addPageRows("account overview", "StackView { anchors.fill: parent; initialItem: OverviewView {} }");
        QmlHarness::addPageRows(
            "credits ledger", "StackView { anchors.fill: parent; initialItem: LedgerView { pageSize: 20 } }");
        QmlHarness::addPageRows(
            "price list", "StackView { anchors.fill: parent; initialItem: RechargeView { appState: App.appState } }");
        QmlHarness::addPageRows("boards list", "StackView { anchors.fill: parent; initialItem: BoardsView {} }");
        QmlHarness::addPageRows("orders list", "StackView { anchors.fill: parent; initialItem: OrdersView {} }");
        QmlHarness::addPageRows(
            "drama project list", "StackView { anchors.fill: parent; initialItem: DramaProjectsView {} }");
        QmlHarness::addPageRows("video page", "VideoView { anchors.fill: parent }");
        QmlHarness::addPageRows(
            "video page, stacked", "Item { anchors.fill: parent; VideoView { width: 600; height: parent.height } }");
        QmlHarness::addPageRows("video page, mode panel with first frame",
            "VideoView { anchors.fill: parent; Component.onCompleted: { "
            "App.videoDraft.mode = \"image2video\"; page.activePanel = \"mode\" } }");
        QmlHarness::addPageRows("video page, engine panel",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.activePanel = \"model\" }");
        QmlHarness::addPageRows("video page, parameter panel",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.activePanel = \"params\" }");
        QmlHarness::addPageRows("video page, credits alert",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.insufficientCreditsText = \"积分不足\" }");
        QmlHarness::addPageRows("video detail, done",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.detailTask = "
            "VideoStageKit.sample(\"succeeded\", \"http://127.0.0.1:9/v.mp4\") }");
        QmlHarness::addPageRows("video detail, failed",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.detailTask = "
            "VideoStageKit.sample(\"failed\", \"\", \"\") }");
        QmlHarness::addPageRows("video detail, demo",
            "VideoView { anchors.fill: parent; Component.onCompleted: page.detailTask = "
            "VideoStageKit.sample(\"succeeded\", \"\", null, true) }");
        QmlHarness::addPageRows("video stage states",
            "Column { VideoStageView { width: 320; height: 180; task: null } "
            "VideoStageView { width: 320; height: 180; task: VideoStageKit.sample(\"processing\") } "
            "VideoStageView { width: 320; height: 180; task: VideoStageKit.sample(\"rendering\") } "
            "VideoStageView { width: 320; height: 180; task: VideoStageKit.sample(\"succeeded\", "
            "\"http://127.0.0.1:9/v.mp4\") } "
            "StageActionBar { width: 320; task: VideoStageKit.sample(\"succeeded\", \"http://127.0.0.1:9/v.mp4\") } }");
    }
    void pageLoadsWithoutWarnings()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, appearance);
        const QString problems = QmlHarness::smokePage(item, appearance);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The fold tab's list and sheet in each of their states, signed in
    // against the fake service (the demo rows above show the demo list).
    void foldStatesLoadWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("projects"); // held, failed, empty, some
        QTest::addColumn<QString>("generate"); // none, held, shortage, failed
        const QByteArray list = "FoldHomeView { anchors.fill: parent }";
        const QByteArray sheet = "FoldCreateSheet { Component.onCompleted: open() }";
        struct Row {
            const char* name;
            QByteArray item;
            bool signedIn;
            const char* projects;
            const char* generate;
        };
        const Row rows[] = {
            { "fold list, signed out", list, false, "empty", "none" },
            { "fold list, first load", list, true, "held", "none" },
            { "fold list, load failed", list, true, "failed", "none" },
            { "fold list, empty", list, true, "empty", "none" },
            { "fold list, cards", list, true, "some", "none" },
            { "fold sheet, editing", sheet, true, "empty", "none" },
            { "fold sheet, planning", sheet, true, "empty", "held" },
            { "fold sheet, credits short", sheet, true, "empty", "shortage" },
            { "fold sheet, failed", sheet, true, "empty", "failed" },
        };
        for (const Row& row : rows) {
            for (const char* appearance : { "light", "dark" })
                QTest::addRow("%s, %s", row.name, appearance)
                    << row.item << QString::fromLatin1(appearance) << row.signedIn << QString::fromLatin1(row.projects)
                    << QString::fromLatin1(row.generate);
        }
    }
    void foldStatesLoadWithoutWarnings()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, appearance);
        QFETCH(bool, signedIn);
        QFETCH(QString, projects);
        QFETCH(QString, generate);
        FakeService& service = fixture.service;
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 12345 }, { "frozen", 0 } } }, { "demoMode", false } };
        service.route("GET", "/api/auth/me", signedIn ? FakeReply::ok(me) : FakeReply::fail(401, "未登录"));
        const QString projectsPath = QStringLiteral("/api/fold/projects");
        const QJsonObject card { { "id", "f1" }, { "title", "<b>社区</b>咖啡" }, { "folds", 4 },
            { "status", "composing" }, { "createdAt", "2026-01-05T06:30:00Z" },
            { "panels",
                QJsonArray { QJsonObject { { "index", 0 }, { "label", "封面" }, { "imageStatus", "rendering" } } } } };
        if (projects == QLatin1String("held"))
            service.route("GET", projectsPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }).heldBack());
        else if (projects == QLatin1String("failed"))
            service.route("GET", projectsPath, FakeReply::fail(500, "服务繁忙，请稍后重试"));
        else if (projects == QLatin1String("some"))
            service.route("GET", projectsPath,
                FakeReply::ok(QJsonObject { { "projects",
                    QJsonArray { card,
                        QJsonObject { { "id", "f2" }, { "title", "" }, { "folds", 3 }, { "status", "done" } } } } }));
        else
            service.route("GET", projectsPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));
        const QString generatePath = QStringLiteral("/api/fold/generate");
        const FakeReply created = FakeReply::ok(QJsonObject { { "project", card } });
        if (generate == QLatin1String("held"))
            service.route("POST", generatePath, created.heldBack());
        else if (generate == QLatin1String("shortage"))
            service.route("POST", generatePath, FakeReply::fail(402, "积分不足，还差 400 积分"));
        else if (generate == QLatin1String("failed"))
            service.route("POST", generatePath, FakeReply::fail(500, "规划失败，请重试"));

        QStringList problems;
        {
            QmlHarness harness(appearance);
            SorvexApplication& app = harness.makeApp();
            app.windowContentShown();
            QTRY_VERIFY(app.appState()->bootstrapped());
            QCOMPARE(app.appState()->signedIn(), signedIn);
            QVERIFY2(harness.loadPage(item), qPrintable(harness.error()));
            QVERIFY(harness.frame());
            if (projects == QLatin1String("held") && signedIn) {
                QVERIFY(service.waitForHeld("GET", projectsPath));
                QVERIFY(app.foldStore()->listLoading());
            } else if (signedIn && item.startsWith("FoldHomeView")) {
                QTRY_VERIFY(!app.foldStore()->listLoading());
            }
            if (generate != QLatin1String("none")) {
                const QList<QObject*> forms = harness.objectsOfType(QStringLiteral("FoldCreateController"));
                QCOMPARE(forms.size(), 1);
                forms.first()->setProperty("theme", QStringLiteral("社区咖啡店开业"));
                QVERIFY(QMetaObject::invokeMethod(forms.first(), "submit"));
                if (generate == QLatin1String("held"))
                    QVERIFY(service.waitForHeld("POST", generatePath));
                else
                    QTRY_VERIFY(!app.foldStore()->creating());
            }
            if (!harness.frame())
                problems << QStringLiteral("no frame drawn");
            if (!harness.switchAppearance())
                problems << QStringLiteral("no frame drawn in the other appearance");
            harness.unload();
            problems << harness.warnings();
        }
        // Held replies go out, so that no connection of the client stays taken.
        while (service.release("GET", projectsPath) || service.release("POST", generatePath)) { }
        QVERIFY(fixture.sync());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

SORVEX_TEST_MAIN(PagesTest)
#include "tst_pages.moc"
