#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/Brand.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Fold/FoldCreateController.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/Network.h"

#include <QDir>
#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using Screen = RootController::Screen;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;
const QString kProjects = QStringLiteral("/api/fold/projects");
const QString kGenerate = QStringLiteral("/api/fold/generate");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

QJsonObject project(const QString& id, const QString& title, const QString& status, qint64 folds)
{
    return QJsonObject { { "id", id }, { "title", title }, { "folds", folds }, { "status", status },
        { "designMode", "ai" }, { "createdAt", "2026-01-05T06:30:00Z" } };
}

QJsonObject list(const QJsonArray& projects)
{
    return QJsonObject { { "projects", projects } };
}
} // namespace

// The fold road through the real window: the fold tab's list, the new fold
// sheet filled in and submitted, the planning view while the service plans,
// and the new project opened once when the sheet closes; then back to the
// list and a project deleted through its context menu. With
// SORVEX_ROAD_SHOTS=<dir> the window is saved at every step.
class FoldRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("fold-") };

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        GuestSessionArchive::setMigrationAsked();
        ToastCenter::shared().dismiss();
    }
    void cleanup() { fixture.end(); }

    void foldRoad_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void foldRoad()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        const QJsonObject older = project("f-old", "春季新品发布", "done", 3);
        service.route("GET", kProjects, FakeReply::fail(500, QStringLiteral("服务繁忙，请稍后重试")));
        {
            RoadRun run;
            SorvexApplication::Options options;
            options.createTab = CreateTab::Fold;
            QVERIFY(run.start(appearance, options));
            QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
            QCOMPARE(Brand::shared().appearance(), appearance);

            // The list failed to load when the tab came on screen; reloaded, it is empty.
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldLoadFailed"), kWait);
            QCOMPARE(service.count("GET", kProjects), 1);
            shots.take(run, "list-failed");
            service.route("GET", kProjects, FakeReply::ok(list({})));
            clickVisible(run.window, "foldRetryButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldEmpty"), kWait);
            shots.take(run, "list-empty");

            // The window's refresh command reloads the list shown.
            service.route("GET", kProjects, FakeReply::ok(list({ older })));
            run.press(Qt::Key_R, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldProjectCard"), kWait);
            QCOMPARE(service.count("GET", kProjects), 3);
            shots.take(run, "list");

            // The sheet, filled in.
            clickVisible(run.window, "foldCreateButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldThemeField"), kWait);
            QTRY_VERIFY(findVisible(run.window, "foldThemeField")->hasActiveFocus());
            shots.take(run, "sheet-empty");
            run.typeText(QStringLiteral("  Cafe opening"));
            auto* form = run.window->findChild<FoldCreateController*>(QStringLiteral("foldCreateForm"));
            QVERIFY(form);
            QTRY_COMPARE(form->theme(), QStringLiteral("  Cafe opening"));
            clickVisible(run.window, "foldChip4");
            QCOMPARE(form->folds(), 4);
            QCOMPARE(form->submitTitle(), QStringLiteral("生成折页 · 预估 800 积分"));
            shots.take(run, "sheet-filled");

            // Refused for credits: the alert, no toast; "知道了" leaves the form as it was.
            service.route(
                "POST", kGenerate, FakeReply::fail(402, QStringLiteral("积分不足：需要 800，当前 2400 已冻结")));
            ToastCenter::shared().dismiss(); // the refresh's confirmation
            clickVisible(run.window, "foldSubmitButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "alertCancel"), kWait);
            QVERIFY(!ToastCenter::shared().current());
            shots.take(run, "sheet-credits-short");
            clickVisible(run.window, "alertCancel");
            QTRY_VERIFY(!findVisible(run.window, "alertCancel"));
            QCOMPARE(form->theme(), QStringLiteral("  Cafe opening"));

            // Refused otherwise: the inline text and the error toast.
            service.route("POST", kGenerate, FakeReply::fail(500, QStringLiteral("规划失败，请重试")));
            clickVisible(run.window, "foldSubmitButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldLocalError"), kWait);
            QCOMPARE(ToastCenter::shared().text(), QStringLiteral("规划失败，请重试"));
            shots.take(run, "sheet-failed");
            ToastCenter::shared().dismiss();

            // Submitted: the planning view while the service plans.
            const QJsonObject created = project("f-new", "Cafe opening", "composing", 4);
            service.route("POST", kGenerate,
                FakeReply::ok(QJsonObject { { "project", created },
                                  { "billing", QJsonObject { { "estimated", 800 }, { "rendering", true } } } })
                    .heldBack());
            clickVisible(run.window, "foldSubmitButton");
            QVERIFY(service.waitForHeld("POST", kGenerate));
            QTRY_VERIFY(findVisible(run.window, "foldPlanningView"));
            QVERIFY(run.app->foldStore()->creating());
            QCOMPARE(service.requestsTo("POST", kGenerate).last().jsonBody(),
                (QJsonObject { { "theme", "Cafe opening" }, { "folds", 4 }, { "designMode", "ai" } }));
            shots.take(run, "planning");

            // Created: the sheet closes and the new project opens, once.
            service.route("GET", kProjects, FakeReply::ok(list({ created, older })));
            QVERIFY(service.release("POST", kGenerate));
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldCreateSheet"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldProjectPage"), kWait);
            QCOMPARE(ToastCenter::shared().text(), FoldStore::createdText);
            QCOMPARE(run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("depth").toInt(), 2);
            QVERIFY(!(run.app->foldStore()->createdProjectID()).has_value());
            shots.take(run, "project-opened");

            // Back on the list, the new project is there; it does not open again.
            // (The stack takes no clicks while it slides.)
            QTRY_VERIFY_WITH_TIMEOUT(
                !run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("busy").toBool(), kWait);
            clickVisible(run.window, "foldProjectBack");
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldProjectPage"), kWait);
            QTRY_COMPARE(countVisible(run.window->contentItem(), QStringLiteral("foldProjectCard")), 2);
            shots.take(run, "list-with-new");

            // The older project goes through its context menu and the confirmation.
            service.route("DELETE", "/api/fold/f-old", FakeReply::okEmpty());
            // The lower card: the older project, below the new one.
            QList<QQuickItem*> cards;
            allVisible(run.window->contentItem(), QStringLiteral("foldProjectCard"), cards);
            QCOMPARE(cards.size(), 2);
            QQuickItem* card = cards.first();
            for (QQuickItem* c : std::as_const(cards)) {
                if (c->mapToScene(QPointF()).y() > card->mapToScene(QPointF()).y())
                    card = c;
            }
            click(run.window, card, Qt::RightButton);
            clickVisible(run.window, "foldDeleteItem");
            QObject* alert = run.window->findChild<QObject*>(QStringLiteral("foldDeleteAlert"));
            QVERIFY(alert);
            QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), kWait);
            shots.take(run, "delete-confirmation");
            clickVisible(run.window, "alertAction");
            QTRY_COMPARE_WITH_TIMEOUT(service.count("DELETE", "/api/fold/f-old"), 1, kWait);
            QTRY_COMPARE(countVisible(run.window->contentItem(), QStringLiteral("foldProjectCard")), 1);
            QTRY_COMPARE(ToastCenter::shared().text(), FoldStore::deletedText);
            shots.take(run, "deleted");

            run.expectNoWarnings();
        }
    }
};

SORVEX_TEST_MAIN(FoldRoadTest)
#include "tst_foldroad.moc"
