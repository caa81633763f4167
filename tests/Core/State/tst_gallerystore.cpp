/*
 * Runs a GalleryStore against a scripted fake HTTP service and checks both what the store ends up
 * holding and which requests it sent. A test registers its replies first, drives the store's tasks
 * to their end with awaitTask, then compares lists, flags, errors and recorded queries. Replies
 * marked heldBack keep a request in flight until release is called, which is how overlapping,
 * cancelled and superseded loads are staged. The fixture, the store and the two model testers are
 * rebuilt for each test, while the toast centre is shared by the whole process and is cleared
 * instead.
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/GalleryStore.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// The defaults of 3 likes and not liked are the starting point for the like tests: an optimistic
// like of such a work shows 4.
QJsonObject workJson(const QString& id, qint64 likes = 3, bool liked = false)
{
    return QJsonObject { { "id", id }, { "prompt", "p " + id }, { "model", "seedream-pro" }, { "size", "1024x1024" },
        { "likeCount", likes }, { "likedByMe", liked } };
}

// The reply says page 1 and total 100 even when it is served as a second page, so a test can vary
// only the ids and hasMore. Ids are passed on in order with duplicates kept.
QJsonObject pageJson(const QStringList& ids, bool hasMore)
{
    QJsonArray works;
    for (const QString& id : ids)
        works.append(workJson(id));
    return QJsonObject { { "total", 100 }, { "page", 1 }, { "pageSize", 12 }, { "hasMore", hasMore },
        { "works", works } };
}

// The summary is the same for either mode; only the mode and the ids vary between replies.
QJsonObject forYouJson(const QStringList& ids, const QString& mode = "forYou")
{
    QJsonArray works;
    for (const QString& id : ids)
        works.append(workJson(id));
    return QJsonObject { { "mode", mode }, { "profileSummary", "爱风景" }, { "works", works } };
}

// Order and duplicates are kept, so comparing the result with a list also checks sorting and
// de-duplication.
QStringList ids(const QList<GalleryWork>& works)
{
    QStringList out;
    for (const GalleryWork& work : works)
        out << work.id;
    return out;
}

// The pointer leads into the list passed in, so use it within the same expression: it must not
// outlive that list or a change to it. It is null when no work has the id, and the callers
// dereference it directly, so ask only for ids that a reply has put there.
const GalleryWork* find(const QList<GalleryWork>& works, const QString& id)
{
    for (const GalleryWork& work : works)
        if (work.id == id)
            return &work;
    return nullptr;
}

} // namespace

class GalleryStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Borrowed from the fixture, which owns it; usable only between init and cleanup.
    FakeService* service = nullptr;
    std::unique_ptr<GalleryStore> store;
    // Each tester watches one of the store's models for its whole life and reports a broken model
    // contract, such as mismatched row signals, as a test failure. So each test also checks the
    // models without saying so.
    std::unique_ptr<QAbstractItemModelTester> latestTester;
    std::unique_ptr<QAbstractItemModelTester> forYouTester;

    // The store has to exist first, since the testers attach to models obtained from it.
    void makeStore()
    {
        store = std::make_unique<GalleryStore>(nullptr);
        latestTester = std::make_unique<QAbstractItemModelTester>(
            store->worksModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        forYouTester = std::make_unique<QAbstractItemModelTester>(
            store->forYouModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Gives the text after the question mark of each recorded GET, still percent-encoded, so
    // "/api/gallery?page=1&pageSize=12" becomes "page=1&pageSize=12". Without a question mark
    // indexOf gives -1, the cut starts at 0 and the whole path is returned.
    QStringList sentQueries(const QString& path)
    {
        QStringList out;
        for (const RecordedRequest& request : service->requestsTo("GET", path))
            out << QString::fromUtf8(request.rawPath.mid(request.rawPath.indexOf('?') + 1));
        return out;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each row of a data-driven
    // one.
    void init()
    {
        fixture = std::make_unique<ServiceFixture>();
        fixture->begin();
        service = &fixture->service;
        // A toast left by an earlier test would otherwise be taken for one raised by this test.
        ToastCenter::shared().dismiss();
        makeStore();
    }

    // Takes things down in reverse: the testers go before the store whose models they watch, and
    // the store goes before the service it talks to. The borrowed pointer is cleared before its
    // owner is destroyed.
    void cleanup()
    {
        forYouTester.reset();
        latestTester.reset();
        store.reset();
        fixture->end();
        service = nullptr;
        fixture.reset();
    }

    void latestPageQuery_data()
    {
        QTest::addColumn<int>("category"); // -1: none
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << -1 << ""
                               << "page=1&pageSize=12";
        QTest::newRow("category") << int(GalleryStore::Category::Anime) << ""
                                  << "page=1&pageSize=12&category=anime";
        // Only the outer whitespace is dropped. The inner space stays and goes out as %20, and the
        // two characters go out as their UTF-8 bytes.
        QTest::newRow("query trimmed") << -1 << "  猫 咪\n"
                                       << "page=1&pageSize=12&q=%E7%8C%AB%20%E5%92%AA";
        // A query that trims to nothing must leave out the q parameter altogether, not send it
        // empty.
        QTest::newRow("blank query left out") << int(GalleryStore::Category::Design) << " \n\t "
                                              << "page=1&pageSize=12&category=design";
        // A bare plus in a query string is commonly read as a space, so it has to be sent as %2B.
        QTest::newRow("plus encoded") << int(GalleryStore::Category::Portrait) << "a+b"
                                      << "page=1&pageSize=12&category=portrait&q=a%2Bb";
    }
    void latestPageQuery()
    {
        QFETCH(int, category);
        QFETCH(QString, query);
        QFETCH(QString, sent);
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a" }, true)));
        if (category >= 0)
            store->setCategory(GalleryStore::Category(category));
        store->setQuery(query);
        awaitTask(store->reload(false));
        // Comparing with a one-element list also shows that setCategory and setQuery sent no
        // request of their own; only reload does.
        QCOMPARE(sentQueries("/api/gallery"), QStringList { sent });
        QCOMPARE(store->query(), query); // kept as typed
    }

    // Covers the whole paging path: page 1 replaces, page 2 appends, and once a reply says hasMore
    // is false a further call sends nothing.
    void pagesAppendAndStopAtTheEnd()
    {
        service->routeSequence("GET", "/api/gallery",
            { FakeReply::ok(pageJson({ "a", "b" }, true)), FakeReply::ok(pageJson({ "c" }, false)) });
        QSignalSpy finished(store.get(), &GalleryStore::reloadFinished);
        awaitTask(store->reload(false));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().at(0).toBool(), true);
        // The loading flag may fall slightly after the task has ended. A page asked for while it
        // is still set is ignored, so going on without this wait could skip the next request.
        QTRY_VERIFY(!store->isLoading());
        awaitTask(store->loadNextPage(false));
        QCOMPARE(ids(store->works()), (QStringList { "a", "b", "c" }));
        QVERIFY(!store->hasMore());
        QTRY_VERIFY(!store->isLoading());
        awaitTask(store->loadNextPage(false));
        // Lets a request that was sent by mistake reach the service before the queries are
        // compared.
        QVERIFY(fixture->sync());
        QCOMPARE(sentQueries("/api/gallery"), (QStringList { "page=1&pageSize=12", "page=2&pageSize=12" }));
    }

    void secondCallWhileLoadingSendsNothing()
    {
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a" }, true)).heldBack());
        // No reload comes first: a new store assumes there is more to load, so loadNextPage can
        // fetch page 1 itself.
        auto first = store->loadNextPage(false);
        QVERIFY(service->waitForHeld("GET", "/api/gallery"));
        QVERIFY(store->isLoading());
        // This task ends while the first reply is still held, so the second call returns at once
        // and does not queue behind the first.
        awaitTask(store->loadNextPage(false));
        service->release("GET", "/api/gallery");
        awaitTask(std::move(first));
        QCOMPARE(service->count("GET", "/api/gallery"), 1);
    }

    void failedPageIsAskedAgainWithTheSameNumber_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("service text") << 500 << "服务繁忙";
        QTest::newRow("unreadable reply") << 200 << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
    }
    void failedPageIsAskedAgainWithTheSameNumber()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        // The 200 case is valid JSON whose "works" is a number instead of an array, so the request
        // succeeds and the failure comes from reading the reply.
        const FakeReply failure
            = status == 200 ? FakeReply::ok(QJsonObject { { "works", 3 } }) : FakeReply::fail(status, error);
        service->routeSequence("GET", "/api/gallery",
            { FakeReply::ok(pageJson({ "a" }, true)), failure, FakeReply::ok(pageJson({ "b" }, true)) });
        awaitTask(store->reload(false));
        QTRY_VERIFY(!store->isLoading());
        awaitTask(store->loadNextPage(false));
        QCOMPARE(store->lastError(), std::optional<QString>(error));
        // A failed page leaves the loaded works and hasMore as they were, which is what makes the
        // retry possible.
        QCOMPARE(ids(store->works()), QStringList { "a" });
        QVERIFY(store->hasMore());
        QTRY_VERIFY(!store->isLoading());
        awaitTask(store->loadNextPage(false));
        QCOMPARE(store->lastError(), std::nullopt);
        // The page number moves on only after a success: the failed request and its retry both ask
        // for page 2. The successful retry also clears the error.
        QCOMPARE(sentQueries("/api/gallery"),
            (QStringList { "page=1&pageSize=12", "page=2&pageSize=12", "page=2&pageSize=12" }));
    }

    // The page of a superseded reload, and its clean-up, change nothing of the new one.
    void supersededPageChangesNothing()
    {
        // Both replies are held so that neither page can land before the test has looked at the
        // state in between.
        service->routeSequence("GET", "/api/gallery",
            { FakeReply::ok(pageJson({ "old" }, true)).heldBack(),
                FakeReply::ok(pageJson({ "new" }, true)).heldBack() });
        QSignalSpy finished(store.get(), &GalleryStore::reloadFinished);
        auto stale = store->reload(false);
        QVERIFY(service->waitForHeld("GET", "/api/gallery"));
        auto fresh = store->reload(false);
        QTRY_COMPARE(service->count("GET", "/api/gallery"), 2);
        // The old task ends although its reply was never released, so it is the second reload that
        // ends it, not an answer.
        awaitTask(std::move(stale)); // stopped by the new reload
        QVERIFY(fixture->sync());
        // Without this turn of the event loop the checks below could pass merely because the old
        // load's clean-up had not run yet.
        QCoreApplication::processEvents(); // its clean-up
        QVERIFY(store->works().isEmpty());
        // The flag now belongs to the new reload; the old one's clean-up must not switch it off.
        // Being superseded is neither an error nor a finished reload, hence no lastError and no
        // signal.
        QVERIFY(store->isLoading());
        QCOMPARE(store->lastError(), std::nullopt);
        QVERIFY(finished.isEmpty());
        // Both requests share one path, so release is repeated until it reports that nothing is
        // held. The stale reply is let go as well, and "old" must still not appear.
        while (service->release("GET", "/api/gallery")) { }
        awaitTask(std::move(fresh));
        QCOMPARE(ids(store->works()), QStringList { "new" });
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(!store->isLoading());
        QCOMPARE(sentQueries("/api/gallery"), (QStringList { "page=1&pageSize=12", "page=1&pageSize=12" }));
    }

    // Covers both kinds of repeat: "b" was already on page 1, and "c" comes twice within page 2.
    void repeatedWorkAcrossPagesShowsOnce()
    {
        service->routeSequence("GET", "/api/gallery",
            { FakeReply::ok(pageJson({ "a", "b" }, true)), FakeReply::ok(pageJson({ "b", "c", "c" }, true)) });
        awaitTask(store->reload(false));
        QTRY_VERIFY(!store->isLoading());
        awaitTask(store->loadNextPage(false));
        QCOMPARE(ids(store->works()), (QStringList { "a", "b", "c" }));
    }

    void selectCategoryTogglesAndKeepsQuery()
    {
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a" }, true)));
        store->setQuery("猫");
        awaitTask(store->selectCategory(GalleryStore::Category::Animal, false));
        QCOMPARE(store->categoryValue(), int(GalleryStore::Category::Animal));
        // Choosing the category that is already set clears it, and categoryValue reports no
        // category as -1.
        awaitTask(store->selectCategory(GalleryStore::Category::Animal, false));
        QCOMPARE(store->categoryValue(), -1);
        awaitTask(store->selectCategory(std::nullopt, false));
        QCOMPARE(store->categoryValue(), -1);
        QCOMPARE(store->query(), QStringLiteral("猫"));
        // Each of the three calls reloads, even the last one, which clears a category that was
        // already clear.
        QCOMPARE(service->count("GET", "/api/gallery"), 3);
    }

    // In demo mode the works are built in, so the test registers no route and ends by checking
    // that the service saw no request at all.
    void demoModeUsesFixturesAndSendsNothing()
    {
        awaitTask(store->reload(true));
        QCOMPARE(ids(store->works()),
            (QStringList { "demo-gallery-0", "demo-gallery-1", "demo-gallery-2", "demo-gallery-3", "demo-gallery-4",
                "demo-gallery-5" }));
        QCOMPARE(store->works().at(0).num, std::optional<qint64>(6));
        QVERIFY(store->works().at(1).likedByMe);
        QVERIFY(!store->hasMore());
        awaitTask(store->loadNextPage(true));
        QCOMPARE(store->works().size(), 6);

        // A second store starts with an empty for-you feed, independent of what the first has
        // loaded.
        GalleryStore fresh(nullptr);
        QSignalSpy loading(&fresh, &GalleryStore::forYouLoadingChanged);
        awaitTask(fresh.loadForYou(true, false));
        QCOMPARE(ids(fresh.forYouWorks()), ids(store->works()));
        QCOMPARE(fresh.forYouMode(), QStringLiteral("hot"));
        QCOMPARE(fresh.forYouHint(), std::optional<QString>(QStringLiteral("再多生成几张，广场会更懂你")));
        QVERIFY(fresh.forYouLoaded());
        // Demo works are set without a loading phase, so the signal is not emitted even once.
        QVERIFY(loading.isEmpty());
        QCOMPARE(fresh.forYouSeed(), 0);

        // A demo like changes the work locally, even signed in.
        awaitTask(fresh.toggleLike(fresh.forYouWorks().at(0), false, true));
        QVERIFY(fresh.forYouWorks().at(0).likedByMe);
        // The demo work starts at 42 likes and was not liked, so one like gives 43.
        QCOMPARE(fresh.forYouWorks().at(0).likeCount, 43);
        QVERIFY(fresh.likingIDs().isEmpty());
        QVERIFY(fixture->sync());
        QVERIFY(service->requests().isEmpty());
    }

    void forYouSeedsAndLoadsOnce()
    {
        service->route("GET", "/api/gallery/for-you", FakeReply::ok(forYouJson({ "x", "y" })));
        awaitTask(store->loadForYou(false, false));
        // With the refresh argument false, a feed that is already loaded is left alone; the size
        // check below counts on this call sending nothing.
        awaitTask(store->loadForYou(false, false)); // loaded: nothing more
        QCOMPARE(ids(store->forYouWorks()), (QStringList { "x", "y" }));
        QCOMPARE(store->forYouMode(), QStringLiteral("forYou"));
        QCOMPARE(store->forYouSummary(), std::optional<QString>(QStringLiteral("爱风景")));
        QCOMPARE(store->forYouHint(), std::nullopt);
        service->route("GET", "/api/gallery/for-you", FakeReply::ok(forYouJson({ "z" }, "hot")));
        for (int i = 0; i < 3; ++i)
            awaitTask(store->loadForYou(false, true));
        QCOMPARE(ids(store->forYouWorks()), QStringList { "z" }); // replaced, not extended
        const QStringList sent = sentQueries("/api/gallery/for-you");
        // One first load plus three refreshes makes four requests; the repeated plain load adds
        // none.
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.first(), QStringLiteral("seed=0"));
        for (const QString& query : sent.mid(1)) {
            QVERIFY(query.startsWith("seed="));
            // Cuts off the five characters of "seed=". toInt gives 0 for text that is not a
            // number, which the lower bound of 1 then rejects. Refreshes draw from 1 to 999999, so
            // they cannot repeat the first load's seed of 0.
            const int seed = query.mid(5).toInt();
            QVERIFY2(seed >= 1 && seed <= 999999, qPrintable(query));
        }
    }

    void forYouRefreshWhileLoadingSendsNothing()
    {
        service->route("GET", "/api/gallery/for-you", FakeReply::ok(forYouJson({ "x" })).heldBack());
        auto first = store->loadForYou(false, false);
        QVERIFY(service->waitForHeld("GET", "/api/gallery/for-you"));
        QVERIFY(store->forYouLoading());
        awaitTask(store->loadForYou(false, true));
        service->release("GET", "/api/gallery/for-you");
        awaitTask(std::move(first));
        QCOMPARE(service->count("GET", "/api/gallery/for-you"), 1);
        // The ignored refresh must not draw a new seed either: the seed still describes the batch
        // being loaded.
        QCOMPARE(store->forYouSeed(), 0);
    }

    void forYouFailureKeepsTheOldList()
    {
        service->routeSequence("GET", "/api/gallery/for-you",
            { FakeReply::ok(forYouJson({ "x" })), FakeReply::fail(503, "推荐服务繁忙") });
        awaitTask(store->loadForYou(false, false));
        awaitTask(store->loadForYou(false, true));
        // A failed refresh keeps the old batch and its loaded flag, and reports through
        // forYouError alone.
        QCOMPARE(ids(store->forYouWorks()), QStringList { "x" });
        QCOMPARE(store->forYouError(), std::optional<QString>(QStringLiteral("推荐服务繁忙")));
        QCOMPARE(store->lastError(), std::nullopt);
        QVERIFY(!store->forYouLoading());
        QVERIFY(store->forYouLoaded());
        // Each feed keeps its own error: a reload of the latest feed leaves
        // the for-you failure, and only a load of the for-you feed clears it.
        service->route("GET", "/api/gallery", FakeReply::fail(500, "广场服务繁忙"));
        awaitTask(store->reload(false));
        QCOMPARE(store->lastError(), std::optional<QString>(QStringLiteral("广场服务繁忙")));
        // An empty page is still a success, so it clears lastError.
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({}, false)));
        awaitTask(store->reload(false));
        QCOMPARE(store->lastError(), std::nullopt);
        QCOMPARE(store->forYouError(), std::optional<QString>(QStringLiteral("推荐服务繁忙")));
        QCOMPARE(ids(store->forYouWorks()), QStringList { "x" });
        service->route("GET", "/api/gallery/for-you", FakeReply::ok(forYouJson({ "y" })));
        awaitTask(store->loadForYou(false, true));
        QCOMPARE(store->forYouError(), std::nullopt);
        QCOMPARE(ids(store->forYouWorks()), QStringList { "y" });
    }

    // Cancelling through the caller's token ends the load quietly. The feed must stay not loaded,
    // or the plain load of the next visit would be skipped and the page would remain empty.
    void leavingForYouMidLoadShowsNoError()
    {
        service->routeSequence("GET", "/api/gallery/for-you",
            { FakeReply::ok(forYouJson({ "x" })).heldBack(), FakeReply::ok(forYouJson({ "y" })) });
        CancelSource page;
        auto loading = store->loadForYou(false, false, page.token());
        QVERIFY(service->waitForHeld("GET", "/api/gallery/for-you"));
        page.cancel();
        // The held reply is never released, so only the cancellation can end this task.
        awaitTask(std::move(loading));
        QCOMPARE(store->forYouError(), std::nullopt);
        QVERIFY(!store->forYouLoading());
        QVERIFY(!store->forYouLoaded());
        QVERIFY(store->forYouWorks().isEmpty());
        awaitTask(store->loadForYou(false, false)); // the next visit loads
        QCOMPARE(ids(store->forYouWorks()), QStringList { "y" });
    }

    void likeIsOptimisticAndConfirmed()
    {
        // The slash in the id checks path encoding: the client has to send it as %2F to keep it
        // inside one path segment, while the fake service's routes are looked up by the decoded
        // path.
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a/b", "c" }, true)));
        service->route("GET", "/api/gallery/for-you", FakeReply::ok(forYouJson({ "c", "a/b" })));
        awaitTask(store->reload(false));
        awaitTask(store->loadForYou(false, false));
        service->route("POST", "/api/gallery/a/b/like",
            FakeReply::ok(QJsonObject { { "liked", true }, { "likeCount", 10 } }).heldBack());
        // A copy, so that the argument keeps its state from before the like while the store
        // changes its own lists.
        const GalleryWork work = store->works().at(0);
        auto liking = store->toggleLike(work, false, true);
        // Optimistic in both lists, one request for the work.
        QVERIFY(find(store->works(), "a/b")->likedByMe);
        QCOMPARE(find(store->forYouWorks(), "a/b")->likeCount, 4);
        QVERIFY(store->isLiking("a/b"));
        // This passes the work as it now stands, already liked, so it would be an unlike if it
        // went out. It is dropped because the id is still marked as being liked.
        awaitTask(store->toggleLike(store->works().at(0), false, true)); // second tap ignored
        QVERIFY(service->waitForHeld("POST", "/api/gallery/a/b/like"));
        const RecordedRequest sent = service->requestsTo("POST", "/api/gallery/a/b/like").first();
        QCOMPARE(sent.rawPath, QByteArray("/api/gallery/a%2Fb/like"));
        QCOMPARE(sent.jsonBody(), QJsonObject {});
        service->release("POST", "/api/gallery/a/b/like");
        awaitTask(std::move(liking));
        // The service's count replaces the optimistic one: 10, not 4 or 5. Both lists take it, and
        // the id is free for another tap.
        QCOMPARE(find(store->works(), "a/b")->likeCount, 10);
        QCOMPARE(find(store->forYouWorks(), "a/b")->likeCount, 10);
        QVERIFY(!store->isLiking("a/b"));
        QCOMPARE(service->count("POST", "/api/gallery/a/b/like"), 1);
    }

    void failedLikeRollsBack_data()
    {
        QTest::addColumn<bool>("serviceAnswers");
        QTest::addColumn<qint64>("likes");
        QTest::addColumn<bool>("liked");
        QTest::addColumn<QString>("toast");
        QTest::newRow("service text") << true << qint64(3) << false << "作品已下架";
        // The like went out and its answer broke off: it may have been taken.
        QTest::newRow("no network") << false << qint64(3) << false
                                    << "网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作";
        // The case where undoing by arithmetic goes wrong: an unlike held at 0 and then undone by
        // adding 1 would end at 1. The earlier count has to come back as 0.
        QTest::newRow("unlike at zero") << true << qint64(0) << true << "作品已下架";
    }
    void failedLikeRollsBack()
    {
        QFETCH(bool, serviceAnswers);
        QFETCH(qint64, likes);
        QFETCH(bool, liked);
        QFETCH(QString, toast);
        // pageJson takes no like counts, so the page is made empty and its works are then replaced
        // by one with the row's starting state.
        QJsonObject page = pageJson({}, false);
        page["works"] = QJsonArray { workJson("w", likes, liked) };
        service->route("GET", "/api/gallery", FakeReply::ok(page));
        awaitTask(store->reload(false));
        // A connection dropped mid-reply: with a 200 status, so that only the
        // transport can be blamed, whenever the client notices the drop.
        const FakeReply failure = serviceAnswers
            ? FakeReply::fail(404, "作品已下架")
            : FakeReply { .status = 200, .body = QByteArray(64, 'x'), .dropMidReply = true };
        service->route("POST", "/api/gallery/w/like", failure);
        // Attached after the reload, so that it records only the changes made by the like and its
        // rollback.
        QSignalSpy rows(store->worksModel(), &QAbstractItemModel::dataChanged);
        awaitTask(store->toggleLike(store->works().at(0), false, true));
        QCOMPARE(store->works().at(0).likedByMe, liked);
        QCOMPARE(store->works().at(0).likeCount, likes);
        // The end state equals the starting state, so a change signal is the sign that views were
        // told at all. Each signal has to start at the row of the liked work.
        QVERIFY(rows.count() >= 1);
        for (const QList<QVariant>& change : rows)
            QCOMPARE(change.at(0).toModelIndex().row(), 0);
        QCOMPARE(ToastCenter::shared().text(), toast);
        QVERIFY(ToastCenter::shared().isError());
        QVERIFY(store->likingIDs().isEmpty());
    }

    void likeCountFromServiceNeverBelowZero()
    {
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "w" }, false)));
        awaitTask(store->reload(false));
        service->route(
            "POST", "/api/gallery/w/like", FakeReply::ok(QJsonObject { { "liked", false }, { "likeCount", -4 } }));
        // The optimistic state is liked with 4 likes. The answer overrides both values, and its
        // count of -4 is raised to 0.
        awaitTask(store->toggleLike(store->works().at(0), false, true));
        QCOMPARE(store->works().at(0).likeCount, 0);
        QVERIFY(!store->works().at(0).likedByMe);
    }

    void likeSignedOutDoesNothing()
    {
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "w" }, false)));
        awaitTask(store->reload(false));
        const GalleryWork before = store->works().at(0);
        // The last argument says whether someone is signed in. When it is false there is no
        // optimistic change either, so the work must compare equal to the copy taken before.
        awaitTask(store->toggleLike(before, false, false));
        QCOMPARE(store->works().at(0), before);
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("POST", "/api/gallery/w/like"), 0);
    }

    // Sign-out or another account: nothing of the last session shows, and
    // nothing it still had in flight lands afterwards.
    void sessionEndLeavesNothingBehind()
    {
        QJsonObject first = pageJson({ "b" }, true);
        // The liked work with 7 likes stands for a mark of the old account, which must be gone
        // after the reset.
        first["works"] = QJsonArray { workJson("a", 7, true), workJson("b") };
        // Served in order: the old account's first page, the page still in flight when the session
        // ends, and the next account's first page. The for-you sequence below follows the same
        // pattern.
        service->routeSequence("GET", "/api/gallery",
            { FakeReply::ok(first), FakeReply::ok(pageJson({ "late" }, false)).heldBack(),
                FakeReply::ok(pageJson({ "n" }, false)) });
        QJsonObject forYou = forYouJson({});
        forYou["works"] = QJsonArray { workJson("a", 7, true) };
        service->routeSequence("GET", "/api/gallery/for-you",
            { FakeReply::ok(forYou), FakeReply::ok(forYouJson({ "late" })).heldBack(),
                FakeReply::ok(forYouJson({ "f" })) });
        // Fails on purpose: if the old like were still followed after the reset, it would raise a
        // toast.
        service->route("POST", "/api/gallery/b/like", FakeReply::fail(500, "作品已下架").heldBack());
        store->setCategory(GalleryStore::Category::Anime);
        store->setQuery(QStringLiteral("猫"));
        awaitTask(store->reload(false));
        awaitTask(store->loadForYou(false, false));
        QVERIFY(find(store->forYouWorks(), "a")->likedByMe);

        // In flight at the end: a like, the next page, a new for-you batch.
        auto liking = store->toggleLike(*find(store->works(), "b"), false, true);
        // Each wait makes sure the request has reached the service, so that the reset meets three
        // requests truly in flight.
        QVERIFY(service->waitForHeld("POST", "/api/gallery/b/like"));
        auto paging = store->loadNextPage(false);
        QVERIFY(service->waitForHeld("GET", "/api/gallery"));
        auto batch = store->loadForYou(false, true);
        QVERIFY(service->waitForHeld("GET", "/api/gallery/for-you"));

        store->resetForSessionEnd();
        // Used twice: right after the reset, which must therefore work at once, and again after
        // the late replies. hasMore is true because nothing has been loaded yet. A failing check
        // returns only from the lambda, so the failure is recorded but the test carries on.
        const auto expectClean = [this] {
            QVERIFY(store->works().isEmpty());
            QVERIFY(store->forYouWorks().isEmpty());
            QVERIFY(store->likingIDs().isEmpty());
            QVERIFY(!store->isLoading());
            QVERIFY(!store->forYouLoading());
            QVERIFY(!store->forYouLoaded());
            QVERIFY(store->hasMore());
            QCOMPARE(store->lastError(), std::nullopt);
            QCOMPARE(store->forYouSummary(), std::nullopt);
            QCOMPARE(store->category(), std::nullopt);
            QCOMPARE(store->query(), QString());
            QCOMPARE(store->forYouSeed(), 0);
        };
        expectClean();

        // The late replies are let go only now, after the reset, so any that still landed would
        // show "late" in a list at the second check.
        while (service->release("GET", "/api/gallery")) { }
        while (service->release("GET", "/api/gallery/for-you")) { }
        service->release("POST", "/api/gallery/b/like");
        awaitTask(std::move(liking));
        awaitTask(std::move(paging));
        awaitTask(std::move(batch));
        QVERIFY(fixture->sync());
        QCoreApplication::processEvents(); // the stopped page's clean-up
        expectClean();
        QVERIFY(!ToastCenter::shared().active()); // the old like's failure is not the new account's

        // The next account starts from the first page, unfiltered, and seed 0.
        awaitTask(store->reload(false));
        awaitTask(store->loadForYou(false, false));
        QCOMPARE(ids(store->works()), QStringList { "n" });
        QCOMPARE(ids(store->forYouWorks()), QStringList { "f" });
        // The recorded queries still include those of the old account with its category and search
        // text, so only the last one is compared.
        QCOMPARE(sentQueries("/api/gallery").last(), QStringLiteral("page=1&pageSize=12"));
        QCOMPARE(sentQueries("/api/gallery/for-you").last(), QStringLiteral("seed=0"));
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output included below has to be
// part of it; Qt Test finds the test slots through that meta-object code.
SORVEX_TEST_MAIN(GalleryStoreTest)
#include "tst_gallerystore.moc"
