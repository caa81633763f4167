#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Shared/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

// What the image and the video job stores do alike, one table over both.

namespace {

enum class Kind { Image, Video };

/// How the service speaks of the jobs of one kind.
struct Vocab {
    QString listPath;
    QString submitPath;
    /// The wait before a poller's first fetch.
    qint64 firstGapMs = 0;
    /// A status of a job under way besides "queued".
    QString working;
    /// A status of a finished job besides "succeeded".
    QString otherFinished;
    int statusRole = 0;
    std::function<QJsonObject(const QString& id, const QString& status)> job;
    std::function<QJsonObject(const QList<QJsonObject>& jobs)> list;
    /// The reply to a submit that made job `id`.
    std::function<QJsonObject(const QString& id)> submitted;
    /// A copy of `id` that ended with `status` and brought its result, which
    /// an announcement names as `result`.
    std::function<QJsonObject(const QString& id, const QString& status)> done;
    QString result;

    [[nodiscard]] QString path(const QString& id) const { return jobPrefix + id; }
    QString jobPrefix;
};

Vocab imageVocab()
{
    Vocab v;
    v.listPath = v.submitPath = QStringLiteral("/api/generate");
    v.jobPrefix = QStringLiteral("/api/generate/");
    v.firstGapMs = GenerationStore::fastIntervalMs;
    v.working = QStringLiteral("rendering");
    v.otherFinished = QStringLiteral("failed");
    v.statusRole = GenerationStore::StatusRole;
    v.job = [](const QString& id, const QString& status) { return FakeImage::job(id, status); };
    v.list = FakeImage::list;
    v.submitted = [](const QString& id) {
        return QJsonObject { { "generationId", id }, { "status", "queued" }, { "creditsFrozen", 10 },
            { "demo", false } };
    };
    v.done = [](const QString& id, const QString& status) { return FakeImage::job(id, status, { "/media/a.png" }); };
    v.result = QStringLiteral("/media/a.png");
    return v;
}

Vocab videoVocab()
{
    Vocab v;
    v.listPath = QStringLiteral("/api/video");
    v.submitPath = QStringLiteral("/api/video/generate");
    v.jobPrefix = QStringLiteral("/api/video/");
    v.firstGapMs = VideoStore::fastIntervalMs;
    v.working = QStringLiteral("processing");
    // Video jobs know no "rendering": it is as final as any other word.
    v.otherFinished = QStringLiteral("rendering");
    v.statusRole = VideoStore::StatusRole;
    v.job = FakeVideo::task;
    v.list = FakeVideo::list;
    v.submitted = [](const QString& id) { return FakeVideo::submitted(id, 225); };
    v.done = [](const QString& id, const QString& status) {
        QJsonObject job = FakeVideo::task(id, status);
        job.insert("videoUrl", "/media/" + id + ".mp4");
        return job;
    };
    v.result = QStringLiteral("/media/j-1.mp4");
    return v;
}

QStringList idsOf(const GenerationStore& store)
{
    QStringList ids;
    for (const Generation& job : store.generations())
        ids << job.id;
    return ids;
}

QStringList idsOf(const VideoStore& store)
{
    QStringList ids;
    for (const VideoTask& job : store.tasks())
        ids << job.id;
    return ids;
}

QCoro::Task<> deleteFrom(GenerationStore& store, Generation job)
{
    return store.deleteGeneration(std::move(job), false);
}

QCoro::Task<> deleteFrom(VideoStore& store, VideoTask job)
{
    return store.deleteTask(std::move(job), false);
}

/// One announcement of a job that ended, at the clock's time.
struct Announced {
    qint64 at = 0;
    QString id;
    QString status;
    QString result; // the pictures or the video it brought
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class JobStoresTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    std::unique_ptr<GenerationStore> images;
    std::unique_ptr<VideoStore> videos;
    QStringList terminal; // ids posted as terminal, images and videos alike
    QList<Announced> announced; // the same posts, in full
    QObject observerContext;
    std::unique_ptr<QAbstractItemModelTester> imageTester;
    std::unique_ptr<QAbstractItemModelTester> videoTester;

