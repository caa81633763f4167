#include "TestMain.h"

#include "ServiceFixture.h"

#include "Features/Video/VideoPlayerController.h"

#include <QFile>

// The real media player, headless and silent, on a small clip the fake
// service serves; and on an address that answers 404.
class VideoPlayerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::ClientOnly };

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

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
        fixture.service.route("GET", path,
            found ? FakeReply::text(200, clip.readAll(), "video/x-yuv4mpeg") : FakeReply::text(404, "not found"));
        VideoPlayerController player;
        player.installPlayer(QUrl(fixture.service.baseUrl().toString() + path));
        QVERIFY(player.hasPlayer());
        const auto expected
            = found ? VideoPlayerController::PlayerState::Ready : VideoPlayerController::PlayerState::Failed;
        QTRY_COMPARE(player.playerState(), expected);
        if (found) {
            QVERIFY(player.showPlayGlyph());
            player.togglePlay();
            QVERIFY(player.playing());
            // It plays to its end, and the glyph comes back.
            QTRY_VERIFY(player.showPlayGlyph());
        }
    }
};

SORVEX_TEST_MAIN(VideoPlayerTest)
#include "tst_videoplayer.moc"
