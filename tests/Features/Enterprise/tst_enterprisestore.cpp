/*
 * Drives an EnterpriseStore against a fake HTTP service and checks what it sends, what it shows
 * while a request runs, and what survives a failure or a late reply. Each test sets routes on the
 * service, calls the store, then compares the recorded requests with the store's list, flags and
 * errors. Replies marked heldBack() wait at the service until release(), so a test can look at the
 * store in mid-request or pick when an answer arrives. The start… calls return at once; those
 * wrapped in awaitTask() run until the store's coroutine ends. Toasts live in a shared
 * ToastCenter, which init() clears.
 */
#include "Await.h"
#include "FailingPages.h"
#include "LateReplies.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Features/Enterprise/EnterpriseStore.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace {
const QString kAssets = QStringLiteral("/api/enterprise/assets");

// Ids are the prefix plus a running number from 0, so assets("a", 24) ends with "a23". The paging
// tests rely on this to name the last tile.
QJsonArray assets(const QString& prefix, int count)
{
    QJsonArray out;
    for (int i = 0; i < count; ++i)
        out.append(FakeService::enterpriseAssetJson(prefix + QString::number(i)));
    return out;
}

// `total` is what the service claims to hold and need not match `count`: page("a", 24, 30) is a
// first page with six assets still to come. A `number` of 0 stands for a reply that names no page.
FakeReply page(const QString& prefix, int count, qint64 total, qint64 number = 0)
{
    return FakeReply::ok(FakeService::enterprisePageJson(assets(prefix, count), total, number));
}

// Empty when no toast is up, so a test can check for silence with isEmpty().
QString toastText()
{
    const auto& t = ToastCenter::shared().current();
    return t ? t->text : QString();
}

// Keeps the order of the list, so comparing the result checks the order of the assets as well as
// which ones are there.
QStringList ids(const EnterpriseStore& store)
{
    QStringList out;
    for (const OrgAsset& a : store.items())
        out << a.id;
    return out;
}
} // namespace

// The asset library store against the fake service.
class EnterpriseStoreTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::ClientOnly };
    // Bound to a member of `fixture`, so it has to stay declared after it: members are initialised
    // in the order of declaration.
    FakeService& service = fixture.service;
    std::unique_ptr<EnterpriseStore> store;
    std::unique_ptr<QAbstractItemModelTester> tester;

    /// A store whose first page (`count` of `total`) is loaded.
    void loaded(int count, qint64 total, const QString& prefix = QStringLiteral("a"))
    {
        service.route("GET", kAssets, page(prefix, count, total));
        awaitTask(store->loadInitial());
        // A failed QCOMPARE returns from this helper only; the calling test carries on and may
        // report follow-up failures.
        QCOMPARE(store->items().size(), count);
    }

    // Taken from the raw path, so the order of the parameters is compared too. Without a '?'
    // indexOf() gives -1, mid() then starts at 0, and the whole path comes back.
    QByteArray lastListQuery() const
    {
        const auto list = service.requestsTo("GET", kAssets);
        return list.isEmpty() ? QByteArray() : list.last().rawPath.mid(list.last().rawPath.indexOf('?') + 1);
    }

