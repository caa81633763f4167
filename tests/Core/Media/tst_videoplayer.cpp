#include "TestMain.h"

#include "ClipServer.h"
#include "FakeVoice.h"
#include "QmlHarness.h"

#include "Core/Media/VideoPlayerController.h"
#include "Core/Voice/AudioCapture.h"

#include <QAudioOutput>
#include <QDirIterator>
#include <QFile>
#include <QMediaPlayer>
#include <QQmlExtensionPlugin>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
/// A player that reports what the test tells it.
class ScriptedBackend final : public VideoPlayerBackend
{
public:
    QStringList calls;
    void load(const QUrl& url) override { calls << QStringLiteral("load ") + url.path(); }
    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void setVideoOutput(QObject*) override { }
    void becomeReady() { Q_EMIT ready(); }
    void fail() { Q_EMIT failed(); }
};

/// The media player under `root`: made in QML, or by a player controller.
QMediaPlayer* mediaPlayerIn(QObject* root)
{
    if (auto* player = root->findChild<QMediaPlayer*>())
        return player;
    for (auto* controller : root->findChildren<VideoPlayerController*>()) {
        if (controller->backend()) {
            if (auto* player = controller->backend()->findChild<QMediaPlayer*>())
                return player;
        }
    }
    return nullptr;
}
} // namespace

