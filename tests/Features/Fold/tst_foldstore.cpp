/*
 * Drives a FoldStore against a fake HTTP service and a hand-advanced clock, checking the requests
 * it sends, the flags it raises, the toasts it shows and the data it ends up with. The usual path
 * is to route a reply, start a store call, await its task and then inspect the store's three
 * parts: list(), project() and panelWork(). Where timing matters, the reply is held back, the test
 * acts while the request is in flight, and then it releases the reply or lets the request be
 * aborted. Routes can be replaced mid-test, so their order relative to the calls decides which
 * reply a call gets. The toast centre is shared by the whole process and is therefore cleared
 * before each test.
 */
#include "Await.h"
#include "LateReplies.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/APIClient.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <optional>

namespace {
// Builds a project as the service sends it: the id "f1" gives the title "T-f1", and the folds are
// fixed at 3. Without panels the key is still present, holding an empty array.
QJsonObject projectJson(const QString& id, const QString& status, const QJsonArray& panels = {})
{
    return QJsonObject { { "id", id }, { "title", "T-" + id }, { "folds", 3 }, { "status", status },
        { "panels", panels } };
}

// The label is the same for every panel, so tests can tell panels apart only by index and image
// status.
QJsonObject panelJson(int index, const QString& status)
{
    return QJsonObject { { "index", index }, { "label", "面" }, { "imageStatus", status } };
}

// A null rendering leaves the key out of the reply, which is a different case from sending false.
// Callers that pass nothing therefore test a service that does not say whether it renders.
QJsonObject detailReply(const QJsonObject& project, const QJsonValue& rendering = QJsonValue())
{
    QJsonObject o { { "project", project } };
    if (!rendering.isNull())
        o.insert("rendering", rendering);
    return o;
}

QJsonObject list(const QJsonArray& projects)
{
    return QJsonObject { { "projects", projects } };
}

// Starts as a successful reply and is then cut off while being sent, so the client sees a
// transport failure and no HTTP status. The service may have done the work all the same, which is
// why the store treats this case differently from a refusal.
FakeReply lost()
{
    FakeReply r = FakeReply::ok(QJsonObject {});
    r.dropMidReply = true;
    return r;
}

// Gives an empty string when no toast is up, so comparing with QString() checks that nothing was
// shown.
QString toastText()
{
    const auto& t = ToastCenter::shared().current();
    return t ? t->text : QString();
}

// False means either no toast or a toast that is not an error; pair it with toastText() to tell
// the two apart.
bool toastIsError()
{
    const auto& t = ToastCenter::shared().current();
    return t && t->isError;
}

const QString kProjects = QStringLiteral("/api/fold/projects");
} // namespace

