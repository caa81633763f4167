#include "TestMain.h"

#include "ManualClock.h"

#include "Core/State/DemoJobSource.h"
#include "Core/State/JobPoller.h"
#include "Shared/APIModels/Jobs.h"

#include <QRegularExpression>

#include <memory>

namespace {

template<typename Job> Job jobWithStatus(const QString& id, const QString& status)
{
    Job job;
    job.id = id;
    job.status = status;
    return job;
}

/// A scripted job service: each fetch takes `latencyMs` on the clock (a
/// cancelled fetch returns at once) and answers the next scripted reply, the
/// last one again once the script ran out. It records when each fetch was
/// asked for and what was applied.
template<typename Job> struct Script {
    QList<std::optional<Job>> replies;
    qint64 latencyMs = 0;
    QList<qint64> fetchedAt;
    QList<Job> applied;

    typename JobPoller<Job>::Fetch fetch()
    {
        return [this](QString, CancelToken token) -> QCoro::Task<std::optional<Job>> {
            fetchedAt << Clock::shared().monotonicMs();
            const std::optional<Job> reply = replies.at(std::min<qsizetype>(fetchedAt.size(), replies.size()) - 1);
            if (latencyMs > 0)
                co_await Clock::shared().sleep(std::chrono::milliseconds(latencyMs), token);
            co_return reply;
        };
    }
    typename JobPoller<Job>::Apply apply()
    {
        return [this](const Job& job) { applied << job; };
    }
};

constexpr PollSchedule imageSchedule { 2500, 10000, 119, 270 };
constexpr PollSchedule videoSchedule { 5000, 15000, 119, 240 };

} // namespace

// The job poller and the demo job source on their own, with the schedules
// and status rules of both job kinds.
class JobPollerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedManualClock> scopedClock;
    ManualClock& clock() { return scopedClock->clock; }

    /// Runs one poller of a job that never ends until it gives up; returns the fetch times.
    template<typename Job> QList<qint64> runToTheEnd(const PollSchedule& schedule, const QString& status)
    {
        Script<Job> script;
        script.replies = { jobWithStatus<Job>("j", status) };
        JobPoller<Job> poller(schedule, script.fetch(), script.apply());
        poller.start("j");
        while (clock().advanceToNext()) { }
        if (poller.isPolling("j") || script.applied.size() != script.fetchedAt.size())
            return {};
        return script.fetchedAt;
    }

    /// The fetches a poller makes in the first minute when its job answers `status` every time.
    template<typename Job> int fetchesInAMinute(const QString& status)
    {
        Script<Job> script;
        script.replies = { jobWithStatus<Job>("j", status) };
        JobPoller<Job> poller(imageSchedule, script.fetch(), script.apply());
        poller.start("j");
        clock().advance(60000);
        return int(script.fetchedAt.size());
    }

