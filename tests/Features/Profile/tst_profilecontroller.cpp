/*
 * Checks the profile controller from the outside: a test gives it an AppState, in demo mode or
 * filled from a fake service, and then reads the texts, route and signals it offers. Data flows
 * from the replies a test routes, through the state's session and referral calls, to the
 * controller's lines. A route must be set before the call that fetches it. Awaited calls can be
 * checked at once, while calls that start work and return are polled with the QTRY macros. The
 * static lookups for destinations, groups and page names are checked without any state.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Core/State/PageRoutes.h"
#include "Features/Profile/ProfileController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>

namespace {

// `demoMode` is false, so a state filled from this reply is a live session; the demo tests switch
// the mode on the state itself. Credits can be left out by tests that look only at the user.
QJsonObject meData(const QJsonObject& user, const QJsonObject& credits = { { "balance", 120 }, { "frozen", 0 } })
{
    return QJsonObject { { "user", user }, { "credits", credits }, { "stats", QJsonObject {} }, { "demoMode", false } };
}

} // namespace

// Qt Test calls init() and cleanup() around each data row as well as around each plain test, so
// the fixture begins and ends once per row. The states and controllers are locals of the test
// functions and are destroyed before cleanup() runs.
class ProfileControllerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // An alias into `fixture`, declared after it because members are initialised in the order of
    // their declaration.
    FakeService& service = fixture.service;

    // Signs in as `user` through the session call.
    void signIn(
        AppState& state, const QJsonObject& user, const QJsonObject& credits = { { "balance", 120 }, { "frozen", 0 } })
    {
        // The route has to be in place before refreshMe() sends its request. Since the task is
        // awaited, the reply has been dealt with when this helper returns and callers can check
        // the hub directly.
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(user, credits)));
        awaitTask(state.refreshMe());
    }

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void destinations_data()
    {
        // A page size of 0 also fits a target without that property: the test reads a missing key
        // as an invalid QVariant, which toInt() turns into 0.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("title");
        QTest::addColumn<PageRoutes::Page>("page");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("user card") << "个人资料"
                                   << "个人资料" << PageRoutes::EditProfile << 0;
        QTest::newRow("balance card") << "积分流水"
                                      << "积分流水" << PageRoutes::Ledger << 20;
        QTest::newRow("overview row") << "概览"
                                      << "概览" << PageRoutes::Overview << 0;
        QTest::newRow("settings row") << "设置"
                                      << "设置" << PageRoutes::Settings << 0;
        QTest::newRow("api keys row") << "API 密钥"
                                      << "API 密钥" << PageRoutes::ApiKeys << 0;
        QTest::newRow("notifications row") << "消息中心"
                                           << "消息中心" << PageRoutes::Notifications << 20;
        // An unrecognised route falls back to the overview, title included, so the lookup still
        // yields a page to open.
        QTest::newRow("unknown route") << "不存在"
                                       << "概览" << PageRoutes::Overview << 0;
    }
    void destinations()
    {
        QFETCH(QString, route);
        QFETCH(PageRoutes::Page, page);
        QFETCH(int, pageSize);
        const QVariantMap target = ProfileController::destinationFor(route);
        QTEST(target.value("title").toString(), "title");
        QCOMPARE(target.value("file").toString(), PageRoutes::url(page).toString());
        QCOMPARE(target.value("properties").toMap().value("pageSize").toInt(), pageSize);
    }

    void groupsInOrder()
    {
        const QVariantList groups = ProfileController::groups();
        QStringList titles;
        QStringList rows;
        // Rows are gathered across the groups into one flat list, so the comparison fixes their
        // overall order and not the group each one sits in.
        for (const QVariant& group : groups) {
            titles << group.toMap().value("title").toString();
            for (const QVariant& row : group.toMap().value("rows").toList())
                rows << row.toMap().value("title").toString();
        }
        QCOMPARE(titles, QStringList({ "创作", "账户", "开发", "设置" }));
        QCOMPARE(rows,
            QStringList({ "我的画板", "漫剧工坊", "企业素材库", "充值积分", "概览", "消息中心", "我的订单", "API 密钥",
                "设置" }));
    }

    void launchPageNames_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("route");
        QTest::newRow("overview") << "overview"
                                  << "概览";
        QTest::newRow("ledger") << "ledger"
                                << "积分流水";
        QTest::newRow("status opens over settings") << "status"
                                                    << "设置";
        QTest::newRow("profile") << "profile"
                                 << "个人资料";
        // This lookup has no fallback, unlike destinationFor(): an unknown page name gives an
        // empty route instead of the overview.
        QTest::newRow("unknown") << "nothing"
                                 << "";
    }
    void launchPageNames()
    {
        QFETCH(QString, page);
        QTEST(ProfileController::routeForPage(page), "route");
    }

    // Demo mode: nothing is sent, the demo figures show, and the overview is
    // chosen at once.
    void demoStartShowsDemoFigures()
    {
        AppState state;
        // The mode is entered before start(), because start() takes its path from the state: no
        // request here, two in a live session.
        state.enterDemoMode();
        ProfileController hub;
        hub.setAppState(&state);
        // The spy is attached before start(), so the single change it counts is the whole way from
        // no route to the overview, with no route in between.
        QSignalSpy routes(&hub, &ProfileController::routeChanged);
        hub.start();
        QTRY_VERIFY(hub.started());
        QCOMPARE(hub.route(), "概览");
        QCOMPARE(routes.count(), 1);
        // Zero requests means something only after sync(), as a request still on its way would not
        // be on record yet.
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
        QCOMPARE(hub.nameLine(), "演示创作者");
        QCOMPARE(hub.handleLine(), "@DEMO");
        QVERIFY(hub.demoMode());
        QCOMPARE(hub.balance(), 999);
        QCOMPARE(hub.frozenNote(), QString());
        QCOMPARE(hub.referralCode(), "DEMO26");
        QCOMPARE(hub.referralLine(), "邀请好友各得 50 积分 · 已邀请 3 人 · 赚得 150");
    }

    // Live: the session, then the referral figures, then the overview; a
    // route chosen while they load is kept.
    void liveStartRefreshesThenChoosesOverview_data()
    {
        QTest::addColumn<QString>("chosenMeanwhile");
        QTest::addColumn<QString>("route");
        QTest::newRow("nothing chosen") << ""
                                        << "概览";
        QTest::newRow("settings chosen first") << "设置"
                                               << "设置";
    }
    void liveStartRefreshesThenChoosesOverview()
    {
        QFETCH(QString, chosenMeanwhile);
        AppState state;
        service.route(
            "GET", "/api/auth/me", FakeReply::ok(meData(QJsonObject { { "id", "u1" }, { "nickname", "Amy" } })));
        service.route("GET", "/api/referral/stats", FakeReply::ok(QJsonObject { { "referralCode", "AMY1" } }));
        ProfileController hub;
        hub.setAppState(&state);
        hub.start();
        // start() returns before any reply is handled, since replies need the event loop. The
        // select() below therefore falls between the start and the choice of the overview, which
        // is the moment this test is about.
        QVERIFY(!hub.started());
        QCOMPARE(hub.route(), QString());
        hub.select(chosenMeanwhile);
        QTRY_VERIFY(hub.started());
        QTEST(hub.route(), "route");
        const QList<RecordedRequest> sent = service.requests();
        // Both requests are on record once started() is true, and their order shows that the
        // referral figures are asked for after the session.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].path, "/api/auth/me");
        QCOMPARE(sent[1].path, "/api/referral/stats");
        QCOMPARE(hub.nameLine(), "Amy");
        // Without figures: the default bonus and zeros.
        QCOMPARE(hub.referralLine(), "邀请好友各得 50 积分 · 已邀请 0 人 · 赚得 0");
    }

    // A failed refresh still loads the referral figures and opens the overview;
    // a failed referral load says so, rather than that it is loading.
    void failedLoadsStillChooseOverview()
    {
        AppState state;
        // Both calls fail, so a start that gave up at the first error would never send the
        // referral request counted below, and started() would stay false.
        service.route("GET", "/api/auth/me", FakeReply::fail(500, "服务器错误"));
        service.route("GET", "/api/referral/stats", FakeReply::fail(500, "服务器错误"));
        ProfileController hub;
        hub.setAppState(&state);
        hub.start();
        QTRY_VERIFY(hub.started());
        QCOMPARE(hub.route(), "概览");
        QCOMPARE(service.count("GET", "/api/referral/stats"), 1);
        QCOMPARE(hub.referralCode(), QString());
        QCOMPARE(hub.referralLine(), "邀请码加载失败");
        QVERIFY(hub.referralFailed());
    }

    // The referral card over a service that goes away and comes back: the
    // code it showed stays; without one it says the load failed (not that
    // it is loading) until "重试" brings the code; a new session starts clean.
    void referralCardOverFailures()
    {
        AppState state;
        signIn(state, QJsonObject { { "id", "u1" }, { "username", "amy" } });
        // The hub is not started in this test. Loads are run on the account or through
        // retryReferral(), and the hub is read as a view of the account's referral state, so each
        // step can be checked by itself.
        ProfileController hub;
        hub.setAppState(&state);
        QCOMPARE(hub.referralLine(), "邀请码加载中…");
        QVERIFY(!hub.referralFailed());

        // No code yet, and the service is away.
        FakeReply dropped = FakeReply::ok(QJsonObject { { "referralCode", "AMY1" } });
        // The cut-off reply does carry a code, yet none may show: a reply that breaks off counts
        // as a failed load.
        dropped.dropMidReply = true;
        service.route("GET", "/api/referral/stats", dropped);
        QCOMPARE(awaitTask(state.account()->loadReferral()),
            std::optional<QString>(QStringLiteral("网络连接失败，请检查网络后重试")));
        QCOMPARE(hub.referralCode(), QString());
        QCOMPARE(hub.referralLine(), "邀请码加载失败");
        QVERIFY(hub.referralFailed());

        // "重试" with the service back.
        service.route("GET", "/api/referral/stats",
            FakeReply::ok(QJsonObject { { "referralCode", "AMY1" }, { "invitedCount", 2 } }));
        // Unlike the awaited loads around it, this call only starts the request, so the code has
        // to be polled for.
        hub.retryReferral();
        QTRY_COMPARE(hub.referralCode(), "AMY1");
        QVERIFY(!hub.referralFailed());

        // Away again: the code stays with its figures.
        service.route("GET", "/api/referral/stats", FakeReply::fail(503, "服务维护中"));
        QCOMPARE(awaitTask(state.account()->loadReferral()), std::optional<QString>(QStringLiteral("服务维护中")));
        QCOMPARE(hub.referralCode(), "AMY1");
        // The earned figure is not worked out from the others: with a bonus of 50 and 2 invited it
        // would be 100, but the reply left it out, so it shows as 0.
        QCOMPARE(hub.referralLine(), "邀请好友各得 50 积分 · 已邀请 2 人 · 赚得 0");
        QVERIFY(!hub.referralFailed());
        // The two flags differ on purpose of the display: the account records that its last load
        // failed, while the hub reports a failure only when it has no code to show.
        QVERIFY(state.account()->referralFailed());

        // The session ends: neither the code nor the failure carries over.
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(state.logout());
        QCOMPARE(hub.referralCode(), QString());
        QVERIFY(!state.account()->referralFailed());
        // With neither a code nor a failure the line is back at its loading text, as it was before
        // the first load.
        QCOMPARE(hub.referralLine(), "邀请码加载中…");
    }

    void userCard_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("handle");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("avatar");
        // The expected addresses contain the port as read while the rows are built, which Qt Test
        // does once, ahead of the rows' own init() calls. They match only while the port stays the
        // same.
        const QString base = "http://127.0.0.1:" + QString::number(service.port());
        // The handle is `@` plus the username in capitals, and the initial is the name's first
        // character in capitals, so `amy` gives `A`. `/a.png` here and `a.png` in the next row
        // both end up one slash after the base address.
        QTest::newRow("nickname and username, rooted path")
            << QJsonObject { { "id", "u" }, { "nickname", "amy" }, { "username", "amy01" }, { "avatarUrl", "/a.png" } }
            << "amy"
            << "@AMY01"
            << "A" << base + "/a.png";
        QTest::newRow("username only, relative path")
            << QJsonObject { { "id", "u" }, { "username", "bob" }, { "avatarUrl", "a.png" } } << "bob"
            << "@BOB"
            << "B" << base + "/a.png";
        QTest::newRow("web address kept")
            << QJsonObject { { "id", "u" }, { "nickname", "云朵" }, { "avatarUrl", "https://cdn.example/x.png" } }
            << "云朵"
            << ""
            << "云"
            << "https://cdn.example/x.png";
        // The emoji takes two UTF-16 units, so the initial has to be cut by code point; taking a
        // single QChar would leave half a character.
        QTest::newRow("empty avatar, first character a pair of units")
            << QJsonObject { { "id", "u" }, { "nickname", "🎨画" }, { "avatarUrl", "" } } << "🎨画"
            << ""
            << "🎨"
            << "";
        QTest::newRow("neither name") << QJsonObject { { "id", "u" } } << "—"
                                      << ""
                                      << "N"
                                      << "";
        QTest::newRow("empty nickname: empty circle")
            << QJsonObject { { "id", "u" }, { "nickname", "" }, { "username", "" } } << ""
            << ""
            << ""
            << "";
    }
    void userCard()
    {
        QFETCH(QJsonObject, user);
        AppState state;
        signIn(state, user);
        ProfileController hub;
        hub.setAppState(&state);
        QTEST(hub.nameLine(), "name");
        QTEST(hub.handleLine(), "handle");
        QTEST(hub.avatarInitial(), "initial");
        QTEST(hub.avatarUrl().toString(), "avatar");
    }

    void noUserAndFrozenNote()
    {
        AppState state;
        ProfileController hub;
        hub.setAppState(&state);
        // Before a session exists the getters answer like a user without names and with a balance
        // of 0, so the card can be shown at once.
        QCOMPARE(hub.nameLine(), "—");
        QCOMPARE(hub.avatarInitial(), "N");
        QCOMPARE(hub.balance(), 0);
        QCOMPARE(hub.frozenNote(), QString());
        QSignalSpy changes(&hub, &ProfileController::sessionChanged);
        signIn(state, QJsonObject { { "id", "u" } }, QJsonObject { { "balance", 40 }, { "frozen", 15 } });
        // At least one signal is required, not an exact number, so the state may announce the user
        // and the credits separately.
        QVERIFY(changes.count() >= 1);
        // The balance is shown as sent: 15 frozen credits are reported beside the 40 and not taken
        // off it.
        QCOMPARE(hub.balance(), 40);
        QCOMPARE(hub.frozenNote(), "· 冻结 15");
    }

    // Copying puts the code on the clipboard; "已复制" lasts 1.5 s on the
    // program's clock, and a second copy starts the 1.5 s again.
    void copyShowsCopiedForAWhile()
    {
        AppState state;
        state.enterDemoMode();
        ProfileController hub;
        hub.setAppState(&state);
        // A known other text goes in first, so the check below cannot pass on a code left on the
        // clipboard by something else.
        QGuiApplication::clipboard()->setText("old");
        hub.copyCode();
        QCOMPARE(QGuiApplication::clipboard()->text(), "DEMO26");
        QVERIFY(hub.copied());
        fixture.clock().advance(1000);
        hub.copyCode();
        fixture.clock().advance(1000);
        // Now at 2000 ms: past the 1500 ms of the first copy, but only 1000 ms after the second.
        // The next steps reach 1499 ms, still shown, and then exactly 1500 ms, when the mark goes.
        QVERIFY(hub.copied());
        fixture.clock().advance(499);
        QVERIFY(hub.copied());
        fixture.clock().advance(1);
        QVERIFY(!hub.copied());
    }

    // The same route again changes nothing; A → B → A announces each change.
    void selectingAnnouncesChangesOnly()
    {
        ProfileController hub;
        QSignalSpy routes(&hub, &ProfileController::routeChanged);
        hub.select("概览");
        hub.select("概览");
        hub.select("设置");
        hub.select("概览");
        // Four selections give three signals: none to overview, overview to settings, and settings
        // to overview. Routes can be selected without an AppState.
        QCOMPARE(routes.count(), 3);
        QCOMPARE(hub.route(), "概览");
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file.
SORVEX_TEST_MAIN(ProfileControllerTest)
#include "tst_profilecontroller.moc"