// The real media player, headless and silent, on a small clip served over
// HTTP; and on an address that answers 404.
class VideoPlayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { VideoPlayerController::setBackendFactory({}); }

    // `play` on a player still loading plays it once it is ready; a new
    // address, a failure or leaving the screen drops the wish.
    void playWaitsUntilReady_data()
    {
        QTest::addColumn<QString>("between"); // what happens before the player is ready
        QTest::addColumn<bool>("plays");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("another address") << QStringLiteral("address") << false;
        QTest::newRow("a failure") << QStringLiteral("failure") << false;
        QTest::newRow("the stage hidden") << QStringLiteral("hidden") << false;
    }
    void playWaitsUntilReady()
    {
        QFETCH(QString, between);
        QFETCH(bool, plays);
        QList<ScriptedBackend*> made;
        VideoPlayerController::setBackendFactory([&made] {
            auto backend = std::make_unique<ScriptedBackend>();
            made << backend.get();
            return backend;
        });
        VideoPlayerController player;
        player.setSource(QUrl(QStringLiteral("http://127.0.0.1:9/a.mp4")));
        player.play();
        QVERIFY(!player.playing());
        if (between == QLatin1String("address"))
            player.setSource(QUrl(QStringLiteral("http://127.0.0.1:9/b.mp4")));
        else if (between == QLatin1String("failure"))
            made.last()->fail();
        else if (between == QLatin1String("hidden"))
            player.stageHidden();
        made.last()->becomeReady();
        QCOMPARE(player.playing(), plays);
        QCOMPARE(made.last()->calls.contains(QStringLiteral("play")), plays);
        // Once ready, `play` plays at once, and again after a pause.
        player.play();
        QVERIFY(player.playing());
        player.togglePlay();
        player.play();
        QVERIFY(player.playing());
    }

    void playerLoads_data()
    {
        QTest::addColumn<bool>("found");
        QTest::newRow("the clip gets ready") << true;
        QTest::newRow("a 404 fails") << false;
    }
    void playerLoads()
    {
        QFETCH(bool, found);
        QFile clip(QStringLiteral(SORVEX_SOURCE_DIR "/tests/fixtures/clip.y4m"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        const QString path = QStringLiteral("/media/clip.y4m");
        ClipServer server(path, clip.readAll());
        VideoPlayerController player;
        player.installPlayer(server.url(found ? path : QStringLiteral("/media/gone.y4m")));
        QVERIFY(player.hasPlayer());
        const auto expected
            = found ? VideoPlayerController::PlayerState::Ready : VideoPlayerController::PlayerState::Failed;
        QTRY_COMPARE(player.playerState(), expected);
        if (found) {
            QVERIFY(player.showPlayGlyph());
            player.togglePlay();
            QVERIFY(player.playing());
            QVERIFY(!player.showPlayGlyph());
        }
    }

    // A clip with a sound track is played with its sound: the player gets its
    // sound device on the first play (none on a machine without one, where
    // it plays silently instead of failing).
    void soundOpensOnFirstPlay()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("tone.m4a")));
        QVERIFY(writeToneClip(file.fileName(), 0.5));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray clip = file.readAll();
        const QString path = QStringLiteral("/media/tone.m4a");
        ClipServer server(path, clip);
        VideoPlayerController player;
        player.installPlayer(server.url(path));
        QTRY_COMPARE(player.playerState(), VideoPlayerController::PlayerState::Ready);
        QVERIFY(!player.audible());
        QVERIFY(!player.backend()->audioOutput());
        player.togglePlay();
        QVERIFY(player.playing());
        QVERIFY(player.audible());
        QCOMPARE(player.backend()->audioOutput() != nullptr, hasSoundOutput());
    }

    // The players of the pages play a clip with a sound track to its end
    // through the one device check above: silently where the machine has no
    // sound device (the media backend crashes writing sound to a device that
    // is not there), with the sound where it has one. Without a sound device
    // the backend holds a clip of sound alone where it is, so the clip has a
    // picture track too, whose clock carries it to its end.
    void pagePlayersPlaySoundSafely_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("tapped");
        QTest::newRow("the assistant's inline player, tapped")
            << QByteArray("CopilotInlineVideo { objectName: \"clip\"; width: 320; height: 180; source: \"%1\" }")
            << true;
        QTest::newRow("a player that starts by itself (an enterprise asset's)") << QByteArray(
            "VideoClipPlayer { objectName: \"clip\"; width: 320; height: 180; source: \"%1\"; "
            "autoPlay: true; controls: false }") << false;
    }
    void pagePlayersPlaySoundSafely()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, tapped);
        const QString path = QStringLiteral("/media/clip-with-sound.mp4");
        // 0.6 s of a plain picture (32 × 18, MPEG-4) and a 440 Hz tone (AAC).
        QFile clip(QStringLiteral(SORVEX_SOURCE_DIR "/tests/fixtures/clip-with-sound.mp4"));
        QVERIFY(clip.open(QIODevice::ReadOnly));
        ClipServer server(path, clip.readAll());
        QmlHarness harness(QStringLiteral("light"));
        QVERIFY2(harness.loadPage(QString::fromUtf8(item).arg(server.url(path).toString()).toUtf8()),
            qPrintable(harness.error()));
        auto* frame = harness.find<QQuickItem>(QStringLiteral("clip"));
        QVERIFY(frame);
        if (tapped) {
            // Tapped once it shows the clip, as a user would.
            QTRY_VERIFY(mediaPlayerIn(frame) && mediaPlayerIn(frame)->mediaStatus() == QMediaPlayer::LoadedMedia);
            QCoreApplication::processEvents();
            QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier,
                frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2)).toPoint());
        }
        QTRY_VERIFY(mediaPlayerIn(frame) && mediaPlayerIn(frame)->playbackState() == QMediaPlayer::PlayingState);
        QMediaPlayer* player = mediaPlayerIn(frame);
        QCOMPARE(player->audioOutput() != nullptr, hasSoundOutput());
        QSignalSpy statuses(player, &QMediaPlayer::mediaStatusChanged);
        const auto ended = [&] {
            return player->mediaStatus() == QMediaPlayer::EndOfMedia
                || std::any_of(statuses.cbegin(), statuses.cend(), [](const QList<QVariant>& args) {
                       return args.value(0).value<QMediaPlayer::MediaStatus>() == QMediaPlayer::EndOfMedia;
                   });
        };
        // Played to its end, sound track and all, without an error.
        QTRY_VERIFY2(ended() || player->error() != QMediaPlayer::NoError, qPrintable(player->errorString()));
        QCOMPARE(player->error(), QMediaPlayer::NoError);
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // No page makes a player or a sound output of its own past that check.
    void noQmlFileMakesItsOwnSoundOutput()
    {
        const QRegularExpression made(QStringLiteral("\\b(MediaPlayer|AudioOutput)\\s*\\{"));
        QDirIterator files(QStringLiteral(SORVEX_SOURCE_DIR "/src"), { QStringLiteral("*.qml") }, QDir::Files,
            QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++seen;
            const QString text = QString::fromUtf8(file.readAll());
            QVERIFY2(!text.contains(made), qPrintable(file.fileName() + " makes a player of its own"));
        }
        QVERIFY(seen > 100);
    }
};

SORVEX_TEST_MAIN(VideoPlayerTest)
#include "tst_videoplayer.moc"