private Q_SLOTS:
    void init()
    {
        // The fixture starts before the store is built, and the toast of an earlier test is
        // dismissed so that toastText() tells only about the current one.
        fixture.begin();
        ToastCenter::shared().dismiss();
        store = std::make_unique<EnterpriseStore>();
        // Watches the model through the whole test: a row signal that does not fit the rows fails
        // the running test, even where the test itself looks only at items().
        tester = std::make_unique<QAbstractItemModelTester>(
            store->itemsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The tester watches a model obtained from the store, so it goes first; the store goes
        // before the service it talks to is ended.
        tester.reset();
        store.reset();
        fixture.end();
    }

    void queryAndFilter()
    {
        loaded(3, 3);
        QCOMPARE(lastListQuery(), QByteArray("page=1&pageSize=24"));

        // The same filter again sends nothing and keeps the list.
        awaitTask(store->setKindFilter(std::nullopt));
        // The count comes after a sync, since a request sent by mistake might otherwise still be
        // on its way and be missed.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kAssets), 1);
        QCOMPARE(store->items().size(), 3);

        // A new filter empties the list before its first page arrives.
        service.route("GET", kAssets, page("v", 2, 2).heldBack());
        store->startSetKindFilter(QStringLiteral("video"));
        // Checked without waiting: the old tiles and the total must be gone by the time
        // startSetKindFilter() returns, so tiles of the old kind never stand under the new filter.
        QVERIFY(store->items().isEmpty());
        QCOMPARE(store->total(), 0);
        QVERIFY(store->loading());
        QVERIFY(service.waitForHeld("GET", kAssets));
        QCOMPARE(lastListQuery(), QByteArray("page=1&pageSize=24&kind=video"));
        QVERIFY(service.release("GET", kAssets));
        QTRY_VERIFY(!store->loading());
        QCOMPARE(ids(*store), (QStringList { "v0", "v1" }));
        QCOMPARE(store->kindFilterValue(), QVariant(QStringLiteral("video")));
    }

    void noOrganisationAndReloads()
    {
        loaded(2, 2);
        // A failing reload keeps the list.
        service.route("GET", kAssets, FakeReply::fail(500, "坏了"));
        // The two failures differ by status. A 500 sets only the error text, while the 403 further
        // down also raises noOrg(); in both cases the text is the service's own message.
        awaitTask(store->loadInitial());
        QCOMPARE(store->listError(), std::optional<QString>(QStringLiteral("坏了")));
        QVERIFY(!store->noOrg());
        QCOMPARE(store->items().size(), 2);

        service.route("GET", kAssets, FakeReply::fail(403, "未加入企业"));
        awaitTask(store->loadInitial());
        QVERIFY(store->noOrg());
        QCOMPARE(store->listError(), std::optional<QString>(QStringLiteral("未加入企业")));
        // No further page after a refusal.
        store->startLoadMoreIfNeeded(QStringLiteral("a1"));
        QVERIFY(!store->loadingMore());

        // The next load clears both before it sends; the old list stays until the reply.
        service.route("GET", kAssets, page("b", 1, 1).heldBack());
        store->startLoadInitial();
        QVERIFY(!store->noOrg());
        QVERIFY(!store->listError());
        QVERIFY(service.waitForHeld("GET", kAssets));
        // Read while the reply is held: starting a load clears the error state but leaves the
        // tiles, unlike a change of filter, which empties the list at once.
        QCOMPARE(ids(*store), (QStringList { "a0", "a1" }));
        QVERIFY(service.release("GET", kAssets));
        QTRY_COMPARE(ids(*store), QStringList { "b0" });
    }

    void furtherPages()
    {
        // 24 of 30 leaves a second page to fetch, and "a23" is the last tile, the one that may ask
        // for it.
        loaded(24, 30);
        // Any tile but the last asks for nothing; nor does the last while a first page loads.
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("a3")));
        service.route("GET", kAssets, page("x", 1, 1).heldBack());
        store->startLoadInitial();
        store->startLoadMoreIfNeeded(QStringLiteral("a23"));
        QVERIFY(!store->loadingMore());
        QVERIFY(service.waitForHeld("GET", kAssets));
        QVERIFY(service.release("GET", kAssets));
        QTRY_VERIFY(!store->loading());
        // One request from loaded() and one from the reload. Neither "a3" nor the early "a23"
        // added a third.
        QCOMPARE(service.count("GET", kAssets), 2);
        // The reload above left a list of one asset with a total of 1, so the 24 of 30 are loaded
        // afresh before the failure cases.
        loaded(24, 30);

        // A failure is told, without a toast; "重试" asks for the same page again.
        service.route("GET", kAssets, FakeReply::fail(500, "x"));
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("a23")));
        QCOMPARE(lastListQuery(), QByteArray("page=2&pageSize=24"));
        // The page number moves only on success. It stays at 1 here, which is why the retry works
        // out 1 + 1 and asks for page 2 again.
        QCOMPARE(store->page(), 1);
        QCOMPARE(store->moreError(), std::optional<QString>(QStringLiteral("x")));
        QVERIFY(toastText().isEmpty());
        awaitTask(store->retryMore());
        QCOMPARE(lastListQuery(), QByteArray("page=2&pageSize=24"));

        // A reply naming page 5 sets 5; then one without a number advances by one.
        service.route("GET", kAssets, page("p", 3, 30, 5));
        // Further pages must be appended as inserted rows. A model reset would also yield 27
        // items, but would make an attached view start over.
        QSignalSpy reset(store->itemsModel(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(store->itemsModel(), &QAbstractItemModel::rowsInserted);
        awaitTask(store->retryMore());
        QCOMPARE(lastListQuery(), QByteArray("page=2&pageSize=24"));
        QCOMPARE(store->page(), 5);
        QVERIFY(!store->moreError());
        // 24 tiles plus the 3 of this page. The reply named page 5, so the next request asks for 5
        // + 1 = 6; its reply names none, so the store counts on to 6 by itself, and 27 + 3 reaches
        // the total of 30.
        QCOMPARE(store->items().size(), 27);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        service.route("GET", kAssets, page("q", 3, 30));
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("p2")));
        QCOMPARE(lastListQuery(), QByteArray("page=6&pageSize=24"));
        QCOMPARE(store->page(), 6);
        QCOMPARE(store->items().size(), 30);

        // Everything is listed: nothing more is asked.
        const int before = service.count("GET", kAssets);
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("q2")));
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kAssets), before);
    }

    // A further page that fails is told, and waits for "重试": the last tile
    // coming into view again asks nothing, even once the service is back; a
    // reload of the list starts over without the failure.
    void furtherPageFailureWaitsForRetry_data() { addFailingPageRows(); }
    void furtherPageFailureWaitsForRetry()
    {
        const FakeReply failing = failingPageReply();
        QFETCH(bool, gone);
        QFETCH(QString, told);
        loaded(24, 60);
        service.route("GET", kAssets, failing);
        // The first page has to be loaded before the service goes away, because the test is about
        // the page after it.
        if (gone)
            service.goAway();
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("a23")));
        QCOMPARE(store->moreError(), std::optional<QString>(told));
        QVERIFY(!store->loadingMore());

        service.route("GET", kAssets, page("b", 24, 60, 2));
        if (gone)
            QVERIFY(service.comeBack());
        // Repeated because a view may report the same last tile again and again. While moreError()
        // is set each call must end without a request, or a broken service would be asked in a
        // loop.
        for (int i = 0; i < 20; ++i)
            awaitTask(store->loadMoreIfNeeded(QStringLiteral("a23")));
        QVERIFY(fixture.sync());
        // The first page counts as one. The failed page adds a second only when the service was
        // there to record it, hence 1 when it was gone and 2 otherwise.
        QCOMPARE(service.count("GET", kAssets), gone ? 1 : 2);
        QCOMPARE(store->items().size(), 24);

        // The way past a failure without reloading: the same page 2 is requested, its 24 assets
        // join the first 24, and the error is cleared.
        awaitTask(store->retryMore());
        QCOMPARE(lastListQuery(), QByteArray("page=2&pageSize=24"));
        QCOMPARE(store->items().size(), 48);
        QVERIFY(!store->moreError());

        // A failed page goes with the list it belonged to.
        service.route("GET", kAssets, FakeReply::fail(500, "x"));
        // "b23" is now the last of 48 out of 60, so another page is due, and this one fails.
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("b23")));
        QVERIFY(store->moreError());
        service.route("GET", kAssets, page("c", 24, 60));
        awaitTask(store->loadInitial());
        QVERIFY(!store->moreError());
        awaitTask(store->loadMoreIfNeeded(QStringLiteral("c23")));
        // Paging restarts with the new list: its last tile asks for page 2, not for the page that
        // failed after two had been loaded.
        QCOMPARE(lastListQuery(), QByteArray("page=2&pageSize=24"));
        QCOMPARE(store->items().size(), 48);
    }

    void removal()
    {
        // The total is deliberately lower than the number of tiles: the first removal takes it
        // from 1 to 0, and the second would make it -1 without a floor.
        loaded(2, 1);
        // An unlisted asset still lowers the total, never below 0.
        service.route("DELETE", kAssets + "/zz", FakeReply::okEmpty());
        awaitTask(store->remove(QStringLiteral("zz")));
        QCOMPARE(store->total(), 0);
        QCOMPARE(toastText(), QStringLiteral("已移出企业空间"));
        awaitTask(store->remove(QStringLiteral("zz")));
        QCOMPARE(store->total(), 0);

        // A second removal while one runs is ignored.
        service.route("DELETE", kAssets + "/a0", FakeReply::fail(500, "删不了").heldBack());
        // The held reply keeps this removal running, so that the call for "a1" falls into it. The
        // route answers with a failure, so both tiles must still be listed afterwards.
        store->startRemove(QStringLiteral("a0"));
        QCOMPARE(store->removingID(), std::optional<QString>(QStringLiteral("a0")));
        store->startRemove(QStringLiteral("a1"));
        QVERIFY(service.waitForHeld("DELETE", kAssets + "/a0"));
        QVERIFY(service.release("DELETE", kAssets + "/a0"));
        QTRY_VERIFY(!store->removingID());
        QCOMPARE(toastText(), QStringLiteral("删不了"));
        QCOMPARE(store->items().size(), 2);
        // The ignored removal is dropped rather than queued: it is not sent after the first one
        // ends either.
        QCOMPARE(service.count("DELETE", kAssets + "/a1"), 0);
    }

    void shareAndUse()
    {
        loaded(1, 1);
        service.route("POST", kAssets, FakeReply::okEmpty());
        // A successful share reloads the list. Holding that reload shows that sharing() stays up,
        // and the share stays unfinished, until the new list is in.
        service.route("GET", kAssets, page("s", 2, 2).heldBack());
        bool done = false;
        // The lambda captures nothing and takes pointers as parameters, because parameters are
        // copied into the coroutine's frame while captures would die with the lambda at the end of
        // this statement. The two optionals are locals for the same reason: they last as long as
        // the share.
        [](EnterpriseStore* s, bool* flag) -> QCoro::Task<> {
            const std::optional<QString> generationId = QStringLiteral("g1");
            const std::optional<QString> none;
            co_await s->share(generationId, none);
            *flag = true;
        }(store.get(), &done);
        // The second share is ignored.
        awaitTask(store->share(std::nullopt, QStringLiteral("v9")));
        QVERIFY(service.waitForHeld("GET", kAssets));
        QCOMPARE(toastText(), QStringLiteral("已分享到企业空间 🏢"));
        QVERIFY(store->sharing());
        QCOMPARE(service.count("POST", kAssets), 1);
        // Only the id that was given is in the body; the one left as nullopt has no key at all,
        // not a null.
        QCOMPARE(service.requestsTo("POST", kAssets).first().jsonBody(), (QJsonObject { { "generationId", "g1" } }));
        QVERIFY(service.release("GET", kAssets));
        QTRY_VERIFY(done);
        QVERIFY(!store->sharing());
        QCOMPARE(ids(*store), (QStringList { "s0", "s1" }));

        // A failed share toasts and reports the service's error.
        service.route("POST", kAssets, FakeReply::fail(409, "已分享过"));
        const auto failed = awaitTask(store->share(QStringLiteral("g1"), std::nullopt));
        QVERIFY(failed.error);
        QCOMPARE(failed.error->status, 409);
        QCOMPARE(toastText(), QStringLiteral("已分享过"));
        QVERIFY(!store->sharing());

        // A second use is refused at once; the first goes on.
        const QString use = kAssets + "/s0/use";
        service.route("POST", use, FakeReply::ok(QJsonObject { { "kind", "image" } }).heldBack());
        std::optional<OrgAssetUseResponse> recipe;
        [](EnterpriseStore* s, std::optional<OrgAssetUseResponse>* out) -> QCoro::Task<> {
            const QString id = QStringLiteral("s0");
            const auto used = co_await s->useAsset(id);
            *out = used.reply;
        }(store.get(), &recipe);
        // Refused by the store itself, which the Refused kind tells apart from an error sent by
        // the service, such as the 409 above.
        const auto refused = awaitTask(store->useAsset(QStringLiteral("s1")));
        QVERIFY(refused.error);
        QCOMPARE(refused.error->message, QStringLiteral("操作进行中"));
        QCOMPARE(refused.error->kind, APIError::Kind::Refused);
        QVERIFY(service.waitForHeld("POST", use));
        QCOMPARE(service.requestsTo("POST", use).first().jsonBody(), QJsonObject {});
        QVERIFY(service.release("POST", use));
        QTRY_VERIFY(recipe.has_value());
        // Not waited for: the flag has to be down already when the caller receives the reply.
        QVERIFY(!store->usingID());
    }

    void pathSegments()
    {
        // Each of the three marks has a meaning in a URL. Left as they are, '/' would add a
        // segment, '?' would start a query and '#' would cut off the rest, so the id must be
        // percent-encoded. Routes and counts use the plain id; rawPath shows the encoded form.
        const QString id = QStringLiteral("a/b?c#d");
        service.route("DELETE", kAssets + "/" + id, FakeReply::okEmpty());
        service.route("POST", kAssets + "/" + id + "/use", FakeReply::ok(QJsonObject { { "kind", "image" } }));
        awaitTask(store->remove(id));
        awaitTask(store->useAsset(id));
        QCOMPARE(service.count("DELETE", kAssets + "/" + id), 1);
        QCOMPARE(service.count("POST", kAssets + "/" + id + "/use"), 1);
        QVERIFY(service.requestsTo("DELETE", kAssets + "/" + id).first().rawPath.contains("a%2Fb%3Fc%23d"));
    }

    // Late replies never win.
    void olderLoadIsDropped()
    {
        // The first request gets "old" and the second "new", both held, so two loads are under way
        // at the same time.
        service.routeSequence("GET", kAssets, { page("old", 2, 2).heldBack(), page("new", 1, 1).heldBack() });
        store->startLoadInitial();
        QVERIFY(service.waitForHeld("GET", kAssets));
        store->startLoadInitial();
        QVERIFY(service.waitForHeld("GET", kAssets, 2));
        QVERIFY(service.release("GET", kAssets)); // the older reply
        QVERIFY(fixture.sync());
        QVERIFY(store->items().isEmpty());
        // The flag belongs to the newest load. An older reply must neither fill the list nor lower
        // it.
        QVERIFY(store->loading());
        QVERIFY(service.release("GET", kAssets));
        QTRY_VERIFY(!store->loading());
        QCOMPARE(ids(*store), QStringList { "new0" });
    }

    // Whichever load answers last, the newest one's outcome shows, and after
    // a failure no flag stays up.
    void onlyTheNewestFirstPageShows_data() { addLateReplyRows(page("old", 2, 2), page("new", 1, 1), 1); }
    void onlyTheNewestFirstPageShows()
    {
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(bool, overlapping);
        // The load is passed as a lambda so that the helper can start it as often as the row needs
        // and choose the order of the answers.
        loadOverlapping(service, "GET", kAssets, older, newer, overlapping, [&] { return store->loadInitial(); });
        // QTEST compares with the row's column of that name and needs its exact type, hence the
        // cast. No error counts as an empty text.
        QTEST(int(store->items().size()), "shown");
        QTEST(store->listError().value_or(QString()), "error");
        QVERIFY(!store->loading());
        QVERIFY(!store->loadingMore());
    }

    void oldFilterPageIsDropped()
    {
        loaded(24, 40);
        service.route("GET", kAssets, page("old", 3, 40).heldBack());
        store->startLoadMoreIfNeeded(QStringLiteral("a23"));
        QVERIFY(service.waitForHeld("GET", kAssets));
        service.route("GET", kAssets, page("v", 1, 1));
        // The new filter's first page arrives while page 2 of the old list is still held. If the
        // late page were taken, old0 to old2 would follow v0, the total would go back to 40 and
        // the page to 2.
        awaitTask(store->setKindFilter(QStringLiteral("video")));
        QVERIFY(service.release("GET", kAssets));
        QTRY_VERIFY(!store->loadingMore());
        QCOMPARE(ids(*store), QStringList { "v0" });
        QCOMPARE(store->total(), 1);
        QCOMPARE(store->page(), 1);
    }

    void repliesFromBeforeStopAllAreDropped()
    {
        loaded(1, 1);
        service.route("GET", kAssets, page("late", 2, 2).heldBack());
        service.route("POST", kAssets, FakeReply::okEmpty().heldBack());
        service.route("DELETE", kAssets + "/a0", FakeReply::okEmpty().heldBack());
        store->startLoadInitial();
        // The returned task is dropped on purpose; the share goes on without it, as the held POST
        // shows.
        store->share(QStringLiteral("g"), std::nullopt);
        store->startRemove(QStringLiteral("a0"));
        QVERIFY(service.waitForHeld("GET", kAssets));
        QVERIFY(service.waitForHeld("POST", kAssets));
        QVERIFY(service.waitForHeld("DELETE", kAssets + "/a0"));

        QSignalSpy stopped(store.get(), &EnterpriseStore::stopped);
        store->stopAll();
        QCOMPARE(stopped.size(), 1);
        QVERIFY(store->items().isEmpty());
        // stopAll() lowers these flags at once without waiting for the replies, so a new session
        // can share or remove right away.
        QVERIFY(!store->sharing() && !store->removingID());
        QVERIFY(store->loading()); // lowered by its request

        // A new share after the session ended owns the flag now.
        service.route("POST", kAssets, FakeReply::okEmpty().heldBack());
        store->share(QStringLiteral("g2"), std::nullopt);
        QVERIFY(service.waitForHeld("POST", kAssets, 2));
        QVERIFY(service.release("GET", kAssets));
        // The old share ends while the new one is still held. If its reply touched the flag,
        // sharing() would be false below with a share still running.
        QVERIFY(service.release("POST", kAssets)); // the old share
        QVERIFY(service.release("DELETE", kAssets + "/a0"));
        QTRY_VERIFY(!store->loading());
        QVERIFY(fixture.sync());
        QVERIFY(store->items().isEmpty());
        QCOMPARE(store->total(), 0);
        QVERIFY(store->sharing());
        QVERIFY(toastText().isEmpty());
        QCOMPARE(service.count("GET", kAssets), 2); // no reload by the old share

        // The new share ends too, so nothing is left waiting when the test does.
        service.route("GET", kAssets, page("after", 0, 0));
        QVERIFY(service.release("POST", kAssets));
        QTRY_VERIFY(!store->sharing());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included below it
// in the same file.
SORVEX_TEST_MAIN(EnterpriseStoreTest)
#include "tst_enterprisestore.moc"
