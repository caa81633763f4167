// What the voice kit does with kept clips and replies: transcription,
// playback and read-aloud.

#include "Await.h"
#include "FakeVoice.h"
#include "ManualClock.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Voice/ClipWriter.h"
#include "Core/Voice/NRSpeechSpeaker.h"
#include "Core/Voice/NRVoicePlayer.h"
#include "Core/Voice/NRVoiceTranscriber.h"

#include <QFile>
#include <QSignalSpy>

#include <cmath>

namespace {

// A real clip of `seconds` in the voice folder.
QString writeClip(double seconds)
{
    const QString name = NRVoiceStore::newFileName();
    return writeToneClip(NRVoiceStore::path(name), seconds) ? name : QString();
}

} // namespace

class TestVoicePlayback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        NRVoicePlayer::shared().stop();
        NRSpeechSpeaker::shared().setEngine(nullptr);
        ToastCenter::shared().dismiss();
    }

    void scrub_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("heading, blank line, bold and cursor")
            << QStringLiteral("## Title\n\n**bold** word ▍") << QStringLiteral("Title bold word");
        QTest::newRow("backticks") << QStringLiteral("run `ls` and ``x``") << QStringLiteral("run ls and x");
        QTest::newRow("quote mark mid-line") << QStringLiteral("one > two") << QStringLiteral("one two");
        QTest::newRow("letter before a heading mark") << QStringLiteral("a# word") << QStringLiteral("aword");
        QTest::newRow("three number signs") << QStringLiteral("### word") << QStringLiteral("#word");
        QTest::newRow("underscores and full-width spaces")
            << QStringLiteral("__强调__\u3000\u3000文字\t\n") << QStringLiteral("强调 文字");
        QTest::newRow("marks and spaces only") << QStringLiteral(" ** `` # > ▍ \n ") << QString();
        QTest::newRow("600 characters keep 500") << QString(600, QChar(0x6C49)) << QString(500, QChar(0x6C49));
        const QString thumb = QStringLiteral("👍🏽");
        QTest::newRow("600 emoji keep 500 whole") << thumb.repeated(600) << thumb.repeated(500);
    }
    void scrub()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QCOMPARE(NRSpeechSpeaker::scrub(text), spoken);
    }

    void speakerFollowsItsOwnReading()
    {
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        ScriptedSpeechEngine engine;
        speaker.setEngine(&engine);
        QCOMPARE(speaker.rate(), 0.04);

        speaker.speak(QStringLiteral("A"), QStringLiteral("** **")); // nothing left to say
        QCOMPARE(speaker.speakingMessageID(), QString());
        QVERIFY(engine.spoken.isEmpty());

        speaker.toggle(QStringLiteral("A"), QStringLiteral("# 第一条"));
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(engine.spoken, QStringList { QStringLiteral("第一条") });
        speaker.speak(QStringLiteral("B"), QStringLiteral("第二条"));
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        speaker.speak(QStringLiteral("C"), QStringLiteral("  ")); // skipped: B reads on
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        engine.deliverStopped(); // A's cancel arrives late
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        engine.finishCurrent();
        QCOMPARE(speaker.speakingMessageID(), QString());

        speaker.toggle(QStringLiteral("D"), QStringLiteral("第三条"));
        speaker.toggle(QStringLiteral("D"), QStringLiteral("第三条"));
        QCOMPARE(speaker.speakingMessageID(), QString());
        QCOMPARE(engine.spoken.size(), 3);
        engine.deliverStopped();
        QCOMPARE(speaker.speakingMessageID(), QString());
    }

    void playerPlaysOneClip()
    {
        ScopedVoiceKit kit;
        NRVoicePlayer& player = NRVoicePlayer::shared();
        const QString first = writeClip(0.8);
        const QString second = writeClip(0.8);
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        player.play(QStringLiteral("GONE.m4a"));
        QCOMPARE(player.playingFile(), QString());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("语音已过期（仅保留在本机）"));
        QVERIFY(ToastCenter::shared().isError());

        player.play(first);
        QCOMPARE(player.playingFile(), first);
        player.toggle(second);
        QCOMPARE(player.playingFile(), second);
        player.toggle(second);
        QCOMPARE(player.playingFile(), QString());

        // A clip plays to its end (or, without a sound device, ends at once) and the player is idle.
        player.play(first);
        QTRY_COMPARE(player.playingFile(), QString());

        // A file that is no clip returns the bubble to its play state.
        const QString broken = NRVoiceStore::newFileName();
        QFile f(NRVoiceStore::path(broken));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a clip at all");
        f.close();
        player.play(broken);
        QTRY_COMPARE(player.playingFile(), QString());
    }

    void transcription()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        NRSpeechTranscriber transcriber;
        const QString clip = writeClip(0.7);

        QCOMPARE(awaitTask(transcriber.transcribe(QStringLiteral("MISSING.m4a"))), std::nullopt);
        QCOMPARE(kit.recognizer.fileStarts, 0);

        TestAwait::State<std::optional<QString>> heard;
        TestAwait::drive<std::optional<QString>>(transcriber.transcribe(clip), &heard);
        QCOMPARE(kit.recognizer.fileStarts, 1);
        kit.recognizer.answerFile(QStringLiteral("你好"));
        kit.recognizer.answerFile(QStringLiteral("又一次")); // only the first answer counts
        QTRY_VERIFY(heard.done);
        QCOMPARE(*heard.value, std::optional<QString>(QStringLiteral("你好")));

        TestAwait::State<std::optional<QString>> empty;
        TestAwait::drive<std::optional<QString>>(transcriber.transcribe(clip), &empty);
        kit.recognizer.answerFile(QString());
        QTRY_VERIFY(empty.done);
        QCOMPARE(*empty.value, std::optional<QString>(QString()));

        // A recogniser that never answers: nothing after 30 s.
        TestAwait::State<std::optional<QString>> silent;
        TestAwait::drive<std::optional<QString>>(transcriber.transcribe(clip), &silent);
        clock.clock.advance(29999);
        QCoreApplication::processEvents();
        QVERIFY(!silent.done);
        clock.clock.advance(1);
        QTRY_VERIFY(silent.done);
        QCOMPARE(*silent.value, std::nullopt);

        // This machine's own recogniser is unavailable: nothing, at once.
        SpeechRecognizer::setShared(nullptr);
        QVERIFY(!SpeechRecognizer::shared().isAvailable());
        QCOMPARE(awaitTask(transcriber.transcribe(clip)), std::nullopt);
    }
};

SORVEX_TEST_MAIN(TestVoicePlayback)
#include "tst_voiceplayback.moc"