private Q_SLOTS:
    void init() { scopedClock = std::make_unique<ScopedManualClock>(); }
    void cleanup() { scopedClock.reset(); }

    void scheduleRunsOutWithOneLastFetch_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<qint64>("fetch120");
        QTest::addColumn<qint64>("fetch121");
        QTest::addColumn<qint64>("end");
        // Image jobs: 2.5 s for 120 fetches, then 10 s, 270 scheduled fetches and the last one.
        QTest::newRow("image schedule") << false << 271 << 300000LL << 310000LL << 1800000LL;
        // Video jobs: 5 s for 120 fetches, then 15 s, 240 scheduled fetches and the last one.
        QTest::newRow("video schedule") << true << 241 << 600000LL << 615000LL << 2400000LL;
    }
    void scheduleRunsOutWithOneLastFetch()
    {
        QFETCH(bool, video);
        const QList<qint64> times = video ? runToTheEnd<VideoTask>(videoSchedule, "processing")
                                          : runToTheEnd<Generation>(imageSchedule, "queued");
        QVERIFY(!times.isEmpty());
        QTEST(int(times.size()), "fetches");
        const qint64 first = video ? 5000 : 2500;
        QCOMPARE(times.first(), first);
        QCOMPARE(times.at(1) - times.at(0), first);
        QTEST(times.at(119), "fetch120");
        QTEST(times.at(120), "fetch121");
        // The last two come back to back, at the end of the schedule.
        QTEST(times.last(), "end");
        QTEST(times.at(times.size() - 2), "end");
        QCOMPARE(clock().pendingSleeps(), 0);
    }

    // A job poller stops at the first status its job kind counts as final.
    void statusRuleDecidesTheEnd()
    {
        QCOMPARE(fetchesInAMinute<Generation>("rendering"), 24);
        QCOMPARE(fetchesInAMinute<VideoTask>("rendering"), 1);
        QCOMPARE(fetchesInAMinute<Generation>("processing"), 24);
        QCOMPARE(fetchesInAMinute<VideoTask>("queued"), 24);
        QCOMPARE(fetchesInAMinute<Generation>("succeeded"), 1);
        QCOMPARE(fetchesInAMinute<Generation>("cancelled"), 1);
        QCOMPARE(fetchesInAMinute<VideoTask>("Queued"), 1);
    }

    void failedFetchesAdvanceTheSchedule()
    {
        Script<Generation> script;
        script.replies = { std::nullopt, std::nullopt, std::nullopt, jobWithStatus<Generation>("j", "failed") };
        JobPoller<Generation> poller(imageSchedule, script.fetch(), script.apply());
        QVERIFY(poller.start("j"));
        QVERIFY(!poller.start("j")); // one poller per job
        clock().advance(60000);
        QCOMPARE(script.fetchedAt, (QList<qint64> { 2500, 5000, 7500, 10000 }));
        QCOMPARE(script.applied.size(), 1);
        QCOMPARE(script.applied.first().status, QStringLiteral("failed"));
        QVERIFY(poller.polledIds().isEmpty());
    }

    // A poller stopped while its fetch is on the way applies nothing, even a
    // final job; a new poller of the same job keeps its place when the old
    // one winds down.
    void stoppedPollerAppliesNothing()
    {
        Script<Generation> script;
        script.latencyMs = 1000;
        script.replies = { jobWithStatus<Generation>("j", "succeeded") };
        JobPoller<Generation> poller(imageSchedule, script.fetch(), script.apply());
        poller.start("j");
        clock().advance(2500);
        QCOMPARE(script.fetchedAt.size(), 1);
        poller.stop("j");
        QVERIFY(!poller.isPolling("j"));
        script.replies = { jobWithStatus<Generation>("j", "queued") };
        poller.start("j");
        clock().advance(1000);
        QVERIFY(script.applied.isEmpty());
        QCOMPARE(poller.polledIds(), QStringList { "j" });
        clock().advance(2500);
        QCOMPARE(script.applied.size(), 1);
        QCOMPARE(script.applied.first().status, QStringLiteral("queued"));

        poller.cancelAll();
        clock().advance(60000);
        QCOMPARE(script.applied.size(), 1);
        QCOMPARE(clock().pendingSleeps(), 0);
    }

    void destroyedPollerEndsQuietly()
    {
        Script<Generation> script;
        script.latencyMs = 1000;
        script.replies = { jobWithStatus<Generation>("j", "queued") };
        auto poller = std::make_unique<JobPoller<Generation>>(imageSchedule, script.fetch(), script.apply());
        poller->start("j");
        poller->start("k");
        clock().advance(2500);
        QCOMPARE(script.fetchedAt.size(), 2);
        poller.reset();
        clock().advance(60000);
        QVERIFY(script.applied.isEmpty());
        QCOMPARE(script.fetchedAt.size(), 2);
        QCOMPARE(clock().pendingSleeps(), 0);
    }

    // Demo jobs -------------------------------------------------------------------

    void demoStepsRunOnTheirTimers()
    {
        QList<QPair<qint64, QString>> changes;
        Generation held = jobWithStatus<Generation>("demo-1", "queued");
        DemoJobSource<Generation> source(
            { { std::chrono::milliseconds(2000), [](Generation& g) { g.status = "rendering"; } },
                { std::chrono::milliseconds(4000), [](Generation& g) { g.status = "succeeded"; } } },
            [&](const QString& id, const DemoJobSource<Generation>::Change& change) {
                change(held);
                changes.append({ clock().monotonicMs(), id + ":" + held.status });
            });
        source.start("demo-1");
        clock().advance(1000);
        source.start("demo-2");
        clock().advance(10000);
        QCOMPARE(changes,
            (QList<QPair<qint64, QString>> { { 2000, "demo-1:rendering" }, { 3000, "demo-2:rendering" },
                { 6000, "demo-1:succeeded" }, { 7000, "demo-2:succeeded" } }));

        // Stopped timers make no later step; a job started afterwards runs normally.
        changes.clear();
        source.start("demo-3");
        clock().advance(2000);
        source.cancelAll();
        source.start("demo-4");
        clock().advance(10000);
        QCOMPARE(changes,
            (QList<QPair<qint64, QString>> {
                { 13000, "demo-3:rendering" }, { 15000, "demo-4:rendering" }, { 19000, "demo-4:succeeded" } }));
        QCOMPARE(clock().pendingSleeps(), 0);
    }

    void demoIds_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::newRow("image") << "demo-";
        QTest::newRow("video") << "demo-v-";
    }
    void demoIds()
    {
        QFETCH(QString, prefix);
        const QString id = DemoJobSourceBase::newId(prefix);
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(prefix) + "[0-9A-F]{8}$").match(id).hasMatch(),
            qPrintable(id));
        QVERIFY(DemoJobSourceBase::newId(prefix) != id);
    }

    void statusWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("imageActive");
        QTest::addColumn<bool>("videoActive");
        QTest::newRow("queued") << "queued" << int(JobStatus::Queued) << true << true;
        QTest::newRow("rendering") << "rendering" << int(JobStatus::Rendering) << true << false;
        QTest::newRow("processing") << "processing" << int(JobStatus::Processing) << true << true;
        QTest::newRow("succeeded") << "succeeded" << int(JobStatus::Succeeded) << false << false;
        QTest::newRow("failed") << "failed" << int(JobStatus::Failed) << false << false;
        QTest::newRow("another word") << "cancelled" << int(JobStatus::Other) << false << false;
        QTest::newRow("case matters") << "Queued" << int(JobStatus::Other) << false << false;
        QTest::newRow("no trimming") << "queued " << int(JobStatus::Other) << false << false;
        QTest::newRow("empty") << "" << int(JobStatus::Other) << false << false;
    }
    void statusWords()
    {
        QFETCH(QString, word);
        QFETCH(int, status);
        QFETCH(bool, imageActive);
        QFETCH(bool, videoActive);
        QCOMPARE(int(JobStatuses::parse(word)), status);
        QCOMPARE(jobWithStatus<Generation>("g", word).isActive(), imageActive);
        QCOMPARE(jobWithStatus<VideoTask>("v", word).isActive(), videoActive);
        QCOMPARE(JobStatuses::isTerminal(JobStatuses::parse(word)), !imageActive);
        if (JobStatus(status) != JobStatus::Other)
            QCOMPARE(JobStatuses::word(JobStatus(status)), word);
    }
};

SORVEX_TEST_MAIN(JobPollerTest)
#include "tst_jobpoller.moc"
