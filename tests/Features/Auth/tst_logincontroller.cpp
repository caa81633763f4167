/*
 * Drives LoginController through its setters and awaited tasks, then compares what the fake
 * service recorded with what the controller and AppState show. A submit is two steps, the sign-in
 * request and a reload from /api/auth/me, and both must succeed before there is a user. Cooldown
 * and tap tests move the fixture's clock forward instead of waiting. Replies are routed before the
 * task that asks for them starts, and each test gets its own state and controller.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Preferences.h"
#include "Features/Auth/LoginController.h"

#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>

// Makes the test program refer to the statically linked QML plugin, so the linker keeps it.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// The account answer to /api/auth/me. It is enough for state->user() to be set, which the tests
// take as the sign of a finished sign-in.
QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" } } },
        { "credits", QJsonObject { { "balance", 1 }, { "frozen", 0 } } } };
}
} // namespace

// The sign-in screen's logic against the fake service.
class LoginControllerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound to a member of fixture, so it has to stay declared after it.
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> state;
    std::unique_ptr<LoginController> login;

private Q_SLOTS:
    void init()
    {
        // begin() runs before anything that may talk to the service exists, and cleanup() undoes
        // the steps in reverse.
        fixture.begin();
        state = std::make_unique<AppState>();
        login = std::make_unique<LoginController>();
        login->setAppState(state.get());
    }
    void cleanup()
    {
        // The controller was given a plain pointer to the state, so it goes first.
        login.reset();
        state.reset();
        fixture.end();
    }

    void firstDisplay()
    {
        QCOMPARE(login->tab(), 0);
        QVERIFY(!login->isRegister() && !login->hasError() && !login->showDemoEntry() && !login->isBusy());
        QCOMPARE(login->submitTitle(), QStringLiteral("登录"));
        QCOMPARE(login->sendCodeTitle(), QStringLiteral("发送验证码"));
        QCOMPARE(login->versionText(), QStringLiteral("0.1（1）"));
    }

    // The body column is both the input and the expectation: submitSendsAsTyped() types its values
    // into the fields and later wants the same JSON back, so empty fields and the spaces in " u "
    // must reach the service unchanged.
    void submitSendsAsTyped_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("isRegister");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("login, empty fields")
            << 0 << false << "登录"
            << "/api/auth/login" << QJsonObject { { "username", "" }, { "password", "" } };
        // Without an invite the key "ref" is still sent, as an empty string.
        QTest::newRow("register, no invite")
            << 0 << true << "注册并登录"
            << "/api/auth/register" << QJsonObject { { "username", " u " }, { "password", "p" }, { "ref", "" } };
        // isRegister is true here, yet path and title are those of the code sign-in: tab 1 wins
        // over the register mode.
        QTest::newRow("phone, whatever the mode")
            << 1 << true << "验证码登录"
            << "/api/auth/verify" << QJsonObject { { "phone", "138 0000 0000" }, { "code", "12" } };
    }
    void submitSendsAsTyped()
    {
        QFETCH(int, tab);
        QFETCH(bool, isRegister);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        service.route("POST", path, FakeReply::okEmpty());
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        login->setTab(tab);
        login->setIsRegister(isRegister);
        // The row's own keys tell which pair of fields to fill; the other pair keeps its initial
        // values.
        if (body.contains("username")) {
            login->setUsername(body.value("username").toString());
            login->setPassword(body.value("password").toString());
        } else {
            login->setPhone(body.value("phone").toString());
            login->setCode(body.value("code").toString());
        }
        QTEST(login->submitTitle(), "title");
        awaitTask(login->submitTask());
        // The second request is the reload from /api/auth/me, so the submitted one is at index 0.
        QCOMPARE(service.requests().size(), 2);
        QCOMPARE(service.requests().at(0).path, path);
        QCOMPARE(service.requests().at(0).jsonBody(), body);
        QVERIFY(state->user());
        QVERIFY(!login->isBusy() && !login->hasError());
    }

    void submitFailures_data()
    {
        QTest::addColumn<FakeReply>("loginReply");
        QTest::addColumn<FakeReply>("meReply");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << FakeReply::fail(400, "用户名或密码错误") << FakeReply::ok(meData())
                                 << "用户名或密码错误";
        // The service accepts the password, but without the account data the sign-in still counts
        // as failed: the reload's error is shown and no user is set.
        QTest::newRow("accepted, reload fails")
            << FakeReply::okEmpty() << FakeReply::fail(500, "服务繁忙") << "服务繁忙";
    }
    void submitFailures()
    {
        QFETCH(FakeReply, loginReply);
        QFETCH(FakeReply, meReply);
        service.route("POST", "/api/auth/login", loginReply);
        service.route("GET", "/api/auth/me", meReply);
        login->setUsername("u");
        login->setPassword("secret");
        awaitTask(login->submitTask());
        QTEST(login->errorText(), "error");
        QVERIFY(login->hasError() && !login->isBusy() && !state->user());
        // The typed values stay.
        QCOMPARE(login->property("password").toString(), QStringLiteral("secret"));
    }

    void secondSubmitWhileBusySendsNothing()
    {
        // The first sign-in is held on its way; a second one would be answered at once.
        service.routeSequence("POST", "/api/auth/login", { FakeReply::okEmpty().heldBack(), FakeReply::okEmpty() });
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        // Kept without awaiting, because its reply is held until release() below.
        auto first = login->submitTask();
        QVERIFY(login->isBusy());
        // The first request must have reached the service before the second try, so that it is the
        // one that takes the held reply.
        QVERIFY(service.waitForHeld("POST", "/api/auth/login"));
        login->submit(); // Return in a field while the first one runs
        // Ends at once although the first sign-in is still out. The busy check after it shows that
        // the ignored submit does not clear the first one's flag.
        awaitTask(login->submitTask());
        QVERIFY(login->isBusy());
        QVERIFY(service.release("POST", "/api/auth/login"));
        awaitTask(std::move(first));
        QVERIFY(fixture.sync());
        // One request in total: neither submit() nor the second submitTask() got through.
        QCOMPARE(service.count("POST", "/api/auth/login"), 1);
        QVERIFY(!login->isBusy() && state->user());
    }

    // Being enabled depends on a length of exactly 11, not on digits, so a number typed with
    // spaces is refused and eleven letters pass. Blocked is a separate state: an incomplete number
    // disables the button without blocking it.
    void sendCodeButton()
    {
        QVERIFY(!login->sendCodeEnabled());
        login->setPhone("138 0000 0000"); // 13 characters
        QVERIFY(!login->sendCodeEnabled());
        QVERIFY(!login->sendCodeBlocked()); // incomplete, still lime
        login->setPhone("abcdefghijk"); // any 11 characters
        QVERIFY(login->sendCodeEnabled());
    }

    // A sent code starts 60 seconds. A 429 starts a cooldown only if it carries a positive
    // retryAfterSec, and then the controller's own text replaces the service's; otherwise it is
    // shown like any other refusal.
    void sendCodeCooldown_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<int>("cooldown");
        QTest::addColumn<QString>("error"); // empty: no row
        QTest::newRow("sent") << FakeReply::okEmpty() << 60 << "";
        QTest::newRow("rate limited, 45 s")
            << FakeReply::json(429, R"({"ok":false,"error":"请求过于频繁","data":{"retryAfterSec":45}})") << 45
            << "验证码已发送，请稍后再重发";
        QTest::newRow("rate limited, no time") << FakeReply::fail(429, "请求过于频繁") << 0 << "请求过于频繁";
        // Zero seconds is handled like a missing time: no cooldown, and the service's message
        // stays.
        QTest::newRow("rate limited, 0 s")
            << FakeReply::json(429, R"({"ok":false,"error":"请求过于频繁","data":{"retryAfterSec":0}})") << 0
            << "请求过于频繁";
        QTest::newRow("refused") << FakeReply::fail(400, "手机号格式错误") << 0 << "手机号格式错误";
    }
    void sendCodeCooldown()
    {
        QFETCH(FakeReply, reply);
        QFETCH(int, cooldown);
        QFETCH(QString, error);
        service.route("POST", "/api/auth/send-code", reply);
        login->setPhone("13800000000");
        awaitTask(login->sendCodeTask());
        QCOMPARE(
            service.requests().at(0).jsonBody(), (QJsonObject { { "phone", "13800000000" }, { "purpose", "login" } }));
        QCOMPARE(login->errorText(), error);
        QCOMPARE(login->hasError(), !error.isEmpty());
        QCOMPARE(login->cooldownRemaining(), cooldown);
        QVERIFY(!login->isSending());
        if (cooldown > 0) {
            QCOMPARE(login->sendCodeTitle(), QString::number(cooldown) + "s 后重发");
            QVERIFY(login->sendCodeBlocked() && !login->sendCodeEnabled());
            // A screen made afresh shows the same cooldown.
            LoginController again;
            again.setAppState(state.get());
            // With 45 seconds the clock moves 44000 ms, which leaves "1s"; the next 1000 ms end
            // the cooldown exactly. The second controller shares only the AppState, so the
            // countdown has to live there.
            fixture.clock().advance((cooldown - 1) * 1000);
            QCOMPARE(again.sendCodeTitle(), QStringLiteral("1s 后重发"));
            fixture.clock().advance(1000);
            QCOMPARE(login->sendCodeTitle(), QStringLiteral("发送验证码"));
            QVERIFY(login->sendCodeEnabled());
        }
    }

    void cooldownIsTheAccountsOwn()
    {
        // A code asked for elsewhere (another sign-in screen, the account's own
        // call) blocks this screen too, and this screen sends nothing meanwhile.
        service.route("POST", "/api/auth/send-code", FakeReply::okEmpty());
        const SmsCodeResult first = awaitTask(state->account()->requestSmsCode("13800000000", "login"));
        QCOMPARE(first.kind, SmsCodeResult::Kind::Sent);
        login->setPhone("13800000000");
        QCOMPARE(login->sendCodeTitle(), QStringLiteral("60s 后重发"));
        QVERIFY(!login->sendCodeEnabled());
        // The task can still be awaited while blocked; it ends without a request, so the count
        // stays at the one sent by the account call.
        awaitTask(login->sendCodeTask());
        QCOMPARE(service.count("POST", "/api/auth/send-code"), 1);
        // Another purpose's cooldown is not this screen's.
        fixture.clock().advance(60000);
        // The login cooldown has just run out after 60000 ms, so only the "bind" one is running
        // when the button is checked.
        state->smsCooldowns()->startSmsCodeCountdown("bind", 30);
        QVERIFY(login->sendCodeEnabled());
        QCOMPARE(login->sendCodeTitle(), QStringLiteral("发送验证码"));
    }

    // The taps are 2999 ms apart, so the first and the fifth lie 11996 ms apart and still count.
    // The limit therefore applies to the gap between taps, not to the whole series. Entering demo
    // mode then sets a user without any request.
    void demoEntryNeedsFiveQuickTaps()
    {
        for (int i = 0; i < 5; ++i) {
            QVERIFY(!login->showDemoEntry());
            login->registerVersionTap();
            fixture.clock().advance(2999);
        }
        QVERIFY(login->showDemoEntry());
        login->enterDemoMode();
        QVERIFY(state->demoMode() && state->user());
        QCOMPARE(service.requests().size(), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated .moc has to be included after
// it.
SORVEX_TEST_MAIN(LoginControllerTest)
#include "tst_logincontroller.moc"