    ManualClock& manual() { return fixture->clock(); }
    FakeService& service() { return fixture->service; }

    /// Runs `check` on the store of `kind` with the words of its service.
    template<typename Check> void onStore(Kind kind, Check check)
    {
        if (kind == Kind::Image)
            check(*images, imageVocab());
        else
            check(*videos, videoVocab());
    }

    template<typename Store> void loadList(Store& store, const Vocab& v, const QList<QJsonObject>& jobs)
    {
        service().route("GET", v.listPath, FakeReply::ok(v.list(jobs)));
        awaitTask(store.refresh(false));
    }

    /// Advances to a poller's next wake-up; the poller must be asleep.
    void wakeNext()
    {
        QVERIFY(waitUntil([&] { return manual().pendingSleeps() > 0; }));
        manual().advanceToNext();
    }

    /// Lets time run on for a minute, then checks that `path` was fetched
    /// only `before` times and that no poller waits.
    bool quietAbout(const QString& path, int before)
    {
        if (!fixture->sync())
            return false;
        manual().advance(60000);
        if (!fixture->sync())
            return false;
        return service().count("GET", path) == before && manual().pendingSleeps() == 0;
    }

    static void addKindRows()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("image") << Kind::Image;
        QTest::newRow("video") << Kind::Video;
    }

    /// Submits a draft with `prompt` to the store of `kind`; the job's id.
    QCoro::Task<QString> submit(Kind kind, bool demo, QString prompt)
    {
        if (kind == Kind::Image) {
            CreateDraft draft;
            draft.setPrompt(prompt);
            const Generation job = co_await images->submit(&draft, demo);
            co_return job.id;
        }
        VideoDraft draft;
        draft.setPrompt(prompt);
        const VideoTask job = co_await videos->submit(&draft, demo);
        co_return job.id;
    }

