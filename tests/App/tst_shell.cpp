/*
 * Runs the whole application object against a fake service in one process and checks what the
 * shell does: which screen shows, which requests leave, which toast appears. A test scripts routes
 * on the service, calls startApp() and windowContentShown(), waits in expectScreen() for the first
 * screen, then drives controllers and stores directly. Time passes only as a test moves the
 * fixture's clock, so polls and toast lifetimes are exact. The toast, recharge, charge-notice and
 * notification centres are shared by the whole process, so what one test leaves in them can reach
 * the next. Where a test reads requests().size() it calls fixture.sync() first.
 */
#include "Await.h"
#include "ScriptedLinkOpener.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "App/ShaderCache.h"
#include "App/SorvexApplication.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/PhotoSaver.h"
#include "Core/Media/SaveFailure.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/SectionRefresh.h"
#include "Features/Auth/LoginController.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/Cancellation.h"
#include "Shared/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/resource.h>

// The macro refers to the statically linked QML plugin by its class name, so the linker keeps it.
// It has to stand at global scope, outside the namespaces below.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using Screen = RootController::Screen;

namespace QTest {
// QCOMPARE finds this specialisation by type and prints both outcomes when they differ, for
// example failed(服务维护中). QTest frees the returned text with delete[], which is why it is made with
// qstrdup.
template<> char* toString(const RefreshOutcome& outcome)
{
    // Indexed by the numeric value of outcome.kind, so the order has to match the enumerators, and
    // a kind added there needs its word here or the index runs past the end.
    static const char* const kinds[] = { "done", "failed", "cancelled" };
    // Both arguments go to a single arg() call, which fills the two places in one pass; a percent
    // sign inside the outcome's text is therefore not taken for another place marker.
    return qstrdup(qPrintable(QStringLiteral("%1(%2)").arg(QLatin1String(kinds[int(outcome.kind)]), outcome.text)));
}
} // namespace QTest

// A page that reloads on the refresh command with a scripted outcome.
class ScriptedReloader : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
public:
    // The log is borrowed and must outlive the reloader. Several reloaders are given the same
    // list, so that the order in which they were asked can be read from it.
    ScriptedReloader(QString name, RefreshOutcome outcome, QStringList* log)
        : m_name(std::move(name))
        , m_outcome(std::move(outcome))
        , m_log(log)
    {
    }
    QCoro::Task<RefreshOutcome> reloadSection() override
    {
        // The name is logged on each call, before the outcome is handed back, so a reloader that
        // fails or is cancelled still shows up in the log.
        m_log->append(m_name);
        // A member is copied here and not moved from, so the same reloader can answer any number
        // of refreshes; pageReloads() asks the first one twice.
        co_return m_outcome;
    }

private:
    QString m_name;
    RefreshOutcome m_outcome;
    QStringList* m_log;
};

namespace {
// Builds the account reply for /api/auth/me. The nickname derives from the id, so "u1" is shown as
// "u1-nick", and the balance is what the account area's second line prints.
QJsonObject meData(const QString& id, qint64 balance = 100)
{
    return QJsonObject { { "user", QJsonObject { { "id", id }, { "nickname", id + "-nick" } } },
        { "credits", QJsonObject { { "balance", balance }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 1 } } }, { "demoMode", false } };
}

// One job in the shape used both as an entry of the job list and as the reply for a single job, so
// the two routes in a test can agree on its state.
QJsonObject jobJson(const QString& id, const QString& status)
{
    return QJsonObject { { "id", id }, { "status", status }, { "model", "seedream-lite" }, { "prompt", "灯塔" },
        { "size", "1024x1024" }, { "n", 1 }, { "images", QJsonArray {} } };
}

// The two ways into demo mode that enteringDemoModeDropsTheAccountsJobs() compares. It stands
// outside the test class so that it can be declared as a metatype before the class uses it.
enum class DemoEntry { SettingsPage, VersionTaps };
} // namespace
// Lets the enum travel as a data column through addColumn and QFETCH. The macro specialises a Qt
// template, so it must come after the anonymous namespace has closed.
Q_DECLARE_METATYPE(DemoEntry)

