/*
 * Runs a VideoPlayerController against a local ClipServer and checks the state it settles in. Each
 * row picks the served path or a missing one; the row with the clip goes on to check that the play
 * glyph shows before playback and is gone once togglePlay() has started it.
 */
#include "TestMain.h"

#include "ClipServer.h"

#include "Features/Video/VideoPlayerController.h"

#include <QFile>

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
        // Loading goes on in the event loop, so the state is polled until it matches or the
        // macro's time-out fails the test.
        QTRY_COMPARE(player.playerState(), expected);
        if (found) {
            QVERIFY(player.showPlayGlyph());
            player.togglePlay();
            QVERIFY(player.playing());
            QVERIFY(!player.showPlayGlyph());
        }
    }
};

SORVEX_TEST_MAIN(VideoPlayerTest)
#include "tst_videoplayer.moc"