// The fold store against the fake service, on the manual clock.
class FoldStoreTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Must stay declared after fixture: members are initialised in declaration order, and this
    // reference binds to a part of it.
    FakeService& service = fixture.service;

    /// Opens `id` answered with `project` and waits until it is loaded.
    void open(FoldStore& store, const QString& id, const QJsonObject& project, const QJsonValue& rendering = {})
    {
        // The route stays in place after the load, so later polls of the same project get this
        // same reply until a test routes the path again.
        service.route("GET", "/api/fold/" + id, FakeReply::ok(detailReply(project, rendering)));
        awaitTask(store.project()->openDetail(id));
        QVERIFY(store.project()->detail());
    }

    /// Lets one poll interval pass and waits until any refresh it started is applied.
    void tickOnce(const FoldStore& store)
    {
        // A full interval makes a running poll due, the sync lets its request reach the service,
        // and the last wait holds until the refresh flag is down. When nothing is being polled the
        // flag is already down and the wait ends at once.
        fixture.clock().advance(FoldOpenProject::pollIntervalMs);
        QVERIFY(fixture.sync());
        QTRY_VERIFY(!store.project()->refreshing());
    }

    /// The store's call that sends `method` to `path`, and the failure it reports.
    static QCoro::Task<std::optional<APIError>> callTo(FoldStore& store, QByteArray method, QString path)
    {
        // Picks the store call from the path first and the method second, so a table row needs
        // only the request it expects. The store is taken by reference and must outlive the
        // returned task.
        if (path == QLatin1String("/api/fold/generate")) {
            const auto created = co_await store.list()->createProject("t", "", "", 3, FoldCatalog::DesignMode::Ai);
            co_return created.error;
        }
        // Loading the list or a detail hands no outcome back to its caller, so these two branches
        // report no error even when the request fails. Their rows carry false in the "reported"
        // column for that reason.
        if (path == kProjects) {
            co_await store.list()->loadProjects(false);
            co_return std::nullopt;
        }
        // Asks for f2 while f1 is the open project, so the failing load is a switch between
        // projects and not a first opening.
        if (path == QLatin1String("/api/fold/f2")) {
            co_await store.project()->openDetail("f2");
            co_return std::nullopt;
        }
        if (path.endsWith(QLatin1String("/render"))) {
            const auto resumed = co_await store.project()->resumeRender();
            co_return resumed.error;
        }
        if (method == "PATCH") {
            FoldPanelPatch patch;
            patch.index = 1;
            const auto saved = co_await store.panelWork()->savePanel(patch);
            co_return saved.error;
        }
        // What is left is the regenerate path. It ends in "/regenerate", which the "/render"
        // suffix test above does not match.
        const auto regenerated = co_await store.panelWork()->regeneratePanel(1);
        co_return regenerated.error;
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row. The toast is dismissed
    // because one left by an earlier row would be read as this row's result, and the empty list
    // answers the reloads that some calls trigger by themselves.
    void init()
    {
        fixture.begin();
        ToastCenter::shared().dismiss();
        service.route("GET", kProjects, FakeReply::ok(list({})));
    }
    void cleanup() { fixture.end(); }

    // The draft warning needs both a shortfall above zero and an explicit rendering of false. With
    // either missing, as in a shortfall of 50 and no rendering key, the ordinary success toast is
    // expected.
    void createReportsHowItWasPaid_data()
    {
        QTest::addColumn<QJsonValue>("billing");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("isError");
        const QString created = QStringLiteral("折页已创建，开始逐面设计 📖");
        QTest::newRow("kept as draft") << QJsonValue(QJsonObject { { "shortfall", 50 }, { "rendering", false } })
                                       << QStringLiteral("积分余额不足，折页已存为草稿，充值后可续跑") << true;
        QTest::newRow("short, rendering unknown")
            << QJsonValue(QJsonObject { { "shortfall", 50 } }) << created << false;
        QTest::newRow("nothing short") << QJsonValue(QJsonObject { { "shortfall", 0 }, { "rendering", false } })
                                       << created << false;
        QTest::newRow("no billing") << QJsonValue() << created << false;
    }
    void createReportsHowItWasPaid()
    {
        QFETCH(QJsonValue, billing);
        QFETCH(QString, toast);
        QFETCH(bool, isError);
        QJsonObject reply { { "project", projectJson("new1", "draft") } };
        if (!billing.isNull())
            reply.insert("billing", billing);
        service.route("POST", "/api/fold/generate", FakeReply::ok(reply));
        service.route("GET", kProjects, FakeReply::ok(list({ projectJson("new1", "draft") })));
        FoldStore store;
        QList<int> timeouts;
        // Context object for the connection below. It is declared after the list the lambda writes
        // to, so it is destroyed first and the connection is gone before the list is.
        const QObject scope;
        connect(&fixture.client(), &APIClient::requestStarted, &scope,
            [&timeouts](const QNetworkRequest& r, const QByteArray&) { timeouts << r.transferTimeout(); });

        awaitTask(store.list()->createProject("主题", "", "", 3, FoldCatalog::DesignMode::Ai));
        // The id comes from the reply to the create call, not from the list that is reloaded
        // afterwards.
        QCOMPARE(store.list()->createdProjectID(), std::optional<QString>("new1"));
        QCOMPARE(toastText(), toast);
        QCOMPARE(toastIsError(), isError);
        QCOMPARE(store.list()->projectCount(), 1); // the list was reloaded
        QVERIFY(!store.list()->creating());
        const auto sent = service.requestsTo("POST", "/api/fold/generate");
        QCOMPARE(sent.size(), 1);
        // The two empty strings passed to createProject do not appear in the body: empty optional
        // fields are left out and not sent as "".
        QCOMPARE(
            sent.first().jsonBody(), (QJsonObject { { "theme", "主题" }, { "folds", 3 }, { "designMode", "ai" } }));
        // The first request recorded is the create call, with the list reload after it. The limit
        // is 120000 ms, two minutes. value(0) yields 0 if nothing was recorded, so that case fails
        // as a plain mismatch and not as an index out of range.
        QCOMPARE(timeouts.value(0), 120000);
    }

    // After a lost reply nobody knows whether the project exists, so the store reloads the list
    // before it reports the failure. Holding the list reply back proves the order: the create is
    // still marked as running while the reload waits, and its task ends only after the release.
    void createLostInTransportReloadsFirst()
    {
        service.route("POST", "/api/fold/generate", lost());
        service.route("GET", kProjects, FakeReply::ok(list({ projectJson("maybe", "draft") })).heldBack());
        FoldStore store;
        auto task = store.list()->createProject("t", "b", "c", 4, FoldCatalog::DesignMode::Compose);
        QVERIFY(service.waitForHeld("GET", kProjects));
        QVERIFY(store.list()->creating());
        QVERIFY(service.release("GET", kProjects));
        const auto error = awaitTask(std::move(task)).error;
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("请求超时，若项目已创建会出现在列表中"));
        QCOMPARE(error->kind, APIError::Kind::TimedOut);
        QVERIFY(!store.list()->creating());
        QCOMPARE(store.list()->projectCount(), 1);
        // The failure goes back to the caller in the task's result, so no toast may repeat it.
        QVERIFY(!ToastCenter::shared().current());
    }

    void createRefusedIsReportedWithoutToast()
    {
        service.route("POST", "/api/fold/generate", FakeReply::fail(402, "积分不足"));
        FoldStore store;
        const auto error = awaitTask(store.list()->createProject("t", "", "", 3, FoldCatalog::DesignMode::Ai)).error;
        QVERIFY(error);
        QCOMPARE(error->status, 402);
        QVERIFY(!ToastCenter::shared().current());
        // A refusal is a definite answer: nothing was created, so unlike after a lost reply no
        // list reload is sent.
        QCOMPARE(service.count("GET", kProjects), 0);
        QVERIFY(!store.list()->creating());
    }

    // Every call that raises a flag lowers it again however it fails: refused,
    // short of credits, or lost on the way.
    void failedCallsLeaveNoFlagUp_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("reported"); // the outcome carries the failure to the caller
        const QString regenerate = QStringLiteral("/api/fold/f1/panels/1/regenerate");
        const QString render = QStringLiteral("/api/fold/f1/render");
        // clang-format off
        QTest::newRow("create refused") << QByteArray("POST") << "/api/fold/generate" << FakeReply::fail(500, "不行") << true;
        QTest::newRow("create lost") << QByteArray("POST") << "/api/fold/generate" << lost() << true;
        QTest::newRow("list refused") << QByteArray("GET") << kProjects << FakeReply::fail(500, "不行") << false;
        QTest::newRow("detail refused") << QByteArray("GET") << "/api/fold/f2" << FakeReply::fail(500, "不行") << false;
        QTest::newRow("resume refused") << QByteArray("POST") << render << FakeReply::fail(500, "不行") << true;
        QTest::newRow("resume short of credits") << QByteArray("POST") << render << FakeReply::fail(402, "积分不足") << true;
        QTest::newRow("save refused") << QByteArray("PATCH") << "/api/fold/f1" << FakeReply::fail(500, "不行") << true;
        // The status is a success but the body is an array where an object is expected, so the
        // save has to count as failed although the service accepted it.
        QTest::newRow("save unreadable") << QByteArray("PATCH") << "/api/fold/f1" << FakeReply::ok(QJsonArray {}) << true;
        QTest::newRow("regenerate refused") << QByteArray("POST") << regenerate << FakeReply::fail(500, "不行") << true;
        QTest::newRow("regenerate short of credits") << QByteArray("POST") << regenerate << FakeReply::fail(402, "积分不足") << true;
        // Not reported as a failure: the store assumes the work goes on at the service and follows
        // it by polling, as regenerateLostGoesToTheBackground checks in detail.
        QTest::newRow("regenerate lost") << QByteArray("POST") << regenerate << lost() << false;
        // clang-format on
    }
    void failedCallsLeaveNoFlagUp()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(bool, reported);
        FoldStore store;
        // The render, save and regenerate calls act on the open project, so one has to be open
        // before the call under test. Its status is "done", which keeps polling from adding
        // requests.
        open(store, "f1", projectJson("f1", "done"));
        service.route(method, path, reply);
        QCOMPARE(awaitTask(callTo(store, method, path)).has_value(), reported);
        QVERIFY(fixture.sync());
        // Exactly one request shows that the call was neither skipped by a guard nor repeated
        // after its failure. Without this, a call that never went out would pass the flag checks
        // below.
        QCOMPARE(service.count(method, path), 1);
        QVERIFY(!store.list()->creating());
        QVERIFY(!store.list()->listLoading());
        QVERIFY(!store.project()->detailLoading());
        QVERIFY(!store.project()->resuming());
        QVERIFY(!store.panelWork()->savingPanel().has_value());
        QVERIFY(!store.panelWork()->regeneratingPanel().has_value());
    }

    // Whichever list load answers last, the newest one's outcome shows, and
    // after a failure no flag stays up.
    void onlyTheNewestListShows_data()
    {
        // The older reply holds two projects and the newer one, so the count alone tells whose
        // outcome is on screen; the final 1 is the newer reply's count.
        addLateReplyRows(FakeReply::ok(list({ projectJson("a", "done"), projectJson("b", "done") })),
            FakeReply::ok(list({ projectJson("c", "done") })), 1);
    }
    void onlyTheNewestListShows()
    {
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(bool, overlapping);
        FoldStore store;
        loadOverlapping(
            service, "GET", kProjects, older, newer, overlapping, [&] { return store.list()->loadProjects(false); });
        // QTEST finds the expected value by column name and needs the column's exact type, hence
        // the cast to int.
        QTEST(int(store.list()->projectCount()), "shown");
        // A missing error is turned into an empty string, so rows without a failure can use the
        // same comparison.
        QTEST(store.list()->listError().value_or(QString()), "error");
        QVERIFY(!store.list()->listLoading());
    }

    // A panel save answering after another project was opened changes
    // nothing of the project on screen and says nothing; a failed save says
    // why. Either way the save's flag comes down.
    void savePanelAnsweringLate_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("leaves"); // another project opens while the save waits
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QString>("toast");
        const FakeReply saved = FakeReply::ok(QJsonObject { { "project", projectJson("f1", "done") } });
        // In both stale rows the caller is told of no error and no toast is expected, even when
        // the service refused: the user has already left the project that the answer is about.
        QTest::newRow("stale success") << saved << true << false << QString();
        QTest::newRow("stale failure") << FakeReply::fail(500, "旧的失败") << true << false << QString();
        QTest::newRow("failure lowers every flag") << FakeReply::fail(500, "新的失败") << false << true << "新的失败";
    }
    void savePanelAnsweringLate()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, leaves);
        FoldStore store;
        open(store, "f1", projectJson("f1", "done"));
        ToastCenter::shared().dismiss();
        // Held back so that the test can look at the running save and, in the stale rows, open
        // another project before the answer arrives.
        service.route("PATCH", "/api/fold/f1", reply.heldBack());
        FoldPanelPatch patch;
        patch.index = 1;
        patch.title = QStringLiteral("新标题");
        auto save = store.panelWork()->savePanel(patch);
        QVERIFY(service.waitForHeld("PATCH", "/api/fold/f1"));
        // The flag carries the index of the panel being saved, not just a yes or no.
        QCOMPARE(store.panelWork()->savingPanel(), std::optional<qint64>(1));
        if (leaves) {
            open(store, "f2", projectJson("f2", "done"));
            // Clears whatever opening f2 may have shown, so a toast found at the end can only come
            // from the late save.
            ToastCenter::shared().dismiss();
        }
        QVERIFY(service.release("PATCH", "/api/fold/f1"));
        QTEST(awaitTask(std::move(save)).error.has_value(), "reported");
        // When the user has left, the late reply for f1 must not replace f2 as the open project,
        // even though it carries a complete project.
        QCOMPARE(store.project()->detail()->id, leaves ? QStringLiteral("f2") : QStringLiteral("f1"));
        QTEST(toastText(), "toast");
        QVERIFY(!store.panelWork()->savingPanel().has_value());
        QVERIFY(!store.project()->detailLoading());
    }

    // Demo mode fills the list from a built-in project. The sync before the final count gives a
    // request sent by mistake time to arrive, so zero really means that none was sent.
    void demoListNeedsNoRequest()
    {
        FoldStore store;
        awaitTask(store.list()->loadProjects(true));
        QVERIFY(store.list()->projects() == QList<FoldProject> { FoldProjectList::demoProject() });
        const FoldProject demo = FoldProjectList::demoProject();
        QCOMPARE(demo.title, QStringLiteral("社区咖啡店开业宣传"));
        QCOMPARE(demo.panelList().last().label, QStringLiteral("内页4"));
        // Six finished panels, as their six tiles say.
        QCOMPARE(demo.doneCount(), 6);
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    void failedLoadKeepsTheList()
    {
        service.route("GET", kProjects, FakeReply::ok(list({ projectJson("a", "done") })));
        FoldStore store;
        awaitTask(store.list()->loadProjects(false));
        // Replaces the route, so the first load succeeds and the second fails. The project from
        // the first must survive next to the error text of the second.
        service.route("GET", kProjects, FakeReply::fail(500, "坏了"));
        awaitTask(store.list()->loadProjects(false));
        QCOMPARE(store.list()->projectCount(), 1);
        QCOMPARE(store.list()->listError(), std::optional<QString>("坏了"));
        QVERIFY(!store.list()->listLoading());
    }

    // Both refusals are reported; only the credit shortage is left to the caller to show.
    void resumeRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toasted");
        QTest::newRow("402 is reported without toast") << 402 << false;
        QTest::newRow("500 is a toast") << 500 << true;
    }
    void resumeRefusals()
    {
        QFETCH(int, status);
        QFETCH(bool, toasted);
        FoldStore store;
        // A draft with nothing rendering is not polled, so the render call is the only thing that
        // can change flags or toasts here.
        open(store, "f1", projectJson("f1", "draft"));
        service.route("POST", "/api/fold/f1/render", FakeReply::fail(status, "不行"));
        const auto error = awaitTask(store.project()->resumeRender()).error;
        QVERIFY(error);
        QCOMPARE(error->status, status);
        QCOMPARE(ToastCenter::shared().current().has_value(), toasted);
        QVERIFY(!store.project()->resuming());
        // The render call has no body.
        QCOMPARE(service.requestsTo("POST", "/api/fold/f1/render").first().body, QByteArray());
    }

    // Losing the connection during a long regenerate does not mean that the work failed. The store
    // asks for the project again, finds it composing and starts to poll, telling the user with a
    // plain toast and not an error.
    void regenerateLostGoesToTheBackground()
    {
        FoldStore store;
        open(store, "f1", projectJson("f1", "done"));
        service.route("POST", "/api/fold/f1/panels/2/regenerate", lost());
        // Routed after open(), so the first load saw a finished project that needs no polling. Any
        // polling found later was started by the recovery.
        service.route("GET", "/api/fold/f1", FakeReply::ok(detailReply(projectJson("f1", "composing"), true)));
        QList<int> timeouts;
        const QObject scope;
        // Connected after open(), so the first timeout recorded belongs to the regenerate call and
        // not to the load: 280000 ms, or four minutes forty seconds.
        connect(&fixture.client(), &APIClient::requestStarted, &scope,
            [&timeouts](const QNetworkRequest& r, const QByteArray&) { timeouts << r.transferTimeout(); });
        awaitTask(store.panelWork()->regeneratePanel(2));
        QCOMPARE(toastText(), QStringLiteral("重抽耗时较长，已转后台渲染并轮询恢复"));
        QVERIFY(!toastIsError());
        QVERIFY(store.project()->rendering());
        QVERIFY(store.project()->polling());
        QVERIFY(!(store.panelWork()->regeneratingPanel()).has_value());
        QCOMPARE(store.project()->detail()->status, QStringLiteral("composing"));
        QCOMPARE(timeouts.value(0), 280000);
        QCOMPARE(service.requestsTo("POST", "/api/fold/f1/panels/2/regenerate").first().jsonBody(), QJsonObject {});
        // Counted after the recovery has made its own request, so one interval must add exactly
        // one more.
        const int before = service.count("GET", "/api/fold/f1");
        tickOnce(store);
        QCOMPARE(service.count("GET", "/api/fold/f1"), before + 1);
    }

    // "composing" is followed, while "done" and "failed" are not, whatever the panels or the
    // rendering flag say. A draft lies between: it is followed only when one of its panels is
    // rendering or the service says that it renders.
    void pollingFollowsOnlyWhatRenders_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QJsonArray>("panels");
        QTest::addColumn<QJsonValue>("rendering");
        QTest::addColumn<bool>("followed");
        QTest::newRow("composing") << "composing" << QJsonArray {} << QJsonValue() << true;
        QTest::newRow("done, even while rendering") << "done" << QJsonArray {} << QJsonValue(true) << false;
        QTest::newRow("failed") << "failed" << QJsonArray { panelJson(0, "rendering") } << QJsonValue() << false;
        QTest::newRow("draft") << "draft" << QJsonArray {} << QJsonValue() << false;
        QTest::newRow("draft with a panel rendering")
            << "draft" << QJsonArray { panelJson(0, "rendering") } << QJsonValue() << true;
        QTest::newRow("draft while the service renders") << "draft" << QJsonArray {} << QJsonValue(true) << true;
    }
    void pollingFollowsOnlyWhatRenders()
    {
        QFETCH(QString, status);
        QFETCH(QJsonArray, panels);
        QFETCH(QJsonValue, rendering);
        QFETCH(bool, followed);
        FoldStore store;
        open(store, "f1", projectJson("f1", status, panels), rendering);
        const QString path = QStringLiteral("/api/fold/f1");
        QCOMPARE(service.count("GET", path), 1);
        // Stops one millisecond short of the interval to show that no poll comes early.
        fixture.clock().advance(FoldOpenProject::pollIntervalMs - 1);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", path), 1);
        for (int n = 1; n <= 3; ++n) {
            // The first step adds the missing millisecond and the others a whole interval. A
            // followed project thus reaches 2, 3 and 4 requests, the load included; any other
            // stays at 1.
            fixture.clock().advance(n == 1 ? 1 : FoldOpenProject::pollIntervalMs);
            QVERIFY(fixture.sync());
            QTRY_COMPARE(service.count("GET", path), followed ? 1 + n : 1);
            QTRY_VERIFY(!store.project()->refreshing());
        }
        // Closing must stop the poll for good: ten more intervals may not add a single request.
        store.project()->closeDetail();
        const int after = service.count("GET", path);
        fixture.clock().advance(10 * FoldOpenProject::pollIntervalMs);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", path), after);
        QVERIFY(!store.project()->polling());
    }

    void unchangedPollEmitsNothing()
    {
        FoldStore store;
        const QJsonObject composing = projectJson("f1", "composing", { panelJson(0, "rendering") });
        open(store, "f1", composing, true);
        // The spies are attached after the load, so its own signals are not counted and any
        // emission comes from a poll.
        QSignalSpy detailSpy(store.project(), &FoldOpenProject::detailChanged);
        QSignalSpy renderingSpy(store.project(), &FoldOpenProject::renderingChanged);
        QSignalSpy projectsSpy(store.list(), &FoldProjectList::projectsChanged);
        for (int i = 0; i < 3; ++i)
            tickOnce(store);
        // One load and three polls. This shows that the silence checked below is due to equal
        // replies and not to polls that never ran.
        QCOMPARE(service.count("GET", "/api/fold/f1"), 4);
        QVERIFY(fixture.sync());
        QCOMPARE(detailSpy.count(), 0);
        QCOMPARE(renderingSpy.count(), 0);
        QCOMPARE(projectsSpy.count(), 0);
        // A changed reply is applied.
        service.route("GET", "/api/fold/f1", FakeReply::ok(detailReply(projectJson("f1", "done"), false)));
        // Status and rendering change in the same reply, yet detailChanged is expected just once.
        tickOnce(store);
        QTRY_COMPARE(detailSpy.count(), 1);
        QCOMPARE(store.project()->detail()->status, QStringLiteral("done"));
        QVERIFY(!store.project()->rendering());
    }

    // Covers two ways to be overtaken: a load that is cut off when another project opens, and a
    // regenerate that is left to finish but whose answer no longer fits the open project.
    void anOlderProjectsReplyIsDropped()
    {
        FoldStore store;
        // A's load is still on its way when B is opened: it is aborted and shows nothing.
        service.route("GET", "/api/fold/A", FakeReply::fail(500, "A 的错误").heldBack());
        auto openA = store.project()->openDetail("A");
        QVERIFY(service.waitForHeld("GET", "/api/fold/A"));
        open(store, "B", projectJson("B", "composing"));
        // A's held reply is never released, so this task can end only because opening B aborted
        // its request.
        awaitTask(std::move(openA));
        QCOMPARE(store.project()->openedID(), std::optional<QString>("B"));
        QVERIFY(!store.project()->detailLoading());
        QVERIFY(!ToastCenter::shared().current());

        // A regenerate of B that answers after A was opened again writes nothing.
        service.route("POST", "/api/fold/B/panels/1/regenerate",
            FakeReply::ok(QJsonObject { { "project", projectJson("B", "done") } }).heldBack());
        auto regenerate = store.panelWork()->regeneratePanel(1);
        QVERIFY(service.waitForHeld("POST", "/api/fold/B/panels/1/regenerate"));
        // This also replaces A's held failure with a normal reply, so opening A works this time
        // while B's regenerate is still waiting.
        open(store, "A", projectJson("A", "draft"));
        // Attached after A is open, so a count above zero would mean that B's late reply touched
        // the detail.
        QSignalSpy detailSpy(store.project(), &FoldOpenProject::detailChanged);
        QVERIFY(service.release("POST", "/api/fold/B/panels/1/regenerate"));
        awaitTask(std::move(regenerate));
        QCOMPARE(store.project()->detail()->id, QStringLiteral("A"));
        QCOMPARE(detailSpy.count(), 0);
        QVERIFY(!ToastCenter::shared().current());
        QVERIFY(!store.panelWork()->regeneratingPanel().has_value());
    }

    // The held reply is never released; closing has to abort the request, or awaiting the task
    // would not finish. The five intervals afterwards show that the abandoned load started no
    // poll.
    void leavingWhileItLoadsShowsNothing()
    {
        FoldStore store;
        service.route("GET", "/api/fold/A", FakeReply::fail(500, "x").heldBack());
        auto openA = store.project()->openDetail("A");
        QVERIFY(service.waitForHeld("GET", "/api/fold/A"));
        QVERIFY(store.project()->detailLoading());
        store.project()->closeDetail();
        awaitTask(std::move(openA)); // its request was aborted
        QVERIFY(!store.project()->detailLoading());
        QVERIFY(!store.project()->polling());
        QVERIFY(!ToastCenter::shared().current());
        fixture.clock().advance(5 * FoldOpenProject::pollIntervalMs);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/fold/A"), 1);
    }

    void aListReplyAfterStopAllIsDropped()
    {
        FoldStore store;
        // Puts the demo project in the list, so that stopAll() has something to clear and the drop
        // from 1 to 0 is visible.
        awaitTask(store.list()->loadProjects(true));
        service.route("GET", kProjects, FakeReply::ok(list({ projectJson("old", "done") })).heldBack());
        auto load = store.list()->loadProjects(false);
        QVERIFY(service.waitForHeld("GET", kProjects));
        QSignalSpy stopped(&store, &FoldStore::stopped);
        // Empties the list at once but leaves the running list request alone; its flag comes down
        // when the reply arrives, and the reply's project is dropped.
        store.stopAll();
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(store.list()->projectCount(), 0);
        QVERIFY(store.list()->listLoading()); // still its own flag
        QVERIFY(service.release("GET", kProjects));
        awaitTask(std::move(load));
        QCOMPARE(store.list()->projectCount(), 0);
        QVERIFY(!store.list()->listLoading());
    }

    void replyAfterStopAllWritesNothing()
    {
        FoldStore store;
        open(store, "f1", projectJson("f1", "draft"));
        service.route("POST", "/api/fold/f1/render", FakeReply::fail(402, "积分不足").heldBack());
        auto resume = store.project()->resumeRender();
        QVERIFY(service.waitForHeld("POST", "/api/fold/f1/render"));
        store.stopAll();
        // Unlike the list's loading flag, this one is lowered by stopAll() itself, before the
        // reply has arrived.
        QVERIFY(!store.project()->resuming());
        QVERIFY(service.release("POST", "/api/fold/f1/render"));
        // The same 402 is handed to the caller in resumeRefusals; after a stop the task must end
        // without an error.
        QVERIFY(!awaitTask(std::move(resume)).error); // nobody is left to show the alert
        QVERIFY(!store.project()->detail());
        QVERIFY(!store.project()->polling());
    }

    // At most one refresh may be under way. Four intervals pass in all while the first refresh is
    // held, and the count must still be 2, because a tick that finds a refresh running sends
    // nothing.
    void aSlowRefreshIsNotOvertaken()
    {
        FoldStore store;
        open(store, "f1", projectJson("f1", "composing"));
        // Routed after open(), so the load is answered at once as "composing", which starts the
        // poll, and only the refresh is held.
        service.route("GET", "/api/fold/f1", FakeReply::ok(detailReply(projectJson("f1", "done"))).heldBack());
        fixture.clock().advance(FoldOpenProject::pollIntervalMs);
        QVERIFY(service.waitForHeld("GET", "/api/fold/f1"));
        for (int i = 0; i < 3; ++i) {
            fixture.clock().advance(FoldOpenProject::pollIntervalMs);
            QVERIFY(fixture.sync());
        }
        QVERIFY(store.project()->refreshing());
        QCOMPARE(service.count("GET", "/api/fold/f1"), 2); // one load, one refresh
        QVERIFY(service.release("GET", "/api/fold/f1"));
        QTRY_COMPARE(store.project()->detail()->status, QStringLiteral("done"));
        tickOnce(store);
        QCOMPARE(service.count("GET", "/api/fold/f1"), 2); // done: nothing more to follow
    }

    // A refresh that fails leaves no flag up: the next tick asks again.
    void aFailedRefreshLetsTheNextTickAsk_data()
    {
        QTest::addColumn<FakeReply>("failure");
        QTest::newRow("refused") << FakeReply::fail(500, "坏了");
        QTest::newRow("lost") << lost();
    }
    void aFailedRefreshLetsTheNextTickAsk()
    {
        QFETCH(FakeReply, failure);
        FoldStore store;
        open(store, "f1", projectJson("f1", "composing"));
        service.route("GET", "/api/fold/f1", failure);
        // The failed refresh is the second request after the load. The project stays followed, so
        // the next interval must send the third, which brings the "done" status.
        tickOnce(store);
        QCOMPARE(service.count("GET", "/api/fold/f1"), 2);
        service.route("GET", "/api/fold/f1", FakeReply::ok(detailReply(projectJson("f1", "done"))));
        tickOnce(store);
        QCOMPARE(service.count("GET", "/api/fold/f1"), 3);
        QCOMPARE(store.project()->detail()->status, QStringLiteral("done"));
        QVERIFY(!ToastCenter::shared().current()); // a refresh fails in silence
    }

    // The id holds the three characters that would change the meaning of a URL: "/" would start a
    // new segment, "?" a query and "#" a fragment. They must be sent as %2F, %3F and %23. The fake
    // service is asked by the decoded path, so only rawPath shows what was really sent.
    void identifiersStayOnePathSegment()
    {
        FoldStore store;
        const QString id = QStringLiteral("a/b?c#d");
        service.route("GET", "/api/fold/" + id, FakeReply::ok(detailReply(projectJson(id, "draft"))));
        awaitTask(store.project()->openDetail(id));
        QVERIFY(store.project()->detail());
        const auto sent = service.requestsTo("GET", "/api/fold/" + id);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().rawPath, QByteArray("/api/fold/a%2Fb%3Fc%23d"));
    }

    void deletingTheOpenProjectClosesIt()
    {
        service.route(
            "GET", kProjects, FakeReply::ok(list({ projectJson("f1", "composing"), projectJson("f2", "done") })));
        FoldStore store;
        awaitTask(store.list()->loadProjects(false));
        open(store, "f1", projectJson("f1", "composing"));
        service.route("DELETE", "/api/fold/f1", FakeReply::okEmpty());
        // Held back so that the reload cannot explain the shorter list: when the count is checked,
        // f1 has to have been removed by the delete itself.
        service.route("GET", kProjects, FakeReply::ok(list({ projectJson("f2", "done") })).heldBack());
        awaitTask(store.list()->deleteProject("f1"));
        QCOMPARE(toastText(), QStringLiteral("项目已删除"));
        QVERIFY(!store.project()->openedID());
        QVERIFY(!store.project()->polling());
        QCOMPARE(store.list()->projectCount(), 1);
        QVERIFY(service.waitForHeld("GET", kProjects)); // the close reloads the list
        // Answers the reload so that it is not left waiting when the test ends.
        QVERIFY(service.release("GET", kProjects));
    }

    // Only the fields set on the patch are sent, here the index and the title. The "recomposed"
    // flag in the reply selects the toast that says so, and the project in the reply replaces the
    // open one, which had no panels before.
    void savePanelSendsOnePatch()
    {
        FoldStore store;
        open(store, "f1", projectJson("f1", "done"));
        service.route("PATCH", "/api/fold/f1",
            FakeReply::ok(QJsonObject {
                { "project", projectJson("f1", "done", { panelJson(1, "done") }) }, { "recomposed", true } }));
        FoldPanelPatch patch;
        patch.index = 1;
        patch.title = QStringLiteral("新标题");
        awaitTask(store.panelWork()->savePanel(patch));
        QCOMPARE(toastText(), QStringLiteral("已保存并重合成 ✨"));
        QCOMPARE(service.requestsTo("PATCH", "/api/fold/f1").first().jsonBody(),
            (QJsonObject { { "panels", QJsonArray { QJsonObject { { "index", 1 }, { "title", "新标题" } } } } }));
        QCOMPARE(store.project()->detail()->panels->size(), 1);
        QVERIFY(!(store.panelWork()->savingPanel()).has_value());
    }

    // A save or regenerate the store skips tells its caller that nothing went out.
    void skippedCallsSayTheySentNothing_data()
    {
        QTest::addColumn<bool>("regenerate");
        QTest::newRow("save") << false;
        QTest::newRow("regenerate") << true;
    }
    void skippedCallsSayTheySentNothing()
    {
        QFETCH(bool, regenerate);
        // Both branches must return the same task type, since the lambda's return type is deduced
        // from them.
        const auto call = [regenerate](FoldStore& store, qint64 index) {
            if (regenerate)
                return store.panelWork()->regeneratePanel(index);
            FoldPanelPatch patch;
            patch.index = index;
            return store.panelWork()->savePanel(patch);
        };
        const QByteArray method = regenerate ? "POST" : "PATCH";
        const QString path
            = regenerate ? QStringLiteral("/api/fold/f1/panels/0/regenerate") : QStringLiteral("/api/fold/f1");
        FoldStore store;
        // The outcome's reply tells whether a request was sent: false for a skipped call, true for
        // one that went out and succeeded.
        QCOMPARE(awaitTask(call(store, 0)).reply, std::optional<bool>(false)); // nothing open
        open(store, "f1", projectJson("f1", "done"));
        service.route(method, path, FakeReply::ok(QJsonObject { { "project", projectJson("f1", "done") } }).heldBack());
        auto first = call(store, 0);
        QVERIFY(service.waitForHeld(method, path));
        // The guard covers the whole store and not one panel: a call for panel 1 is skipped while
        // panel 0 is still running.
        QCOMPARE(awaitTask(call(store, 1)).reply, std::optional<bool>(false)); // another panel's call is running
        QVERIFY(service.release(method, path));
        QCOMPARE(awaitTask(std::move(first)).reply, std::optional<bool>(true));
        // Takes the detail and list loads off the total, leaving the saves and regenerates. One is
        // left, the first call, so neither skipped call reached the service.
        QCOMPARE(
            service.requests().count() - service.count("GET", "/api/fold/f1") - service.count("GET", kProjects), 1);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
SORVEX_TEST_MAIN(FoldStoreTest)
#include "tst_foldstore.moc"
