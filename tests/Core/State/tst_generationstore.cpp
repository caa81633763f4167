/*
 * Drives a GenerationStore against a fake HTTP service and a clock moved by hand, so polling and
 * demo timers are checked to the millisecond without real waiting. init() builds a new fixture,
 * store and model tester for each test; the test then scripts replies by method and path, starts
 * the store and steps the clock from one sleep to the next. Terminal posts on the shared
 * notification center are gathered in one list together with the clock time. The demo tests pass
 * true as the demo flag and end by checking that no request reached the service.
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/State/GenerationStore.h"
#include "Shared/APIClient.h"
#include "Shared/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

#include <memory>

namespace {

QJsonObject jobJson(const QString& id, const QString& status, const QStringList& images = {})
{
    return FakeImage::job(id, status, images);
}

QJsonObject listJson(const QList<QJsonObject>& jobs)
{
    return FakeImage::list(jobs);
}

// The explicit length 8 covers four escaped bytes and four letters; the last escape ends before
// the j because j is not a hex digit.
EncodedImage jpegBytes()
{
    return { QByteArray("\xFF\xD8\xFF\xE0jpeg", 8), QStringLiteral("image/jpeg") };
}

} // namespace

// What the image job store does on its own; what it does alike with the
// video job store is tested over both in tst_jobstores.
class GenerationStoreTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    FakeService* service = nullptr;
    std::unique_ptr<GenerationStore> store;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // The time is held as decimal text of the monotonic milliseconds, so tests compare it with
    // strings such as "6000".
    QList<QPair<QString, Generation>> terminal; // posts of "nr.generationTerminal" with the clock time
    QObject observerContext;

    // Works only between init() and cleanup(), since it dereferences the fixture. The notification
    // handler calls it too, so a terminal post has to arrive while a fixture exists.
    ManualClock& manual() { return fixture->clock(); }

    /// Advances to the poller's next wake-up; the poller must be asleep.
    void wakeNext()
    {
        QVERIFY(waitUntil([&] { return manual().pendingSleeps() > 0; }));
        manual().advanceToNext();
    }

    // Waits for a non-demo refresh to end, so the store already holds these jobs when the test
    // goes on.
    void loadList(const QList<QJsonObject>& jobs)
    {
        service->route("GET", "/api/generate", FakeReply::ok(listJson(jobs)));
        awaitTask(store->refresh(false));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Subscribed once for the whole run; init() only empties the list, as subscribing there
        // would add one more observer per test.
        NotificationCenter::shared().observe(
            NRNotification::generationTerminal, &observerContext, [this](const QVariant& payload) {
                const Generation g = payload.value<Generation>();
                terminal.append({ QString::number(manual().monotonicMs()), g });
            });
    }

    void init()
    {
        // The fixture comes before the store, which needs the fake service and the clock in place
        // from its first call.
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        service = &fixture->service;
        store = std::make_unique<GenerationStore>(nullptr);
        // An empty argument list keeps out -demoEmpty, the switch that leaves the demo list
        // unseeded.
        store->setLaunchArguments({});
        // Watches the model signals during every test and reports a breach of the item model
        // contract as a test failure.
        tester = std::make_unique<QAbstractItemModelTester>(
            store.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        terminal.clear();
    }

    void cleanup()
    {
        // Takes down in reverse order: the tester watches the store, and the store uses the clock
        // and service that the fixture owns.
        tester.reset();
        store.reset();
        service = nullptr;
        fixture.reset();
    }

    void queuedJobIsPolledOnScheduleThenDropped()
    {
        // The answer stays "queued", so only the end of the schedule can stop this poller.
        service->route("GET", "/api/generate/job-1", FakeReply::ok(jobJson("job-1", "queued")));
        store->startPolling("job-1", false);
        const int maxPolls = 270;
        for (int fetch = 1; fetch <= maxPolls; ++fetch) {
            // The first 120 fetches are 2.5 s apart, later ones 10 s: fetch 120 is due at 300000
            // ms, fetch 121 at 310000 and fetch 270 at 300000 + 150 * 10000 = 1800000.
            const qint64 due = fetch <= 120 ? 2500LL * fetch : 2500LL * 120 + 10000LL * (fetch - 120);
            // Replies arrive through the event loop, so the poller must be asleep again before the
            // clock moves; otherwise there would be no deadline to read or advance to.
            QVERIFY(waitUntil([&] { return manual().pendingSleeps() == 1; }));
            QCOMPARE(manual().nextDeadline(), due);
            manual().advanceToNext();
            // Tests for at least this many, because on the 270th pass the extra fetch may already
            // be counted, giving 271.
            QVERIFY(waitUntil([&] { return service->count("GET", "/api/generate/job-1") >= fetch; }));
            if (fetch < maxPolls) // the 270th is followed at once by the last one
                QCOMPARE(service->count("GET", "/api/generate/job-1"), fetch);
        }
        // The last fetch follows the 270th at once, then the poller is gone.
        QVERIFY(waitUntil([&] { return store->polledIds().isEmpty(); }));
        QCOMPARE(service->count("GET", "/api/generate/job-1"), maxPolls + 1);
        // The clock still stands at the 270th deadline, which shows that the extra fetch was made
        // without another sleep.
        QCOMPARE(manual().monotonicMs(), 1800000);
        QCOMPARE(manual().pendingSleeps(), 0);
        // The job, unknown to the list, came in at the top without an announcement.
        QCOMPARE(store->rowCount(), 1);
        QVERIFY(terminal.isEmpty());
    }

    void failedFetchesKeepTheSchedule()
    {
        // Two server errors and a body without a job each use up one turn of the schedule, so the
        // finished job arrives with the fourth fetch, at 10000 ms.
        service->routeSequence("GET", "/api/generate/job-1",
            { FakeReply::fail(500, "busy"), FakeReply::fail(500, "busy"), FakeReply::json(200, "{}"),
                FakeReply::ok(jobJson("job-1", "succeeded")) });
        store->startPolling("job-1", false);
        for (int fetch = 1; fetch <= 4; ++fetch) {
            QVERIFY(waitUntil([&] { return manual().pendingSleeps() == 1; }));
            // The deadline grows by the same 2.5 s after a failure: no longer pause, no immediate
            // retry and no restart of the count.
            QCOMPARE(manual().nextDeadline(), 2500LL * fetch);
            manual().advanceToNext();
            QVERIFY(waitUntil([&] { return service->count("GET", "/api/generate/job-1") == fetch; }));
        }
        QVERIFY(waitUntil([&] { return store->polledIds().isEmpty(); }));
        QCOMPARE(store->job("job-1")->status, QStringLiteral("succeeded"));
        QVERIFY(terminal.isEmpty()); // it was not in the list before
    }

    void submitBuildsTheLocalJobFromWhatWasSent()
    {
        FakeReply reply = FakeReply::ok(QJsonObject { { "generationId", "gen-9" }, { "status", "processing" },
            { "creditsFrozen", 25 }, { "demo", false }, { "identityAnchor", "同一人" } });
        service->route("POST", "/api/generate", reply.heldBack());
        service->route("GET", "/api/generate/gen-9", FakeReply::ok(jobJson("gen-9", "queued")));
        // An older job in the list makes the later check of the first entry meaningful: the new
        // job has to go above it.
        loadList({ jobJson("old", "succeeded") });

        CreateDraft draft;
        // The spaces and the line break around the prompt must be gone both in the request and in
        // the local job.
        draft.setPrompt(QStringLiteral("  海边灯塔\n"));
        draft.setModel("seedream-pro");
        draft.setSizeId("2048x2048");
        draft.setN(2);
        draft.setReferenceImages({ jpegBytes() });
        auto task = store->submit(&draft, false);
        // Holding the reply opens a window between send and answer in which the draft can be
        // edited.
        QVERIFY(service->waitForHeld("POST", "/api/generate"));
        // Edited while the request is on its way: the edits stay and the job
        // shows what was sent.
        draft.setPrompt(QStringLiteral("下一张"));
        draft.setModel("gpt-image-2.5");
        service->release("POST", "/api/generate");
        const Generation job = awaitTask(std::move(task));

        const QJsonObject sent = service->requestsTo("POST", "/api/generate").first().jsonBody();
        QCOMPARE(sent.value("prompt").toString(), QStringLiteral("海边灯塔"));
        // The draft was given a reference image but no mode, and the request still names
        // image2image.
        QCOMPARE(sent.value("mode").toString(), QStringLiteral("image2image"));
        QCOMPARE(sent.value("referenceImages").toArray().size(), 1);

        QCOMPARE(job.id, QStringLiteral("gen-9"));
        // The local job starts as queued although the reply said "processing". No poll has changed
        // it, as the clock has not moved.
        QCOMPARE(job.status, QStringLiteral("queued"));
        QCOMPARE(job.model, QStringLiteral("seedream-pro"));
        QCOMPARE(job.prompt, QStringLiteral("海边灯塔"));
        QCOMPARE(job.size, QStringLiteral("2048x2048"));
        QCOMPARE(job.n, 2);
        // Taken from creditsFrozen in the reply.
        QCOMPARE(job.creditsCost, 25);
        QCOMPARE(job.demo, false);
        // These fields stay unset until a fetch fills them, even the mode that was just sent.
        QVERIFY(job.images.isEmpty() && !job.mode && !job.isPublic);
        QCOMPARE(store->generations().first(), job);
        QCOMPARE(store->polledIds(), QStringList { "gen-9" });
        QCOMPARE(draft.lastIdentityAnchor(), QStringLiteral("同一人"));
        QCOMPARE(draft.prompt(), QStringLiteral("下一张"));
        QCOMPARE(draft.referenceCount(), 0); // unchanged since the send: cleared
    }

    // Demo mode ------------------------------------------------------------

    void demoSeeding()
    {
        awaitTask(store->refresh(true));
        QStringList ids;
        for (const Generation& g : store->generations())
            ids << g.id;
        QCOMPARE(ids, (QStringList { "demo-done-1", "demo-done-3", "demo-done-2" }));
        QCOMPARE(store->generations().at(1).n, 3);
        QCOMPARE(store->generations().at(2).creditsCost, 100);

        // A list that holds anything is never re-seeded.
        awaitTask(store->deleteGeneration(store->generations().at(0), true));
        awaitTask(store->deleteGeneration(store->generations().at(0), true));
        awaitTask(store->refresh(true));
        QCOMPARE(store->rowCount(), 1);

        GenerationStore empty(nullptr);
        empty.setLaunchArguments({ "app", "-demoEmpty" });
        awaitTask(empty.refresh(true));
        QCOMPARE(empty.rowCount(), 0);
        QVERIFY(service->requests().isEmpty());
    }

    void demoSubmitDevelopsOnItsTimers()
    {
        CreateDraft draft;
        draft.setPrompt(QStringLiteral("雪山  "));
        draft.setSizeId("2048x2048");
        draft.setN(2);
        draft.setReferenceImages({ jpegBytes() });
        const Generation job = awaitTask(store->submit(&draft, true));
        QVERIFY(QRegularExpression("^demo-[0-9A-F]{8}$").match(job.id).hasMatch());
        // Demo mode keeps the prompt as typed, trailing spaces included, unlike the real submit,
        // which trims it.
        QCOMPARE(job.prompt, QStringLiteral("雪山  "));
        QCOMPARE(job.creditsCost, 50);
        QCOMPARE(job.status, QStringLiteral("queued"));
        QCOMPARE(draft.lastIdentityAnchor(), QStringLiteral("与参考图人物为同一人：性别、脸型、发型与肤色保持一致"));
        QVERIFY(store->polledIds().isEmpty());

        // Stops one millisecond short of each step and then lands on it: rendering at 2000 ms,
        // succeeded 4000 ms later at 6000. The terminal post comes with the second step only.
        manual().advance(1999);
        QCOMPARE(store->job(job.id)->status, QStringLiteral("queued"));
        manual().advance(1);
        QCOMPARE(store->job(job.id)->status, QStringLiteral("rendering"));
        manual().advance(3999);
        QVERIFY(terminal.isEmpty());
        manual().advance(1);
        QCOMPARE(store->job(job.id)->status, QStringLiteral("succeeded"));
        QCOMPARE(terminal.size(), 1);
        QCOMPARE(terminal.first().second.id, job.id);

        // Without references the anchor is cleared.
        draft.setPrompt("p");
        awaitTask(store->submit(&draft, true));
        QVERIFY(!draft.lastIdentityAnchor());
        QVERIFY(service->requests().isEmpty());
    }

    void demoJobsTimingAndDeletion()
    {
        CreateDraft draft;
        draft.setPrompt("a");
        const Generation first = awaitTask(store->submit(&draft, true));
        manual().advance(1000);
        draft.setPrompt("b");
        const Generation second = awaitTask(store->submit(&draft, true));
        QCOMPARE(store->generations().first().id, second.id);
        // The clock now reads 6000. The first job, submitted at 0, has run both steps; the second,
        // submitted at 1000, ends at 7000, so each job keeps its own timers.
        manual().advance(5000);
        QCOMPARE(terminal.size(), 1);
        QCOMPARE(terminal.at(0).second.id, first.id);
        QCOMPARE(terminal.at(0).first, QStringLiteral("6000"));
        manual().advance(1000);
        QCOMPARE(terminal.size(), 2);
        QCOMPARE(terminal.at(1).first, QStringLiteral("7000"));

        draft.setPrompt("c");
        const Generation third = awaitTask(store->submit(&draft, true));
        // Submitted at 7000, the third job is rendering by 10000 and would succeed at 13000.
        // Deleting it in between must silence that last step, so running on to 20000 adds no post
        // and does not bring the job back.
        manual().advance(3000);
        awaitTask(store->deleteGeneration(third, true));
        manual().advance(10000);
        QCOMPARE(terminal.size(), 2);
        QVERIFY(!store->job(third.id));

        // The copy in "first" dates from the submit; the change is read back from the store by id.
        awaitTask(store->setPublished(first, true, true));
        QCOMPARE(store->job(first.id)->isPublic, true);
        // With the demo flag set, a request to poll starts no poller.
        store->startPolling(first.id, true);
        QVERIFY(store->polledIds().isEmpty());
        QVERIFY(service->requests().isEmpty());
    }
};

SORVEX_TEST_MAIN(GenerationStoreTest)
#include "tst_generationstore.moc"
