/*
 * Exercises DramaStore, its project list and its board, against a scripted HTTP service and a
 * clock moved by hand. Each test gets a new fixture and store; it sets routes, starts an
 * operation, often holds the reply back to look at the state in between, then releases it or
 * advances the clock. Results are read from the store, the recorded requests and the toasts
 * collected from the process-wide ToastCenter. Requests need settle() or a wait before they are
 * counted, since moving the clock only starts them. The tests share ToastCenter and PricingStore,
 * so their order matters for prices.
 */
#include "TestMain.h"

#include "Await.h"
#include "LateReplies.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/PricingStore.h"
#include "Features/Drama/DramaCalls.h"
#include "Features/Drama/DramaListState.h"
#include "Features/Drama/DramaStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <limits>
#include <memory>
#include <optional>

namespace {

using Toast = ToastCenter::Toast;

// The id "p" is the one projectJson() gives its project, so routes, openings and counts all meet
// on this path.
const QString projectPath = QStringLiteral("/api/drama/projects/p");
const QString listPath = QStringLiteral("/api/drama/projects");

// The defaults give an untouched shot: frame and video pending, 5 seconds long. Tests name only
// the values that matter to them.
QJsonObject shotJson(const QString& id, qint64 order, const QString& frame = "pending",
    const QString& video = "pending", qint64 seconds = 5)
{
    return FakeService::dramaShotJson(id, "p", order, frame, video, seconds);
}

QJsonObject projectJson(const QJsonArray& shots, const QString& status = "boarding")
{
    return FakeService::dramaProjectJson("p", shots, true, status);
}

/// Two shots: s1 with its frame done, s2 untouched.
QJsonObject twoShots()
{
    return projectJson({ shotJson("s1", 1, "done"), shotJson("s2", 2) });
}

// Text that is not valid JSON gives an empty object without an error, so a typing mistake shows up
// as a body that does not match.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

DramaShot shot(const QJsonObject& object)
{
    return Json::decode<DramaShot>(object);
}

Toast plain(const QString& text)
{
    return { text, false };
}

Toast error(const QString& text)
{
    return { text, true };
}

/// The connection closes halfway through the reply: no response, a transport failure.
FakeReply noResponse()
{
    return FakeReply { .status = 200, .body = QByteArray(64, 'x'), .dropMidReply = true };
}

} // namespace

namespace QTest {
// Lets a failed comparison print the toasts, with a prefix that tells an error from a plain toast
// of the same text. It must stand before the first comparison of toasts, as a specialisation has
// to be declared before its first use. QTest frees the returned buffer.
template<> inline char* toString(const Toast& t)
{
    return QTest::toString(QStringLiteral("%1%2").arg(t.isError ? "error: " : "", t.text));
}
} // namespace QTest

class DramaStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture, so it is valid only between init() and cleanup().
    FakeService* service = nullptr;
    std::unique_ptr<DramaStore> store;
    // The toasts shown since init(), oldest first. Comparing the whole list also proves that no
    // other toast appeared.
    QList<Toast> toasts;
    // Context of the toast connection. Being declared after the list, it is destroyed first, which
    // cuts the connection before the list it fills is gone.
    QObject toastContext;

    ManualClock& clock() { return fixture->clock(); }

    // Leaves project detail on the board after exactly one GET, which is the base for the counts
    // in the tests. The QVERIFY leaves only this helper on failure; the calling test goes on.
    void open(const QJsonObject& project)
    {
        service->routeDrama(project);
        awaitTask(store->board()->openDetail(project.value("id").toString()));
        QVERIFY(store->board()->detail());
    }

    // Counts requests that have reached the service. One still on its way is not in it, hence the
    // settle() before most checks that nothing was sent.
    [[nodiscard]] int gets(const QString& path = projectPath) const { return service->count("GET", path); }

    /// Lets every request and reply under way arrive and be applied.
    void settle() { QVERIFY(fixture->sync()); }

