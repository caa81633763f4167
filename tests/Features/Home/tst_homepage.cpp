/*
 * Drives the home page's controller against a scripted service and a clock set by hand, and checks
 * greeting, recent jobs, prompt cards and industry entry. The controller is handed four state
 * objects made by init(), and its actions show up there: the draft takes the prompt, the app state
 * moves to another section, the shared toast centre tells the user. Reload tests count requests
 * per path, because it matters which part of a reload asks for what. Tests that fetch route their
 * answers themselves, as init() sets none.
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Core/State/PromptLibrary.h"
#include "Features/Home/HomeController.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

namespace {

// The image is present whatever the status, even for a running or failed job, so a test that
// depends on the status cannot be passing because of a missing picture.
QJsonObject jobJson(const QString& id, const QString& status)
{
    return QJsonObject { { "id", id }, { "status", status }, { "model", "seedream-pro" }, { "prompt", "灯塔 " + id },
        { "size", "1024x1024" }, { "n", 1 }, { "images", QJsonArray { "/img/" + id + ".png" } } };
}

QJsonObject listJson(const QList<QJsonObject>& jobs)
{
    QJsonArray array;
    for (const QJsonObject& job : jobs)
        array.append(job);
    return QJsonObject { { "total", array.size() }, { "generations", array } };
}

// Parses the same JSON that the service would send, so a job made by hand has the same fields as a
// served one.
Generation gen(const QString& id, const QString& status)
{
    return Json::read<Generation>(jobJson(id, status));
}

QStringList cardIds(const QList<PromptCard>& cards)
{
    QStringList out;
    for (const PromptCard& card : cards)
        out << card.id;
    return out;
}

} // namespace

// The state objects are declared in the order they depend on each other, and cleanup() takes them
// down in reverse. init() and cleanup() run around each data row.
class HomePageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture and is cleared before the fixture goes.
    FakeService* service = nullptr;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<GenerationStore> genStore;
    std::unique_ptr<IndustryStore> industryStore;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<HomeController> home;

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceFixture>();
        fixture->begin();
        service = &fixture->service;
        // The toast centre outlives the single test, so an earlier toast has to be cleared before
        // the texts are compared.
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        genStore = std::make_unique<GenerationStore>(appState.get());
        industryStore = std::make_unique<IndustryStore>(appState.get());
        draft = std::make_unique<CreateDraft>();
        home = std::make_unique<HomeController>();
        home->setAppState(appState.get());
        home->setGenStore(genStore.get());
        home->setIndustryStore(industryStore.get());
        home->setDraft(draft.get());
    }

    void cleanup()
    {
        // The controller was given pointers to the four objects below, so it has to go before
        // them.
        home.reset();
        draft.reset();
        industryStore.reset();
        genStore.reset();
        appState.reset();
        fixture->end();
        service = nullptr;
        fixture.reset();
    }

    void greetingByHour_data()
    {
        // The rows stand on both sides of each border, 5, 12 and 18 o'clock, one minute apart. The
        // evening greeting runs past midnight up to 04:59.
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("04:59") << 4 << 59 << "晚上好";
        QTest::newRow("05:00") << 5 << 0 << "上午好";
        QTest::newRow("11:59") << 11 << 59 << "上午好";
        QTest::newRow("12:00") << 12 << 0 << "下午好";
        QTest::newRow("17:59") << 17 << 59 << "下午好";
        QTest::newRow("18:00") << 18 << 0 << "晚上好";
    }
    void greetingByHour()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, greeting);
        // Set in local time, because the greeting goes by the hour on the user's own clock. The
        // date plays no part.
        fixture->clock().setNow(QDateTime(QDate(2026, 3, 9), QTime(hour, minute), Qt::LocalTime));
        QCOMPARE(home->greeting(), greeting);
        // Nobody signed in, no credits.
        QCOMPARE(home->greetingLine(), greeting + QStringLiteral("，创作者"));
        QCOMPARE(home->balance(), 0);
    }

    void recentWorksAreTheFirstTwelve()
    {
        QList<QJsonObject> jobs;
        // One job more than the page shows, so the thirteenth has to be cut. Only the first is
        // still running, which the check on opening needs.
        for (int i = 0; i < 13; ++i)
            jobs << jobJson(QString::number(i), i == 0 ? "rendering" : "succeeded");
        service->route("GET", "/api/generate", FakeReply::ok(listJson(jobs)));
        awaitTask(genStore->refresh(false));
        const QVariantList recent = home->recentWorks();
        QCOMPARE(recent.size(), 12);
        QCOMPARE(recent.first().value<Generation>().id, QStringLiteral("0"));

        // A running job opens nothing; a finished or failed one its detail.
        home->openRecent(recent.first());
        QVERIFY(home->detailGenValue().isNull());
        // This job was never in the store: openRecent() works from the value it is handed, not
        // from the list.
        home->openRecent(QVariant::fromValue(gen("x", "failed")));
        QCOMPARE(home->detailGenValue().value<Generation>().id, QStringLiteral("x"));
        home->closeDetail();
        QVERIFY(home->detailGenValue().isNull());
    }

    void cardActions()
    {
        PromptCard card = PromptLibrary::builtInCards().first();
        PromptCardActions::copyPrompt(card);
        QCOMPARE(QGuiApplication::clipboard()->text(), card.prompt);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("咒语已复制"));

        // Starts in another section than the one usePreview() leads to; otherwise no section
        // change would be signalled and the order below would go unchecked.
        appState->setSection(AppSection::Home);
        home->openPreview(QVariant::fromValue(card));
        // Created after openPreview(), so that opening is not counted and the single signal seen
        // is the closing.
        QSignalSpy previewClosed(home.get(), &HomeController::previewCardChanged);
        QSignalSpy sectionChanged(appState.get(), &AppState::sectionChanged);
        // The sheet closes before the draft is filled and the window moves.
        connect(appState.get(), &AppState::sectionChanged, this, [&] { QCOMPARE(previewClosed.count(), 1); });
        home->usePreview(home->previewCardValue());
        QVERIFY(home->previewCardValue().isNull());
        QCOMPARE(draft->prompt(), card.prompt);
        QCOMPARE(appState->createTab(), CreateTab::Image);
        QCOMPARE(appState->section(), AppSection::Create);
        QCOMPARE(sectionChanged.count(), 1);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("咒语已填入创作台"));
        QVERIFY(!ToastCenter::shared().isError());
    }

    // Ctrl+R on the home page refreshes the jobs itself, then runs the
    // page's step: that step must not ask for the job list a second time.
    void refreshStepLeavesTheJobsToTheCommand()
    {
        // The job list is routed although the first step must leave it alone; the full reload
        // further down needs it.
        service->route("GET", "/api/generate", FakeReply::ok(listJson({ jobJson("1", "succeeded") })));
        service->route("GET", "/api/industries", FakeReply::ok(QJsonObject { { "industries", QJsonArray {} } }));
        service->route("GET", "/api/prompts",
            FakeReply::ok(QJsonObject { { "total", 0 }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false },
                { "prompts", QJsonArray {} } }));
        QCOMPARE(awaitTask(home->reloadSection()), RefreshOutcome::done());
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/generate"), 0);
        QCOMPARE(service->count("GET", "/api/industries"), 1);
        QCOMPARE(service->count("GET", "/api/prompts"), 1);

        // The page's own reload (shown, or its refresh action) still starts with the jobs.
        awaitTask(home->reload());
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/generate"), 1);
        // Counts run on from the first step: one request for cards from reloadSection() and one
        // from reload() make 2, while the jobs were asked for just once.
        QCOMPARE(service->count("GET", "/api/prompts"), 2);
    }

    // The page's own reload and the refresh command may ask for the cards at
    // once: whichever answer comes last, the newest request's cards show,
    // and the spinner is down once that one is in.
    void newestPromptCardsWin()
    {
        const auto cards = [](const QString& id) {
            const QJsonObject card { { "id", id }, { "prompt", "灯塔" }, { "model", "seedream-pro" },
                { "size", "1024x1024" } };
            return FakeReply::ok(QJsonObject { { "total", 1 }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false },
                { "prompts", QJsonArray { card } } });
        };
        service->route("GET", "/api/industries", FakeReply::ok(QJsonObject { { "industries", QJsonArray {} } }));
        // Answers go out in order of arrival: the first request gets the old card but is held
        // back, the second gets the new one at once.
        service->routeSequence("GET", "/api/prompts", { cards("old").heldBack(), cards("new") });
        QCoro::Task<RefreshOutcome> older = home->reloadSection();
        // The older request must have arrived before the second reload starts, or the two could
        // swap their answers.
        QVERIFY(service->waitForHeld("GET", "/api/prompts"));
        QVERIFY(home->promptsLoading());
        awaitTask(home->reloadSection());
        QCOMPARE(cardIds(home->promptCards()), QStringList { "new" });
        QVERIFY(!home->promptsLoading());

        // Watches from the moment the newer answer is in: the late one must not touch the spinner,
        // not even to raise and drop it again.
        QSignalSpy loading(home.get(), &HomeController::promptsLoadingChanged);
        QVERIFY(service->release("GET", "/api/prompts"));
        // Waits until the older reload has dealt with its late answer; checking earlier would
        // prove nothing about it.
        awaitTask(std::move(older));
        QCOMPARE(cardIds(home->promptCards()), QStringList { "new" });
        QVERIFY(!home->promptsLoading());
        QCOMPARE(loading.count(), 0);
    }

    void demoReloadSendsNothing()
    {
        appState->enterDemoMode();
        QSignalSpy loading(home.get(), &HomeController::promptsLoadingChanged);
        awaitTask(home->reload());
        // The spinner goes up and down once even though no request is made, so the loading flag
        // behaves as it does with the service.
        QCOMPARE(loading.count(), 2);
        QVERIFY(!home->promptsLoading());
        QVERIFY(!home->promptCards().isEmpty());
        QVERIFY(cardIds(home->promptCards()).first().startsWith("seed-"));
        QVERIFY(!industryStore->industries().isEmpty());
        // The name falls back from nickname to username to the general word, the same one
        // greetingByHour() sees when nobody is signed in.
        QVERIFY(home->greetingLine().endsWith(
            appState->user()->nickname.value_or(appState->user()->username.value_or(QStringLiteral("创作者")))));
        QVERIFY(fixture->sync());
        QVERIFY(service->requests().isEmpty());
    }

    void industryEntryToast()
    {
        appState->enterDemoMode();
        awaitTask(industryStore->fetch(true, false));
        QVERIFY(!industryStore->industries().isEmpty());
        const NRIndustry first = industryStore->industries().first();
        // The argument is an index into the store's list, so the fetch above has to be finished
        // first; index 0 matches the industry whose name the toast must carry.
        home->enterIndustry(0);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已进入") + first.name + QStringLiteral("行业模式"));
        QCOMPARE(appState->section(), AppSection::Create);
        QCOMPARE(appState->createTab(), CreateTab::Image);
    }
};

SORVEX_TEST_MAIN(HomePageTest)
#include "tst_homepage.moc"
