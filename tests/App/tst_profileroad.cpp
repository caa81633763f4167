/*
 * Drives two walks through the account pages, one where the loads succeed and one where they fail
 * first and then recover. Each step routes the reply it needs, acts through a click, a controller
 * call or a posted command, and then polls controller state or visible items. A route has to be
 * set before the action that uses it, since a later route replaces an earlier one for the same
 * path. The toast and the clipboard are shared by the whole process, so what one step leaves there
 * is still present at the next.
 */
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Profile/ApiKeysController.h"
#include "Features/Profile/EditProfileController.h"
#include "Features/Profile/LedgerController.h"
#include "Features/Profile/NotificationsController.h"
#include "Features/Profile/ProfileController.h"
#include "Shared/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

namespace {
// The plain QTRY macros below use Qt Test's own default instead.
constexpr int kWait = SORVEX_TEST_WAIT_MS;

QJsonObject meData()
{
    return QJsonObject { { "user",
                             QJsonObject { { "id", "u1" }, { "nickname", "Alice" }, { "email", "alice@example.com" },
                                 { "phone", "13800000000" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } }, { "demoMode", false } };
}

QJsonObject keyJson(const QString& id, const QString& name, const QString& status)
{
    return QJsonObject { { "id", id }, { "name", name }, { "prefix", "nrk_" + id }, { "status", status } };
}

// Numbers run on by pages of 20 whatever the row count is, so page 2 with 3 rows holds n20 to n22.
// Every fourth message, n3 and n7 and so on, is already read; message 0 is not, which leaves it
// for the walk to mark.
QJsonObject notificationsPage(int page, int rows, int total)
{
    QJsonArray items;
    for (int i = 0; i < rows; ++i) {
        const int n = (page - 1) * 20 + i;
        items.append(QJsonObject { { "id", QStringLiteral("n%1").arg(n) }, { "scope", "personal" },
            { "type", n % 3 == 0 ? "credits" : "generation" }, { "title", QStringLiteral("消息 %1").arg(n) },
            { "content", "「月光下的极光冰川」已完成，点击查看大图。" }, { "read", n % 4 == 3 },
            { "createdAt", "2026-01-05T06:30:00Z" } });
    }
    return QJsonObject { { "unreadCount", 9 }, { "total", total }, { "page", page }, { "pageSize", 20 },
        { "items", items } };
}
} // namespace

// The account pages through the real window, signed in against the fake
// service: the API-key page with its one-time card, the profile page's code
// rows and countdown, and the notification centre paging forward; states no
// launch switch reaches. With SORVEX_ROAD_SHOTS=<dir> each step is saved.
class ProfileRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("profile-") };

    // Opens the app straight on an account page, so the routes for that page's first load have to
    // be in place before the call.
    bool startOn(RoadRun& run, const QString& appearance, const QString& page)
    {
        SorvexApplication::Options options;
        options.section = AppSection::Profile;
        options.page = page;
        return run.start(appearance, options);
    }

    // Polls until a controller of this type exists under the window, since it may appear only once
    // its page is built. It returns the first match, so it suits types with a single instance; on
    // a timeout the failure is recorded and the result is null.
    template<typename T> static T* waitFor(RoadRun& run)
    {
        T* found = nullptr;
        // The QTRY macros fail with a bare return, which does not compile in a function returning
        // a pointer, so the wait sits in a lambda that returns nothing.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((found = run.window->findChild<T*>()) != nullptr, kWait); }();
        return found;
    }

    // Switches pages by the title the profile hub is given. A failed check returns from here only,
    // and the caller goes on.
    static void go(RoadRun& run, const QString& route)
    {
        ProfileController* hub = run.window->findChild<ProfileController*>();
        QVERIFY(hub);
        hub->select(route);
    }

