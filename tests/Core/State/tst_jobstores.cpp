#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Shared/NotificationCenter.h"

#include <QStringList>

#include <memory>

// What the image and the video job stores do alike, one table over both.

namespace {

enum class Kind { Image, Video };

} // namespace

Q_DECLARE_METATYPE(Kind)

class JobStoresTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    std::unique_ptr<GenerationStore> images;
    std::unique_ptr<VideoStore> videos;
    QStringList terminal; // ids posted as terminal, images and videos alike
    QObject observerContext;

    ManualClock& manual() { return fixture->clock(); }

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
        NotificationCenter::shared().observe(NRNotification::generationTerminal, &observerContext,
            [this](const QVariant& payload) { terminal.append(payload.value<Generation>().id); });
        NotificationCenter::shared().observe(NRNotification::videoTaskTerminal, &observerContext,
            [this](const QVariant& payload) { terminal.append(payload.value<VideoTask>().id); });
    }

    void init()
    {
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        images = std::make_unique<GenerationStore>(nullptr);
        images->setLaunchArguments({});
        videos = std::make_unique<VideoStore>(nullptr);
        videos->setLaunchArguments({});
        terminal.clear();
    }

    void cleanup()
    {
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
