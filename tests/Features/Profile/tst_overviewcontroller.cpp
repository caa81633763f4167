/*
 * Checks an OverviewController against a fake service: the check-in texts and button, the check-in
 * request with its toast, and the credit figures. On start the page asks for the session and the
 * check-in state; a successful checkIn posts, shows a toast and then asks for both again. Tests
 * build an AppState first and the controller after it, so that the controller, which holds a
 * pointer to the state, goes first. The fixture and the process-wide toast centre are shared
 * between tests and are reset around each one.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Profile/OverviewController.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

// Needed for the FakeReply column of checkInReplies, whose values pass through QVariant.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// Builds a check-in state whose totals are fixed at 20 check-ins and 200 credits, the figures in
// the summary texts of statusLines.
QJsonObject status(bool checked, qint64 streak, const QJsonValue& next = QJsonValue())
{
    QJsonObject object { { "today", "2026-03-01" }, { "todayChecked", checked }, { "streak", streak },
        { "totalCheckIns", 20 }, { "totalCredits", 200 }, { "dailyCredits", 10 } };
    // A missing or null milestone leaves the key out altogether instead of sending a null, which
    // is how the "no milestone" row is made.
    if (!next.isUndefined() && !next.isNull())
        object.insert("nextMilestone", next);
    return object;
}

// The balance is the one figure that varies, so a test can tell which session reply the state has
// taken over: 50 before a check-in, 60 after it.
QJsonObject meData(qint64 balance)
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", balance }, { "frozen", 0 } } }, { "stats", QJsonObject {} },
        { "demoMode", false } };
}

} // namespace

class OverviewControllerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Refers into fixture, so it must stay declared below it.
    FakeService& service = fixture.service;

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        ToastCenter::shared().dismiss();
    }
    void cleanup()
    {
        ToastCenter::shared().dismiss();
        fixture.end();
    }

    // The refresh command loads the check-in state again and tells how that
    // went; demo mode asks nobody.
    void refreshReloadsTheCheckIn()
    {
        service.route("GET", "/api/checkin", FakeReply::fail(503, "签到服务维护中"));
        AppState state;
        OverviewController page;
        page.setAppState(&state);
        // The cast is done at run time and gives null if the controller does not offer this type.
        QVERIFY(qobject_cast<SectionReloader*>(&page));
        // The outcome carries the service's own text, and the page stays unloaded because no state
        // has ever come.
        QCOMPARE(awaitTask(page.reloadSection()), RefreshOutcome::failed(QStringLiteral("签到服务维护中")));
        QVERIFY(!page.loaded());
        service.route("GET", "/api/checkin", FakeReply::ok(status(false, 2)));
        QCOMPARE(awaitTask(page.reloadSection()), RefreshOutcome::done());
        QVERIFY(page.loaded());
        QCOMPARE(service.count("GET", "/api/checkin"), 2);
        state.enterDemoMode();
        QCOMPARE(awaitTask(page.reloadSection()), RefreshOutcome::done());
        QVERIFY(fixture.sync());
        // Still 2, one for the failure and one for the success: the refresh in demo mode reports
        // done without a request.
        QCOMPARE(service.count("GET", "/api/checkin"), 2);
    }

    // Demo mode: the fixture, a check-in that moves it on, and no request.
    void demoCheckIn()
    {
        AppState state;
        state.enterDemoMode();
        OverviewController page;
        page.setAppState(&state);
        // Nothing is awaited here, so the demo figures have to be in place when start returns.
        page.start();
        QCOMPARE(page.summaryLine(), "已连续 3 天 · 累计 12 次 · 赚得 130 积分");
        QCOMPARE(page.milestoneLine(), "再签 4 天里程碑 +30 积分");
        QCOMPARE(page.buttonText(), "签到");
        QVERIFY(page.buttonEnabled());

        page.checkIn();
        QCOMPARE(ToastCenter::shared().text(), "+10 积分，连续 4 天");
        QVERIFY(!ToastCenter::shared().isError());
        // The streak moves from 3 to 4 and brings the milestone one day closer, from 4 days to 3,
        // while the totals of 12 and 130 stay as they were.
        QCOMPARE(page.summaryLine(), "已连续 4 天 · 累计 12 次 · 赚得 130 积分");
        QCOMPARE(page.milestoneLine(), "再签 3 天里程碑 +30 积分");
        QCOMPARE(page.buttonText(), "已签到");
        QVERIFY(!page.buttonEnabled());
        QVERIFY(!page.checking());
        // The figures come from the demo session.
        QCOMPARE(page.balance(), 999);
        QVERIFY(page.referralShown());
        QCOMPARE(page.referralLine(), "已邀请 3 人 · 累计赚得 150 积分");

        // A second tap after the day is done does nothing.
        ToastCenter::shared().dismiss();
        // The first toast was dismissed just before, so an active one after this call could come
        // from the second tap alone.
        page.checkIn();
        QVERIFY(!ToastCenter::shared().active());
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    void statusLines_data()
    {
        // A null reply stands for a failed load; statusLines turns it into a 500.
        QTest::addColumn<QJsonValue>("reply");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("milestone");
        QTest::addColumn<bool>("enabled");
        // The days left are the milestone's day less the streak: 7 - 2 = 5.
        QTest::newRow("open, milestone ahead")
            << QJsonValue(status(false, 2, QJsonObject { { "day", 7 }, { "bonus", 30 } }))
            << "已连续 2 天 · 累计 20 次 · 赚得 200 积分"
            << "再签 5 天里程碑 +30 积分" << true;
        // 7 - 9 would be -2; the line stops at 0 instead of counting below it.
        QTest::newRow("milestone behind the streak")
            << QJsonValue(status(true, 9, QJsonObject { { "day", 7 }, { "bonus", 30 } }))
            << "已连续 9 天 · 累计 20 次 · 赚得 200 积分"
            << "再签 0 天里程碑 +30 积分" << false;
        // 7 less the smallest qint64 does not fit into a qint64, so the expected number of days is
        // capped at the largest one.
        QTest::newRow("streak far below zero does not overflow")
            << QJsonValue(
                   status(false, std::numeric_limits<qint64>::min(), QJsonObject { { "day", 7 }, { "bonus", 1 } }))
            << QString("已连续 %1 天 · 累计 20 次 · 赚得 200 积分").arg(std::numeric_limits<qint64>::min())
            << QString("再签 %1 天里程碑 +1 积分").arg(std::numeric_limits<qint64>::max()) << true;
        QTest::newRow("no milestone") << QJsonValue(status(false, 1)) << "已连续 1 天 · 累计 20 次 · 赚得 200 积分"
                                      << "" << true;
        QTest::newRow("failed load") << QJsonValue() << "每天签到领积分，连续签到有里程碑奖励"
                                     << "" << true;
    }
    // The page refreshes the session, then shows the loaded state; a failed
    // load leaves the invitation and an enabled button.
    void statusLines()
    {
        QFETCH(QJsonValue, reply);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(50)));
        service.route("GET", "/api/checkin", reply.isNull() ? FakeReply::fail(500, "坏了") : FakeReply::ok(reply));
        AppState state;
        OverviewController page;
        page.setAppState(&state);
        page.start();
        // Waits for the request first, then for its result. In the failed row loaded() is false
        // from the start, so the check on it would prove nothing by itself.
        QTRY_COMPARE(service.count("GET", "/api/checkin"), 1);
        QVERIFY(fixture.sync());
        QTRY_COMPARE(page.loaded(), !reply.isNull());
        QTEST(page.summaryLine(), "summary");
        QTEST(page.milestoneLine(), "milestone");
        QTEST(page.buttonEnabled(), "enabled");
        // The session is asked for before the check-in state. The balance below comes from that
        // reply and has to be there even when the check-in load fails.
        QCOMPARE(service.requests().first().path, "/api/auth/me");
        QCOMPARE(page.balance(), 50);
    }

    void checkInReplies_data()
    {
        // The reloads column tells whether the two GET requests are expected after the POST, and
        // lifetimeMs how long the toast must stay up.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<qint64>("lifetimeMs");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("granted") << FakeReply::ok(
            QJsonObject { { "already", false }, { "streak", 4 }, { "credits", 10 }, { "balance", 60 } })
                                 << "+10 积分，连续 4 天" << false << ToastCenter::defaultLifetimeMs << true;
        // A check-in already made today counts as a success: an ordinary toast, and the state is
        // still loaded again.
        QTest::newRow("already") << FakeReply::ok(
            QJsonObject { { "already", true }, { "streak", 5 }, { "credits", 0 }, { "balance", 60 } })
                                 << "今天已签到，连续 5 天" << false << ToastCenter::defaultLifetimeMs << true;
        // The 40 credits already include the bonus of 30, so the text names the bonus inside the
        // sum and does not add it. This toast stays for 3500 ms instead of the default time.
        QTest::newRow("milestone") << FakeReply::ok(QJsonObject { { "already", false }, { "streak", 7 },
            { "credits", 40 }, { "balance", 90 }, { "milestone", QJsonObject { { "day", 7 }, { "bonus", 30 } } } })
                                   << "+40 积分（含里程碑 +30），连续 7 天" << false << qint64(3500) << true;
        QTest::newRow("service message") << FakeReply::fail(400, "操作太频繁") << "操作太频繁" << true
                                         << ToastCenter::errorLifetimeMs << false;
        // An array where an object is expected. The status is 200, yet it has to end as an error
        // and reload nothing.
        QTest::newRow("unreadable reply")
            << FakeReply::ok(QJsonArray {}) << "服务返回了无法识别的数据（HTTP 200），请稍后重试" << true
            << ToastCenter::errorLifetimeMs << false;
    }
    // POST without a body, the toast for its reply, then the state reloaded
    // and the session refreshed; a failure reloads nothing.
    void checkInReplies()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, toast);
        QFETCH(qint64, lifetimeMs);
        QFETCH(bool, reloads);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(50)));
        // The state load fails in each row, so the button is shown to work without a loaded state.
        service.route("GET", "/api/checkin", FakeReply::fail(500, "坏了"));
        service.route("POST", "/api/checkin", reply);
        AppState state;
        OverviewController page;
        page.setAppState(&state);
        page.start();
        QTRY_COMPARE(service.count("GET", "/api/checkin"), 1);
        QVERIFY(fixture.sync());
        // A failed status load still lets the user check in.
        QVERIFY(page.buttonEnabled());
        // Marks where the requests of start end, so that mid(before) below holds just what checkIn
        // caused.
        const int before = service.requests().size();

        page.checkIn();
        // Both are read before the event loop runs, so checkIn has to block the button within the
        // call; the second tap relies on it.
        QVERIFY(page.checking());
        QVERIFY(!page.buttonEnabled());
        page.checkIn(); // a second tap while running sends nothing
        QTRY_VERIFY(!page.checking());
        QVERIFY(fixture.sync());

        const QList<RecordedRequest> sent = service.requests().mid(before);
        QCOMPARE(service.count("POST", "/api/checkin"), 1);
        QCOMPARE(sent.first().method, "POST");
        QCOMPARE(sent.first().body, QByteArray());
        // A POST without a body must not announce a type for one. On failure the message shows the
        // value that was sent.
        for (const auto& header : sent.first().headers)
            QVERIFY2(header.first != "content-type", header.second.constData());
        QStringList after;
        for (const RecordedRequest& request : sent.mid(1))
            after << QString::fromLatin1(request.method) + ' ' + request.path;
        // The order counts: the check-in state is asked for before the session.
        QCOMPARE(after, reloads ? QStringList({ "GET /api/checkin", "GET /api/auth/me" }) : QStringList());

        QTEST(ToastCenter::shared().isError(), "isError");
        QCOMPARE(ToastCenter::shared().text(), toast);
        // Moves the fixture's clock to one millisecond before the end, where the toast must still
        // be up, and then onto the end itself, where it must be gone. This pins the lifetime
        // exactly, without real waiting.
        fixture.clock().advance(lifetimeMs - 1);
        QVERIFY(ToastCenter::shared().active());
        fixture.clock().advance(1);
        QVERIFY(!ToastCenter::shared().active());
    }

    // A check-in under way when the page goes still shows its toast and
    // refreshes the session.
    void checkInOutlivesThePage()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(50)));
        service.route("GET", "/api/checkin", FakeReply::fail(500, "坏了"));
        service.route("POST", "/api/checkin",
            FakeReply::ok(QJsonObject { { "already", false }, { "streak", 1 }, { "credits", 10 }, { "balance", 60 } })
                .heldBack());
        AppState state;
        // Held by pointer so that the page can be destroyed in the middle of the test while the
        // state lives on.
        auto page = std::make_unique<OverviewController>();
        page->setAppState(&state);
        // Called without start, so a check-in needs no loaded state.
        page->checkIn();
        // Makes sure the POST has reached the service before the page is destroyed; otherwise the
        // request might never have been sent.
        QVERIFY(service.waitForHeld("POST", "/api/checkin"));
        page.reset();
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(60)));
        QVERIFY(service.release("POST", "/api/checkin"));
        QTRY_COMPARE(ToastCenter::shared().text(), "+10 积分，连续 1 天");
        // The credits can still be missing while this is polled, so they are tested before the
        // balance is read. A balance of 60 proves that the session was fetched after the check-in.
        QTRY_VERIFY(state.credits() && state.credits()->balance == 60);
    }

    // Without the service's count the image figure counts the finished jobs
    // the store holds; without credits the figures are 0 and no referral block.
    void figuresFallBack()
    {
        // No route is set and start is not called, so the getters have to answer from a fresh
        // state that holds no credits, without failing on their absence.
        AppState state;
        OverviewController page;
        page.setAppState(&state);
        QCOMPARE(page.balance(), 0);
        QCOMPARE(page.frozen(), 0);
        QCOMPARE(page.totalEarned(), 0);
        QCOMPARE(page.totalSpent(), 0);
        QCOMPARE(page.imageCount(), 0);
        QCOMPARE(page.videoCount(), 0);
        QVERIFY(!page.referralShown());
    }
};

SORVEX_TEST_MAIN(OverviewControllerTest)
#include "tst_overviewcontroller.moc"