    [[nodiscard]] int rowCount(Kind kind) const
    {
        return kind == Kind::Image ? images->rowCount() : videos->rowCount();
    }
    [[nodiscard]] QStringList polledIds(Kind kind) const
    {
        return kind == Kind::Image ? images->polledIds() : videos->polledIds();
    }
    [[nodiscard]] QString status(Kind kind, const QString& id) const
    {
        if (kind == Kind::Image)
            return images->job(id) ? images->job(id)->status : QString();
        return videos->job(id) ? videos->job(id)->status : QString();
    }
    void resetForSessionEnd(Kind kind)
    {
        if (kind == Kind::Image)
            images->resetForSessionEnd();
        else
            videos->resetForSessionEnd();
    }

private Q_SLOTS:
    void initTestCase()
    {
        NotificationCenter::shared().observe(
            NRNotification::generationTerminal, &observerContext, [this](const QVariant& payload) {
                const Generation job = payload.value<Generation>();
                terminal.append(job.id);
                announced.append({ manual().monotonicMs(), job.id, job.status, job.images.join(u',') });
            });
        NotificationCenter::shared().observe(
            NRNotification::videoTaskTerminal, &observerContext, [this](const QVariant& payload) {
                QVERIFY(payload.metaType() == QMetaType::fromType<VideoTask>());
                const VideoTask job = payload.value<VideoTask>();
                terminal.append(job.id);
                announced.append({ manual().monotonicMs(), job.id, job.status, job.videoUrl.value_or(QString()) });
            });
    }

    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        images = std::make_unique<GenerationStore>(nullptr);
        images->setLaunchArguments({});
        videos = std::make_unique<VideoStore>(nullptr);
        videos->setLaunchArguments({});
        imageTester = std::make_unique<QAbstractItemModelTester>(
            images.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        videoTester = std::make_unique<QAbstractItemModelTester>(
            videos.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        terminal.clear();
        announced.clear();
    }

    void cleanup()
    {
        imageTester.reset();
        videoTester.reset();
        images.reset();
        videos.reset();
        fixture.reset();
    }

    // A refused submit reaches the caller as the service said it, and leaves
    // the store and the draft as they were.
    void submitFailureReachesTheCaller_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("image: insufficient credits") << Kind::Image << 402 << "积分不足";
        QTest::newRow("image: server error") << Kind::Image << 500 << "服务繁忙";
        QTest::newRow("video: insufficient credits") << Kind::Video << 402 << "请先充值";
        QTest::newRow("video: server error") << Kind::Video << 500 << "服务繁忙";
    }
    void submitFailureReachesTheCaller()
    {
        QFETCH(Kind, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString path
            = kind == Kind::Image ? QStringLiteral("/api/generate") : QStringLiteral("/api/video/generate");
        fixture->service.route("POST", path, FakeReply::fail(status, message));
        std::optional<APIError> error;
        if (kind == Kind::Image) {
            CreateDraft draft;
            draft.setPrompt("p");
            draft.setLastIdentityAnchor(QStringLiteral("earlier"));
            error = awaitError(images->submit(&draft, false));
            QCOMPARE(draft.prompt(), QStringLiteral("p"));
            QCOMPARE(draft.lastIdentityAnchor(), QStringLiteral("earlier"));
        } else {
            VideoDraft draft;
            draft.setPrompt("p");
            error = awaitError(videos->submit(&draft, false));
            QCOMPARE(draft.prompt(), QStringLiteral("p"));
        }
        QVERIFY(error);
        QCOMPARE(error->kind, APIError::Kind::Service);
        QCOMPARE(error->status, status);
        QCOMPARE(error->message, message);
        QCOMPARE(rowCount(kind), 0);
        QVERIFY(polledIds(kind).isEmpty());
    }

    // The service takes a submit, makes the job and closes the kept-alive
    // connection without a word, once or every time. Each submit reaches it
    // once; the caller is told the outcome is unknown, and the list, read
    // again, shows the job the service made and follows it.
    void lostSubmitIsSentOnceAndTheListShowsTheJob_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("always");
        for (const Kind kind : { Kind::Image, Kind::Video }) {
            const char* name = kind == Kind::Image ? "image" : "video";
            QTest::addRow("%s, dropped once", name) << kind << false;
            QTest::addRow("%s, dropped always", name) << kind << true;
        }
    }
    void lostSubmitIsSentOnceAndTheListShowsTheJob()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, always);
        onStore(kind, [&](auto& store, const Vocab& v) {
            loadList(store, v, { v.job("old", "succeeded") });
            QList<QJsonObject> made;
            service().routeHandler("GET", v.listPath, [&](const RecordedRequest&) {
                QList<QJsonObject> jobs = made;
                jobs.append(v.job("old", "succeeded"));
                return FakeReply::ok(v.list(jobs));
            });
            service().routeHandler("POST", v.submitPath, [&](const RecordedRequest&) {
                const QString id = QStringLiteral("made-%1").arg(made.size() + 1);
                made.prepend(v.job(id, "queued"));
                const bool dropped = always || made.size() == 1;
                return dropped ? FakeReply::unanswered() : FakeReply::ok(v.submitted(id));
            });

            const std::optional<APIError> error = awaitError(submit(kind, false, QStringLiteral("灯塔")));
            QVERIFY(fixture->sync());
            QCOMPARE(service().count("POST", v.submitPath), 1);
            QVERIFY(error);
            QCOMPARE(error->kind, APIError::Kind::Unanswered);
            QCOMPARE(error->message,
                QStringLiteral("网络中断，提交已发出但未收到答复；若任务已创建，会出现在作品列表中，请确认后再提交"));
            QCOMPARE(error->message, JobListModel::submitUnansweredText);
            // The list was read again before the caller heard of it.
            QCOMPARE(idsOf(store), QStringList({ "made-1", "old" }));
            QCOMPARE(polledIds(kind), QStringList({ "made-1" }));
            QVERIFY(!store.lastError());

            // Asking again sends it again, once.
            const std::optional<APIError> again = awaitError(submit(kind, false, QStringLiteral("灯塔")));
            QVERIFY(fixture->sync());
            QCOMPARE(service().count("POST", v.submitPath), 2);
            QCOMPARE(bool(again), always);
            QCOMPARE(idsOf(store).first(), QStringLiteral("made-2"));
        });
    }

    // Loading ---------------------------------------------------------------

    // Every active job of a list gets one poller, a job followed already no
    // second one, and the same list again starts none.
    void refreshStartsOnePollerPerActiveJob_data() { addKindRows(); }
    void refreshStartsOnePollerPerActiveJob()
    {
        QFETCH(Kind, kind);
        onStore(kind, [&](auto& store, const Vocab& v) {
            service().route("GET", v.path("j-1"), FakeReply::ok(v.job("j-1", "queued")));
            service().route("GET", v.path("j-3"), FakeReply::ok(v.job("j-3", v.working)));
            store.startPolling("j-1", false);
            const QList<QJsonObject> jobs { v.job("j-1", "queued"), v.job("j-2", "succeeded"), v.job("j-3", v.working),
                v.job("j-4", v.otherFinished) };
            loadList(store, v, jobs);
            QCOMPARE(idsOf(store), (QStringList { "j-1", "j-2", "j-3", "j-4" }));
            QCOMPARE(store.activeCount(), 2);
            QCOMPARE(store.active().size(), 2);
            QCOMPARE(store.finished().size(), 2);
            QStringList polled = store.polledIds();
            polled.sort();
            QCOMPARE(polled, (QStringList { "j-1", "j-3" }));
            QCOMPARE(manual().pendingSleeps(), 2);

            loadList(store, v, jobs);
            QCOMPARE(manual().pendingSleeps(), 2);
            manual().advance(v.firstGapMs);
            QVERIFY(waitUntil([&] { return service().requests().size() == 4; }));
            QVERIFY(fixture->sync());
            QCOMPARE(service().count("GET", v.path("j-1")), 1);
            QCOMPARE(service().count("GET", v.path("j-3")), 1);
            QCOMPARE(service().count("GET", v.listPath), 2);
        });
    }

    // A failed load tells its error; of two overlapping loads the newer one's
    // list shows, the older one's jobs are never followed, and a success
    // clears the error.
    void newestRefreshWinsAndSuccessClearsTheError_data() { addKindRows(); }
    void newestRefreshWinsAndSuccessClearsTheError()
    {
        QFETCH(Kind, kind);
        onStore(kind, [&](auto& store, const Vocab& v) {
            QSignalSpy finished(&store, &JobListModel::refreshFinished);
            service().route("GET", v.listPath, FakeReply::fail(500, "服务繁忙"));
            awaitTask(store.refresh(false));
            QCOMPARE(store.lastError().value_or(QString()), QStringLiteral("服务繁忙"));
            QVERIFY(!store.isLoading());
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.first().at(0).toBool(), false);

            const FakeReply older = FakeReply::ok(v.list({ v.job("older", "queued") })).heldBack();
            service().routeSequence(
                "GET", v.listPath, { older, FakeReply::ok(v.list({ v.job("newer", "succeeded") })) });
            auto first = store.refresh(false);
            QVERIFY(service().waitForHeld("GET", v.listPath));
            QVERIFY(store.isLoading());
            awaitTask(store.refresh(false));
            service().release("GET", v.listPath);
            awaitTask(std::move(first));
            QVERIFY(fixture->sync());
            QCOMPARE(idsOf(store), QStringList { "newer" });
            QVERIFY(store.polledIds().isEmpty()); // the older list's queued job was never seen
            QVERIFY(!store.lastError());
            QVERIFY(!store.isLoading());
            QCOMPARE(finished.count(), 2);
            QCOMPARE(finished.last().at(0).toBool(), true);
        });
    }

    // Polling -----------------------------------------------------------------

    // A job that ends is announced once, with what it brought, on its own
    // row; an unchanged copy announces nothing.
    void terminalStatusIsAnnouncedOnce_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("status");
        QTest::newRow("image: succeeded") << Kind::Image << "succeeded";
        QTest::newRow("image: failed") << Kind::Image << "failed";
        QTest::newRow("image: word outside the vocabulary") << Kind::Image << "cancelled";
        QTest::newRow("video: succeeded") << Kind::Video << "succeeded";
        QTest::newRow("video: failed") << Kind::Video << "failed";
        QTest::newRow("video: rendering") << Kind::Video << "rendering";
    }
    void terminalStatusIsAnnouncedOnce()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, status);
        onStore(kind, [&](auto& store, const Vocab& v) {
            loadList(store, v, { v.job("j-0", "succeeded"), v.job("j-1", "queued"), v.job("j-2", "succeeded") });
            QCOMPARE(store.polledIds(), QStringList { "j-1" });
            QCOMPARE(store.activeCount(), 1);
            const QString path = v.path("j-1");
            service().routeSequence("GET", path,
                { FakeReply::ok(v.job("j-1", "queued")), FakeReply::ok(v.job("j-1", v.working)),
                    FakeReply::ok(v.done("j-1", status)) });
            QSignalSpy changes(&store, &QAbstractItemModel::dataChanged);
            QSignalSpy resets(&store, &QAbstractItemModel::modelReset);
            for (int fetch = 1; fetch <= 3; ++fetch) {
                wakeNext();
                QVERIFY(waitUntil([&] { return service().count("GET", path) == fetch; }));
            }
            QVERIFY(waitUntil([&] { return store.polledIds().isEmpty(); }));
            QCOMPARE(announced.size(), 1);
            QCOMPARE(announced.first().at, 3 * v.firstGapMs);
            QCOMPARE(announced.first().status, status);
            QCOMPARE(announced.first().result, v.result);
            QCOMPARE(manual().pendingSleeps(), 0);
            QCOMPARE(changes.count(), 2);
            for (const QList<QVariant>& change : changes) {
                QCOMPARE(change.at(0).toModelIndex().row(), 1);
                QCOMPARE(change.at(1).toModelIndex().row(), 1);
            }
            QCOMPARE(resets.count(), 0);
            QCOMPARE(store.activeCount(), 0);
            QCOMPARE(store.data(store.index(1), v.statusRole).toString(), status);
            QVERIFY(quietAbout(path, 3));
        });
    }

    // A cancelled poller stops at once: no pending fetch, no last fetch,
    // nothing applied, even with its fetch on the way; a fresh poller of the
    // same job keeps its place when the old one ends late.
    void cancelledPollerAppliesNothing_data() { addKindRows(); }
    void cancelledPollerAppliesNothing()
    {
        QFETCH(Kind, kind);
        onStore(kind, [&](auto& store, const Vocab& v) {
            loadList(store, v, { v.job("j-1", "queued"), v.job("j-2", "queued") });
            QCOMPARE(manual().pendingSleeps(), 2);
            store.cancelAllPolling();
            QVERIFY(store.polledIds().isEmpty());
            QCOMPARE(manual().pendingSleeps(), 0);
            QVERIFY(quietAbout(v.path("j-1"), 0));
            QVERIFY(quietAbout(v.path("j-2"), 0));

            // Cancelled with its fetch on the way: the reply is dropped.
            const QString path = v.path("j-1");
            store.startPolling("j-1", false);
            service().route("GET", path, FakeReply::ok(v.done("j-1", "succeeded")).heldBack());
            wakeNext();
            QVERIFY(service().waitForHeld("GET", path));
            store.cancelAllPolling();
            service().release("GET", path);
            QVERIFY(quietAbout(path, 1));
            QCOMPARE(store.job("j-1")->status, QStringLiteral("queued"));

            // Again, and a fresh poller starts before the old reply comes.
            store.startPolling("j-1", false);
            wakeNext();
            QVERIFY(service().waitForHeld("GET", path));
            store.cancelAllPolling();
            store.startPolling("j-1", false);
            service().release("GET", path);
            QVERIFY(fixture->sync());
            QCOMPARE(store.polledIds(), QStringList { "j-1" });
            QCOMPARE(store.job("j-1")->status, QStringLiteral("queued"));
            QVERIFY(terminal.isEmpty());
            QCOMPARE(store.rowCount(), 2); // the list stays
            service().route("GET", path, FakeReply::ok(v.done("j-1", "succeeded")));
            wakeNext();
            QVERIFY(waitUntil([&] { return store.polledIds().isEmpty(); }));
            QCOMPARE(terminal, QStringList { "j-1" });
        });
    }

    // Publish and delete ------------------------------------------------------

    // The list takes the value the service confirms, not the one asked for;
    // a refusal changes nothing.
    void publishTakesTheConfirmedValue_data() { addKindRows(); }
    void publishTakesTheConfirmedValue()
    {
        QFETCH(Kind, kind);
        onStore(kind, [&](auto& store, const Vocab& v) {
            loadList(store, v, { v.job("j-1", "succeeded") });
            const QString path = v.path("j-1") + "/publish";
            const auto confirms = [&](bool isPublic) {
                service().route("POST", path, FakeReply::ok(QJsonObject { { "id", "j-1" }, { "isPublic", isPublic } }));
            };
            const auto first
                = [&] { return store.get(0).template value<typename decltype(store.active())::value_type>(); };
            confirms(false);
            awaitTask(store.setPublished(first(), true, false));
            QCOMPARE(service().requestsTo("POST", path).first().jsonBody(), (QJsonObject { { "published", true } }));
            QCOMPARE(first().isPublic, std::optional<bool>(false));
            confirms(true);
            awaitTask(store.setPublished(first(), true, false));
            QCOMPARE(first().isPublic, std::optional<bool>(true));

            service().route("POST", path, FakeReply::fail(403, "不可发布"));
            QCOMPARE(awaitError(store.setPublished(first(), false, false))->message, QStringLiteral("不可发布"));
            QCOMPARE(first().isPublic, std::optional<bool>(true));
        });
    }

    // A refused delete keeps every copy; an accepted one removes every copy
    // and stops the poller, whose late reply, the running clock and a list
    // that still carries the job all leave it gone.
    void deleteStopsThePollerAndTheJobStaysGone_data() { addKindRows(); }
    void deleteStopsThePollerAndTheJobStaysGone()
    {
        QFETCH(Kind, kind);
        onStore(kind, [&](auto& store, const Vocab& v) {
            loadList(store, v, { v.job("j-1", "queued"), v.job("j-2", "succeeded"), v.job("j-1", "failed") });
            const QString path = v.path("j-1");
            const auto first
                = [&] { return store.get(0).template value<typename decltype(store.active())::value_type>(); };
            service().route("DELETE", path, FakeReply::fail(500, "删除失败"));
            QCOMPARE(awaitError(deleteFrom(store, first()))->message, QStringLiteral("删除失败"));
            QCOMPARE(store.rowCount(), 3);
            QCOMPARE(store.polledIds(), QStringList { "j-1" });

            service().route("GET", path, FakeReply::ok(v.done("j-1", "succeeded")).heldBack());
            service().route("DELETE", path, FakeReply::okEmpty());
            wakeNext();
            QVERIFY(service().waitForHeld("GET", path));
            awaitTask(deleteFrom(store, first())); // the poll still on its way
            QCOMPARE(idsOf(store), QStringList { "j-2" });
            QVERIFY(store.polledIds().isEmpty());
            QCOMPARE(service().count("DELETE", path), 2);
            // The poll's reply comes after all, and the clock runs on:
            // neither brings the job back or asks again.
            service().release("GET", path);
            QVERIFY(quietAbout(path, 1));
            QCOMPARE(idsOf(store), QStringList { "j-2" });
            QVERIFY(terminal.isEmpty());
            // Nor does a list that still carries it.
            loadList(store, v, { v.job("j-1", "queued"), v.job("j-2", "succeeded") });
            QCOMPARE(idsOf(store), QStringList { "j-2" });
            QVERIFY(store.polledIds().isEmpty());
        });
    }

    // Session end --------------------------------------------------------------

    // The session's end empties the store, its error and its flag, stops
    // every poller and aborts the list load, the submit and the poll on
    // their way: none of their replies, nor the clock, brings anything back.
    void sessionEndLeavesNothingBehind_data() { addKindRows(); }
    void sessionEndLeavesNothingBehind()
    {
        QFETCH(Kind, kind);
        onStore(kind, [&](auto& store, const Vocab& v) {
            loadList(store, v, { v.job("j-1", "queued") });
            service().route("GET", v.listPath, FakeReply::fail(500, "服务繁忙"));
            awaitTask(store.refresh(false));
            QVERIFY(store.lastError());
            service().route("GET", v.listPath, FakeReply::ok(v.list({ v.job("j-1", "queued") })).heldBack());
            service().route("POST", v.submitPath, FakeReply::ok(v.submitted("j-2")).heldBack());
            service().route("GET", v.path("j-1"), FakeReply::ok(v.done("j-1", "succeeded")).heldBack());
            QSignalSpy finished(&store, &JobListModel::refreshFinished);
            wakeNext();
            QVERIFY(service().waitForHeld("GET", v.path("j-1")));
            auto load = store.refresh(false);
            using Draft = std::conditional_t<std::is_same_v<std::remove_reference_t<decltype(store)>, GenerationStore>,
                CreateDraft, VideoDraft>;
            Draft draft;
            draft.setPrompt("p");
            auto submitted = store.submit(&draft, false);
            QVERIFY(service().waitForHeld("GET", v.listPath));
            QVERIFY(service().waitForHeld("POST", v.submitPath));
            QVERIFY(store.isLoading());

            store.resetForSessionEnd();
            QCOMPARE(store.rowCount(), 0);
            QCOMPARE(store.activeCount(), 0);
            QVERIFY(store.polledIds().isEmpty());
            QVERIFY(!store.isLoading());
            QVERIFY(!store.lastError());
            const std::optional<APIError> error = awaitError(std::move(submitted));
            QVERIFY(error && error->cancelled);
            awaitTask(std::move(load));
            service().release("GET", v.listPath);
            service().release("POST", v.submitPath);
            service().release("GET", v.path("j-1"));
            QVERIFY(quietAbout(v.path("j-1"), 1));
            QCOMPARE(service().count("GET", v.path("j-2")), 0);
            QCOMPARE(store.rowCount(), 0);
            QVERIFY(terminal.isEmpty());
            QCOMPARE(finished.count(), 0);
            QCOMPARE(draft.prompt(), QStringLiteral("p"));
        });
    }

    // The session's end stops the demo timers and empties the store; the next
    // session's demo jobs run on their own timers as usual.
    void sessionEndStopsDemoTimers_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("developsAfterMs");
        QTest::addColumn<int>("sleeps"); // the demo timers of one job; -1: not counted
        QTest::newRow("image") << Kind::Image << qint64(6000) << 1;
        QTest::newRow("video") << Kind::Video << qint64(VideoStore::demoCompletionMs) << -1;
    }
    void sessionEndStopsDemoTimers()
    {
        QFETCH(Kind, kind);
        QFETCH(qint64, developsAfterMs);
        QFETCH(int, sleeps);
        awaitTask(submit(kind, true, "a"));
        if (sleeps >= 0)
            QCOMPARE(manual().pendingSleeps(), sleeps);
        resetForSessionEnd(kind);
        QCOMPARE(manual().pendingSleeps(), 0);
        QCOMPARE(rowCount(kind), 0);
        const QString next = awaitTask(submit(kind, true, "a"));
        manual().advance(developsAfterMs);
        QCOMPARE(status(kind, next), QStringLiteral("succeeded"));
        QCOMPARE(terminal, QStringList { next });
    }
};

SORVEX_TEST_MAIN(JobStoresTest)
#include "tst_jobstores.moc"
