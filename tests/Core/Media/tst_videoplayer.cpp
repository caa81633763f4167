#include "TestMain.h"

#include "ClipServer.h"
#include "FakeVoice.h"

#include "Core/Media/VideoPlayerController.h"
#include "Core/Voice/AudioCapture.h"

#include <QFile>
#include <QTemporaryDir>

// The real media player, headless and silent, on a small clip served over
// HTTP; and on an address that answers 404.
class VideoPlayerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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
};

SORVEX_TEST_MAIN(VideoPlayerTest)
#include "tst_videoplayer.moc"
