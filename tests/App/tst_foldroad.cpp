/*
 * Plays two signed-in sessions: one goes from a failing project list to a project created and
 * another deleted, the other follows a single project from draft through rendering and failure to
 * its finished picture. The fake service does not move projects along by itself: a project changes
 * because the test replaces the reply for its path, and it must do so before the click, key or
 * clock advance that makes the app ask again. Polls are brought on by advancing the fixture's
 * clock by one interval. Screens are awaited through visible items, after which forms, stores and
 * recorded requests are read directly.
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
#include "Core/State/GuestSessionArchive.h"
#include "Features/Fold/FoldCreateController.h"
#include "Features/Fold/FoldPanelEditor.h"
#include "Features/Fold/FoldResultController.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/Network.h"

#include <QDir>
#include <QImage>

#include <QJsonArray>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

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

// The summary fields shared by list entries and details. The second road adds panels, cost and
// result links on top of them.
QJsonObject project(const QString& id, const QString& title, const QString& status, qint64 folds)
{
    return QJsonObject { { "id", id }, { "title", title }, { "folds", folds }, { "status", status },
        { "designMode", "ai" }, { "createdAt", "2026-01-05T06:30:00Z" } };
}

// An empty array is a successful reply with no projects, which the tab shows differently from a
// failed load.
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
    // Refers into the fixture above, which therefore has to be declared first.
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("fold-") };

private Q_SLOTS:
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void foldRoad_data() { addAppearanceRows(); }
    void foldRoad()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        const QJsonObject older = project("f-old", "春季新品发布", "done", 3);
        // Routed before the window starts, because the fold tab is the first thing shown and asks
        // for its list straight away.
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
            // One request so far: the failed load is shown to the user and not repeated behind the
            // failure view.
            QCOMPARE(service.count("GET", kProjects), 1);
            shots.take(run, "list-failed");
            // The good reply replaces the failing one before the retry is clicked; the other way
            // round, the retry could still meet the 500.
            service.route("GET", kProjects, FakeReply::ok(list({})));
            clickVisible(run.window, "foldRetryButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldEmpty"), kWait);
            shots.take(run, "list-empty");

            // The window's refresh command reloads the list shown.
            service.route("GET", kProjects, FakeReply::ok(list({ older })));
            run.press(Qt::Key_R, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldProjectCard"), kWait);
            // Three loads in all: the failed one, the retry and the refresh. A refresh that loaded
            // the list twice would give 4.
            QCOMPARE(service.count("GET", kProjects), 3);
            shots.take(run, "list");

            // The sheet, filled in.
            clickVisible(run.window, "foldCreateButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldThemeField"), kWait);
            // The theme field has to take the focus by itself, since the typed text below goes to
            // whatever item has it.
            QTRY_VERIFY(findVisible(run.window, "foldThemeField")->hasActiveFocus());
            shots.take(run, "sheet-empty");
            // The two leading spaces are deliberate input: the form keeps them as typed, while the
            // request sent later must carry the theme without them.
            run.typeText(QStringLiteral("  Cafe opening"));
            // Looked up by object name in the window's object tree. The pointer is used while the
            // sheet is open and not after it closes.
            auto* form = run.window->findChild<FoldCreateController*>(QStringLiteral("foldCreateForm"));
            QVERIFY(form);
            QTRY_COMPARE(form->theme(), QStringLiteral("  Cafe opening"));
            clickVisible(run.window, "foldChip4");
            QCOMPARE(form->folds(), 4);
            // The button's estimate follows the chosen count: 4 folds show as 800 credits, the
            // same figure the accepted reply gives as its estimate.
            QCOMPARE(form->submitTitle(), QStringLiteral("生成折页 · 预估 800 积分"));
            shots.take(run, "sheet-filled");

            // Refused for credits: the alert, no toast; "知道了" leaves the form as it was.
            service.route(
                "POST", kGenerate, FakeReply::fail(402, QStringLiteral("积分不足：需要 800，当前 2400 已冻结")));
            ToastCenter::shared().dismiss(); // the refresh's confirmation
            clickVisible(run.window, "foldSubmitButton");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "alertCancel"), kWait);
            // Holds only because the refresh's toast was dismissed before the submit; a toast left
            // standing would look like one raised by the refusal.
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
            // Cleared so that the creation message compared further down is a new toast.
            ToastCenter::shared().dismiss();

            // Submitted: the planning view while the service plans.
            const QJsonObject created = project("f-new", "Cafe opening", "composing", 4);
            // The reply is held back, so the request stays open and the app stays in its planning
            // state until the test releases it. Answered at once, the planning view might be gone
            // before it could be checked.
            service.route("POST", kGenerate,
                FakeReply::ok(QJsonObject { { "project", created },
                                  { "billing", QJsonObject { { "estimated", 800 }, { "rendering", true } } } })
                    .heldBack());
            clickVisible(run.window, "foldSubmitButton");
            // Waits until the service really holds the request. Only then do the checks of the
            // planning state below and the later release have something to work on.
            QVERIFY(service.waitForHeld("POST", kGenerate));
            QTRY_VERIFY(findVisible(run.window, "foldPlanningView"));
            QVERIFY(run.app->foldStore()->list()->creating());
            // The third submit is the last one recorded, after the two refusals. Its theme is
            // trimmed, from "  Cafe opening" to "Cafe opening", and the body holds just the theme,
            // the fold count and the design mode.
            QCOMPARE(service.requestsTo("POST", kGenerate).last().jsonBody(),
                (QJsonObject { { "theme", "Cafe opening" }, { "folds", 4 }, { "designMode", "ai" } }));
            shots.take(run, "planning");

            // Created: the sheet closes and the new project opens, once.
            service.route("GET", kProjects, FakeReply::ok(list({ created, older })));
            service.route("GET", "/api/fold/f-new", FakeReply::ok(QJsonObject { { "project", created } }));
            QVERIFY(service.release("POST", kGenerate));
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldCreateSheet"), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldProjectPage"), kWait);
            QCOMPARE(ToastCenter::shared().text(), QStringLiteral("折页已创建，开始逐面设计 📖"));
            // Depth 2 is the list with one project page on top. Opening the new project twice
            // would give 3.
            QCOMPARE(run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("depth").toInt(), 2);
            // The id of the created project is used up by opening it. Were it still set, returning
            // to the list could open the project a second time.
            QVERIFY(!(run.app->foldStore()->list()->createdProjectID()).has_value());
            shots.take(run, "project-opened");

            // Back on the list, the new project is there; it does not open again.
            // (The stack takes no clicks while it slides.)
            QTRY_VERIFY_WITH_TIMEOUT(
                !run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("busy").toBool(), kWait);
            clickVisible(run.window, "pageBackButton");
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
            // Takes the card with the greatest y in scene coordinates, so the order in which the
            // items were collected does not matter.
            for (QQuickItem* c : std::as_const(cards)) {
                if (c->mapToScene(QPointF()).y() > card->mapToScene(QPointF()).y())
                    card = c;
            }
            click(run.window, card, Qt::RightButton);
            clickVisible(run.window, "foldDeleteItem");
            QObject* alert = run.window->findChild<QObject*>(QStringLiteral("foldDeleteAlert"));
            QVERIFY(alert);
            // Polled, not read once, because the alert needs a moment to open after the menu item
            // is clicked, and its action is clicked next.
            QTRY_VERIFY_WITH_TIMEOUT(alert->property("opened").toBool(), kWait);
            shots.take(run, "delete-confirmation");
            clickVisible(run.window, "alertAction");
            QTRY_COMPARE_WITH_TIMEOUT(service.count("DELETE", "/api/fold/f-old"), 1, kWait);
            QTRY_COMPARE(countVisible(run.window->contentItem(), QStringLiteral("foldProjectCard")), 1);
            QTRY_COMPARE(ToastCenter::shared().text(), QStringLiteral("项目已删除"));
            shots.take(run, "deleted");

            run.expectNoWarnings();
        }
    }

    // On from the list into one project: a draft continued, its panels
    // rendering poll by poll, a panel edited, a failure, then done with a
    // 1080 × 30000 leaflet that opens by itself and is zoomed in and out;
    // back on the page (loaded anew) the brief editor of the AI mode.
    void foldProjectRoad_data() { foldRoad_data(); }
    // One path serves the project all along, and its reply is replaced stage by stage: draft,
    // composing, halfway, failed, done. The list route is left on the draft, so the changes seen
    // on the project page come from the project's own path or from the replies to its requests.
    void foldProjectRoad()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route(
            "GET", "/api/video", FakeReply::ok(QJsonObject { { "total", 0 }, { "videoTasks", QJsonArray {} } }));
        const QString path = QStringLiteral("/api/fold/p-road");
        // Builds one panel. The extra fields go in last, and inserting an existing key replaces
        // its value, so they could also override the three basic ones.
        const auto panel = [](int index, const QString& label, const QString& status, const QJsonObject& extra = {}) {
            QJsonObject o { { "index", index }, { "label", label }, { "imageStatus", status } };
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        // The position in this list is the panel index. A list of states passed to roadProject may
        // not be longer than these six labels, because at() does not accept an index past the end.
        const QStringList labels { "封面", "封底", "内页1", "内页2", "内页3", "内页4" };
        // Builds the full project from one state per panel. It captures the labels and the panel
        // builder by reference, so it must not be used outside this function.
        const auto roadProject = [&](const QString& status, const QStringList& states, const QJsonObject& extra = {}) {
            QJsonArray panels;
            for (int i = 0; i < states.size(); ++i) {
                // The title is made from the label, so panel 0 is called "封面标题", the text the
                // editor and the saved request are checked against.
                QJsonObject more { { "title", labels.at(i) + "标题" }, { "body", "手冲咖啡与轻食" },
                    { "stats", QJsonArray { QJsonObject { { "num", "100" }, { "label", "亩" } } } } };
                // The state decides what a panel carries: "done" brings a picture, "failed" an
                // error text, and the other states neither.
                if (states.at(i) == QLatin1String("done"))
                    more.insert("imageUrl", "/panel.png");
                if (states.at(i) == QLatin1String("failed"))
                    more.insert("error", "该面渲染超时");
                panels.append(panel(i, labels.at(i), states.at(i), more));
            }
            // Three folds come with six panels here, as the six states passed in each stage show.
            QJsonObject o = project("p-road", "社区咖啡店开业", status, 3);
            // The compose mode makes a panel open the form with separate fields. The finished
            // project overrides it with "ai" to reach the brief form instead.
            o.insert("designMode", "compose");
            o.insert("panels", panels);
            o.insert("creditsCost", 600);
            // Applied last so that a stage can replace fields set above, such as the design mode,
            // as well as add new ones.
            for (auto it = extra.begin(); it != extra.end(); ++it)
                o.insert(it.key(), it.value());
            return o;
        };
        const auto detail = [](const QJsonObject& p) { return FakeReply::ok(QJsonObject { { "project", p } }); };
        const QStringList queued(6, QStringLiteral("queued"));
        const QJsonObject draft = roadProject("draft", queued);
        service.route("GET", kProjects, FakeReply::ok(list({ draft })));
        service.route("GET", path, detail(draft));
        // One small picture serves as the image of all finished panels.
        const QByteArray panelPng = ImageFixtures::encode(ImageFixtures::halves(99, 210), "png");
        service.route("GET", "/panel.png", FakeReply::text(200, panelPng, "image/png"));
        // The long leaflet: red on the left, blue on the right, 30000 high.
        const QByteArray longPng = ImageFixtures::encode(ImageFixtures::halves(1080, 30000), "png");
        service.route("GET", "/long.png", FakeReply::text(200, longPng, "image/png"));
        {
            RoadRun run;
            SorvexApplication::Options options;
            options.createTab = CreateTab::Fold;
            QVERIFY(run.start(appearance, options));
            QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
            FoldStore* store = run.app->foldStore();

            // The card opens the draft.
            clickVisible(run.window, "foldProjectCard");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldDraftCard"), kWait);
            // The stack takes no clicks while it slides, so the resume button is pressed after it
            // has settled.
            QTRY_VERIFY(!run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("busy").toBool());
            shots.take(run, "project-draft");

            // Continued: the service renders panel by panel.
            const QJsonObject composing
                = roadProject("composing", { "rendering", "queued", "queued", "queued", "queued", "queued" });
            // The reply to the render request and the detail route below describe the same
            // composing project, so a poll that follows confirms the state instead of undoing it.
            service.route("POST", path + "/render",
                FakeReply::ok(QJsonObject { { "project", composing }, { "rendering", true } }));
            service.route("GET", path, detail(composing));
            clickVisible(run.window, "foldDraftResume");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldStatusSpinner"), kWait);
            QVERIFY(!findVisible(run.window, "foldDraftCard"));
            // Two of these six panels count as finished; the failed one, the rendering one, the
            // queued one and the one with an empty state do not. That gives the 2/6 expected in
            // the progress text. A failed panel alone does not end the polling while the project
            // is still composing.
            const QJsonObject halfway
                = roadProject("composing", { "done", "done", "failed", "rendering", "queued", "" });
            service.route("GET", path, detail(halfway));
            // One interval brings on the next poll. The halfway reply has to be routed first, or
            // the poll would fetch the project with no panel finished.
            fixture.clock().advance(FoldOpenProject::pollIntervalMs);
            QTRY_COMPARE_WITH_TIMEOUT(findVisible(run.window, "foldProgressText")->property("text").toString(),
                QStringLiteral("已完成 2/6 面"), kWait);
            shots.take(run, "project-composing");

            // A finished panel opens its editor (the composition form).
            QList<QQuickItem*> cells;
            allVisible(run.window->contentItem(), QStringLiteral("foldPanelCell"), cells);
            QCOMPARE(cells.size(), 6);
            // Sorted into reading order, by row and then from left to right, so that a position in
            // the list equals a panel index. Cells at (0,230), (110,0) and (0,0) end up as (0,0),
            // (110,0), (0,230). The clicks on 3 (rendering) and 0 (done) depend on it.
            std::sort(cells.begin(), cells.end(), [](QQuickItem* a, QQuickItem* b) {
                const QPointF pa = a->mapToScene(QPointF());
                const QPointF pb = b->mapToScene(QPointF());
                return pa.y() < pb.y() || (pa.y() == pb.y() && pa.x() < pb.x());
            });
            click(run.window, cells.at(3)); // rendering: nothing
            QVERIFY(!findVisible(run.window, "foldComposeForm"));
            click(run.window, cells.at(0));
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldComposeForm"), kWait);
            auto* editor = run.window->findChild<FoldPanelEditor*>(QStringLiteral("foldPanelEditor"));
            QVERIFY(editor);
            QCOMPARE(editor->title(), QStringLiteral("封面标题"));
            shots.take(run, "editor-compose");
            // Answers with the project unchanged, matching what the polls return, so the save does
            // not alter the page behind the editor.
            service.route(
                "PATCH", path, FakeReply::ok(QJsonObject { { "project", halfway }, { "recomposed", false } }));
            clickVisible(run.window, "foldPanelSave");
            QTRY_COMPARE_WITH_TIMEOUT(editor->saveTitle(), QStringLiteral("已保存"), kWait);
            // Nothing was edited, so the first panel in the request must still carry the title the
            // form was filled with.
            QCOMPARE(service.requestsTo("PATCH", path)
                         .last()
                         .jsonBody()
                         .value("panels")
                         .toArray()
                         .first()
                         .toObject()
                         .value("title")
                         .toString(),
                QStringLiteral("封面标题"));
            shots.take(run, "editor-saved");
            run.press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldComposeForm"), kWait);

            // The rendering stops with a failure.
            const QJsonObject failed = roadProject("failed", { "done", "done", "failed", "failed", "queued", "" },
                { { "errorMsg", "第 3 面渲染超时，可重试" } });
            service.route("GET", path, detail(failed));
            // Also shows that polling is still going after the editor was opened and closed.
            fixture.clock().advance(FoldOpenProject::pollIntervalMs);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldFailedCard"), kWait);
            shots.take(run, "project-failed");

            // Retried and finished: the result page opens by itself, once.
            const QStringList allDone(6, QStringLiteral("done"));
            // The extra fields add the result links and switch the design mode to "ai", which the
            // brief editor further down needs.
            const QJsonObject done = roadProject("done", allDone,
                { { "resultUrl", "/long.png" }, { "pdfUrl", "/leaflet.pdf" }, { "designMode", "ai" } });
            service.route("POST", path + "/render",
                FakeReply::ok(QJsonObject { { "project", composing }, { "rendering", true } }));
            clickVisible(run.window, "foldFailedResume");
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldFailedCard"), kWait);
            // Until this line the detail route still answers with the failed project. The test
            // moves the clock only afterwards, so the next poll finds the finished one.
            service.route("GET", path, detail(done));
            fixture.clock().advance(FoldOpenProject::pollIntervalMs);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldResultPage"), kWait);
            QTRY_VERIFY(!run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("busy").toBool());
            QVERIFY(!store->project()->openedID()); // covered: the project page let it go

            // The tall leaflet is drawn, not blank: red left of its middle, blue right.
            QQuickItem* image = nullptr;
            // The assignment is evaluated anew at each poll, so the pointer is set as soon as the
            // item exists and is not null once the check has passed.
            QTRY_VERIFY_WITH_TIMEOUT(
                (image = run.window->findChild<QQuickItem*>(QStringLiteral("foldResultImage"))), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(image->property("phase").toInt(), 1, kWait); // loaded
            // Decoded smaller than the leaflet, within one texture.
            const QSize decoded = image->property("imageSize").toSize();
            // Scaled to a height of 8192, the leaflet would be about 1080 × 8192 / 30000 = 295
            // pixels wide. The lower bound rules out a tiny preview too coarse to be read.
            QVERIFY(decoded.height() <= 8192 && decoded.height() > 1000);
            // Returns the colour on screen at a given fraction of the picture's drawn width from
            // its middle, taken from a fresh grab of the window on each call.
            const auto sample = [&](qreal fx) {
                // The picture is fitted and centred: fx is a fraction of its drawn width from the middle.
                const qreal drawnWidth = image->height() * decoded.width() / decoded.height();
                const QPointF at
                    = image->mapToScene(QPointF(image->width() / 2 + fx * drawnWidth, image->height() / 2));
                const QImage grab = run.window->grabWindow();
                // Scene positions are in logical units and the grab in device pixels, so at a
                // ratio of 2 the point (100, 50) is read at (200, 100).
                return grab.pixelColor((at * run.window->devicePixelRatio()).toPoint());
            };
            // The first sample is polled, because the picture may reach the screen a little after
            // it reports being loaded; the right half is then read once. The margins of 200 and 60
            // leave room for smoothing.
            QTRY_VERIFY_WITH_TIMEOUT(sample(-0.25).red() > 200 && sample(-0.25).blue() < 60, kWait);
            QVERIFY(sample(0.25).blue() > 200 && sample(0.25).red() < 60);
            shots.take(run, "result");

            QObject* zoom = run.window->findChild<QObject*>(QStringLiteral("foldResultZoom"));
            QVERIFY(zoom);
            // The zoom state sits in an object behind the item's property, and its methods are
            // called by name. invokeMethod returns false when no method matches the name and
            // arguments, so the checks around the calls catch a renamed one.
            QObject* zoomController = zoom->property("zoom").value<QObject*>();
            QVERIFY(zoomController);
            QVERIFY(QMetaObject::invokeMethod(zoomController, "toggleDoubleTapZoom"));
            QTRY_COMPARE(zoomController->property("scale").toReal(), 2.0);
            QVERIFY(QMetaObject::invokeMethod(zoomController, "applyWheelZoom", Q_ARG(qreal, 1.0)));
            shots.take(run, "result-zoomed-in");
            // The sample point is mapped through the item as it now stands, so the same fraction
            // still falls in the red half after zooming in.
            QVERIFY(sample(-0.25).red() > 200);
            // Starts again from the unzoomed state. Without it the negative step would be applied
            // to the enlarged scale and might not end below 1.
            QVERIFY(QMetaObject::invokeMethod(zoomController, "reset"));
            QVERIFY(QMetaObject::invokeMethod(zoomController, "applyWheelZoom", Q_ARG(qreal, -0.5)));
            QTRY_VERIFY(zoomController->property("scale").toReal() < 1.0);
            shots.take(run, "result-zoomed-out");

            // Back: the project is loaded anew and does not open its result again.
            const int loads = service.count("GET", path);
            clickVisible(run.window, "pageBackButton");
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldResultPage"), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(service.count("GET", path), loads + 1, kWait);
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldDoneEntry"), kWait);
            QTRY_VERIFY(!run.window->findChild<QQuickItem*>(QStringLiteral("foldStack"))->property("busy").toBool());
            // Checked after the stack has come to rest, when a result page opened by the reload
            // would already be showing.
            QVERIFY(!findVisible(run.window, "foldResultPage"));
            shots.take(run, "project-done");

            // The AI design mode edits one brief.
            cells.clear();
            allVisible(run.window->contentItem(), QStringLiteral("foldPanelCell"), cells);
            QCOMPARE(cells.size(), 6);
            click(run.window, cells.first());
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldBriefForm"), kWait);
            QVERIFY(!findVisible(run.window, "foldComposeForm"));
            shots.take(run, "editor-ai");
            // Regenerating asks for confirmation first. The alert is cancelled here, so this step
            // needs no reply routed for a new rendering.
            clickVisible(run.window, "foldPanelRegenerate");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "alertCancel"), kWait);
            shots.take(run, "editor-ai-confirm");
            clickVisible(run.window, "alertCancel");
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "alertCancel"), kWait);
            run.press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!findVisible(run.window, "foldBriefForm"), kWait);

            // The done entry opens the result on demand.
            clickVisible(run.window, "foldDoneEntry");
            QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "foldResultPage"), kWait);

            run.expectNoWarnings();
        }
    }
};

SORVEX_TEST_MAIN(FoldRoadTest)
#include "tst_foldroad.moc"