// The application object with its stores and the shell's controllers, driven
// against the fake service: start-up, sign-in, session end, commands, refresh
// and the job-failure toasts.
class ShellTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Members are initialised in the order they are declared, so this reference has to stay below
    // the fixture it points into.
    FakeService& service = fixture.service;

    // Starts an application whose account request is already scripted: an object as meReply means
    // signed in, and the default null value means a 401 and the sign-in screen. The caller still
    // has to call windowContentShown() to get past the splash. With demo set the 401 route exists
    // but is not asked, which demoSwitchShowsSplitViewWithoutRequests() checks.
    std::unique_ptr<SorvexApplication> startApp(const QJsonValue& meReply = {}, bool demo = false)
    {
        if (meReply.isObject())
            service.route("GET", "/api/auth/me", FakeReply::ok(meReply));
        else
            service.route("GET", "/api/auth/me", FakeReply::fail(401, "未登录"));
        SorvexApplication::Options options;
        options.demoMode = demo;
        auto app = std::make_unique<SorvexApplication>(options);
        app->start();
        return app;
    }

    // The screen changes when a reply arrives, so this keeps the event loop running and compares
    // again until the value fits or QTest's time limit passes. A plain QCOMPARE is used elsewhere
    // to state that the screen has changed already.
    static void expectScreen(SorvexApplication& app, Screen screen) { QTRY_COMPARE(app.root()->screen(), screen); }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast centre outlives each application, and several tests check that no toast is
        // active, so one left by the test before has to go first.
        ToastCenter::shared().dismiss();
    }
    void cleanup() { fixture.end(); }

    // Start-up ----------------------------------------------------------------

    void startSignedOutShowsSplashThenSignIn()
    {
        auto app = startApp();
        QCOMPARE(app->root()->screen(), Screen::Splash);
        QVERIFY(!app->commands()->enabled());
        // The splash needs more than this call to end: compared straight afterwards the screen is
        // still Splash, and it gives way only as the event loop runs in expectScreen().
        app->windowContentShown();
        QCOMPARE(app->root()->screen(), Screen::Splash);
        expectScreen(*app, Screen::SignIn);
        // Nothing else is fetched at start.
        QVERIFY(fixture.sync());
        // The account request is the only one: the 401 leads to the sign-in screen without a
        // second try.
        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(service.requests().first().path, QStringLiteral("/api/auth/me"));
    }

    void startSignedInShowsSplitView()
    {
        // The balance of 42 is followed to both places that show it, the account area's second
        // line and the charge notice centre, which must agree after a single request.
        auto app = startApp(meData("u1", 42));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        QVERIFY(app->commands()->enabled());
        QCOMPARE(app->account()->nameLine(), QStringLiteral("u1-nick"));
        QCOMPARE(app->account()->secondLine(), QStringLiteral("余额 42 积分"));
        QCOMPARE(ChargeNoticeCenter::shared().balance(), std::optional<qint64>(42));
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 1);
    }

    void storesAreMadeOnceInOrder()
    {
        SorvexApplication app(SorvexApplication::Options {});
        // Taken before start() and compared after it, so the state object must exist from
        // construction and must not be replaced when the stores are made.
        AppState* state = app.appState();
        app.start();
        QCOMPARE(app.appState(), state);
        QVERIFY(app.genStore() && app.galleryStore() && app.createDraft() && app.videoStore() && app.videoDraft()
            && app.copilotStore() && app.industryStore() && app.dramaStore() && app.foldStore()
            && app.enterpriseStore());
        QCOMPARE(SorvexApplication::current(), &app);
        QVERIFY(fixture.sync());
        // start() alone sends nothing. windowContentShown() is not called here, and the account
        // request that the start-up tests count is missing too.
        QCOMPARE(service.requests().size(), 0);
    }

    // Under a file-size limit (ulimit -f) a save fails with its reason: the
    // signal the write past it raises would end the program.
    void aFileSizeLimitEndsTheSaveNotTheProgram()
    {
        SorvexApplication app(SorvexApplication::Options {});
        // The application comes first because nothing in the test itself deals with SIGXFSZ, the
        // signal a write past the limit raises, whose default action ends the process.
        app.start();
        const QTemporaryDir dir;
        rlimit previous {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        // Only the soft limit drops to 1024 bytes. The hard limit keeps its old value, since an
        // ordinary process may raise its soft limit again only as far as the hard one.
        const rlimit limit { 1024, previous.rlim_max };
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        QString told;
        // The 100000 bytes are far past the limit of 1024. If nothing is thrown, told stays empty
        // and the comparison at the end fails. The limit holds for the whole process, so it is
        // lifted before that comparison, which returns from the test on failure.
        try {
            PhotoSaver::writeFile(dir.filePath(QStringLiteral("large.mp4")), QByteArray(100000, 'v'));
        } catch (const PhotoSaver::SaveError& error) {
            told = error.description();
        }
        ::setrlimit(RLIMIT_FSIZE, &previous);
        QCOMPARE(told, SaveFailure::fileTooLargeText);
    }

    // Mesa's shader cache is turned off where its disk could not back the
    // index Mesa maps (the program would fault as it starts), and only
    // there: a warm cache makes the start quicker. The user's own choice of
    // its place, or of whether it is on, stands.
    void theShaderCacheIsOffOnlyWhereItCannotFit_data()
    {
        QTest::addColumn<QString>("index"); // none, whole, holes
        // Bytes the probe reports as free on the cache's disk; -1 stands for an amount that could
        // not be found out.
        QTest::addColumn<qint64>("free");
        QTest::addColumn<QByteArray>("choice"); // NAME=value the user set, if any
        // Empty means the variable is not set at all.
        QTest::addColumn<QByteArray>("disabled"); // MESA_SHADER_CACHE_DISABLE after
        constexpr qint64 mib = 1024 * 1024;
        QTest::newRow("no cache yet, room") << "none" << 1024 * mib << QByteArray() << QByteArray();
        QTest::newRow("no cache yet, a full disk") << "none" << qint64(0) << QByteArray() << QByteArray("true");
        // 1 MiB is 1048576 bytes, while the index made below for the other rows takes 8 + 65536 *
        // 20 = 1310728, so a disk can have some room left and still not enough.
        QTest::newRow("no cache yet, no room for its index") << "none" << mib << QByteArray() << QByteArray("true");
        // A written index already has its disk blocks, so mapping it needs no new space and the
        // cache stays on even with nothing free.
        QTest::newRow("a whole index on a full disk") << "whole" << qint64(0) << QByteArray() << QByteArray();
        QTest::newRow("an index with holes on a full disk")
            << "holes" << qint64(0) << QByteArray() << QByteArray("true");
        // Not knowing is no reason to turn the cache off; only a known shortage is.
        QTest::newRow("room that cannot be told") << "none" << qint64(-1) << QByteArray() << QByteArray();
        QTest::newRow("the user chose its folder")
            << "none" << qint64(0) << QByteArray("MESA_SHADER_CACHE_DIR=/elsewhere") << QByteArray();
        // The variable must keep the user's own "false" even though this disk is full, which
        // without that choice would give "true".
        QTest::newRow("the user turned it on")
            << "none" << qint64(0) << QByteArray("MESA_SHADER_CACHE_DISABLE=false") << QByteArray("false");
    }
    void theShaderCacheIsOffOnlyWhereItCannotFit()
    {
        QFETCH(QString, index);
        QFETCH(qint64, free);
        QFETCH(QByteArray, choice);
        QFETCH(QByteArray, disabled);
        const QTemporaryDir cache;
        const QByteArray previousCache = qgetenv("XDG_CACHE_HOME");
        // Splits NAME=value at the first equals sign: MESA_SHADER_CACHE_DIR=/elsewhere gives a
        // name of 21 characters, and the value starts at 22. An empty choice gives an empty name,
        // which the guard below tests for.
        const QByteArray name = choice.left(choice.indexOf('='));
        // The environment belongs to the process and a failing check returns early, so the
        // clean-up sits in a guard. It leaves neither the row's own choice nor the outcome to the
        // next row.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CACHE_HOME", previousCache);
            qunsetenv("MESA_SHADER_CACHE_DISABLE");
            if (!name.isEmpty())
                qunsetenv(name.constData());
        });
        // Points the cache at an empty temporary folder, so the result depends on the row and not
        // on the machine's real shader cache. It has to happen before the folder is first asked
        // for.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        // A value inherited from the shell that runs the tests would look like a choice of the
        // user's. This comes before the row's choice is set, or it would wipe the row that sets
        // this very variable.
        qunsetenv("MESA_SHADER_CACHE_DISABLE");
        if (!choice.isEmpty())
            qputenv(name.constData(), choice.mid(name.size() + 1));
        // The folder follows XDG_CACHE_HOME in each row, including the one that sets
        // MESA_SHADER_CACHE_DIR.
        QCOMPARE(ShaderCache::folder(), cache.filePath(QStringLiteral("mesa_shader_cache")));
        if (index != QLatin1String("none")) {
            QVERIFY(QDir().mkpath(ShaderCache::folder()));
            QFile file(ShaderCache::folder() + QStringLiteral("/index"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Mesa's own way sets the length only, leaving holes.
            const qint64 size = 8 + 65536 * 20;
            // Both branches give a file of 1310728 bytes, so only the blocks behind it tell them
            // apart. Writing the zeros out makes the file system store them. The file closes at
            // the end of this block, before the check looks at it.
            QVERIFY(index == QLatin1String("whole") ? file.write(QByteArray(size, '\0')) == size : file.resize(size));
        }
        QStringList asked;
        // The free space comes through a callback, so a full disk can be played without filling
        // one. The callback also notes which folder it was asked about.
        ShaderCache::turnOffWhereItCannotFit([&asked, free](const QString& folder) {
            asked << folder;
            return free;
        });
        // qgetenv gives an empty array for a variable that is not set, and that compares equal to
        // the empty QByteArray in the rows that expect no change.
        QCOMPARE(qgetenv("MESA_SHADER_CACHE_DISABLE"), disabled);
        // With no choice and no whole index the space must be asked for exactly once, and for the
        // cache's own folder. For the other rows the test leaves open whether the question is put
        // at all.
        if (choice.isEmpty() && index != QLatin1String("whole"))
            QCOMPARE(asked, QStringList { ShaderCache::folder() });
    }

    // Sign-in -----------------------------------------------------------------

    void signInSendsCredentialsThenShowsSplitView()
    {
        auto app = startApp();
        app->windowContentShown();
        expectScreen(*app, Screen::SignIn);
        // Forgets the account request of the start, so that the two requests counted below are
        // those of the sign-in. The routes are set after it for the same reason.
        service.reset();
        service.route("POST", "/api/auth/login", FakeReply::okEmpty());
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("alice")));

        LoginController login;
        login.setAppState(app->appState());
        // The spaces around the name and inside the password are there to show that both are sent
        // exactly as typed, without trimming.
        login.setUsername(" alice ");
        login.setPassword("p w");
        awaitTask(login.submitTask());

        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 2);
        const RecordedRequest& post = service.requests().at(0);
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE(post.path, QStringLiteral("/api/auth/login"));
        QCOMPARE(post.jsonBody(), (QJsonObject { { "username", " alice " }, { "password", "p w" } }));
        QCOMPARE(service.requests().at(1).path, QStringLiteral("/api/auth/me"));
        // No waiting here: once the submit task has finished, the account has been fetched and the
        // screen has changed.
        QCOMPARE(app->root()->screen(), Screen::Main);
        QVERIFY(!login.hasError() && !login.isBusy());
    }

    void expiryReturnsToSignInAndStopsWork()
    {
        auto app = startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        app->appState()->setSection(AppSection::Gallery);

        QStringList stops;
        // Each store adds its word as it stops, so the list shows both the order and that each
        // stops exactly once.
        connect(app->dramaStore(), &DramaStore::stopped, this, [&] { stops << "drama"; });
        connect(app->foldStore(), &FoldStore::stopped, this, [&] { stops << "fold"; });
        connect(app->enterpriseStore(), &EnterpriseStore::stopped, this, [&] { stops << "enterprise"; });

        // An ordinary call that has nothing to do with sign-in gets the 401. That alone must end
        // the session, without the page that made the call doing anything about it.
        service.route("GET", "/api/generate", FakeReply::fail(401, "unauthorised"));
        QVERIFY(awaitError(fixture.client().get<EmptyOK>("/api/generate")));
        expectScreen(*app, Screen::SignIn);

        // The toast is the shell's own text and not the service's "unauthorised".
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("登录已过期，请重新登录"));
        QVERIFY(ToastCenter::shared().isError());
        QCOMPARE(stops, (QStringList { "drama", "fold", "enterprise" }));
        QVERIFY(!app->commands()->enabled());
        // Signing out leaves the section where it was.
        QCOMPARE(app->appState()->section(), AppSection::Gallery);
        QVERIFY(!app->root()->spotlight());
    }

    void demoSwitchShowsSplitViewWithoutRequests()
    {
        auto app = startApp({}, true);
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        // The name comes from the demo account, since no request is made that could have brought
        // one.
        QCOMPARE(app->account()->nameLine(), QStringLiteral("演示创作者"));
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    void hiddenDemoEntry()
    {
        auto app = startApp();
        app->windowContentShown();
        expectScreen(*app, Screen::SignIn);
        service.reset();

        LoginController login;
        login.setAppState(app->appState());
        // Four taps, then a gap of just over 3 s: the series starts again.
        for (int i = 0; i < 4; ++i) {
            // These taps fall at 0, 1000, 2000 and 3000 ms, and the last round leaves the clock at
            // 4000.
            login.registerVersionTap();
            fixture.clock().advance(1000);
        }
        // The fifth tap comes at 6001 ms, 3001 after the fourth. Had the series gone on, five taps
        // would have unlocked the entry; instead this one counts as the first of a new series.
        fixture.clock().advance(2001);
        login.registerVersionTap();
        QVERIFY(!login.showDemoEntry());
        // Gaps of exactly 3 s still count.
        for (int i = 0; i < 4; ++i) {
            // The clock moves before each tap here, so each gap is exactly 3000 ms. These four and
            // the tap that began the new series make the five that unlock the entry.
            fixture.clock().advance(3000);
            login.registerVersionTap();
        }
        QVERIFY(login.showDemoEntry());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("演示入口已解锁（内部演示专用）"));
        QVERIFY(!ToastCenter::shared().isError());

        // The switch takes effect within the call, so the screen and the account area are compared
        // without waiting and no request is needed for them.
        login.enterDemoMode();
        QCOMPARE(app->root()->screen(), Screen::Main);
        QVERIFY(app->appState()->demoMode());
        QCOMPARE(app->account()->secondLine(), QStringLiteral("余额 999 积分"));
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    // The demo switch -----------------------------------------------------------

    void enteringDemoModeDropsTheAccountsJobs_data()
    {
        QTest::addColumn<DemoEntry>("entry");
        QTest::newRow("settings page") << DemoEntry::SettingsPage;
        QTest::newRow("version taps") << DemoEntry::VersionTaps;
    }
    void enteringDemoModeDropsTheAccountsJobs()
    {
        QFETCH(DemoEntry, entry);
        auto app = startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        service.route("GET", "/api/generate",
            FakeReply::ok(
                QJsonObject { { "total", 1 }, { "generations", QJsonArray { jobJson("job-1", "queued") } } }));
        // Still queued, so a poller that was left running would find the job unfinished and have
        // reason to ask again.
        service.route("GET", "/api/generate/job-1", FakeReply::ok(jobJson("job-1", "queued")));
        GenerationStore* store = app->genStore();
        awaitTask(store->refresh(false));
        // Makes sure there is a poller to stop; without it the checks below would pass for a store
        // that never polled.
        QCOMPARE(store->polledIds(), QStringList { "job-1" });

        if (entry == DemoEntry::SettingsPage) {
            app->appState()->enterDemoMode();
        } else {
            // This controller lives only in this block. The checks that follow look at the state
            // and the store, so entering demo mode must not depend on the sign-in page staying
            // alive.
            LoginController login;
            login.setAppState(app->appState());
            login.enterDemoMode();
        }
        QVERIFY(app->appState()->demoMode());
        // The list is empty at once, with no refresh or passing of time in between.
        QCOMPARE(store->rowCount(), 0);
        QVERIFY(store->polledIds().isEmpty());

        // Each poll leaves as the poller wakes: with a poller left, one of
        // these wake-ups would have sent its request by now.
        QSignalSpy sent(&fixture.client(), &APIClient::requestStarted);
        // A minute on the fixture's clock passes at once and wakes whatever is still waiting on
        // it. The spy watches the client, so a request would be seen as it starts and not only
        // when it reaches the service.
        fixture.clock().advance(60000);
        QCOMPARE(sent.count(), 0);
        // The service was not reset, so this covers the time before the switch as well.
        QCOMPARE(service.count("GET", "/api/generate/job-1"), 0);

        // The demo list is the demo's own.
        awaitTask(store->refresh(true));
        QCOMPARE(store->generations().first().id, QStringLiteral("demo-done-1"));
        QCOMPARE(store->rowCount(), 3);
    }

    void leavingDemoModeDropsTheDemoJobs()
    {
        auto app = startApp({}, true);
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        GenerationStore* store = app->genStore();
        awaitTask(store->refresh(true));
        CreateDraft* draft = app->createDraft();
        draft->setPrompt(QStringLiteral("一只猫"));
        const Generation demoJob = awaitTask(store->submit(draft, true));
        // The demo list has three jobs and the submitted one makes four.
        QCOMPARE(store->rowCount(), 4);
        int terminalPosts = 0;
        QObject context; // the observer goes with this test
        // Observing starts before the logout, so a job reported as finished because the session
        // ends would be counted too.
        NotificationCenter::shared().observe(NRNotification::generationTerminal, &context, [&] { ++terminalPosts; });

        awaitTask(app->appState()->logout());
        QVERIFY(!app->appState()->demoMode());
        QCOMPARE(store->rowCount(), 0);

        // A real account signs in; the demo job's timers have stopped and it
        // never comes back into the list.
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u1")));
        awaitTask(app->appState()->refreshMe());
        // The two demo phases together are the time after which the submitted job would have
        // finished and been announced.
        fixture.clock().advance(GenerationStore::demoQueuedMs + GenerationStore::demoRenderingMs);
        QVERIFY(!store->job(demoJob.id));
        QCOMPARE(store->rowCount(), 0);
        QCOMPARE(terminalPosts, 0);
    }

    // Commands ------------------------------------------------------------------

    void commandsDoNothingSignedOut()
    {
        auto app = startApp();
        app->windowContentShown();
        expectScreen(*app, Screen::SignIn);
        QStringList posted;
        QObject context; // the observer goes with this test
        // Listens to each notification by name, so a command that did nothing visible but still
        // posted one would be noticed.
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, &context,
            [&](const QString& name) { posted << name; });
        ShellCommands* commands = app->commands();
        commands->selectSection(AppSection::Gallery);
        commands->newGeneration();
        commands->refreshSection();
        commands->pasteReferenceImage();
        // Home is where a new application begins, so the command to select the gallery has changed
        // nothing.
        QCOMPARE(app->appState()->section(), AppSection::Home);
        QVERIFY(posted.isEmpty());
        QVERIFY(!commands->promptFocusPending());
    }

    void newGenerationEndsOnImageTab()
    {
        auto app = startApp({}, true);
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        AppState* state = app->appState();
        // Section and tab both start away from where the command must lead, so that each has to
        // move.
        state->setSection(AppSection::Gallery);
        state->setCreateTab(CreateTab::Video);
        QStringList posted;
        QObject context; // the observer goes with this test
        connect(&NotificationCenter::shared(), &NotificationCenter::posted, &context,
            [&](const QString& name) { posted << name; });

        ShellCommands* commands = app->commands();
        commands->newGeneration();
        QCOMPARE(state->section(), AppSection::Create);
        QCOMPARE(state->createTab(), CreateTab::Image);
        // The list holds exactly one name: changing the section and the tab posts nothing else.
        QCOMPARE(posted, QStringList { NRNotification::newGeneration });
        // The page that appears later still gets the focus, once.
        state->setCreateTab(CreateTab::Video);
        // Taking the request does two things: it returns true once, and it brings the tab back to
        // Image, which had been moved to Video just before. The second call finds nothing left to
        // take.
        QVERIFY(commands->takePromptFocusRequest());
        QCOMPARE(state->createTab(), CreateTab::Image);
        QVERIFY(!commands->takePromptFocusRequest());

        // A request nobody took up is dropped with the session.
        commands->newGeneration();
        // The request is pending and has not been taken, so only the end of the session can clear
        // it before the check.
        awaitTask(state->logout());
        QVERIFY(!commands->promptFocusPending());
    }

    // Help opens the service's site through the link opener, signed in or not.
    void helpOpensTheSite()
    {
        // Declared before the application so that it outlives it. The opener records what it is
        // handed, and the test reads the address from there.
        ScopedLinkOpener links;
        auto app = startApp();
        app->commands()->openHelp();
        QCOMPARE(links.opener.handedOver, QList<QUrl> { service.baseUrl() });
    }

    // The recharge sheet opens from any page and closes with the session.
    void rechargeClosesAtSessionEnd()
    {
        auto app = startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        app->appState()->setSection(AppSection::Gallery);
        RechargeCenter::shared().open();
        // The centre is shared by the process and opened directly here, so this confirms it is
        // open before the logout is expected to close it.
        QVERIFY(RechargeCenter::shared().isOpen());
        awaitTask(app->appState()->logout());
        QVERIFY(!RechargeCenter::shared().isOpen());
    }

    void sectionsFollowTheirOrder()
    {
        auto app = startApp({}, true);
        // Each entry is a map with a title and a shortcut. The shortcuts count up with the
        // position, so moving a section in the list changes which key belongs to it.
        const QVariantList sections = app->commands()->sections();
        QStringList titles;
        QStringList shortcuts;
        for (const QVariant& s : sections) {
            titles << s.toMap().value("title").toString();
            shortcuts << s.toMap().value("shortcut").toString();
        }
        QCOMPARE(titles, (QStringList { "首页", "创作", "阿澜", "广场", "我的" }));
        QCOMPARE(shortcuts, (QStringList { "Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5" }));
    }

    // Refresh ---------------------------------------------------------------------

    void refreshConfirms_data()
    {
        QTest::addColumn<AppSection>("section");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("text");
        // Requests made by a single refresh. Demo mode makes none, and the real profile makes two,
        // one for the account and one for the referral figures.
        QTest::addColumn<int>("requests");
        QTest::newRow("home") << AppSection::Home << true << "已刷新创作数据" << 0;
        QTest::newRow("create") << AppSection::Create << true << "已刷新创作数据" << 0;
        QTest::newRow("copilot") << AppSection::Copilot << true << "会话列表已刷新" << 0;
        QTest::newRow("gallery") << AppSection::Gallery << true << "广场已刷新" << 0;
        QTest::newRow("profile, demo") << AppSection::Profile << true << "演示模式无需刷新" << 0;
        QTest::newRow("profile") << AppSection::Profile << false << "账户信息已刷新" << 2;
    }
    void refreshConfirms()
    {
        QFETCH(AppSection, section);
        QFETCH(bool, demo);
        auto app = demo ? startApp({}, true) : startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        // Drops the start-up request from the count. The routes below are set for the demo rows as
        // well, where a count of 0 shows that they are not used.
        service.reset();
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u1")));
        service.route("GET", "/api/referral/stats",
            FakeReply::ok(QJsonObject {
                { "referralCode", "R" }, { "invitedCount", 1 }, { "bonusTotal", 50 }, { "bonusPerSide", 50 } }));
        app->appState()->setSection(section);
        QFETCH(QString, text);
        QCOMPARE(awaitTask(app->commands()->refreshCurrentSection()), RefreshOutcome::done(text));
        QVERIFY(fixture.sync());
        // Has to come before refreshAndReport(), which refreshes a second time and would bring the
        // profile's 2 up to 4.
        QTEST(int(service.requests().size()), "requests");
        // The command itself shows the confirmation as a plain toast.
        awaitTask(app->commands()->refreshAndReport());
        QCOMPARE(ToastCenter::shared().text(), text);
        QVERIFY(!ToastCenter::shared().isError());
    }

    void refreshReportsFailure()
    {
        auto app = startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);

        // The profile: the service's message, and the referral figures are still asked for.
        service.reset();
        service.route("GET", "/api/auth/me", FakeReply::fail(503, "服务维护中"));
        service.route("GET", "/api/referral/stats", FakeReply::fail(503, "服务维护中"));
        app->appState()->setSection(AppSection::Profile);
        QCOMPARE(
            awaitTask(app->commands()->refreshCurrentSection()), RefreshOutcome::failed(QStringLiteral("服务维护中")));
        // Counted after one refresh only, so it shows that the failed account request did not keep
        // the referral request from being sent.
        QCOMPARE(service.count("GET", "/api/referral/stats"), 1);
        awaitTask(app->commands()->refreshAndReport());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("服务维护中"));
        // refreshConfirms() expects a plain toast for success; a failed outcome has to appear as
        // an error toast with the service's own words.
        QVERIFY(ToastCenter::shared().isError());

        // The account came, the referral figures did not: no "账户信息已刷新".
        service.route("GET", "/api/auth/me", FakeReply::ok(meData("u1")));
        service.route("GET", "/api/referral/stats", FakeReply::fail(503, "邀请服务维护中"));
        QCOMPARE(awaitTask(app->commands()->refreshCurrentSection()),
            RefreshOutcome::failed(QStringLiteral("邀请服务维护中")));

        // Creation data: an image-job failure wins over the video refresh's success.
        service.route("GET", "/api/generate", FakeReply::fail(503, "任务服务维护中"));
        app->appState()->setSection(AppSection::Home);
        QCOMPARE(awaitTask(app->commands()->refreshCurrentSection()),
            RefreshOutcome::failed(QStringLiteral("任务服务维护中")));
        // The failed job list is asked for once and not tried again within the refresh.
        QCOMPARE(service.count("GET", "/api/generate"), 1);
    }

    // The refresh reloads the gallery feed on screen. A for-you feed that
    // failed loads again when the service is back, and a failure of it is
    // reported as one, never shown as an empty feed. A refresh that comes
    // while the feed loads waits for that load and reports how it ended;
    // one whose page gave up on it loads the feed anew.
    void refreshReloadsTheGalleryFeedOnScreen_data()
    {
        QTest::addColumn<GalleryStore::Tab>("tab");
        QTest::addColumn<bool>("healthy");
        // The rows with a word here must be for-you rows, since the branch that holds a reply back
        // starts its load with loadForYou().
        QTest::addColumn<QString>("meanwhile"); // "", "a load runs", "a load given up"
        QTest::newRow("for you, service back") << GalleryStore::Tab::ForYou << true << "";
        QTest::newRow("for you, still failing") << GalleryStore::Tab::ForYou << false << "";
        QTest::newRow("latest, service back") << GalleryStore::Tab::Latest << true << "";
        QTest::newRow("for you, during a load that fails") << GalleryStore::Tab::ForYou << false << "a load runs";
        QTest::newRow("for you, during a load that succeeds") << GalleryStore::Tab::ForYou << true << "a load runs";
        QTest::newRow("for you, after a load given up") << GalleryStore::Tab::ForYou << false << "a load given up";
    }
    void refreshReloadsTheGalleryFeedOnScreen()
    {
        QFETCH(GalleryStore::Tab, tab);
        QFETCH(bool, healthy);
        QFETCH(QString, meanwhile);
        auto app = startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        GalleryStore* gallery = app->galleryStore();
        const bool forYou = tab == GalleryStore::Tab::ForYou;
        // One path is the feed on screen and the other the feed that must be left alone; which is
        // which depends on the tab.
        const QString path = forYou ? QStringLiteral("/api/gallery/for-you") : QStringLiteral("/api/gallery");
        const QString other = forYou ? QStringLiteral("/api/gallery") : QStringLiteral("/api/gallery/for-you");
        // Status 200 with JSON that breaks off, so the first load fails while reading the body and
        // not because of an error status.
        service.route("GET", path, FakeReply::json(200, "{\"works\": ["));
        gallery->setTab(tab);
        if (forYou)
            awaitTask(gallery->loadForYou(false, false));
        else
            awaitTask(gallery->reload(false));
        const std::optional<QString> failed = forYou ? gallery->forYouError() : gallery->lastError();
        // The feed must have failed before the refresh, or the healthy rows would not show that it
        // recovers.
        QVERIFY(failed.has_value());

        const QJsonObject work { { "id", "w1" }, { "prompt", "p" }, { "model", "seedream-pro" },
            { "size", "1024x1024" }, { "likeCount", 1 }, { "likedByMe", false } };
        // The two feeds answer in different shapes: for-you names a mode, while the latest feed
        // carries its paging values.
        const QJsonObject reply = forYou ? QJsonObject { { "mode", "hot" }, { "works", QJsonArray { work } } }
                                         : QJsonObject { { "total", 1 }, { "page", 1 }, { "pageSize", 12 },
                                               { "hasMore", false }, { "works", QJsonArray { work } } };
        const FakeReply answer = healthy ? FakeReply::ok(reply) : FakeReply::fail(500, "推荐服务繁忙");
        app->appState()->setSection(AppSection::Gallery);
        // Taken after the section change, so anything asked of the other feed up to here is left
        // out and only the refresh is judged.
        const int otherBefore = service.count("GET", other);
        RefreshOutcome outcome;
        if (meanwhile.isEmpty()) {
            service.route("GET", path, answer);
            outcome = awaitTask(app->commands()->refreshCurrentSection());
        } else {
            // The feed loads again, its reply held on a slow service.
            service.route(
                "GET", path, meanwhile == "a load runs" ? answer.heldBack() : FakeReply::ok(reply).heldBack());
            CancelSource visit;
            QCoro::Task<> running = gallery->loadForYou(false, true, visit.token());
            // The load must have reached the service with its reply held before anything else
            // happens. Otherwise cancelling or refreshing could come before the load is really
            // under way.
            QVERIFY(service.waitForHeld("GET", path));
            QVERIFY(gallery->forYouLoading());
            if (meanwhile == "a load given up")
                visit.cancel();
            // Applies to requests from here on, not to the one already held. A refresh that loads
            // anew gets this reply.
            service.route("GET", path, answer);
            // Started before the held reply is released, so that it really meets a load still
            // running.
            QCoro::Task<RefreshOutcome> refresh = app->commands()->refreshCurrentSection();
            if (meanwhile == "a load runs")
                service.release("GET", path);
            outcome = awaitTask(std::move(refresh));
            // Both tasks are finished before the test goes on. The load given up ends by its
            // cancelled token, as its held reply is never released.
            awaitTask(std::move(running));
        }
        // The first failing load is one request and the next load a second. Only after a load
        // given up is there a third, the refresh's own; a refresh that waits for a running load
        // adds none.
        QCOMPARE(service.count("GET", path), meanwhile == "a load given up" ? 3 : 2);
        QCOMPARE(service.count("GET", other), otherBefore);
        const QList<GalleryWork>& works = forYou ? gallery->forYouWorks() : gallery->works();
        const std::optional<QString> error = forYou ? gallery->forYouError() : gallery->lastError();
        if (healthy) {
            QCOMPARE(outcome, RefreshOutcome::done(QStringLiteral("广场已刷新")));
            QCOMPARE(works.size(), 1);
            QCOMPARE(error, std::nullopt);
        } else {
            // A failed refresh has to leave its message in the store as well as in the outcome, so
            // that the page can tell a failure from an empty feed.
            QCOMPARE(outcome, RefreshOutcome::failed(QStringLiteral("推荐服务繁忙")));
            QVERIFY(works.isEmpty());
            QCOMPARE(error, std::optional<QString>(QStringLiteral("推荐服务繁忙")));
        }
    }

    // A refresh still waiting for the service when the session ends finishes
    // at once, cancelled, and says nothing.
    void refreshInFlightAtSessionEnd_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::newRow("outcome") << false;
        QTest::newRow("the command's toast") << true;
    }
    void refreshInFlightAtSessionEnd()
    {
        QFETCH(bool, reported);
        auto app = startApp(meData("u1"));
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        service.reset();
        FakeReply never;
        // The service never answers this request, so the refresh can finish only because the
        // session ends.
        never.hang = true;
        service.route("GET", "/api/generate", never);
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        app->appState()->setSection(AppSection::Create);
        // After this, a toast that is active at the end must come from the refresh or the logout.
        ToastCenter::shared().dismiss();

        if (reported) {
            QCoro::Task<> refresh = app->commands()->refreshAndReport();
            // Waits until the refresh has asked the service. The reset above makes this the first
            // request counted, and a logout sent earlier would find no refresh in flight.
            QVERIFY(service.waitForRequests(1));
            awaitTask(app->appState()->logout());
            awaitTask(std::move(refresh));
            QVERIFY(!ToastCenter::shared().active());
        } else {
            QCoro::Task<RefreshOutcome> refresh = app->commands()->refreshCurrentSection();
            QVERIFY(service.waitForRequests(1));
            awaitTask(app->appState()->logout());
            // The task still has to complete after the logout, with the cancelled outcome and not
            // a failure, since a failure would be shown to the user.
            QCOMPARE(awaitTask(std::move(refresh)), RefreshOutcome::cancelled());
        }
    }

    // Pages on screen add their reload to the command: after the section's
    // own steps, in the order they registered, while they are active.
    void pageReloads()
    {
        auto app = startApp({}, true);
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        app->appState()->setSection(AppSection::Gallery);
        QStringList log;
        // Held by pointer so that one can be destroyed in the middle of the test. The log is
        // declared earlier and the registrations later, so the registrations go first and the log
        // last.
        auto first = std::make_unique<ScriptedReloader>("first", RefreshOutcome::done(QStringLiteral("ignored")), &log);
        auto second = std::make_unique<ScriptedReloader>(
            "second", RefreshOutcome::failed(QStringLiteral("列表加载失败")), &log);
        auto third = std::make_unique<ScriptedReloader>("third", RefreshOutcome::cancelled(), &log);
        SectionRefresh firstRegistration(first.get(), nullptr);
        SectionRefresh secondRegistration(second.get(), nullptr);
        SectionRefresh thirdRegistration(third.get(), nullptr);
        QVERIFY(firstRegistration.registered() && secondRegistration.registered());

        // The first failure is the outcome; a page's own cancellation says nothing.
        QCOMPARE(awaitTask(app->commands()->refreshCurrentSection()),
            RefreshOutcome::failed(QStringLiteral("列表加载失败")));
        // All three are asked although the second has failed: a failure decides the outcome but
        // does not stop the pages after it.
        QCOMPARE(log, (QStringList { "first", "second", "third" }));

        // A page off screen, or gone, is not asked; the section confirms.
        log.clear();
        secondRegistration.setActive(false);
        // Only the reloader is destroyed; its registration is still there and must notice by
        // itself that the object has gone.
        third.reset();
        QVERIFY(!secondRegistration.registered() && !thirdRegistration.registered());
        QCOMPARE(
            awaitTask(app->commands()->refreshCurrentSection()), RefreshOutcome::done(QStringLiteral("广场已刷新")));
        // The first page's own text, "ignored", does not reach the outcome. When the pages
        // succeed, the section's confirmation stands.
        QCOMPARE(log, QStringList { "first" });

        // An object that is no reloader never registers.
        QObject plain;
        SectionRefresh plainRegistration(&plain, nullptr);
        QVERIFY(!plainRegistration.registered());
    }

    void refreshOnlyWhileSplitViewShown()
    {
        auto app = startApp();
        app->windowContentShown();
        expectScreen(*app, Screen::SignIn);
        // Posts the notification directly instead of calling the command, so the receiving side
        // has to refuse the refresh by itself while the sign-in screen is shown.
        NotificationCenter::shared().post(NRNotification::refreshSection);
        // A refresh would have asked for the creation data by now.
        QVERIFY(fixture.sync());
        // The single request is the account request of the start.
        QCOMPARE(service.requests().size(), 1);
        QVERIFY(!ToastCenter::shared().active());
    }

    // Job failures ----------------------------------------------------------------

    void failureToasts_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QVariant>("error"); // null: absent
        QTest::addColumn<QString>("text"); // empty: no toast
        // Added when the job failed with no reason or an empty one. A reason that lies in the
        // request itself, such as a refused prompt, leaves it out.
        const QString pointer = QStringLiteral(" · 引擎疑似异常，可到「设置 › 服务状态」查看");
        // The plus binds more tightly than the stream operator, so the joined text goes into the
        // table as one value.
        QTest::newRow("image, no text") << false << "failed" << QVariant() << "生成失败，冻结积分已退回账户" + pointer;
        QTest::newRow("image, empty text")
            << false << "failed" << QVariant("") << "生成失败，冻结积分已退回账户" + pointer;
        QTest::newRow("image, request fault")
            << false << "failed" << QVariant("提示词包含敏感内容") << "生成失败，冻结积分已退回账户";
        QTest::newRow("image, succeeded") << false << "succeeded" << QVariant() << "";
        // The status is compared with regard to case: "Failed" is not "failed" and gives no toast.
        QTest::newRow("image, Failed") << false << "Failed" << QVariant() << "";
        QTest::newRow("video, request fault")
            << true << "failed" << QVariant("提示词包含敏感内容") << "视频生成失败，冻结积分已退回账户";
        QTest::newRow("video, no text") << true << "failed" << QVariant()
                                        << "视频生成失败，冻结积分已退回账户" + pointer;
    }
    void failureToasts()
    {
        QFETCH(bool, video);
        QFETCH(QString, status);
        QFETCH(QVariant, error);
        QFETCH(QString, text);
        // The window is never reported as shown and nobody is signed in; the toasts depend on the
        // notification alone.
        auto app = startApp();
        // A null variant leaves the message absent, while an empty string becomes a message that
        // is present but empty. The rows expect the same toast for both.
        std::optional<QString> message;
        if (!error.isNull())
            message = error.toString();
        QVariant payload;
        if (video) {
            VideoTask task;
            task.status = status;
            task.error = message;
            payload = QVariant::fromValue(task);
        } else {
            Generation job;
            job.status = status;
            job.error = message;
            payload = QVariant::fromValue(job);
        }
        // A job of the other kind is ignored.
        NotificationCenter::shared().post(
            video ? NRNotification::generationTerminal : NRNotification::videoTaskTerminal, payload);
        QVERIFY(!ToastCenter::shared().active());
        NotificationCenter::shared().post(
            video ? NRNotification::videoTaskTerminal : NRNotification::generationTerminal, payload);
        // For the rows without a toast the expected text is empty, which holds because init()
        // dismissed whatever was there before.
        QCOMPARE(ToastCenter::shared().text(), text);
        if (!text.isEmpty()) {
            QVERIFY(!ToastCenter::shared().isError());
            // The toast lasts 3500 ms on the fixture's clock: at 3499 it is still active, and one
            // more millisecond ends it.
            fixture.clock().advance(3499);
            QVERIFY(ToastCenter::shared().active());
            fixture.clock().advance(1);
            QVERIFY(!ToastCenter::shared().active());
        }
    }

    // Account area ------------------------------------------------------------------

    void accountArea_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // The expected avatar as a path or a full address; accountArea() puts the service's base
        // address in front of a path.
        QTest::addColumn<QString>("avatar");
        QTest::newRow("nickname") << QJsonObject { { "id", "1" }, { "nickname", "ünder" }, { "username", "bob" } }
                                  << "ünder"
                                  << "Ü"
                                  << "";
        QTest::newRow("username only") << QJsonObject { { "id", "1" }, { "username", "bob" } } << "bob"
                                       << "B"
                                       << "";
        // Name and initial fall back separately: the name becomes the signed-out text, while the
        // initial is "N" and not that text's first character.
        QTest::newRow("neither") << QJsonObject { { "id", "1" } } << "未登录"
                                 << "N"
                                 << "";
        // An empty nickname counts as given, so the username is not used in its place and the
        // initial is empty too.
        QTest::newRow("empty nickname") << QJsonObject { { "id", "1" }, { "nickname", "" }, { "username", "bob" } }
                                        << ""
                                        << ""
                                        << "";
        // The thumb and its skin tone are two code points and four UTF-16 units, yet one character
        // to the reader. Taking the first unit or code point would break it apart.
        QTest::newRow("emoji first") << QJsonObject { { "id", "1" }, { "nickname", "👍🏽ok" } } << "👍🏽ok"
                                     << "👍🏽"
                                     << "";
        QTest::newRow("relative avatar") << QJsonObject { { "id", "1" }, { "avatarUrl", "/media/a.jpg" } } << "未登录"
                                         << "N"
                                         << "/media/a.jpg";
        // A path without its leading slash gets one, so it leads to the same address as the row
        // above.
        QTest::newRow("relative avatar, no slash")
            << QJsonObject { { "id", "1" }, { "avatarUrl", "media/a.jpg" } } << "未登录"
            << "N"
            << "/media/a.jpg";
        QTest::newRow("absolute avatar") << QJsonObject { { "id", "1" }, { "avatarUrl", "https://cdn.example/a.png" } }
                                         << "未登录"
                                         << "N"
                                         << "https://cdn.example/a.png";
        QTest::newRow("empty avatar") << QJsonObject { { "id", "1" }, { "avatarUrl", "" } } << "未登录"
                                      << "N"
                                      << "";
    }
    void accountArea()
    {
        QFETCH(QJsonObject, user);
        QFETCH(QString, avatar);
        // Built by hand without the stats and demoMode that meData() adds, so these rows also show
        // that sign-in works when the reply lacks them.
        auto app = startApp(
            QJsonObject { { "user", user }, { "credits", QJsonObject { { "balance", 0 }, { "frozen", 0 } } } });
        app->windowContentShown();
        expectScreen(*app, Screen::Main);
        AccountArea* account = app->account();
        QTEST(account->nameLine(), "name");
        QTEST(account->avatarInitial(), "initial");
        QCOMPARE(account->secondLine(), QStringLiteral("余额 0 积分"));
        // Stays an empty address when the column is empty, which is what a missing or empty avatar
        // must give.
        QUrl expected;
        if (avatar.startsWith("http"))
            expected = QUrl(avatar);
        else if (!avatar.isEmpty())
            expected = QUrl(service.baseUrl().toString() + avatar);
        QCOMPARE(account->avatarUrl(), expected);

        // Checked before the command as well, so the highlight has to come from opening the
        // profile and not from the start.
        QVERIFY(!account->highlighted());
        app->commands()->openProfile();
        QVERIFY(account->highlighted());
    }
};

// The include below it brings in what moc generates for the Q_OBJECT classes declared in this
// source file; without it their meta-objects would be missing at link time.
SORVEX_TEST_MAIN(ShellTest)
#include "tst_shell.moc"