private Q_SLOTS:
    // Connected once for the whole run, because ToastCenter outlives the tests; connecting in
    // init() would record each toast several times from the second test on.
    void initTestCase()
    {
        connect(&ToastCenter::shared(), &ToastCenter::currentChanged, &toastContext, [this] {
            // The signal also comes when a toast goes away. There is no current toast then, and
            // nothing is recorded.
            if (const auto& current = ToastCenter::shared().current())
                toasts.append(*current);
        });
    }

    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        service = &fixture->service;
        store = std::make_unique<DramaStore>();
        // Dismissing comes before clearing, so whatever the change signal adds on the way is
        // thrown out as well.
        ToastCenter::shared().dismiss();
        toasts.clear();
    }

    void cleanup()
    {
        // Ends whatever a test left on its way, so no task outlives its test.
        store->stopAll();
        QVERIFY(fixture->sync());
        // The store goes before the fixture, the reverse of init(), so it never outlives the
        // service and clock it works with.
        store.reset();
        service = nullptr;
        fixture.reset();
    }

    // Before any price list is installed in this process.
    void remainingEstimateFallsBackToBuiltInRates()
    {
        // Qt Test runs the slots in the order they are declared. ratesNearTheLimitSaturate() fills
        // the shared PricingStore for good, so this test has to stay ahead of it.
        QVERIFY(!PricingStore::shared().pricing());
        const DramaProject project = Json::decode<DramaProject>(projectJson({ shotJson("a", 1), shotJson("b", 2) }));
        // The built-in rates are 25 for a frame and 35 for a second of video: each shot costs 25 +
        // 35 * 5 = 200, two make 400.
        QCOMPARE(store->board()->remainingEstimate(project), 400);
        const DramaProject partly = Json::decode<DramaProject>(
            projectJson({ shotJson("a", 1, "done", "done"), shotJson("b", 2, "rendering", "failed", 10) }));
        // Shot a is finished and costs nothing. Shot b still counts in full, since neither a
        // rendering frame nor a failed video is done: 25 + 350 = 375.
        QCOMPARE(store->board()->remainingEstimate(partly), 25 + 35 * 10);
        QCOMPARE(store->board()->remainingEstimate(Json::decode<DramaProject>(projectJson({}))), 0);
    }

    // The story decides: if anything is left of it after trimming, it is sent and the title is
    // dropped; otherwise the trimmed title goes alone. The same choice picks the first progress
    // text.
    void createSendsStoryOrTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("synopsis");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("stage");
        QTest::newRow("story with a title: trimmed story, no title")
            << "标题"
            << "  雨夜的黑伞 \n"
            << json(R"({"synopsis":"雨夜的黑伞","style":"像素风","episodeSec":10,"voicePreset":"male_deep"})")
            << "正在理解故事…";
        QTest::newRow("blank story: trimmed title, no synopsis")
            << "  我的短剧 "
            << " \n\t" << json(R"({"title":"我的短剧","style":"像素风","episodeSec":10,"voicePreset":"male_deep"})")
            << "正在创建项目…";
        QTest::newRow("blank story and title: the empty title is still sent")
            << "   "
            << "" << json(R"({"title":"","style":"像素风","episodeSec":10,"voicePreset":"male_deep"})")
            << "正在创建项目…";
    }

    void createSendsStoryOrTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, synopsis);
        QFETCH(QJsonObject, body);
        QFETCH(QString, stage);
        service->routeDrama(projectJson({}));
        // Held back, the reply leaves the creation half done, so the flag, the progress text and
        // the request can be read before it ends.
        service->route("POST", listPath, FakeReply::ok(QJsonObject { { "project", projectJson({}) } }).heldBack());
        auto task = store->list()->createProject(title, synopsis, "像素风", 10, "male_deep");
        QVERIFY(service->waitForHeld("POST", listPath));
        QVERIFY(store->list()->creating());
        QCOMPARE(store->list()->createStage(), stage);
        // The complete body is compared, so an empty "synopsis" or "title" sent along with the
        // other would fail.
        QCOMPARE(service->requestsTo("POST", listPath).at(0).jsonBody(), body);
        service->release("POST", listPath);
        QCOMPARE(awaitTask(std::move(task)), std::optional<QString>("p"));
        QCOMPARE(store->list()->createdProjectID(), std::optional<QString>("p"));
        // The test loads no list itself; the project got there through the creation.
        QCOMPARE(store->list()->projectList().size(), 1);
        QVERIFY(!store->list()->creating());
        QCOMPARE(store->list()->createStage(), QString());
    }

    void createToastNamesTheEngine_data()
    {
        QTest::addColumn<QJsonValue>("llm");
        QTest::addColumn<QString>("text");
        QTest::newRow("label") << QJsonValue(json(R"({"engineLabel":"Skarn"})")) << "项目已创建（Skarn 拆解） 🎬";
        QTest::newRow("no llm") << QJsonValue() << "项目已创建 🎬";
        QTest::newRow("empty label") << QJsonValue(json(R"({"engineLabel":""})")) << "项目已创建 🎬";
    }

    void createToastNamesTheEngine()
    {
        QFETCH(QJsonValue, llm);
        QFETCH(QString, text);
        service->routeDrama(projectJson({}));
        QJsonObject reply { { "project", projectJson({}) } };
        // A null value stands for a reply with no "llm" key at all. The empty label is a case of
        // its own, and both must lead to the toast without brackets.
        if (!llm.isNull())
            reply.insert("llm", llm);
        service->route("POST", listPath, FakeReply::ok(reply));
        awaitTask(store->list()->createProject("", "雨夜", "日系动画", 5, "narrator"));
        QCOMPARE(toasts, QList<Toast> { plain(text) });
    }

    void createStagesFollowTheClock()
    {
        service->routeDrama(projectJson({}));
        service->route("POST", listPath, FakeReply::ok(QJsonObject { { "project", projectJson({}) } }).heldBack());
        auto task = store->list()->createProject("", "雨夜", "日系动画", 5, "narrator");
        QVERIFY(service->waitForHeld("POST", listPath));
        QCOMPARE(store->list()->createStage(), QStringLiteral("正在理解故事…"));
        // The texts change at 6 s and at 16 s: 5999 ms keeps the first one and 1 ms more brings
        // the second.
        clock().advance(5999);
        QCOMPARE(store->list()->createStage(), QStringLiteral("正在理解故事…"));
        clock().advance(1);
        QCOMPARE(store->list()->createStage(), QStringLiteral("正在拆解大纲…"));
        // 6000 + 9999 is 1 ms short of the second change at 16000.
        clock().advance(9999);
        QCOMPARE(store->list()->createStage(), QStringLiteral("正在拆解大纲…"));
        clock().advance(1);
        QCOMPARE(store->list()->createStage(), QStringLiteral("正在生成分镜脚本…"));
        // At 20 s the third text still stands: it is the last and stays until the reply.
        clock().advance(4000);
        QCOMPARE(store->list()->createStage(), QStringLiteral("正在生成分镜脚本…"));
        service->release("POST", listPath);
        awaitTask(std::move(task));
        QCOMPARE(store->list()->createStage(), QString());
    }

    void createTimeoutReloadsTheListFirst()
    {
        service->route("POST", listPath, FakeReply { .hang = true });
        service->route(
            "GET", listPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray { projectJson({}) } } }).heldBack());
        auto task = store->list()->createProject("", "雨夜", "日系动画", 5, "narrator");
        // The clock may move only once the call is under way, so the test waits for the POST
        // first.
        QVERIFY(service->waitForRequests(1));
        // The limit for a creation is 240 s. One millisecond before it nothing may have happened,
        // not even a reload.
        clock().advance(239999);
        settle();
        QCOMPARE(gets(listPath), 0);
        clock().advance(1);
        QVERIFY(service->waitForHeld("GET", listPath));
        // The list comes first; creating lasts until it is in.
        QVERIFY(store->list()->creating());
        QVERIFY(toasts.isEmpty());
        service->release("GET", listPath);
        // A creation that timed out gives no id, as nobody knows whether the service finished it.
        QVERIFY(!awaitTask(std::move(task)));
        QCOMPARE(store->list()->projectList().size(), 1);
        QCOMPARE(toasts, QList<Toast> { error("请求超时，若项目已创建会出现在列表中") });
        QVERIFY(!store->list()->creating());
        // A project has turned up in the list, but it is not taken for the created one.
        QVERIFY(!store->list()->createdProjectID());
    }

    // A call that its time limit stopped fails as a time-out, one that its
    // owner stopped as a cancel: only the cancel may pass in silence.
    void aTimeLimitReadsAsATimeOut_data()
    {
        QTest::addColumn<bool>("ownerCancels");
        QTest::newRow("the limit runs out") << false;
        QTest::newRow("the owner cancels first") << true;
    }
    void aTimeLimitReadsAsATimeOut()
    {
        QFETCH(bool, ownerCancels);
        const QString path = QStringLiteral("/api/drama/shots/s1/frame");
        service->route("POST", path, FakeReply { .hang = true });
        CancelSource owner;
        std::optional<CallOutcome<DramaShotStepResult>> outcome;
        // The values go in as parameters because a coroutine keeps copies of those, whereas
        // captures would die with the temporary lambda. The returned Task is dropped: QCoro starts
        // the coroutine at once and lets it run on without it. The outcome pointer refers to the
        // test's own variable, so the test must not end before it is filled.
        [](QString path, CancelToken owner, std::optional<CallOutcome<DramaShotStepResult>>* out) -> QCoro::Task<> {
            // Joins the owner's token and the 10 s limit into one token for the request. It is a
            // local of the coroutine and so lives until the awaited call is over.
            const DramaCalls::CallCancel call({ owner }, std::chrono::seconds(10));
            const DramaEmptyBody body;
            // Left empty, so that post() is handed no time limit and the one in the call object is
            // the one under test.
            const std::optional<double> timeout;
            *out = co_await call.outcomeOf(
                APIClient::shared().post<DramaShotStepResult>(path, body, timeout, call.token()));
        }(path, owner.token(), &outcome);
        QVERIFY(service->waitForRequests(1));
        clock().advance(9999);
        settle();
        QVERIFY(!outcome);
        // The owner cancels at 9999 ms and the clock still goes on to 10000. The limit passing
        // afterwards must not turn the cancel into a time-out.
        if (ownerCancels)
            owner.cancel();
        clock().advance(1);
        QTRY_VERIFY(outcome);
        QVERIFY(outcome->error);
        QCOMPARE(outcome->error->kind, ownerCancels ? APIError::Kind::Transport : APIError::Kind::TimedOut);
        QCOMPARE(outcome->error->cancelled, ownerCancels);
    }

    void createRefusedShowsTheMessage()
    {
        service->route("POST", listPath, FakeReply::fail(402, "积分不足"));
        QVERIFY(!awaitTask(store->list()->createProject("t", "", "像素风", 5, "narrator")));
        QCOMPARE(toasts, QList<Toast> { error("积分不足") });
        // A refusal is a clear answer, so the list is not fetched again; only after a time-out is
        // it in doubt whether a project was made.
        QCOMPARE(gets(listPath), 0);
        QVERIFY(!store->list()->creating());
    }

    void failedListLoadKeepsTheOldList()
    {
        service->routeDrama(twoShots());
        awaitTask(store->list()->loadProjects());
        QCOMPARE(store->list()->projectList().size(), 1);
        // From here the same path fails. The project from the first load must stay next to the new
        // error.
        service->route("GET", listPath, FakeReply::fail(500, "服务繁忙"));
        awaitTask(store->list()->loadProjects());
        QCOMPARE(store->list()->listError(), std::optional<QString>("服务繁忙"));
        QCOMPARE(store->list()->projectList().size(), 1);
        QVERIFY(!store->list()->listLoading());

        service->route("GET", listPath, FakeReply::fail(500, "服务繁忙").heldBack());
        auto task = store->list()->loadProjects();
        QVERIFY(service->waitForHeld("GET", listPath));
        QVERIFY(store->list()->listLoading());
        QVERIFY(!store->list()->listError()); // cleared when a load starts
        service->release("GET", listPath);
        awaitTask(std::move(task));
        QVERIFY(!store->list()->listLoading());
        // List failures show through listError() only and raise no toast.
        QVERIFY(toasts.isEmpty());
    }

    // Whichever list load answers last, the newest one's outcome shows, and
    // after a failure no flag stays up.
    void onlyTheNewestListShows_data()
    {
        // The older reply has one project and the newer none, so a stale reply written over the
        // newer one would show as a count of 1.
        addLateReplyRows(FakeReply::ok(QJsonObject { { "projects", QJsonArray { projectJson({}) } } }),
            FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }), 0);
    }
    void onlyTheNewestListShows()
    {
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(bool, overlapping);
        loadOverlapping(
            *service, "GET", listPath, older, newer, overlapping, [&] { return store->list()->loadProjects(); });
        // QTEST compares with the column of that name in the current data row.
        QTEST(int(store->list()->projectList().size()), "shown");
        QTEST(store->list()->listError().value_or(QString()), "error");
        QVERIFY(!store->list()->listLoading());
        // A list load must leave the flags of a creation and of an opening alone.
        QVERIFY(!store->list()->creating());
        QVERIFY(!store->board()->detailLoading());
    }

    void deleteProject()
    {
        open(twoShots());
        // s1 has its frame, so s2 is the batch's first step. Holding its reply keeps the batch
        // running while the project is deleted.
        service->route("POST", "/api/drama/shots/s2/frame", FakeReply::ok(QJsonObject {}).heldBack());
        store->board()->batchFrames();
        QVERIFY(service->waitForHeld("POST", "/api/drama/shots/s2/frame"));
        QSignalSpy closed(store->board(), &DramaBoard::openedIDChanged);
        awaitTask(store->list()->deleteProject("p"));
        QVERIFY(!store->board()->openedID() && !store->board()->detail() && !store->board()->batch());
        QVERIFY(!store->board()->watchdogRunning());
        // Closing the deleted project is announced once, not once for each thing that ends with
        // it.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(toasts.first(), plain("项目已删除"));
        QVERIFY(gets(listPath) >= 1);

        // The second deletion runs with nothing open and is refused; the service's own message
        // becomes the toast.
        service->route("DELETE", projectPath, FakeReply::fail(409, "镜头渲染中，暂不能删除"));
        toasts.clear();
        awaitTask(store->list()->deleteProject("p"));
        QCOMPARE(toasts, QList<Toast> { error("镜头渲染中，暂不能删除") });
    }

    void openFailureStillStartsTheWatchdog()
    {
        service->route("GET", projectPath, FakeReply::fail(404, "项目不存在"));
        awaitTask(store->board()->openDetail("p"));
        QCOMPARE(toasts, QList<Toast> { error("项目不存在") });
        QVERIFY(!store->board()->detail() && !store->board()->detailLoading());
        // The watchdog starts even though the opening failed and there is no detail.
        QVERIFY(store->board()->watchdogRunning());
        // With nothing open to watch, its ticks send nothing.
        clock().advance(8000);
        // 8 s cover two of its 4 s periods; the one GET counted below is the failed opening
        // itself.
        settle();
        QCOMPARE(gets(), 1);
    }

    void identifiersGoAsOneSegment()
    {
        service->route("GET", "/api/drama/projects/a/b", FakeReply::ok(QJsonObject { { "project", projectJson({}) } }));
        awaitTask(store->board()->openDetail("a/b"));
        QCOMPARE(service->requests().size(), 1);
        // The raw path shows what was really sent. Unescaped, the slash in the id would split it
        // into two segments and address something else.
        QVERIFY(service->requests().at(0).rawPath.startsWith("/api/drama/projects/a%2Fb"));
    }

    // The operation number picks the case of the switch in shotRequests(). An empty toast column
    // means that the operation ends without one.
    void shotRequests_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("toast");
        QTest::newRow("add with dialogue")
            << 0 << QByteArray("POST") << "/api/drama/projects/p/shots"
            << json(R"({"shots":[{"sceneDesc":"雨","dialogue":"走吧"}]})") << "分镜已添加";
        QTest::newRow("add without dialogue") << 1 << QByteArray("POST") << "/api/drama/projects/p/shots"
                                              << json(R"({"shots":[{"sceneDesc":"雨"}]})") << "分镜已添加";
        // s1 has order 1 and is moved by 1, so the new order sent is 2: the wire carries the
        // target position, not the step.
        QTest::newRow("move") << 2 << QByteArray("PATCH") << "/api/drama/shots/s1" << json(R"({"order":2})") << "";
        QTest::newRow("save with dialogue")
            << 3 << QByteArray("PATCH") << "/api/drama/shots/s1"
            << json(R"({"sceneDesc":"雨","dialogue":"走吧","durationSec":8})") << "已保存";
        // An empty dialogue is left out of the body and not sent as an empty string, here as in
        // adding a shot.
        QTest::newRow("save with empty dialogue") << 4 << QByteArray("PATCH") << "/api/drama/shots/s1"
                                                  << json(R"({"sceneDesc":"雨","durationSec":8})") << "已保存";
        QTest::newRow("compose") << 5 << QByteArray("POST") << "/api/drama/projects/p/compose"
                                 << json(R"({"transition":true,"titleCards":true})") << "整集合成完成 🎉";
        QTest::newRow("frame step") << 6 << QByteArray("POST") << "/api/drama/shots/s1/frame" << QJsonObject {}
                                    << "静帧完成 ✨";
    }

    void shotRequests()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, toast);
        open(twoShots());
        // A copy, since the operations may replace the board's project and its shots while they
        // run.
        const DramaShot first = store->board()->detail()->shots->at(0);
        switch (operation) {
        case 0:
            awaitTask(store->board()->addShot("雨", "走吧"));
            break;
        case 1:
            awaitTask(store->board()->addShot("雨", ""));
            break;
        case 2:
            awaitTask(store->board()->moveShot(first, 1));
            break;
        case 3:
            awaitTask(store->board()->saveShot(first, "雨", "走吧", 8));
            break;
        case 4:
            awaitTask(store->board()->saveShot(first, "雨", "", 8));
            break;
        case 5:
            awaitTask(store->board()->compose());
            break;
        case 6:
            // s1 already has its frame. Asked for a single shot, the board sends the request all
            // the same, whereas a batch passes over finished frames.
            awaitTask(store->board()->renderFrame(first));
            break;
        }
        const QList<RecordedRequest> sent = service->requestsTo(method, path);
        // Exactly one request with this method and path, so an edit sent twice fails too.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).jsonBody(), body);
        QCOMPARE(toasts, toast.isEmpty() ? QList<Toast> {} : QList<Toast> { plain(toast) });
    }

    void shotEditFailures_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("add") << 0 << QByteArray("POST") << "/api/drama/projects/p/shots";
        QTest::newRow("delete") << 1 << QByteArray("DELETE") << "/api/drama/shots/s1";
        QTest::newRow("move") << 2 << QByteArray("PATCH") << "/api/drama/shots/s1";
        QTest::newRow("save") << 3 << QByteArray("PATCH") << "/api/drama/shots/s1";
    }

    void shotEditFailures()
    {
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        open(twoShots());
        // Copied before the edit, so the comparison after the failure is with the project as it
        // was, not with the board itself.
        const DramaProject before = *store->board()->detail();
        const DramaShot first = before.shots->at(0);
        // Set after opening, so it takes the place of the answer routeDrama() gave for this path.
        service->route(method, path, FakeReply::fail(400, "分镜不存在"));
        const int getsBefore = gets();
        switch (operation) {
        case 0:
            awaitTask(store->board()->addShot("雨", ""));
            break;
        case 1:
            awaitTask(store->board()->deleteShot(first));
            break;
        case 2:
            awaitTask(store->board()->moveShot(first, 1));
            break;
        case 3:
            awaitTask(store->board()->saveShot(first, "雨", "", 5));
            break;
        }
        QCOMPARE(toasts, QList<Toast> { error("分镜不存在") });
        // The whole project is compared: no part of the refused edit may be left on the board.
        QCOMPARE(*store->board()->detail(), before);
        settle();
        QCOMPARE(gets(), getsBefore); // a failed edit refreshes nothing
    }

    void shotEditSuccesses()
    {
        open(twoShots());
        const DramaShot first = store->board()->detail()->shots->at(0);
        int getsBefore = gets();
        awaitTask(store->board()->deleteShot(first));
        QCOMPARE(toasts, QList<Toast> { plain("分镜已删除") });
        // A deletion fetches the project once more, unlike the save further down.
        QCOMPARE(gets(), getsBefore + 1);

        // A saved shot replaces its copy on the board, without a fetch.
        QJsonObject saved = shotJson("s1", 1, "done");
        // The changed scene text makes the service's copy of the shot recognisable on the board.
        saved.insert("sceneDesc", "新的场景");
        service->route("PATCH", "/api/drama/shots/s1", FakeReply::ok(QJsonObject { { "shot", saved } }));
        getsBefore = gets();
        awaitTask(store->board()->saveShot(first, "新的场景", "", 5));
        QCOMPARE(store->board()->detail()->shots->at(0).sceneDesc, QStringLiteral("新的场景"));
        settle();
        QCOMPARE(gets(), getsBefore);
    }

    // Positions run from 1 to n. With two shots, the rows aim at 1 - 1 = 0, 2 + 1 = 3 and 1 - 5 =
    // -4, each outside the board.
    void movesOutsideTheBoardSendNothing_data()
    {
        QTest::addColumn<int>("shotIndex");
        QTest::addColumn<int>("delta");
        QTest::newRow("first to 0") << 0 << -1;
        QTest::newRow("last to n + 1") << 1 << 1;
        QTest::newRow("far below") << 0 << -5;
    }

    void movesOutsideTheBoardSendNothing()
    {
        QFETCH(int, shotIndex);
        QFETCH(int, delta);
        open(twoShots());
        awaitTask(store->board()->moveShot(store->board()->detail()->shots->at(shotIndex), delta));
        // The same move once more in demo mode, where it must be just as silent.
        store->setDemoMode(true);
        awaitTask(store->board()->moveShot(store->board()->detail()->shots->at(shotIndex), delta));
        settle();
        QCOMPARE(service->count("PATCH", "/api/drama/shots/s1") + service->count("PATCH", "/api/drama/shots/s2"), 0);
        QVERIFY(toasts.isEmpty());
    }

    void renderOutcomes_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Toast>("toast");
        QTest::addColumn<bool>("watchdogRestarted");
        // Undefined means that the reply has no "error" key. It has to differ from an empty
        // string, because the two give different toasts.
        const auto step = [](const char* status, const QJsonValue& err = QJsonValue(QJsonValue::Undefined)) {
            QJsonObject r { { "shotId", "s1" }, { "order", 1 }, { "status", status } };
            if (!err.isUndefined())
                r.insert("error", err);
            return FakeReply::ok(r);
        };
        QTest::newRow("done") << step("done") << plain("静帧完成 ✨") << false;
        QTest::newRow("rendering") << step("rendering") << plain("静帧已转后台渲染，完成后自动更新") << true;
        QTest::newRow("failed with a reason") << step("failed", "内容违规") << error("静帧失败：内容违规") << false;
        QTest::newRow("failed without error") << step("failed") << error("静帧失败：请重试") << false;
        // An empty reason is shown as it came, so the text ends at the colon; only a missing one
        // is replaced by the advice to try again.
        QTest::newRow("failed with an empty error") << step("failed", "") << error("静帧失败：") << false;
        // A status the client does not know counts as a failure, not as work that goes on.
        QTest::newRow("unknown status") << step("queued") << error("静帧失败：请重试") << false;
        QTest::newRow("refused by the service") << FakeReply::fail(402, "积分不足") << error("积分不足") << false;
        // A lost connection says nothing about the render, so it is treated like one that goes on
        // in the background: plain toast, watchdog restarted.
        QTest::newRow("no response") << noResponse() << plain("静帧耗时较长，已转后台渲染并轮询恢复") << true;
    }

    void renderOutcomes()
    {
        QFETCH(FakeReply, reply);
        QFETCH(Toast, toast);
        QFETCH(bool, watchdogRestarted);
        // s2 renders, so every watchdog tick fetches the project.
        open(projectJson({ shotJson("s1", 1), shotJson("s2", 2, "done", "rendering") }));
        service->route("POST", "/api/drama/shots/s1/frame", reply);
        // One second after the opening, so that a watchdog restarted by the render ticks at other
        // times than the first one and the two can be told apart.
        clock().advance(1000);
        const int before = gets();
        awaitTask(store->board()->renderFrame(store->board()->detail()->shots->at(0)));
        QCOMPARE(toasts, QList<Toast> { toast });
        QCOMPARE(gets(), before + 1); // every outcome ends with a refresh
        QVERIFY(store->board()->shotBusy().isEmpty());
        // The watchdog started at the opening ticks at 4 s; a restarted one at 5 s.
        clock().advance(3000);
        settle();
        // At 4 s the first watchdog has ticked, giving the refresh plus one fetch. If it was
        // replaced, only the refresh has been sent.
        QCOMPARE(gets(), before + (watchdogRestarted ? 1 : 2));
        clock().advance(1000);
        settle();
        // At 5 s the restarted one has ticked as well, while the first would be due again only at
        // 8 s. Both cases now stand at two.
        QCOMPARE(gets(), before + 2);
    }

    void renderHangGoesToTheBackgroundAfter280s()
    {
        open(twoShots());
        service->route("POST", "/api/drama/shots/s2/frame", FakeReply { .hang = true });
        const DramaShot second = store->board()->detail()->shots->at(1);
        auto task = store->board()->renderFrame(second);
        // The GET of the opening and the POST of the render.
        QVERIFY(service->waitForRequests(2));
        QCOMPARE(store->board()->shotBusy(), QSet<QString> { "s2" });
        // A second tap while it is on its way sends nothing.
        awaitTask(store->board()->renderFrame(second));
        // The busy mark belongs to the shot, not to the kind of step, so a video is held off while
        // the frame is under way.
        awaitTask(store->board()->renderVideo(second));
        settle();
        QCOMPARE(service->count("POST", "/api/drama/shots/s2/frame"), 1);
        QCOMPARE(service->count("POST", "/api/drama/shots/s2/video"), 0);
        // One millisecond before the 280 s limit the render still waits in silence.
        clock().advance(279999);
        settle();
        QVERIFY(toasts.isEmpty());
        clock().advance(1);
        // The service never answered; the limit alone ends the task, with a plain toast and the
        // shot free again.
        awaitTask(std::move(task));
        QCOMPARE(toasts, QList<Toast> { plain("静帧耗时较长，已转后台渲染并轮询恢复") });
        QVERIFY(store->board()->shotBusy().isEmpty());
    }

    void watchdogFetchesExactlyWhileAShotRenders()
    {
        const QJsonObject rendering = projectJson({ shotJson("s1", 1, "rendering") });
        open(rendering);
        QCOMPARE(gets(), 1);
        // Before tick n there have been the opening and n - 1 fetches, so n GETs; the tick itself
        // makes it n + 1. The third tick brings the finished frame and thereby ends the fetching.
        for (int tick = 1; tick <= 3; ++tick) {
            if (tick == 3)
                service->route("GET", projectPath,
                    FakeReply::ok(QJsonObject { { "project", projectJson({ shotJson("s1", 1, "done") }) } }));
            clock().advance(3999);
            settle();
            QCOMPARE(gets(), tick);
            clock().advance(1);
            QVERIFY(service->waitForRequests(tick + 1));
            settle();
        }
        QVERIFY(!store->board()->detail()->anyRendering());
        // Idle: the loop goes on, and sends nothing.
        clock().advance(40000);
        settle();
        // One opening and three ticks. The ten periods in the 40 s since then added nothing.
        QCOMPARE(gets(), 4);
        QVERIFY(store->board()->watchdogRunning());
        // A restart replaces it rather than adding a second loop.
        service->route("POST", "/api/drama/shots/s1/video",
            FakeReply::ok(json(R"({"shotId":"s1","order":1,"status":"rendering"})")));
        // The project shows a rendering shot again, so the watchdog has something to fetch for.
        service->route("GET", projectPath, FakeReply::ok(QJsonObject { { "project", rendering } }));
        awaitTask(store->board()->renderVideo(store->board()->detail()->shots->at(0)));
        // Two renders restart the watchdog twice. If the loops added up, the next 4 s would bring
        // more than the one GET expected below.
        awaitTask(store->board()->renderVideo(store->board()->detail()->shots->at(0)));
        const int before = gets();
        clock().advance(4000);
        settle();
        QCOMPARE(gets(), before + 1);
    }

    void compositionEndsOnANewUpdatedAt()
    {
        QJsonObject project = projectJson({ shotJson("s1", 1, "done", "done") });
        open(project);
        service->route("POST", "/api/drama/projects/p/compose", noResponse());
        // The first refresh still shows the old time; the second a new one.
        QJsonObject sameTime = project;
        // The status alone must not end the wait: with the time unchanged, "done" may be left from
        // before this composition.
        sameTime.insert("status", "done");
        QJsonObject newTime = sameTime;
        newTime.insert("updatedAt", "2026-01-01T00:05:00Z");
        service->routeSequence("GET", projectPath,
            { FakeReply::ok(QJsonObject { { "project", sameTime } }),
                FakeReply::ok(QJsonObject { { "project", newTime } }) });
        awaitTask(store->board()->compose());
        QCOMPARE(toasts, QList<Toast> { plain("合成耗时较长，转后台等待（完成后自动提示）") });
        QVERIFY(store->board()->composing());
        // The mark keeps the project's update time from when the composition began; later fetches
        // are measured against it.
        QCOMPARE(store->board()->composeMark(), std::optional<QString>("2026-01-01T00:00:00Z"));
        // Requests so far are the opening and the compose call, and each tick adds one. The second
        // fetch brings the new time, but the composition still counts as running after it, since a
        // tick looks at the project on the board before it fetches.
        for (int tick = 1; tick <= 2; ++tick) {
            clock().advance(4000);
            QVERIFY(service->waitForRequests(2 + tick));
            settle();
            QVERIFY(store->board()->composing());
        }
        clock().advance(4000);
        // No reply is waited for here: the third tick finds the new time already on the board and
        // ends the composition by itself.
        QVERIFY(store->board()->composing() == false);
        QCOMPARE(toasts.last(), plain("整集合成完成 🎉"));
        QVERIFY(!store->board()->composeMark());
    }

    void compositionWithoutUpdatedAtNeverEndsByWatch()
    {
        QJsonObject project = projectJson({ shotJson("s1", 1, "done", "done") }, "done");
        // Without an update time there is nothing to compare later fetches with, so even a project
        // that is already "done" gives no sign of an end.
        project.remove("updatedAt");
        open(project);
        service->route("POST", "/api/drama/projects/p/compose", noResponse());
        awaitTask(store->board()->compose());
        // The fetches go on although no shot is rendering: a composition under way is reason
        // enough for the watchdog.
        for (int tick = 1; tick <= 4; ++tick) {
            clock().advance(4000);
            QVERIFY(service->waitForRequests(2 + tick));
            settle();
        }
        QVERIFY(store->board()->composing());
        // Just the notice that the composition went to the background; no end is announced.
        QCOMPARE(toasts.size(), 1);
    }

    void openingAnotherProjectEndsTheOldBoardsWork()
    {
        open(projectJson({ shotJson("s1", 1, "done", "done"), shotJson("s2", 2) }));
        service->route("POST", "/api/drama/projects/p/compose", noResponse());
        awaitTask(store->board()->compose());
        QVERIFY(store->board()->composing());
        // Left hanging, so that the batch is still at work when the other project is opened.
        service->route("POST", "/api/drama/shots/s2/frame", FakeReply { .hang = true });
        store->board()->batchFrames();
        QVERIFY(store->board()->batch());
        // B is finished, with a time of its own: no composition of A may end on it.
        QJsonObject b = FakeService::dramaProjectJson("b", { shotJson("t1", 1, "done", "rendering") }, true, "done");
        // The status "done" and another time are what ends a composition. With the rendering shot
        // to keep the watchdog fetching, one carried over from the old project would show itself
        // here.
        b.insert("updatedAt", "2026-02-02T00:00:00Z");
        service->route("GET", "/api/drama/projects/b", FakeReply::ok(QJsonObject { { "project", b } }));
        // Drops the notice about the composition, so that the check at the end sees only what came
        // after the change of project.
        toasts.clear();
        awaitTask(store->board()->openDetail("b"));
        QVERIFY(!store->board()->composing() && !store->board()->composeMark() && !store->board()->batch());
        // Three watchdog periods, as many as a composition needed above to be seen as finished.
        clock().advance(12000);
        settle();
        QVERIFY(toasts.isEmpty());
        QCOMPARE(store->board()->detail()->id, QStringLiteral("b"));
    }

    void compositionRefused()
    {
        open(twoShots());
        service->route("POST", "/api/drama/projects/p/compose", FakeReply::fail(400, "还有镜头没有视频"));
        awaitTask(store->board()->compose());
        QCOMPARE(toasts, QList<Toast> { error("还有镜头没有视频") });
        // A refusal ends the composition at once; only a missing answer leaves it waiting in the
        // background.
        QVERIFY(!store->board()->composing() && !store->board()->composeMark());
        // Nothing open: nothing sent.
        store->board()->closeDetail();
        awaitTask(store->board()->compose());
        settle();
        // The one request is the refused one; composing with nothing open added none.
        QCOMPARE(service->count("POST", "/api/drama/projects/p/compose"), 1);
    }

    void batchEnds_data()
    {
        QTest::addColumn<bool>("videos");
        QTest::addColumn<QJsonObject>("project");
        QTest::addColumn<QString>("failingPath");
        QTest::addColumn<Toast>("toast");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("failed");
        // Three of four: a frame that renders or has failed is asked for again just like a pending
        // one, and only the finished s4 is passed over.
        QTest::newRow("frames: rendering, failed and pending shots, all answered")
            << false
            << projectJson({ shotJson("s1", 1, "rendering"), shotJson("s2", 2, "failed"), shotJson("s3", 3),
                   shotJson("s4", 4, "done") })
            << QString() << plain("全部静帧完成 ✨") << 3LL << 0LL;
        // A video needs a finished frame and must not be done yet. That leaves s1 and s2, with s2
        // taken although it renders; s3 lacks the frame and s4 has its video.
        QTest::newRow("videos: one refused")
            << true
            << projectJson({ shotJson("s1", 1, "done"), shotJson("s2", 2, "done", "rendering"),
                   shotJson("s3", 3, "pending"), shotJson("s4", 4, "done", "done") })
            << "/api/drama/shots/s1/video" << error("视频批量结束：1 镜失败") << 2LL << 1LL;
    }

    void batchEnds()
    {
        QFETCH(bool, videos);
        QFETCH(QJsonObject, project);
        QFETCH(QString, failingPath);
        QFETCH(Toast, toast);
        QFETCH(qint64, total);
        QFETCH(qint64, failed);
        open(project);
        // The answer "rendering" counts as a success for a batch: the step is done once the
        // service has taken the job.
        for (const char* id : { "s1", "s2", "s3" }) {
            service->route("POST", QStringLiteral("/api/drama/shots/%1/frame").arg(id),
                FakeReply::ok(json(R"({"shotId":"x","order":1,"status":"rendering"})")));
        }
        // Set last, so that it replaces the good answer for this one path.
        if (!failingPath.isEmpty())
            service->route("POST", failingPath, FakeReply::fail(500, "引擎繁忙"));
        videos ? store->board()->batchVideos() : store->board()->batchFrames();
        // The record is there as soon as the call returns, before any reply, and the total is
        // fixed from the start.
        QVERIFY(store->board()->batch() && store->board()->batch()->running);
        QCOMPARE(store->board()->batch()->total, total);
        QTRY_VERIFY(!toasts.isEmpty());
        QCOMPARE(toasts, QList<Toast> { toast });
        // With three steps 4 GETs, with two steps 3; a refused step refreshes as well. The clock
        // has not moved, so no watchdog tick is mixed in.
        QCOMPARE(gets(), 1 + int(total)); // one refresh after each step
        // A copy, because the board drops its record shortly afterwards.
        const DramaBatch end = *store->board()->batch();
        // Failed steps count as done too: in the second row done is 2 and failed is 1.
        QCOMPARE(end.done, total);
        QCOMPARE(end.failed, failed);
        QVERIFY(!end.running);
        // The finished record stays for 2.5 s, so its result can still be read, and then goes by
        // itself.
        clock().advance(2499);
        QVERIFY(store->board()->batch());
        clock().advance(1);
        QVERIFY(!store->board()->batch());
    }

    void batchWithNothingToDo_data()
    {
        QTest::addColumn<bool>("videos");
        QTest::addColumn<QJsonObject>("project");
        QTest::addColumn<QString>("toast");
        QTest::newRow("every frame done")
            << false << projectJson({ shotJson("s1", 1, "done"), shotJson("s2", 2, "done") }) << "全部镜头都已有静帧 ✅";
        // s1's frame is still rendering, which is not enough for a video.
        QTest::newRow("no frame done") << true << projectJson({ shotJson("s1", 1, "rendering"), shotJson("s2", 2) })
                                       << "没有可转视频的镜头（需先有静帧）";
    }

    void batchWithNothingToDo()
    {
        QFETCH(bool, videos);
        QFETCH(QJsonObject, project);
        QFETCH(QString, toast);
        open(project);
        videos ? store->board()->batchVideos() : store->board()->batchFrames();
        // No record is made for an empty batch, and the toast that explains it is not an error.
        QVERIFY(!store->board()->batch());
        QCOMPARE(toasts, QList<Toast> { plain(toast) });
    }

    void stoppedBatchStartsNoLaterStep()
    {
        open(projectJson({ shotJson("s1", 1), shotJson("s2", 2) }));
        // The batch is stopped in the middle of its first step. The step then ends well, which is
        // just when the next one would begin.
        service->route("POST", "/api/drama/shots/s1/frame",
            FakeReply::ok(json(R"({"shotId":"s1","order":1,"status":"done"})")).heldBack());
        store->board()->batchFrames();
        QVERIFY(service->waitForHeld("POST", "/api/drama/shots/s1/frame"));
        store->board()->cancelBatch();
        QVERIFY(!store->board()->batch());
        QCOMPARE(toasts, QList<Toast> { plain("已停止批量（在途镜头后台继续）") });
        service->release("POST", "/api/drama/shots/s1/frame");
        settle();
        // Long enough for any delayed step or clean-up of the stopped batch to show itself.
        clock().advance(10000);
        settle();
        QCOMPARE(service->count("POST", "/api/drama/shots/s2/frame"), 0);
        QVERIFY(!store->board()->batch());
        // The stop notice remains the only toast: a stopped batch does not report an end of its
        // own.
        QCOMPARE(toasts.size(), 1);
    }

    void stoppedBatchLeavesTheNewBatchItsRecord()
    {
        open(projectJson({ shotJson("s1", 1), shotJson("s2", 2, "done") }));
        service->route("POST", "/api/drama/shots/s1/frame",
            FakeReply::ok(json(R"({"shotId":"s1","order":1,"status":"done"})")).heldBack());
        service->route("POST", "/api/drama/shots/s2/video",
            FakeReply::ok(json(R"({"shotId":"s2","order":2,"status":"done"})")).heldBack());
        store->board()->batchFrames(); // one shot: its step is the last one
        QVERIFY(service->waitForHeld("POST", "/api/drama/shots/s1/frame"));
        store->board()->cancelBatch();
        // The second batch begins while the first one's request is still unanswered, so from here
        // on an old and a new batch share the board.
        store->board()->batchVideos();
        QVERIFY(service->waitForHeld("POST", "/api/drama/shots/s2/video"));
        service->release("POST", "/api/drama/shots/s1/frame");
        settle();
        // The time after which a finished batch removes its record. The stopped one must not do so
        // now, as the record belongs to the videos.
        clock().advance(2500);
        settle();
        QVERIFY(store->board()->batch());
        // The label tells the batches apart: a record from the frames would carry another one.
        QCOMPARE(store->board()->batch()->kindLabel, QStringLiteral("视频"));
        QVERIFY(store->board()->batch()->running);
        QCOMPARE(toasts, QList<Toast> { plain("已停止批量（在途镜头后台继续）") });
        service->release("POST", "/api/drama/shots/s2/video");
        QTRY_COMPARE(toasts.size(), 2);
        // The new batch reports its end as usual, undisturbed by the old one.
        QCOMPARE(toasts.last(), plain("全部视频完成 ✨"));
    }

    // Of two openings of the project, the newest one's outcome shows (the
    // older, aborted, says nothing), and after a failure no flag stays up.
    void onlyTheNewestOpeningShows_data()
    {
        // Two shots in the older reply and one in the newer, so the number of shots shows which
        // opening won.
        addLateReplyRows(FakeReply::ok(QJsonObject { { "project", twoShots() } }),
            FakeReply::ok(QJsonObject { { "project", projectJson({ shotJson("s1", 1) }) } }), 1);
    }
    void onlyTheNewestOpeningShows()
    {
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(bool, overlapping);
        QFETCH(QString, error);
        if (overlapping) {
            // The first opening takes the held reply and the second the next in the sequence, so
            // the newer one is finished before the older can end.
            service->routeSequence("GET", projectPath, { older.heldBack(), newer });
            auto stale = store->board()->openDetail("p");
            QVERIFY(service->waitForHeld("GET", projectPath));
            awaitTask(store->board()->openDetail("p"));
            // The newer opening aborts the older request: it ends as a failure of its own.
            service->release("GET", projectPath);
            awaitTask(std::move(stale));
        } else {
            // Without overlap there is a single opening, answered by the "older" reply.
            service->route("GET", projectPath, older);
            awaitTask(store->board()->openDetail("p"));
        }
        const auto& detail = store->board()->detail();
        // No detail at all counts as 0 shots, the value for a failed opening.
        QTEST(int(detail ? detail->shotList().size() : 0), "shown");
        QList<Toast> errors;
        // Only errors are compared, as the aborted opening must not raise one of its own.
        std::copy_if(
            toasts.cbegin(), toasts.cend(), std::back_inserter(errors), [](const Toast& t) { return t.isError; });
        const QList<Toast> expected = error.isEmpty() ? QList<Toast> {} : QList<Toast> { Toast { error, true } };
        QCOMPARE(errors, expected);
        QVERIFY(!store->board()->detailLoading());
        QVERIFY(store->board()->shotBusy().isEmpty() && !store->board()->composing());
    }

    void lateProjectRepliesAreDropped_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::newRow("open A, then B before A answers") << 0;
        QTest::newRow("save in A, then B opened") << 1;
        QTest::newRow("refresh landing after close") << 2;
    }

    void lateProjectRepliesAreDropped()
    {
        QFETCH(int, sequence);
        // B holds a shot with A's shot id, so a stray shot reply would show.
        const QJsonObject a = projectJson({ shotJson("s1", 1) });
        QJsonObject b = FakeService::dramaProjectJson("b", { shotJson("s1", 1, "done") });
        service->routeDrama(a);
        service->route("GET", "/api/drama/projects/b", FakeReply::ok(QJsonObject { { "project", b } }));
        QJsonObject saved = shotJson("s1", 1);
        saved.insert("sceneDesc", "A 的新场景");
        // For the save the late reply is a shot, for the other two sequences the whole project A.
        const FakeReply late = sequence == 1 ? FakeReply::ok(QJsonObject { { "shot", saved } }).heldBack()
                                             : FakeReply::ok(QJsonObject { { "project", a } }).heldBack();
        if (sequence == 0) {
            service->route("GET", projectPath, late);
            auto task = store->board()->openDetail("p");
            QVERIFY(service->waitForHeld("GET", projectPath));
            awaitTask(store->board()->openDetail("b"));
            service->release("GET", projectPath);
            awaitTask(std::move(task));
            QCOMPARE(store->board()->detail()->id, QStringLiteral("b"));
        } else if (sequence == 1) {
            awaitTask(store->board()->openDetail("p"));
            service->route("PATCH", "/api/drama/shots/s1", late);
            auto task = store->board()->saveShot(store->board()->detail()->shots->at(0), "A 的新场景", "", 5);
            // The save has reached the service, so changing the project can no longer keep it from
            // being answered.
            QVERIFY(service->waitForHeld("PATCH", "/api/drama/shots/s1"));
            awaitTask(store->board()->openDetail("b"));
            service->release("PATCH", "/api/drama/shots/s1");
            awaitTask(std::move(task));
            // The whole of B is compared. A's reply carries the same shot id, and matching by id
            // alone would put A's scene into B.
            QCOMPARE(*store->board()->detail(), Json::decode<DramaProject>(b));
        } else {
            awaitTask(store->board()->openDetail("p"));
            service->route("GET", projectPath, late);
            // The refresh belongs to an open project. Its reply arrives after the close and must
            // not bring the detail back.
            auto task = store->board()->refreshDetailSilently();
            QVERIFY(service->waitForHeld("GET", projectPath));
            store->board()->closeDetail();
            service->release("GET", projectPath);
            awaitTask(std::move(task));
            QVERIFY(!store->board()->detail());
        }
        settle();
        QCOMPARE(store->board()->shotBusy(), QSet<QString> {});
        // A dropped reply may pass without a word but never as an error.
        QVERIFY(std::none_of(toasts.cbegin(), toasts.cend(), [](const Toast& t) { return t.isError; }));
    }

    void leavingWhileLoadingIsSilent()
    {
        service->route("GET", projectPath, FakeReply::ok(QJsonObject { { "project", twoShots() } }).heldBack());
        service->route("GET", listPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }).heldBack());
        auto opening = store->board()->openDetail("p");
        QVERIFY(service->waitForHeld("GET", projectPath));
        // The reply is never released, so the opening can end only because closing cancels it.
        store->board()->closeDetail();
        awaitTask(std::move(opening));
        QVERIFY(!store->board()->detailLoading() && !store->board()->detail());
        QVERIFY(!store->board()->watchdogRunning());

        // The list page goes while its load is on the way.
        QVERIFY(service->waitForHeld("GET", listPath));
        auto page = std::make_unique<DramaListState>();
        page->setList(store->list());
        page->load();
        // The second held request is the page's own load.
        QVERIFY(service->waitForHeld("GET", listPath, 2));
        page.reset();
        // Both replies are still held, so the flag falls because the load ended with the page, and
        // that leaves neither an error nor a toast.
        QTRY_VERIFY(!store->list()->listLoading());
        QVERIFY(!store->list()->listError());
        QVERIFY(toasts.isEmpty());
    }

    void renderEndingInTheBackgroundAfterCloseStartsNoWatchdog()
    {
        open(twoShots());
        service->route("POST", "/api/drama/shots/s2/frame", FakeReply { .hang = true });
        auto task = store->board()->renderFrame(store->board()->detail()->shots->at(1));
        QVERIFY(service->waitForRequests(2));
        store->board()->closeDetail();
        // The render reaches its 280 s limit after the close. With a project open this would
        // restart the watchdog; now there is nothing to watch.
        clock().advance(280000);
        awaitTask(std::move(task));
        QVERIFY(!store->board()->watchdogRunning());
        settle();
        // Just the opening: neither the close nor the end of the render fetches the project.
        QCOMPARE(gets(), 1);
    }

    void ratesNearTheLimitSaturate()
    {
        service->route("GET", "/api/pricing",
            FakeReply::ok(json(R"({"plans":[],"summary":[],"studioModels":[],"image2imageExtra":0,"videoSummary":[],
                "dramaRates":{"framePerShot":9223372036854775000,"videoPerSec":4611686018427387904,"voicePerShot":5}})")));
        // Puts the price list into the shared store, where it stays for the tests that follow.
        awaitTask(PricingStore::shared().fetch(false, true));
        QVERIFY(PricingStore::shared().pricing()->dramaRates);
        const DramaProject project = Json::decode<DramaProject>(projectJson({ shotJson("a", 1), shotJson("b", 2) }));
        // One frame is 807 below the largest qint64, and 5 s of video at 2^62 each already pass
        // it. Wrapped around, the sum could even turn negative, so it stops at the maximum.
        QCOMPARE(store->board()->remainingEstimate(project), std::numeric_limits<qint64>::max());
        const DramaProject framesOnly
            = Json::decode<DramaProject>(projectJson({ shotJson("a", 1, "pending", "done") }));
        // Only the frame is missing, and a single rate still fits. It has to come out exact:
        // passed through a double it would be rounded to 9223372036854774784.
        QCOMPARE(store->board()->remainingEstimate(framesOnly), 9223372036854775000LL);
    }

    void signOutDuringCreationChangesNothing()
    {
        service->routeDrama(projectJson({}));
        service->route("POST", listPath, FakeReply::ok(QJsonObject { { "project", projectJson({}) } }).heldBack());
        auto task = store->list()->createProject("", "雨夜", "日系动画", 5, "narrator");
        QVERIFY(service->waitForHeld("POST", listPath));
        // The stop comes while the service is already working on the creation, so a good reply is
        // still to follow.
        store->stopAll();
        QVERIFY(!store->list()->creating());
        QCOMPARE(store->list()->createStage(), QString());
        service->release("POST", listPath);
        QVERIFY(!awaitTask(std::move(task)));
        // Passes both changes of the progress text, at 6 s and 16 s, to bring out any timer left
        // behind.
        clock().advance(20000);
        settle();
        QVERIFY(!store->list()->createdProjectID());
        // Unlike after a time-out, a stopped creation does not look for its project in the list.
        QCOMPARE(gets(listPath), 0);
        QVERIFY(store->list()->projectList().isEmpty());
        QVERIFY(toasts.isEmpty());
    }

    void stopAllEndsEverything()
    {
        // s1 renders, so a watchdog that survived would fetch with every tick and be noticed.
        open(projectJson({ shotJson("s1", 1, "rendering"), shotJson("s2", 2) }));
        service->route("POST", "/api/drama/shots/s2/frame", FakeReply { .hang = true });
        store->board()->batchFrames();
        QVERIFY(store->board()->batch());
        QSignalSpy stopped(store.get(), &DramaStore::stopped);
        store->stopAll();
        QCOMPARE(stopped.count(), 1);
        QVERIFY(!store->board()->batch() && !store->board()->detail() && !store->board()->openedID()
            && !store->board()->watchdogRunning());
        QVERIFY(store->list()->projectList().isEmpty());
        // Lets what was already on its way arrive first, so that the count below is final.
        settle();
        const int sent = service->requests().size();
        // Fifteen watchdog periods without a single new request.
        clock().advance(60000);
        settle();
        QCOMPARE(service->requests().size(), sent);
        QVERIFY(!store->board()->batch());
    }
};

SORVEX_TEST_MAIN(DramaStoreTest)
#include "tst_dramastore.moc"
