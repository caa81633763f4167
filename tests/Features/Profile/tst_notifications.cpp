/*
 * Drives a NotificationsController against a fake HTTP service and checks both the requests it
 * sends and what it then shows. A test routes replies for the list path, calls appear,
 * loadNextPage, reloadSection or one of the mark calls, waits for the load to end, and compares
 * rows, counters and texts with the recorded queries. Replies carry ids that name their page, so
 * the rows in the model tell which reply they came from. The state, controller and model tester
 * are members that init builds anew for each test or data row and cleanup takes down in reverse
 * order.
 */
#include "TestMain.h"

#include "Await.h"
#include "FailingPages.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Profile/NotificationsController.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// Lets a FakeReply be stored in a QVariant, which the "reply" column of markReadRequests needs for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(FakeReply)

namespace {

QJsonObject itemJson(const QString& id, bool read = false)
{
    return QJsonObject { { "id", id }, { "scope", "personal" }, { "type", "generation" }, { "title", "标题 " + id },
        { "content", "内容" }, { "read", read } };
}

// A page named after its number: ids "p<page>-<i>".
QJsonObject pageJson(qint64 page, qint64 pageSize, qint64 total, int rows, qint64 unread = 5)
{
    // The figures are independent of the rows carried, so a reply can claim more than it holds:
    // pageJson(1, 20, 21, 20) has rows p1-0 to p1-19 and a total of 21. The unread figure is not
    // counted from the items either.
    QJsonArray items;
    for (int i = 0; i < rows; ++i)
        items.append(itemJson(QStringLiteral("p%1-%2").arg(page).arg(i)));
    return QJsonObject { { "unreadCount", unread }, { "total", total }, { "page", page }, { "pageSize", pageSize },
        { "items", items } };
}

// Keeps the model's order, so first() and last() tell which page stands at either end of the list.
QStringList idsOf(const NotificationListModel& model)
{
    QStringList ids;
    for (const NRNotificationItem& item : model.items())
        ids << item.id;
    return ids;
}

// Lists the list requests in recorded order as "page/pageSize". Comparing the whole list catches a
// wrong page, a wrong size and a surplus request at once.
QStringList pagesAsked(const FakeService& service)
{
    QStringList pages;
    for (const RecordedRequest& request : service.requestsTo("GET", "/api/notifications"))
        pages << request.query.queryItemValue("page") + "/" + request.query.queryItemValue("pageSize");
    return pages;
}

} // namespace

class NotificationsTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound to a part of fixture, so it has to be declared after it: members are initialised in
    // the order of their declaration.
    FakeService& service = fixture.service;
    // The controller is handed this as a raw pointer, so the state has to outlive it.
    std::unique_ptr<AppState> state;
    std::unique_ptr<NotificationsController> centre;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Starts a first load and waits for its end, whether it succeeded or failed. On a timeout
    // QTRY_VERIFY returns from this helper and not from the calling test, which then runs on
    // although it is already marked as failed.
    void appearAndWait()
    {
        centre->appear();
        QTRY_VERIFY(!centre->isLoading());
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast centre is shared by the whole process. Without this a toast left by an earlier
        // row would break the check in markReadRequests that no toast is up.
        ToastCenter::shared().dismiss();
        state = std::make_unique<AppState>();
        centre = std::make_unique<NotificationsController>();
        centre->setAppState(state.get());
        // Set before the first appear; this is the 20 in the "1/20" strings the tests expect.
        centre->setPageSize(20);
        // Watches the model during the whole test and reports a broken row count, index or signal
        // order as a failure of the test that is running.
        tester = std::make_unique<QAbstractItemModelTester>(
            centre->items(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // The tester watches a model obtained from the controller, and the controller holds a
        // pointer to the state, so they go in this order, users first.
        tester.reset();
        centre.reset();
        state.reset();
        fixture.end();
    }

    // Whether a further page exists comes from the reply's own figures.
    void hasMoreFromReply_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("20 of 20") << pageJson(1, 20, 20, 20) << false;
        QTest::newRow("20 of 21") << pageJson(1, 20, 21, 20) << true;
        // The request asks for 20, but the reply's own size counts: 1 x 10 is below 15, so more
        // follows. Reckoning with the requested 20 would say there is none.
        QTest::newRow("reply pageSize 10 of 15") << pageJson(1, 10, 15, 10) << true;
        // Here 1 x 30 covers the total of 25, so nothing follows, although just 20 rows came.
        // Counting rows would wrongly promise another page.
        QTest::newRow("reply pageSize 30 of 25") << pageJson(1, 30, 25, 20) << false;
        QTest::newRow("nothing at all") << pageJson(1, 20, 0, 0) << false;
    }
    void hasMoreFromReply()
    {
        QFETCH(QJsonObject, reply);
        service.route("GET", "/api/notifications", FakeReply::ok(reply));
        appearAndWait();
        QTEST(centre->hasMore(), "hasMore");
        // One request even in the rows where more is available: a further page is not fetched
        // unasked.
        QCOMPARE(pagesAsked(service), QStringList { "1/20" });
        QCOMPARE(centre->content(),
            reply.value("items").toArray().isEmpty() ? NotificationsController::Content::Empty
                                                     : NotificationsController::Content::List);
    }

    // Pages are appended in order and the next request names the next page.
    void loadMoreAppendsTheNextPage()
    {
        // The second reply lowers the unread figure from 7 to 6, which shows that the figure
        // follows the latest page and not the first one.
        service.routeSequence("GET", "/api/notifications",
            { FakeReply::ok(pageJson(1, 20, 21, 20, 7)), FakeReply::ok(pageJson(2, 20, 21, 1, 6)) });
        appearAndWait();
        QCOMPARE(centre->unreadCount(), 7);
        centre->loadNextPage();
        QTRY_VERIFY(!centre->isLoading());
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(pagesAsked(service), (QStringList { "1/20", "2/20" }));
        QCOMPARE(centre->items()->rowCount(), 21);
        QCOMPARE(idsOf(*centre->items()).last(), QStringLiteral("p2-0"));
        QCOMPARE(centre->page(), 2);
        QVERIFY(!centre->hasMore());
        QCOMPARE(centre->unreadCount(), 6);
        centre->loadNextPage(); // nothing more to ask for
        // Gives a request sent by mistake the chance to reach the service before the count is
        // taken.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/notifications"), 2);
    }

    // A failed first page shows its text alone; with messages on screen a
    // failure keeps the list and asks for the same page next time.
    void failures()
    {
        service.route("GET", "/api/notifications", FakeReply::fail(500, "服务繁忙"));
        appearAndWait();
        QCOMPARE(centre->content(), NotificationsController::Content::Error);
        QCOMPARE(centre->error(), QStringLiteral("服务繁忙"));
        QCOMPARE(centre->items()->rowCount(), 0);

        // Replies are used up in order: the first page, a failed second page, then the same second
        // page again.
        service.routeSequence("GET", "/api/notifications",
            { FakeReply::ok(pageJson(1, 20, 40, 20)), FakeReply::fail(503, "稍后再试"),
                FakeReply::ok(pageJson(2, 20, 40, 20)) });
        // Appearing again after the failure starts over, which is why "1/20" stands twice in the
        // list checked below.
        appearAndWait();
        QCOMPARE(centre->content(), NotificationsController::Content::List);
        centre->loadNextPage();
        QTRY_VERIFY(!centre->isLoading());
        QCOMPARE(centre->content(), NotificationsController::Content::List);
        // The failed page must not clear this, since the next loadNextPage depends on it to ask
        // again.
        QVERIFY(centre->hasMore());
        centre->loadNextPage();
        QTRY_VERIFY(!centre->isLoading());
        QCOMPARE(pagesAsked(service), (QStringList { "1/20", "1/20", "2/20", "2/20" }));
        QCOMPARE(centre->items()->rowCount(), 40);
    }

    // A further page that fails is told under the messages, in place of
    // "加载更多", until "重试" brings it; nothing asks for it meanwhile.
    void laterPageFailureIsTold_data() { addFailingPageRows(); }
    void laterPageFailureIsTold()
    {
        // The rows come from a helper in FailingPages.h. Besides the reply they tell whether the
        // service is to vanish altogether (gone) and which text the user should read (told).
        const FakeReply failing = failingPageReply();
        QFETCH(bool, gone);
        QFETCH(QString, told);
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(1, 20, 40, 20)));
        appearAndWait();
        QCOMPARE(centre->moreError(), QString());
        service.route("GET", "/api/notifications", failing);
        if (gone)
            service.goAway();
        centre->loadNextPage();
        QTRY_VERIFY(!centre->isLoading());
        QCOMPARE(centre->moreError(), told);
        QCOMPARE(centre->content(), NotificationsController::Content::List);

        // The good reply is in place before time moves on, so an automatic retry would succeed and
        // show up as an additional request.
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(2, 20, 40, 20)));
        if (gone)
            QVERIFY(service.comeBack());
        // Ten minutes in milliseconds, to give a timed retry ample room to fire.
        fixture.clock().advance(10 * 60 * 1000);
        QVERIFY(fixture.sync());
        // With the service gone the failed attempt never reached it, so page 2 is missing from its
        // records.
        QCOMPARE(pagesAsked(service), gone ? QStringList { "1/20" } : (QStringList { "1/20", "2/20" }));
        centre->loadNextPage(); // "重试"
        // Checked before the event loop runs again, so the old text has to be cleared within the
        // call itself.
        QCOMPARE(centre->moreError(), QString()); // the spinner meanwhile
        QTRY_VERIFY(!centre->isLoading());
        QCOMPARE(centre->items()->rowCount(), 40);
        QCOMPARE(centre->moreError(), QString());
    }

    // Demo: three messages, the figure and the marks change without a request.
    void demoMarksReadLocally()
    {
        state->enterDemoMode();
        // No wait follows: in demo mode the three rows have to be there when appear returns.
        centre->appear();
        QCOMPARE(centre->items()->rowCount(), 3);
        QCOMPARE(centre->statusText(), QStringLiteral("2 条未读"));
        QVERIFY(centre->showsMarkAll());
        QVERIFY(!centre->hasMore());
        QCOMPARE(centre->items()->index(0).data(NotificationListModel::TitleRole).toString(),
            QStringLiteral("你的图片已成像"));
        QStringList badges;
        for (int row = 0; row < 3; ++row)
            badges << centre->items()->index(row).data(NotificationListModel::TypeBadgeRole).toString();
        QCOMPARE(badges, (QStringList { "成像", "积分", "公告" }));
        QVERIFY(centre->items()->index(2).data(NotificationListModel::IsReadRole).toBool());

        centre->markRead(0);
        QVERIFY(centre->items()->index(0).data(NotificationListModel::IsReadRole).toBool());
        QCOMPARE(centre->statusText(), QStringLiteral("1 条未读"));
        // Marking the same row twice must not take the figure from 1 to 0, and row 2 was read from
        // the start, so it must not count either.
        centre->markRead(0); // already read: nothing changes
        centre->markRead(2);
        QCOMPARE(centre->unreadCount(), 1);
        centre->markAllRead();
        QCOMPARE(centre->statusText(), QStringLiteral("全部已读"));
        QVERIFY(!centre->showsMarkAll());
        for (int row = 0; row < 3; ++row)
            QVERIFY(centre->items()->index(row).data(NotificationListModel::IsReadRole).toBool());
        // Covers the whole test: neither the load nor the single marks nor the mark for the whole
        // list may have reached the service.
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    // One mark sends its id and ignores the outcome; "全部已读" always sends
    // {"all": true}, and only its failure is reported.
    void markReadRequests_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("accepted") << FakeReply::okEmpty() << "";
        QTest::newRow("refused") << FakeReply::fail(500, "服务繁忙") << "操作失败，请稍后重试";
    }
    void markReadRequests()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, toast);
        // Built without rows, then given three by hand. The unread figure is 1 although a and c
        // are both unread, so the second mark meets a figure that is already 0 and must not push
        // it to -1.
        QJsonObject first = pageJson(1, 20, 3, 0, 1);
        first.insert("items", QJsonArray { itemJson("a"), itemJson("b", true), itemJson("c") });
        service.route("GET", "/api/notifications", FakeReply::ok(first));
        service.route("POST", "/api/notifications/read", reply);
        appearAndWait();
        centre->markRead(0);
        // Read straight after the call, without waiting: the figure drops before the service has
        // answered.
        QCOMPARE(centre->unreadCount(), 0);
        centre->markRead(1); // read by the service: nothing sent
        centre->markRead(2); // figure already 0: stays 0
        QCOMPARE(centre->unreadCount(), 0);
        QVERIFY(service.waitForRequests(3)); // GET and two marks
        QVERIFY(ToastCenter::shared().text().isEmpty());
        // Waits for the task to finish, so the toast checked below, or its absence, is final.
        awaitTask(centre->runMarkAllRead());
        const QList<RecordedRequest> marks = service.requestsTo("POST", "/api/notifications/read");
        QCOMPARE(marks.size(), 3);
        QCOMPARE(marks.at(0).jsonBody(), (QJsonObject { { "id", "a" } }));
        QCOMPARE(marks.at(1).jsonBody(), (QJsonObject { { "id", "c" } }));
        QCOMPARE(marks.at(2).jsonBody(), (QJsonObject { { "all", true } }));
        QCOMPARE(ToastCenter::shared().text(), toast);
        QCOMPARE(centre->unreadCount(), 0);
        // Holds for the refused row too: a failure does not turn a marked message back to unread.
        QVERIFY(centre->items()->isRead(2));
    }

    // A page that arrives after the list started over is dropped and page 1
    // is loaded, so the list never shows a later page without the first.
    void staleReplyAfterComingBack()
    {
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(1, 20, 60, 20)));
        appearAndWait();
        // A held reply stays with the service until release, which leaves the load of page 2
        // running while the list starts over.
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(2, 20, 60, 20)).heldBack());
        centre->loadNextPage();
        // Without this wait the controller could start over before its request had arrived, and
        // the case under test would not occur.
        QVERIFY(service.waitForHeld("GET", "/api/notifications"));
        centre->appear(); // back on screen: the list empties; page 1 waits for the running load
        QCOMPARE(centre->items()->rowCount(), 0);
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(1, 20, 60, 20)));
        QVERIFY(service.release("GET", "/api/notifications"));
        // Waiting for the third request first keeps the next check from passing in a gap between
        // the dropped load and the new one.
        QTRY_COMPARE(service.count("GET", "/api/notifications"), 3);
        QTRY_VERIFY(!centre->isLoading());
        QCOMPARE(pagesAsked(service), (QStringList { "1/20", "2/20", "1/20" }));
        QCOMPARE(idsOf(*centre->items()).first(), QStringLiteral("p1-0"));
        QCOMPARE(centre->items()->rowCount(), 20);
        QCOMPARE(centre->page(), 1);
    }

    // A failed first page is tried again by its "重试" (the next page, still
    // page 1) or by the window's refresh command.
    void firstPageFailureThenRecovery_data()
    {
        QTest::addColumn<bool>("byRefresh");
        QTest::newRow("retry") << false;
        QTest::newRow("refresh") << true;
    }
    void firstPageFailureThenRecovery()
    {
        QFETCH(bool, byRefresh);
        // The reply is valid but is cut off on its way, so the text expected below is the one for
        // a lost connection and not one sent by the service.
        FakeReply dropped = FakeReply::ok(pageJson(1, 20, 25, 20));
        dropped.dropMidReply = true;
        service.route("GET", "/api/notifications", dropped);
        appearAndWait();
        QCOMPARE(centre->content(), NotificationsController::Content::Error);
        QCOMPARE(centre->error(), QStringLiteral("网络连接失败，请检查网络后重试"));

        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(1, 20, 25, 20, 3)));
        if (byRefresh) {
            QCOMPARE(awaitTask(centre->reloadSection()), RefreshOutcome::done());
        } else {
            // The failed load did not advance the page, so the next one is still page 1 and both
            // rows end with the same two requests.
            centre->loadNextPage();
            QTRY_VERIFY(!centre->isLoading());
        }
        QCOMPARE(centre->content(), NotificationsController::Content::List);
        QCOMPARE(centre->items()->rowCount(), 20);
        QCOMPARE(centre->statusText(), QStringLiteral("3 条未读"));
        QCOMPARE(centre->error(), QString());
        QVERIFY(centre->hasMore());
        QCOMPARE(pagesAsked(service), (QStringList { "1/20", "1/20" }));
    }

    // The refresh command with messages on screen: page 1 replaces the list
    // once it has come; a failure keeps every message and is reported; a
    // next page still on its way is dropped, not appended to the new list.
    void refreshReplacesTheListOnlyOnSuccess()
    {
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(1, 20, 60, 20)));
        appearAndWait();
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(2, 20, 60, 20)));
        centre->loadNextPage();
        QTRY_VERIFY(!centre->isLoading());
        QCOMPARE(centre->items()->rowCount(), 40);

        service.route("GET", "/api/notifications", FakeReply::fail(503, "稍后再试"));
        QCOMPARE(awaitTask(centre->reloadSection()), RefreshOutcome::failed(QStringLiteral("稍后再试")));
        QCOMPARE(centre->items()->rowCount(), 40);
        QCOMPARE(centre->content(), NotificationsController::Content::List);
        // The failed refresh leaves the position alone as well, so the next request is for page 3
        // and not for page 2 again.
        QCOMPARE(centre->page(), 2);

        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(3, 20, 60, 20)).heldBack());
        centre->loadNextPage();
        QVERIFY(service.waitForHeld("GET", "/api/notifications"));
        service.route("GET", "/api/notifications", FakeReply::ok(pageJson(1, 20, 60, 20, 2)));
        // The refresh finishes while page 3 is still held, so it does not wait for the running
        // load, unlike appear in staleReplyAfterComingBack.
        QCOMPARE(awaitTask(centre->reloadSection()), RefreshOutcome::done());
        QVERIFY(service.release("GET", "/api/notifications"));
        // Lets the late page 3 arrive before the rows are counted; had it been appended there
        // would be 40 and not 20.
        QVERIFY(fixture.sync());
        QCOMPARE(centre->items()->rowCount(), 20);
        QCOMPARE(idsOf(*centre->items()).first(), QStringLiteral("p1-0"));
        QCOMPARE(centre->page(), 1);
        QCOMPARE(centre->statusText(), QStringLiteral("2 条未读"));
        QVERIFY(!centre->isLoading());
    }
};

SORVEX_TEST_MAIN(NotificationsTest)
#include "tst_notifications.moc"
