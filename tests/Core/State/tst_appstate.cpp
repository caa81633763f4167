/*
 * Drives AppState, with its account and cooldown parts, against a scripted HTTP service and a
 * clock moved by hand. A test scripts replies by method and path, builds its own AppState, awaits
 * a call, and then compares the state with the recorded requests, the stored preferences and the
 * signals. One session reply fills user, credits and statistics, so many tests turn on when that
 * reply is fetched, applied or dropped. Init and cleanup bracket each run with the shared fixture,
 * and a counter of session-terminated posts is set back to zero along the way.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Platform/Preferences.h"
#include "Core/State/AppState.h"
#include "Core/State/GuestSessionArchive.h"
#include "Shared/CookieJar.h"
#include "Shared/NotificationCenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <limits>

// Registers the statically linked QML module, which readableFromQml imports.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// Builds the data of a session reply. The nickname is derived from the id, "u1" giving "u1-nick",
// and the generation count is fixed at 7, so a test can tell which reply filled the state.
QJsonObject meData(const QString& id, qint64 balance = 100)
{
    return QJsonObject { { "user", QJsonObject { { "id", id }, { "nickname", id + "-nick" } } },
        { "credits", QJsonObject { { "balance", balance }, { "frozen", 5 } } },
        { "stats", QJsonObject { { "generationCount", 7 } } }, { "demoMode", false } };
}

// Returns the bytes as they are put into the preferences, with ids counting from "0". Each
// conversation holds one user message and is not archived, so the expected notice equals the
// number passed in.
QByteArray sessionsWithMessages(int conversations)
{
    QJsonArray array;
    for (int i = 0; i < conversations; ++i)
        // Records as the assistant stores them.
        array.append(QJsonObject { { "id", QString::number(i) }, { "title", "t" }, { "archived", false },
            { "updatedAt", "2026-01-01T00:00:00.000Z" },
            { "messages", QJsonArray { QJsonObject { { "role", "user" }, { "content", "hi" } } } } });
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A type known only to these tests. Passing it to enterIndustry and reading it back shows that the
// call is not tied to one industry class and keeps the type it was given.
struct TestIndustry {
    QString slug;
    std::optional<QString> presetModel;
    std::optional<QString> presetSize;
};

// The starting points that enter can set up.
enum class SessionState { SignedOut, SignedIn, Demo };
// What may happen between sending a request and receiving its reply.
enum class Interruption { Logout, Expiry, DemoMode };

// Turns the name in a data row into the account call with fixed arguments. The bodies in
// operations_data repeat these arguments, so the two must be changed together. Awaiting the call
// inside the coroutine passes its error on to the caller, where awaitError picks it up. The spaces
// in the login password are deliberate input: they must reach the service untrimmed.
QCoro::Task<> runOperation(AppState& state, QString op)
{
    if (op == "login")
        co_await state.account()->login("alice", " p w ");
    else if (op == "register")
        co_await state.account()->registerAccount("alice", "pw", "");
    else if (op == "sendCode")
        co_await state.account()->sendCode("13800000000", "login");
    else if (op == "verifyPhone")
        co_await state.account()->verifyPhone("13800000000", "1234");
    else if (op == "sendResetCode")
        co_await state.account()->sendResetCode("a@example.com");
    else if (op == "resetPassword")
        co_await state.account()->resetPassword("a@example.com", "9876", "new pw");
    else if (op == "changePassword")
        co_await state.account()->changePassword("old", "new");
    else if (op == "sendEmailCode")
        co_await state.account()->sendEmailCode("a@example.com");
    else if (op == "bindEmail")
        co_await state.account()->bindEmail("a@example.com", "9876");
    else if (op == "changePhone")
        co_await state.account()->changePhone("13900000000", "1234");
    else if (op == "updateNickname")
        co_await state.account()->updateNickname("新昵称");
    else if (op == "uploadAvatar")
        co_await state.account()->uploadAvatar(QByteArray("\xFF\xD8\xFF\xE0jpeg", 8));
    else
        throw std::logic_error("unknown operation");
}
} // namespace
// Data columns and QVariant need these types registered. The macro has to stand outside any
// namespace and before the first use of the type.
Q_DECLARE_METATYPE(TestIndustry)
Q_DECLARE_METATYPE(SessionState)
Q_DECLARE_METATYPE(Interruption)
Q_DECLARE_METATYPE(SmsCodeResult::Kind)

class AppStateTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Members are initialised in the order they are declared, so the fixture has to come first.
    FakeService& service = fixture.service;
    // Counts sessionTerminated posts. Both init and enter set it to zero, so a test sees the posts
    // of its own steps.
    int terminatedPosts = 0;

    // Signs in through the session reply alone, without a login call, as a start with a living
    // session would. The request stays in the service's record until that is reset, which matters
    // to tests that count requests.
    void signIn(AppState& state, const QString& id = "u1")
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(id)));
        awaitTask(state.refreshMe());
        QCOMPARE(state.user()->id, id);
    }

    // Resets the service last, so that the request made by signing in does not count among those
    // of the test itself.
    void enter(AppState& state, SessionState s)
    {
        if (s == SessionState::SignedIn)
            signIn(state);
        else if (s == SessionState::Demo)
            state.enterDemoMode();
        service.reset();
        terminatedPosts = 0;
    }

    void expireSession()
    {
        service.route("GET", "/api/generate", FakeReply::fail(401, "unauthorised"));
        // An ordinary call answered with 401 is enough to signal the expiry; it need not be the
        // session call. The caller still receives its own error.
        QVERIFY(awaitError(fixture.client().get<EmptyOK>("/api/generate")));
        // The reaction is queued: a call queued after it runs after it.
        bool reacted = false;
        // Without this wait, a test that expects no reaction would pass merely because the
        // reaction had not run yet.
        QMetaObject::invokeMethod(
            this, [&reacted] { reacted = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(reacted);
    }

    int requestsTo(const QByteArray& method, const QString& path) const { return service.count(method, path); }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered once for the whole run. In init it would add another observer before each
        // test, and one post would then be counted several times.
        NotificationCenter::shared().observe(NRNotification::sessionTerminated, this, [this] { ++terminatedPosts; });
    }

    // Qt Test calls this before each data row too, not just before each test function, so rows do
    // not inherit the counter from one another.
    void init()
    {
        fixture.begin();
        terminatedPosts = 0;
    }

    void cleanup() { fixture.end(); }

    // Preferences -------------------------------------------------------------

    void preferencesDefaultWithoutWriting()
    {
        // Attached before the state is built, so that a write made during construction would be
        // counted too.
        QSignalSpy writes(&fixture.prefs(), &Preferences::changed);
        AppState state;
        QCOMPARE(state.appearance(), AppAppearance::System);
        QVERIFY(state.enterToSend() && state.copilotMemory() && state.notifyOnCompletion() && state.notifySocial());
        QCOMPARE(writes.count(), 0);
        for (const QString& key : { PreferenceKey::appearance, PreferenceKey::enterToSend, PreferenceKey::copilotMemory,
                 PreferenceKey::notifyOnCompletion, PreferenceKey::notifySocial })
            QVERIFY(!fixture.prefs().contains(key));
        QCOMPARE(state.section(), AppSection::Home);
        QCOMPARE(state.createTab(), CreateTab::Image);
        QVERIFY(!state.user() && !state.demoMode() && !state.bootstrapped() && state.guestSessionNotice() == 0);
    }

    void preferencesRead_data()
    {
        QTest::addColumn<QVariant>("appearance");
        QTest::addColumn<QVariant>("enterToSend");
        QTest::addColumn<AppAppearance>("expectedAppearance");
        QTest::addColumn<bool>("expectedEnterToSend");
        QTest::newRow("dark, off") << QVariant("dark") << QVariant(false) << AppAppearance::Dark << false;
        QTest::newRow("light, on") << QVariant("light") << QVariant(true) << AppAppearance::Light << true;
        // Matching is exact: "Dark" is not "dark". A value that cannot be read gives the default,
        // here System and true, rather than the first choice or false.
        QTest::newRow("unknown text, not a boolean")
            << QVariant("Dark") << QVariant("maybe") << AppAppearance::System << true;
    }

    void preferencesRead()
    {
        QFETCH(QVariant, appearance);
        QFETCH(QVariant, enterToSend);
        // Stored before the state is built, because the test is about what a start reads.
        fixture.prefs().setValue(PreferenceKey::appearance, appearance);
        fixture.prefs().setValue(PreferenceKey::enterToSend, enterToSend);
        fixture.prefs().setValue(PreferenceKey::notifySocial, false);
        AppState state;
        QTEST(state.appearance(), "expectedAppearance");
        QTEST(state.enterToSend(), "expectedEnterToSend");
        QVERIFY(!state.notifySocial());
        // This key was not stored, so it keeps its default although its neighbour was read as
        // false.
        QVERIFY(state.copilotMemory());
        // Reading never rewrites what is stored.
        QCOMPARE(fixture.prefs().value(PreferenceKey::appearance), appearance);
    }

    void everyAssignmentWrites()
    {
        AppState state;
        QSignalSpy changed(&state, &AppState::enterToSendChanged);
        // Assigning the current value emits no change but still writes the key, which turns an
        // unspoken default into a stored choice.
        state.setEnterToSend(true); // equal to the current value
        QCOMPARE(fixture.prefs().value(PreferenceKey::enterToSend).toString(), QStringLiteral("true"));
        QCOMPARE(changed.count(), 0);
        state.setAppearance(AppAppearance::System);
        QCOMPARE(fixture.prefs().stringValue(PreferenceKey::appearance), QStringLiteral("system"));
        state.setAppearance(AppAppearance::Dark);
        QCOMPARE(fixture.prefs().stringValue(PreferenceKey::appearance), QStringLiteral("dark"));
        state.setCopilotMemory(false);
        state.setNotifyOnCompletion(false);
        // True is also the default, so reading the value back would prove nothing; the check below
        // therefore asks whether the key exists.
        state.setNotifySocial(true);
        // The fallback is the opposite of what was set, so only a stored false can satisfy this
        // and the next line.
        QVERIFY(!fixture.prefs().boolValue(PreferenceKey::copilotMemory, true));
        QVERIFY(!fixture.prefs().boolValue(PreferenceKey::notifyOnCompletion, true));
        QVERIFY(fixture.prefs().contains(PreferenceKey::notifySocial));

        // A second state over the same preferences plays the part of the next start.
        AppState restarted;
        QCOMPARE(restarted.appearance(), AppAppearance::Dark);
        QVERIFY(!restarted.copilotMemory() && !restarted.notifyOnCompletion() && restarted.notifySocial());
    }

    // Start-up and session --------------------------------------------------------

    void bootstrapWithoutService()
    {
        // Nothing is expected to listen on this port, so the session request fails. Start-up must
        // still finish, report so exactly once and leave nobody signed in.
        APIClient unreachable(QUrl("http://127.0.0.1:1"));
        APIClient::setShared(&unreachable);
        AppState state;
        QSignalSpy bootstrapped(&state, &AppState::bootstrappedChanged);
        awaitTask(state.bootstrap());
        // The unreachable client lives on this stack, so the shared pointer goes back to the
        // fixture's client, which the other tests use.
        APIClient::setShared(&fixture.client());
        QVERIFY(state.bootstrapped());
        QCOMPARE(bootstrapped.count(), 1);
        QVERIFY(!state.user() && !state.credits());
    }

    void bootstrapSignsIn()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u1", 321)));
        AppState state;
        awaitTask(state.bootstrap());
        QVERIFY(state.bootstrapped());
        QCOMPARE(state.user()->id, QStringLiteral("u1"));
        // User, credits and statistics come from the same reply. The balance of 321 differs from
        // the helper's default of 100, so it must have been read from this one.
        QCOMPARE(state.credits()->balance, 321);
        QCOMPARE(state.stats()->generationCount, 7);
        QVERIFY(!state.demoMode());
        QCOMPARE(state.userValue().value<NRUser>().nickname, QStringLiteral("u1-nick"));
    }

    void guestNotice_data()
    {
        QTest::addColumn<bool>("signedInBefore");
        QTest::addColumn<QVariant>("asked"); // null: never stored
        QTest::addColumn<QVariant>("sessions"); // null: nothing stored
        QTest::addColumn<int>("notice");
        // The notice is the number of stored conversations, and it appears when a reply turns
        // nobody into a user while the asked flag is not true. An absent flag and a stored false
        // count the same.
        QTest::newRow("first sign-in with conversations")
            << false << QVariant() << QVariant(sessionsWithMessages(2)) << 2;
        QTest::newRow("flag stored false") << false << QVariant(false) << QVariant(sessionsWithMessages(1)) << 1;
        QTest::newRow("already asked") << false << QVariant(true) << QVariant(sessionsWithMessages(2)) << 0;
        // Going from user u0 to u1 is not a first sign-in, so the two stored conversations raise
        // no notice.
        QTest::newRow("already signed in") << true << QVariant() << QVariant(sessionsWithMessages(2)) << 0;
        QTest::newRow("no conversations") << false << QVariant() << QVariant() << 0;
    }

    void guestNotice()
    {
        QFETCH(bool, signedInBefore);
        QFETCH(QVariant, asked);
        QFETCH(QVariant, sessions);
        AppState state;
        // Has to come before the conversations are stored. Otherwise this first sign-in would
        // already raise the notice and the row would test something else.
        if (signedInBefore)
            signIn(state, "u0");
        if (!asked.isNull())
            fixture.prefs().setValue(GuestSessionArchive::migrationAskedKey, asked);
        if (!sessions.isNull())
            fixture.prefs().setValue(GuestSessionArchive::sessionsKey, sessions.toByteArray());
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u1")));
        awaitTask(state.refreshMe());
        QTEST(state.guestSessionNotice(), "notice");
        // A count of 0 leaves the flag alone, so a later sign-in can still ask.
        if (asked.isNull())
            QVERIFY(!fixture.prefs().contains(GuestSessionArchive::migrationAskedKey));

        // Dismissing is what records that the user was asked, even when the count was 0 and
        // nothing was shown.
        state.dismissGuestSessionNotice();
        QCOMPARE(state.guestSessionNotice(), 0);
        QVERIFY(fixture.prefs().boolValue(GuestSessionArchive::migrationAskedKey, false));
    }

    void sessionExpiry_data()
    {
        QTest::addColumn<SessionState>("session");
        QTest::addColumn<bool>("ends");
        // Only a real session can expire. Demo mode has a user as well, but no session behind it,
        // so a 401 leaves it as it was.
        QTest::newRow("signed in") << SessionState::SignedIn << true;
        QTest::newRow("demo mode") << SessionState::Demo << false;
        QTest::newRow("signed out") << SessionState::SignedOut << false;
    }

    void sessionExpiry()
    {
        QFETCH(SessionState, session);
        QFETCH(bool, ends);
        AppState state;
        enter(state, session);
        // Not the default section, so the last check can tell "left alone" from "sent back to
        // Home".
        state.setSection(AppSection::Gallery);
        // The session reply carries no referral figures. They are loaded here so that their
        // absence at the end shows they were cleared.
        if (session == SessionState::SignedIn) {
            service.route("GET", "/api/referral/stats", FakeReply::ok(QJsonObject { { "invitedCount", 2 } }));
            awaitTask(state.account()->loadReferral());
            QVERIFY(state.referral());
        }
        // Taken before the expiry, since the sessions that do not end differ here: demo mode has a
        // user, signed out has none.
        const bool hadUser = state.user().has_value();
        QSignalSpy toasts(&state, &AppState::toastRequested);

        expireSession();
        expireSession(); // a second signal finds nobody to sign out

        QCOMPARE(terminatedPosts, ends ? 1 : 0);
        QCOMPARE(toasts.count(), ends ? 1 : 0);
        if (ends) {
            QCOMPARE(toasts.first().at(0).toString(), QStringLiteral("登录已过期，请重新登录"));
            QCOMPARE(toasts.first().at(1).toBool(), true);
            QVERIFY(!state.user() && !state.credits() && !state.stats() && !state.referral());
        } else {
            QCOMPARE(state.user().has_value(), hadUser);
        }
        QCOMPARE(state.section(), AppSection::Gallery);
    }

    void logout_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("service answers") << true;
        QTest::newRow("connection drops") << false;
    }

    void logout()
    {
        QFETCH(bool, reachable);
        AppState state;
        enter(state, SessionState::SignedIn);
        PersistentCookieJar& jar = PersistentCookieJar::shared();
        // The scripted sign-in set no cookie, so one is put into the shared jar by hand. The count
        // of 1 checked next gives the later count of 0 its meaning.
        jar.setCookiesFromUrl({ QNetworkCookie("sid", "abc") }, service.baseUrl());
        QCOMPARE(jar.cookiesForUrl(service.baseUrl()).size(), 1);
        FakeReply reply = FakeReply::okEmpty();
        // In the second row the connection breaks during the reply. The user asked to leave, so
        // logging out must still finish locally instead of failing.
        reply.dropMidReply = !reachable;
        service.route("POST", "/api/auth/logout", reply);
        QSignalSpy toasts(&state, &AppState::toastRequested);

        awaitTask(state.logout());

        QCOMPARE(requestsTo("POST", "/api/auth/logout"), 1);
        QVERIFY(!state.user() && !state.credits() && !state.stats() && !state.referral());
        QCOMPARE(terminatedPosts, 1);
        // A logout the user asked for needs no message, unlike an expiry, which shows one.
        QCOMPARE(toasts.count(), 0);
        // Whatever the service said, the next start must not find the old session.
        QCOMPARE(jar.cookiesForUrl(service.baseUrl()).size(), 0);
    }

    void logoutInDemoMode()
    {
        AppState state;
        enter(state, SessionState::SignedIn);
        state.enterDemoMode();
        // Zeroed again so that the final count covers the logout alone, whatever entering demo
        // mode may have posted.
        terminatedPosts = 0;
        awaitTask(state.logout());
        // The earlier sign-in was removed from the record by enter, so an empty list means that
        // neither entering demo mode nor leaving it asked the service.
        QVERIFY(service.requests().isEmpty());
        QVERIFY(!state.demoMode() && !state.user() && !state.credits() && !state.referral());
        // The 7 comes from the real sign-in before demo mode: entering did not replace it, and
        // leaving does not clear it.
        QCOMPARE(state.stats()->generationCount, 7); // the statistics stay
        QCOMPARE(terminatedPosts, 1);
    }

    void demoMode()
    {
        AppState state;
        state.enterDemoMode();
        // Entering twice must give the same result as entering once.
        state.enterDemoMode();
        QVERIFY(state.demoMode());
        const NRUser& user = *state.user();
        QCOMPARE(user.id, QStringLiteral("demo-user"));
        QCOMPARE(user.username, QStringLiteral("demo"));
        QCOMPARE(user.phone, QStringLiteral("138****0000"));
        QCOMPARE(user.nickname, QStringLiteral("演示创作者"));
        QVERIFY(!user.avatarUrl && !user.email);
        QCOMPARE(user.role, QStringLiteral("user"));
        // The made-up credits agree with one another: 1200 less 201 leaves the balance of 999.
        QCOMPARE(*state.credits(), (CreditSummary { 999, 0, 1200, 201 }));
        QCOMPARE(state.referral()->referralCode, QStringLiteral("DEMO26"));
        QVERIFY(!state.referral()->inviteUrl);
        QCOMPARE(state.referral()->invitedCount, 3);
        QCOMPARE(state.referral()->bonusTotal, 150);
        QCOMPARE(state.referral()->bonusPerSide, 50);

        // Demo mode asks nobody: not for the session, not for the referral figures.
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("real")));
        // The reply is put together from the demo state, so callers get a normal answer without a
        // request. The route above would have answered "real", which makes a stray request visible
        // in the user id.
        const MeResponse answered = awaitTask(state.refreshMe());
        awaitTask(state.account()->loadReferral());
        awaitTask(state.bootstrap());
        QVERIFY(service.requests().isEmpty());
        QCOMPARE(answered.user.id, QStringLiteral("demo-user"));
        QCOMPARE(state.user()->id, QStringLiteral("demo-user"));
        QCOMPARE(state.referral()->referralCode, QStringLiteral("DEMO26"));
    }

    void lateSessionReplyIsDropped_data()
    {
        QTest::addColumn<Interruption>("interruption");
        QTest::newRow("logout") << Interruption::Logout;
        QTest::newRow("session expiry") << Interruption::Expiry;
        QTest::newRow("demo mode") << Interruption::DemoMode;
    }

    void lateSessionReplyIsDropped()
    {
        QFETCH(Interruption, interruption);
        AppState state;
        enter(state, SessionState::SignedIn);
        // Held back means that the service takes the request but keeps the reply until release is
        // called, which lets the test place the interruption exactly in between.
        const FakeReply slow = FakeReply::ok(meData("late")).heldBack();
        service.route("GET", "/api/auth/me", slow);
        service.route("GET", "/api/referral/stats", slow);
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());

        // Both tasks are started but not awaited yet. They are kept in variables and moved into
        // awaitTask once their replies have been released.
        auto me = state.refreshMe();
        auto referral = state.account()->loadReferral();
        // Both requests must have reached the service before the interruption. Otherwise they
        // might be sent after it, and their replies would not be late at all.
        QVERIFY(service.waitForHeld("GET", "/api/auth/me"));
        QVERIFY(service.waitForHeld("GET", "/api/referral/stats"));
        switch (interruption) {
        case Interruption::Logout:
            awaitTask(state.logout());
            break;
        case Interruption::Expiry:
            expireSession();
            break;
        case Interruption::DemoMode:
            state.enterDemoMode();
            break;
        }
        QVERIFY(service.release("GET", "/api/auth/me"));
        QVERIFY(service.release("GET", "/api/referral/stats"));
        // The caller still gets the reply it asked for; what is dropped is the writing of it into
        // the state.
        QCOMPARE(awaitTask(std::move(me)).user.id, QStringLiteral("late"));
        awaitTask(std::move(referral));

        // Demo mode has figures of its own that a late reply could overwrite, so these are checked
        // by value. After a logout or an expiry the fields must simply stay empty.
        if (interruption == Interruption::DemoMode) {
            QCOMPARE(state.user()->id, QStringLiteral("demo-user"));
            QCOMPARE(state.credits()->balance, 999);
            QCOMPARE(state.referral()->referralCode, QStringLiteral("DEMO26"));
        } else {
            QVERIFY(!state.user() && !state.credits() && !state.referral());
        }
    }

    void olderReplyNeverOverwritesNewer()
    {
        AppState state;
        // The replies are given out in the order the requests arrive, the first held back and the
        // second sent at once. The balances 1 and 2 show which one was applied.
        service.routeSequence(
            "GET", "/api/auth/me", { FakeReply::ok(meData("older", 1)).heldBack(), FakeReply::ok(meData("newer", 2)) });
        auto first = state.refreshMe();
        // Without this wait the second request could arrive first and take the older reply.
        QVERIFY(service.waitForHeld("GET", "/api/auth/me"));
        auto second = state.refreshMe();
        awaitTask(std::move(second));
        QCOMPARE(state.user()->id, QStringLiteral("newer"));
        QVERIFY(service.release("GET", "/api/auth/me"));
        // The older reply arrives last and its task completes normally, but the state keeps the
        // newer user and the balance of 2.
        awaitTask(std::move(first));
        QCOMPARE(state.user()->id, QStringLiteral("newer"));
        QCOMPARE(state.credits()->balance, 2);
    }

    void enterIndustry()
    {
        AppState state;
        CreateDraft draft;
        // One entry into an industry must announce its context once, although section and tab are
        // set in the same call.
        QSignalSpy context(&state, &AppState::industryContextChanged);
        state.enterIndustry(
            TestIndustry { "food", QStringLiteral("seedream-pro"), QStringLiteral("1360x1024") }, draft);
        QCOMPARE(state.section(), AppSection::Create);
        QCOMPARE(state.createTab(), CreateTab::Image);
        QCOMPARE(context.count(), 1);
        QCOMPARE(state.industryContext().value<TestIndustry>().slug, QStringLiteral("food"));
        QCOMPARE(draft.industrySlug(), QStringLiteral("food"));
        QCOMPARE(draft.model(), QStringLiteral("seedream-pro"));
        QCOMPARE(draft.sizeId(), QStringLiteral("1360x1024"));
        // This text is not among the fields handed over, so the call supplies it itself, while
        // model and size are taken from the presets.
        QCOMPARE(draft.negativePrompt(), QStringLiteral("灰暗、生冷色调、变形"));
    }

    void readableFromQml()
    {
        AppState state;
        // The state is filled before the QML object exists, because the properties are read once
        // after creation. The clock stands still, so the cooldown reads exactly 30.
        state.enterDemoMode();
        state.setSection(AppSection::Profile);
        state.smsCooldowns()->startSmsCodeCountdown("bind", 30);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        // The context does not take ownership. The state is declared before the engine and so
        // outlives it.
        engine.rootContext()->setContextProperty(QStringLiteral("appState"), &state);
        QQmlComponent component(&engine);
        // The strict comparisons hold only if type and value both match, so they check that the
        // enumerations are exposed as such. An email that is not set must appear as null, not as
        // undefined or as empty text.
        component.setData(R"(import QtQuick
import Sorvex
QtObject {
    property bool onProfile: appState.section === AppSection.Profile
    property bool imageTab: appState.createTab === CreateTab.Image
    property bool systemLook: appState.appearance === AppAppearance.System
    property string nickname: appState.user.nickname
    property bool noEmail: appState.user.email === null
    property double balance: appState.credits.balance
    property string code: appState.referral.referralCode
    property bool hasAccount: appState.account !== null
    property int bindCooldown: appState.smsCooldowns.smsCodeRemainingSeconds["bind"]
})",
            QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVERIFY(object->property("onProfile").toBool());
        QVERIFY(object->property("imageTab").toBool());
        QVERIFY(object->property("systemLook").toBool());
        QCOMPARE(object->property("nickname").toString(), QStringLiteral("演示创作者"));
        QVERIFY(object->property("noEmail").toBool());
        QCOMPARE(object->property("balance").toDouble(), 999.0);
        QCOMPARE(object->property("code").toString(), QStringLiteral("DEMO26"));
        QVERIFY(object->property("hasAccount").toBool());
        QCOMPARE(object->property("bindCooldown").toInt(), 30);
    }

    // Sign-in and profile calls ---------------------------------------------------

    void operations_data()
    {
        // One row per account call. The last column tells whether the call fetches the session
        // again afterwards: calls that sign in or change what the session reply shows do so, while
        // sending a code or setting a password does not. Three tests depend on the names used
        // here, through runOperation.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<bool>("reloads");
        // clang-format off
        QTest::newRow("login") << "login" << QByteArray("POST") << "/api/auth/login" << QJsonObject{{"username", "alice"}, {"password", " p w "}} << true;
        // An empty invitation code is sent as an empty field and not left out of the body.
        QTest::newRow("register, empty invite") << "register" << QByteArray("POST") << "/api/auth/register" << QJsonObject{{"username", "alice"}, {"password", "pw"}, {"ref", ""}} << true;
        QTest::newRow("sendCode") << "sendCode" << QByteArray("POST") << "/api/auth/send-code" << QJsonObject{{"phone", "13800000000"}, {"purpose", "login"}} << false;
        QTest::newRow("verifyPhone") << "verifyPhone" << QByteArray("POST") << "/api/auth/verify" << QJsonObject{{"phone", "13800000000"}, {"code", "1234"}} << true;
        QTest::newRow("sendResetCode") << "sendResetCode" << QByteArray("POST") << "/api/auth/send-reset-code" << QJsonObject{{"email", "a@example.com"}} << false;
        // Resetting a password does not sign the user in, so nothing is reloaded.
        QTest::newRow("resetPassword") << "resetPassword" << QByteArray("POST") << "/api/auth/reset-password" << QJsonObject{{"email", "a@example.com"}, {"code", "9876"}, {"password", "new pw"}} << false;
        QTest::newRow("changePassword") << "changePassword" << QByteArray("POST") << "/api/auth/change-password" << QJsonObject{{"oldPassword", "old"}, {"newPassword", "new"}} << false;
        QTest::newRow("sendEmailCode") << "sendEmailCode" << QByteArray("POST") << "/api/profile/send-email-code" << QJsonObject{{"email", "a@example.com"}} << false;
        QTest::newRow("bindEmail") << "bindEmail" << QByteArray("POST") << "/api/profile/verify-email" << QJsonObject{{"email", "a@example.com"}, {"code", "9876"}} << true;
        QTest::newRow("changePhone") << "changePhone" << QByteArray("POST") << "/api/profile/change-phone" << QJsonObject{{"phone", "13900000000"}, {"code", "1234"}} << true;
        QTest::newRow("updateNickname") << "updateNickname" << QByteArray("PUT") << "/api/profile" << QJsonObject{{"nickname", "新昵称"}} << true;
        // The body stays empty in this row because an upload is not JSON; the test checks its
        // multipart form separately.
        QTest::newRow("uploadAvatar") << "uploadAvatar" << QByteArray("POST") << "/api/profile/avatar" << QJsonObject{} << true;
        // clang-format on
    }

    void operations()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(bool, reloads);
        AppState state;
        // One reply that every reply type of these calls accepts.
        service.route(method, path, FakeReply::ok(QJsonObject { { "sent", true }, { "avatarUrl", "/a.jpg" } }));
        // Scripted for each row, also where no reload is expected, so that an unwanted one would
        // succeed and show up in the request count and in the user.
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u2")));

        awaitTask(runOperation(state, op));

        // The exact total also catches a request sent twice or one to some other path.
        QCOMPARE(service.requests().size(), reloads ? 2 : 1);
        const RecordedRequest& sent = service.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        if (op == "uploadAvatar") {
            // Only the start of the boundary is compared, since the rest may differ from one
            // request to the next.
            QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data; boundary=NRBoundary-"));
            // The raw image bytes must stand directly between the blank line after the part's
            // headers and the closing line break, neither encoded nor cut.
            QVERIFY(sent.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"avatar.jpg\"\r\n"
                                       "Content-Type: image/jpeg\r\n\r\n\xFF\xD8\xFF\xE0jpeg\r\n"));
        } else {
            QCOMPARE(sent.header("Content-Type"), QByteArray("application/json"));
            // Whole objects are compared, so an additional field fails the test while the order of
            // the fields does not matter.
            QCOMPARE(sent.jsonBody(), body);
        }
        if (reloads) {
            QCOMPARE(service.requests().last().path, QStringLiteral("/api/auth/me"));
            QCOMPARE(state.user()->id, QStringLiteral("u2"));
        } else {
            QVERIFY(!state.user());
        }
    }

    // Runs the same rows, of which only the operation name is used, so a call added to the table
    // is checked for refusal as well.
    void operationsRefusedInDemoMode_data() { operations_data(); }

    void operationsRefusedInDemoMode()
    {
        QFETCH(QString, op);
        AppState state;
        state.enterDemoMode();
        // The refusal comes before anything is sent, for calls that only send a code as well as
        // for those that change the account.
        const auto error = awaitError(runOperation(state, op));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("演示模式下不可用"));
        QVERIFY(service.requests().isEmpty());
        QCOMPARE(state.user()->id, QStringLiteral("demo-user"));
    }

    void operationReplies_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error"); // empty: succeeds
        // clang-format off
        QTest::newRow("nickname, ok without data") << "updateNickname" << "/api/profile" << FakeReply::okEmpty() << "服务返回了空数据（HTTP 200），请稍后重试";
        // Here a reply with an empty object is enough, whereas one without any data is an error.
        // The login row below accepts even that, because login reads nothing from its reply.
        QTest::newRow("nickname, empty object") << "updateNickname" << "/api/profile" << FakeReply::ok(QJsonObject{}) << "";
        QTest::newRow("avatar without avatarUrl") << "uploadAvatar" << "/api/profile/avatar" << FakeReply::ok(QJsonObject{}) << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
        QTest::newRow("login without data") << "login" << "/api/auth/login" << FakeReply::okEmpty() << "";
        QTest::newRow("login refused") << "login" << "/api/auth/login" << FakeReply::fail(400, "密码错误") << "密码错误";
        // A field the call does not require cannot replace the one it does: without "sent" the
        // reply counts as unreadable, despite its status of 200.
        QTest::newRow("reset code without sent") << "sendResetCode" << "/api/auth/send-reset-code" << FakeReply::ok(QJsonObject{{"devCode", "1"}}) << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
        // clang-format on
    }

    void operationReplies()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        AppState state;
        // Changing the nickname is the one operation in these rows that uses PUT.
        service.route(op == "updateNickname" ? "PUT" : "POST", path, reply);
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u2")));
        const auto failure = awaitError(runOperation(state, op));
        // No failure is turned into empty text, which is how the rows write success.
        QCOMPARE(failure ? failure->message : QString(), error);
        // A refused change reloads nothing.
        QCOMPARE(requestsTo("GET", "/api/auth/me"), error.isEmpty() ? 1 : 0);
    }

    void reloadFailureIsTheOperationsFailure()
    {
        AppState state;
        service.route("POST", "/api/auth/login", FakeReply::okEmpty());
        // The login itself is accepted, and only the session request after it fails. That failure
        // becomes the result of the login, with the service's own message, and no user is set. The
        // second reply shows that a later refresh recovers without another login.
        service.routeSequence("GET", "/api/auth/me", { FakeReply::fail(500, "服务繁忙"), FakeReply::ok(meData("u1")) });
        const auto error = awaitError(state.account()->login("alice", "pw"));
        QVERIFY(error);
        QCOMPARE(error->message, QStringLiteral("服务繁忙"));
        QVERIFY(!state.user());
        awaitTask(state.refreshMe());
        QCOMPARE(state.user()->id, QStringLiteral("u1"));
    }

    void loadReferral()
    {
        AppState state;
        service.route("GET", "/api/referral/stats",
            FakeReply::ok(QJsonObject { { "referralCode", "R1" }, { "invitedCount", 4 } }));
        awaitTask(state.account()->loadReferral());
        QCOMPARE(state.referral()->referralCode, QStringLiteral("R1"));
        QCOMPARE(state.referral()->invitedCount, 4);

        // A reply that does not decode is a failure: the figures shown stay,
        // and the failure is told.
        service.route("GET", "/api/referral/stats", FakeReply::ok(QJsonObject { { "invitedCount", "4" } }));
        // The task ends normally instead of throwing, and its result tests true for the failed
        // load.
        QVERIFY(awaitTask(state.account()->loadReferral()));
        QCOMPARE(state.referral()->referralCode, QStringLiteral("R1"));
        QVERIFY(state.account()->referralFailed());
    }

    // SMS-code cooldowns --------------------------------------------------------------

    void smsCodeRemaining_data()
    {
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<qint64>("atMs"); // after the start of a 60 s cooldown of "login"
        QTest::addColumn<qint64>("remaining");
        // Remaining time is rounded up to whole seconds, so 0 appears only when the cooldown is
        // over: after 800 ms, 59.2 s remain and read as 60, and with 0.4 s left it still reads 1.
        // Past the end it stays at 0 and does not go negative.
        QTest::newRow("never started") << "bind" << 0LL << 0LL;
        QTest::newRow("at the start") << "login" << 0LL << 60LL;
        QTest::newRow("59.2 s before the end") << "login" << 800LL << 60LL;
        QTest::newRow("exactly 59 s before") << "login" << 1000LL << 59LL;
        QTest::newRow("0.4 s before the end") << "login" << 59600LL << 1LL;
        QTest::newRow("at the end") << "login" << 60000LL << 0LL;
        QTest::newRow("after the end") << "login" << 90000LL << 0LL;
    }

    void smsCodeRemaining()
    {
        QFETCH(QString, purpose);
        QFETCH(qint64, atMs);
        AppState state;
        // The clock moves only when told to, so this is also the moment from which the cooldown
        // below is counted.
        const QDateTime start = Clock::shared().now();
        state.smsCooldowns()->startSmsCodeCountdown("login", 60);
        // The same moment is asked for twice: first passed in while the clock still stands at the
        // start, then read from the clock after it has moved there.
        QTEST(state.smsCooldowns()->smsCodeRemaining(purpose, start.addMSecs(atMs)), "remaining");
        fixture.clock().advance(atMs);
        QTEST(state.smsCooldowns()->smsCodeRemaining(purpose), "remaining");
    }

    void countdownReplacesOnlyItsPurpose()
    {
        AppState state;
        QSignalSpy ends(state.smsCooldowns(), &SmsCooldowns::smsCodeCountdownEndChanged);
        state.smsCooldowns()->startSmsCodeCountdown("bind", 60);
        state.smsCooldowns()->startSmsCodeCountdown("login", 60);
        fixture.clock().advance(10000);
        // The new cooldown counts from now, so "login" has 30 s left and not a share of the old
        // 60. "bind" keeps its own end: 60 less the 10 s gone by leaves 50.
        state.smsCooldowns()->startSmsCodeCountdown("login", 30);
        QCOMPARE(ends.count(), 3);
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("login"), 30);
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("bind"), 50);
        QCOMPARE(state.smsCooldowns()->smsCodeCountdownEndValue().size(), 2);

        // Out-of-range lengths cannot overflow the end time.
        state.smsCooldowns()->startSmsCodeCountdown("login", std::numeric_limits<qint64>::max());
        // The length is limited to 86400 s, one day, before the end time is worked out. The most
        // negative length is taken as 0, a cooldown already over.
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("login"), 86400LL);
        state.smsCooldowns()->startSmsCodeCountdown("login", std::numeric_limits<qint64>::min());
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("login"), 0);
    }

    void countdownTicksOnTheClock()
    {
        AppState state;
        // The signal is expected when a displayed second changes, not at a fixed beat. With
        // "login" ending at 3.0 s and "bind" at 1.5 s, the changes fall at 1.0, 1.5, 2.0 and 3.0
        // s.
        QSignalSpy ticks(state.smsCooldowns(), &SmsCooldowns::smsCodeRemainingChanged);
        state.smsCooldowns()->startSmsCodeCountdown("login", 3);
        fixture.clock().advance(500);
        state.smsCooldowns()->startSmsCodeCountdown("bind", 1); // ends at 1.5 s
        // Drops what the two starts may have emitted, so that the counts below are ticks alone.
        ticks.clear();
        // At 0.5 s there are 2.5 s left, which still reads as 3.
        QCOMPARE(state.smsCooldowns()->smsCodeRemainingSeconds().value("login").toLongLong(), 3);
        fixture.clock().advance(500); // 1.0 s: login 3 -> 2
        QCOMPARE(ticks.count(), 1);
        QCOMPARE(state.smsCooldowns()->smsCodeRemainingSeconds().value("login").toLongLong(), 2);
        // "bind" has 0.5 s left and still reads 1, so the single signal so far belongs to "login".
        QCOMPARE(state.smsCooldowns()->smsCodeRemainingSeconds().value("bind").toLongLong(), 1);
        fixture.clock().advance(500); // 1.5 s: bind ends
        QCOMPARE(ticks.count(), 2);
        QCOMPARE(state.smsCooldowns()->smsCodeRemainingSeconds().value("bind").toLongLong(), 0);
        // One advance covers two changes, 2 to 1 and 1 to 0, and each must be signalled; they are
        // not merged into one.
        fixture.clock().advance(1500); // 2.0 s and 3.0 s
        QCOMPARE(ticks.count(), 4);
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("login"), 0);
        // Nothing left to count: the ticker sleeps no more.
        QCOMPARE(fixture.clock().pendingSleeps(), 0);
    }

    void requestSmsCode_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<SmsCodeResult::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("cooldown");
        // The number is pasted in as text, so the largest 64-bit value reaches the decoder digit
        // for digit.
        const auto retry = [](const QByteArray& value) {
            return FakeReply::json(429, R"({"ok":false,"error":"发送太频繁","data":{"retryAfterSec":)" + value + "}}");
        };
        using K = SmsCodeResult::Kind;
        QTest::newRow("sent") << FakeReply::okEmpty() << K::Sent << "" << 60LL;
        QTest::newRow("429 with retry time") << retry("30") << K::RateLimited << "验证码已发送，请稍后再重发" << 30LL;
        // A 429 counts as rate limiting only with a retry time above zero. With 0, or with none at
        // all, it is an ordinary failure that shows the service's message and starts no cooldown.
        QTest::newRow("429 retry time 0") << retry("0") << K::Failed << "发送太频繁" << 0LL;
        QTest::newRow("429 without retry time")
            << FakeReply::fail(429, "发送太频繁") << K::Failed << "发送太频繁" << 0LL;
        // The same limit of one day applies to a time sent by the service, so an extreme value
        // cannot lock the button for longer.
        QTest::newRow("429 absurd retry time")
            << retry("9223372036854775807") << K::RateLimited << "验证码已发送，请稍后再重发" << 86400LL;
        QTest::newRow("other failure") << FakeReply::fail(400, "手机号格式错误") << K::Failed << "手机号格式错误"
                                       << 0LL;
    }

    void requestSmsCode()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(qint64, cooldown);
        AppState state;
        service.route("POST", "/api/auth/send-code", reply);
        const SmsCodeResult result = awaitTask(state.account()->requestSmsCode("13800000000", "bind"));
        QTEST(result.kind, "kind");
        QCOMPARE(result.message, message);
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("bind"), cooldown);
        // The request was made for "bind", so the cooldown of the other purpose stays untouched.
        QCOMPARE(state.smsCooldowns()->smsCodeRemaining("login"), 0);

        // While the cooldown runs, nothing more is sent.
        const auto again = awaitTask(state.account()->requestSmsCode("13800000000", "bind"));
        // After a plain failure there is no cooldown, so the second call does go out, meets the
        // same scripted reply and ends the same way, making two requests.
        QCOMPARE(again.kind, cooldown > 0 ? SmsCodeResult::Kind::CoolingDown : result.kind);
        QCOMPARE(requestsTo("POST", "/api/auth/send-code"), cooldown > 0 ? 1 : 2);
    }
};

SORVEX_TEST_MAIN(AppStateTest)
#include "tst_appstate.moc"