private Q_SLOTS:
    // Defaults for both walks, set before each appearance row; a walk then replaces those it
    // needs, as the failing one does for the referral reply.
    void init()
    {
        beginRoadRow(fixture);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route("GET", "/api/referral/stats", FakeReply::fail(404, "无"));
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
        service.route("GET", "/api/video", FakeReply::ok(QJsonObject { { "videoTasks", QJsonArray {} } }));
    }
    void cleanup() { fixture.end(); }

    void accountPages_data() { addAppearanceRows(); }
    void accountPages()
    {
        QFETCH(QString, appearance);
        service.route("GET", "/api/keys",
            FakeReply::ok(QJsonObject {
                { "keys", QJsonArray { keyJson("a1", "生产环境", "active"), keyJson("b2", "旧脚本", "revoked") } } }));
        RoadRun run;
        QVERIFY(startOn(run, appearance, "keys"));

        // API keys: the list, the dialog, the one-time card, copying.
        ApiKeysController* keys = waitFor<ApiKeysController>(run);
        QTRY_COMPARE_WITH_TIMEOUT(keys->content(), ApiKeysController::Content::List, kWait);
        shots.take(run, "keys-list");
        clickVisible(run.window, "keysCreate");
        QTRY_VERIFY(keys->showCreate());
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "keysNameField"), kWait);
        click(run.window, findVisible(run.window, "keysNameField"));
        run.typeText(QStringLiteral("ci bot"));
        QTRY_COMPARE(keys->newName(), QStringLiteral("ci bot"));
        shots.take(run, "keys-dialog");
        // The POST has its own route beside the GET on the same path, so the key list keeps its
        // reply.
        service.route("POST", "/api/keys", FakeReply::ok(QJsonObject { { "key", "nrk_live_3f9c2a7d4e1b8a6c" } }));
        clickVisible(run.window, "keysConfirmCreate");
        QTRY_COMPARE_WITH_TIMEOUT(keys->revealedKey(), QStringLiteral("nrk_live_3f9c2a7d4e1b8a6c"), kWait);
        // The name must be the whole body. A revealed key means that the request was recorded, so
        // first() has an element.
        QCOMPARE(service.requestsTo("POST", "/api/keys").first().jsonBody(), (QJsonObject { { "name", "ci bot" } }));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "keysRevealCard"), kWait);
        shots.take(run, "keys-revealed");
        clickVisible(run.window, "keysCopy");
        QTRY_VERIFY(keys->copied());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("nrk_live_3f9c2a7d4e1b8a6c"));
        shots.take(run, "keys-copied");
        // No polling here: the clock moves by exactly the length of the copied state, and that
        // state has to be over when advance returns.
        fixture.clock().advance(ApiKeysController::copiedMs);
        QVERIFY(!keys->copied());
        clickVisible(run.window, "keysSaved");
        QTRY_VERIFY(keys->revealedKey().isEmpty());

        // Profile: the e-mail code row and the phone countdown.
        service.route("POST", "/api/profile/send-email-code", FakeReply::ok(QJsonObject { { "sent", true } }));
        service.route("POST", "/api/auth/send-code", FakeReply::okEmpty());
        go(run, QStringLiteral("个人资料"));
        EditProfileController* profile = waitFor<EditProfileController>(run);
        // The nickname comes from the account reply; waiting for it makes sure that the form is
        // filled before the values below are set.
        QTRY_COMPARE_WITH_TIMEOUT(profile->nickname()->text(), QStringLiteral("Alice"), kWait);
        shots.take(run, "profile");
        profile->password()->setNewPassword("abc");
        profile->password()->setConfirmPassword("abd");
        profile->phone()->setNumber("13912345678");
        clickVisible(run.window, "profileSendEmailCode");
        QTRY_VERIFY_WITH_TIMEOUT(profile->email()->codeSent(), kWait);
        // The code row pushes the phone card down: click once it stands.
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "profileEmailCode"), kWait);
        QTRY_VERIFY(findVisible(run.window, "profileSendPhoneCode")->isEnabled());
        // Under load a moving card can look still for a few polls: wait for its motion to end.
        QVERIFY(RoadShots::settle(run.window));
        clickVisible(run.window, "profileSendPhoneCode");
        QTRY_VERIFY_WITH_TIMEOUT(profile->phone()->codeSent(), kWait);
        // Three seconds off a countdown from 60 leave 57.
        fixture.clock().advance(3000);
        QTRY_COMPARE(profile->phone()->sendLabel(), QStringLiteral("57s 后重发"));
        QTRY_VERIFY(findVisible(run.window, "profilePasswordMismatch"));
        shots.take(run, "profile-codes");

        // Notifications: a page with more behind it, then the next one.
        service.routeSequence("GET", "/api/notifications",
            { FakeReply::ok(notificationsPage(1, 20, 23)), FakeReply::ok(notificationsPage(2, 3, 23)) });
        go(run, QStringLiteral("消息中心"));
        NotificationsController* centre = waitFor<NotificationsController>(run);
        QTRY_COMPARE_WITH_TIMEOUT(centre->items()->rowCount(), 20, kWait);
        centre->markRead(0);
        shots.take(run, "notifications");
        centre->loadNextPage();
        QTRY_COMPARE_WITH_TIMEOUT(centre->items()->rowCount(), 23, kWait);
        QVERIFY(!centre->hasMore());
        run.expectNoWarnings();
    }

    // The account pages while the service is away, then back: each failed
    // page says so with no count and a "重试"; the refresh command reloads
    // the page shown and its toast tells how that went; the referral card
    // says that the code could not be loaded.
    void pagesAfterAFailedLoad_data() { addAppearanceRows(); }
    void pagesAfterAFailedLoad()
    {
        QFETCH(QString, appearance);
        // A reply that breaks off midway, so the client reports a network failure and has no
        // service message to show. Several routes use it.
        FakeReply dropped = FakeReply::okEmpty();
        dropped.dropMidReply = true;
        const QString network = QStringLiteral("网络连接失败，请检查网络后重试");
        // Takes the place of the 404 from init, so that the referral card meets a broken
        // connection and reports a failed load.
        service.route("GET", "/api/referral/stats", dropped);
        service.route("GET", "/api/credits", dropped);
        RoadRun run;
        QVERIFY(startOn(run, appearance, "ledger"));

        // The ledger: the failure, no count, and "重试" loads it.
        LedgerController* ledger = waitFor<LedgerController>(run);
        QTRY_COMPARE_WITH_TIMEOUT(ledger->error(), network, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "ledgerRetry"), kWait);
        QVERIFY(!findVisible(run.window, "ledgerCount"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "referralRetry"), kWait);
        QCOMPARE(
            findVisible(run.window, "referralStatus")->property("text").toString(), QStringLiteral("邀请码加载失败"));
        shots.take(run, "ledger-failed");
        QJsonArray entries;
        for (int i = 0; i < 20; ++i)
            entries.append(
                QJsonObject { { "id", QStringLiteral("e%1").arg(i) }, { "amount", 5 }, { "type", "CHECKIN" } });
        service.route("GET", "/api/credits",
            FakeReply::ok(QJsonObject { { "balance", 100 }, { "frozen", 0 }, { "total", 27 }, { "ledger", entries } }));
        clickVisible(run.window, "ledgerRetry");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "ledgerCount"), kWait);
        // 27 is the service's total; only 20 rows were sent, so a count of the loaded rows would
        // fail here.
        QCOMPARE(findVisible(run.window, "ledgerCount")->property("text").toString(), QStringLiteral("共 27 条"));

        // Notifications: the refresh command reloads the page shown, and a
        // failure is told as one.
        service.route("GET", "/api/notifications", FakeReply::fail(503, "消息服务维护中"));
        go(run, QStringLiteral("消息中心"));
        NotificationsController* centre = waitFor<NotificationsController>(run);
        QTRY_COMPARE_WITH_TIMEOUT(centre->content(), NotificationsController::Content::Error, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "notificationsRetry"), kWait);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        // From here the referral load succeeds, so the error toast can be put down to the
        // notifications, and the same refresh fills in the referral card.
        service.route("GET", "/api/referral/stats", FakeReply::ok(QJsonObject { { "referralCode", "ALICE7" } }));
        NotificationCenter::shared().post(NRNotification::refreshSection);
        QTRY_COMPARE_WITH_TIMEOUT(ToastCenter::shared().text(), QStringLiteral("消息服务维护中"), kWait);
        QVERIFY(ToastCenter::shared().isError());
        // One request for opening the page and one for the refresh.
        QCOMPARE(service.count("GET", "/api/notifications"), 2);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "referralCode"), kWait);
        service.route("GET", "/api/notifications", FakeReply::ok(notificationsPage(1, 20, 23)));
        // Clears the error toast, so that the next one stands for the second refresh.
        ToastCenter::shared().dismiss();
        NotificationCenter::shared().post(NRNotification::refreshSection);
        QTRY_COMPARE_WITH_TIMEOUT(ToastCenter::shared().text(), QStringLiteral("账户信息已刷新"), kWait);
        QVERIFY(!ToastCenter::shared().isError());
        QCOMPARE(centre->items()->rowCount(), 20);
        shots.take(run, "notifications-refreshed");

        // API keys: "重试" after a failed list.
        service.route("GET", "/api/keys", dropped);
        go(run, QStringLiteral("API 密钥"));
        ApiKeysController* keys = waitFor<ApiKeysController>(run);
        QTRY_COMPARE_WITH_TIMEOUT(keys->content(), ApiKeysController::Content::Error, kWait);
        service.route("GET", "/api/keys",
            FakeReply::ok(QJsonObject { { "keys", QJsonArray { keyJson("a1", "生产环境", "active") } } }));
        clickVisible(run.window, "keysRetry");
        QTRY_COMPARE_WITH_TIMEOUT(keys->content(), ApiKeysController::Content::List, kWait);

        // A create that fails keeps the dialog and the typed name.
        service.route("POST", "/api/keys", FakeReply::fail(500, "密钥服务维护中"));
        clickVisible(run.window, "keysCreate");
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "keysNameField"), kWait);
        click(run.window, findVisible(run.window, "keysNameField"));
        run.typeText(QStringLiteral("ci bot"));
        QTRY_COMPARE(keys->newName(), QStringLiteral("ci bot"));
        clickVisible(run.window, "keysConfirmCreate");
        // This text differs from the toast left by the refresh, so the wait ends only on this
        // failure.
        QTRY_COMPARE_WITH_TIMEOUT(ToastCenter::shared().text(), QStringLiteral("密钥服务维护中"), kWait);
        // Checked without waiting: when the toast is up, the dialog must still be open.
        QVERIFY(findVisible(run.window, "keysNameField"));
        // Read from the field itself and not from the controller, so it is what the user sees.
        QCOMPARE(findVisible(run.window, "keysNameField")->property("text").toString(), QStringLiteral("ci bot"));
        shots.take(run, "keys-create-failed");
        run.expectNoWarnings();
    }
};

// The moc output has to be included after the class, as its declaration lives in a source file.
SORVEX_TEST_MAIN(ProfileRoadTest)
#include "tst_profileroad.moc"
