/*
 * Drives DramaPlayerController with scripted backends instead of real media, and checks both the
 * state it reports and the orders it gives. init() installs a factory that numbers the backends
 * from 1 and keeps a pointer to each; the backends write what they are told into one log owned by
 * the test object, so the record outlasts them. A test sets an item, shows the player, emits ready
 * or failed by hand and then reads state and log. Nothing plays or reports by itself, so each
 * change of state can be tied to the step before it.
 */
#include "TestMain.h"

#include "Core/Media/VideoPlayerController.h"
#include "Features/Drama/DramaPlayerController.h"

#include <QPointer>
#include <QSignalSpy>

namespace {

/// What the fake players were told, kept after they are gone.
struct PlayerLog {
    QStringList calls;
    // Backend number n sits at index n - 1. A destroyed backend leaves a null pointer in its
    // place, so the numbering holds and a test can see that it is gone.
    QList<QPointer<VideoPlayerBackend>> players;
};

class FakeBackend final : public VideoPlayerBackend
{
public:
    explicit FakeBackend(PlayerLog* log, int number)
        : m_log(log)
        , m_number(number)
    {
    }
    ~FakeBackend() override { m_log->calls << QStringLiteral("gone %1").arg(m_number); }
    void load(const QUrl& url) override { m_log->calls << QStringLiteral("load %1 %2").arg(m_number).arg(url.path()); }
    void play() override { m_log->calls << QStringLiteral("play %1").arg(m_number); }
    void pause() override { m_log->calls << QStringLiteral("pause %1").arg(m_number); }
    void setVideoOutput(QObject*) override { }
    void setAudible(bool audible) override
    {
        // Only turning the sound on is logged, so the exact call lists below need no entry for
        // muting.
        if (audible)
            m_log->calls << QStringLiteral("sound %1").arg(m_number);
    }

private:
    PlayerLog* m_log;
    int m_number;
};

// An empty url puts a null pointer value under "url" instead of an empty QUrl; the key itself
// stays in the map.
QVariantMap item(const QString& url, bool demoMarker = false)
{
    return { { "url", url.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(QUrl(url)) },
        { "demoMarker", demoMarker }, { "title", "镜 1 · 视频" }, { "placeholderPrompt", "雨夜" } };
}

} // namespace

// The player sheet's playback on scripted players.
class DramaPlayerTest : public QObject
{
    Q_OBJECT

    PlayerLog log;

    // The backend must still be alive: after a retry or a close its entry is null and could not be
    // dereferenced.
    void emitReady(int number) { Q_EMIT log.players.at(number - 1)->ready(); }

private Q_SLOTS:
    void init()
    {
        log = {};
        // The factory holds this test object and its log, which is why cleanup() takes it out
        // again.
        VideoPlayerController::setBackendFactory([this] {
            auto backend = std::make_unique<FakeBackend>(&log, int(log.players.size()) + 1);
            log.players << backend.get();
            return std::unique_ptr<VideoPlayerBackend>(std::move(backend));
        });
    }
    void cleanup() { VideoPlayerController::setBackendFactory({}); }

    void placeholderMakesNoPlayer_data()
    {
        QTest::addColumn<QVariantMap>("given");
        QTest::newRow("demo media with an address") << item("http://h/v.mp4", true);
        QTest::newRow("no address") << item("");
    }

    void placeholderMakesNoPlayer()
    {
        QFETCH(QVariantMap, given);
        DramaPlayerController player;
        player.setItem(given);
        player.show();
        QCOMPARE(player.state(), DramaPlayerController::State::Placeholder);
        QVERIFY(!player.hasPlayer());
        QVERIFY(log.players.isEmpty());
    }

    // Loading, then playing once ready; a failure after playing shows the
    // failure; "重试" makes a new player and the old one's late report counts
    // for nothing.
    void readyPlaysFailedRetries()
    {
        DramaPlayerController player;
        player.setItem(item("http://h/v.mp4"));
        QCOMPARE(player.state(), DramaPlayerController::State::Loading);
        player.show();
        QCOMPARE(player.state(), DramaPlayerController::State::Loading);
        // The whole list is compared, so a play before ready or a second load would fail here.
        QCOMPARE(log.calls, QStringList({ "sound 1", "load 1 /v.mp4" }));
        emitReady(1);
        QCOMPARE(player.state(), DramaPlayerController::State::Ready);
        QCOMPARE(log.calls.last(), "play 1");
        Q_EMIT log.players.at(0)->failed();
        QCOMPARE(player.state(), DramaPlayerController::State::Failed);

        player.retry();
        QCOMPARE(player.state(), DramaPlayerController::State::Loading);
        QVERIFY(log.calls.contains("gone 1"));
        QVERIFY(log.players.at(0).isNull());
        // With "gone 1" already in the log, a load as the last entry proves the old backend went
        // before the new one loaded.
        QCOMPARE(log.calls.last(), "load 2 /v.mp4");
        emitReady(2);
        QCOMPARE(log.calls.count("play 2"), 1);
        // A repeated ready must not start playback again, so the count stays at 1.
        emitReady(2);
        QCOMPARE(log.calls.count("play 2"), 1);
    }

    // Closing while loading: the player goes, and nothing plays afterwards.
    void closeWhileLoadingNeverPlays()
    {
        DramaPlayerController player;
        player.setItem(item("http://h/v.mp4"));
        player.show();
        QPointer<VideoPlayerBackend> first = log.players.at(0);
        player.close();
        QVERIFY(!player.hasPlayer());
        QVERIFY(first.isNull());
        QVERIFY(!log.calls.join(',').contains("play"));
        // Closing does not reset the state: it still reads Loading though there is no player any
        // more.
        QCOMPARE(player.state(), DramaPlayerController::State::Loading);
    }

    // An address that cannot be played fails at once, without a player that loads.
    void unplayableAddressFails()
    {
        DramaPlayerController player;
        player.setItem(item("ftp://h/v.mp4"));
        player.show();
        QCOMPARE(player.state(), DramaPlayerController::State::Failed);
        // A backend may have been made; what counts is that it was never told to load.
        QVERIFY(!log.calls.join(',').contains("load"));
    }
};

SORVEX_TEST_MAIN(DramaPlayerTest)
#include "tst_dramaplayer.moc"
