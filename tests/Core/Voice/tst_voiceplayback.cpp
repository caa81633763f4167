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
#include "Core/Voice/SpeechDaemonRelay.h"
#include "Core/Voice/SystemSpeechVoice.h"
#include "Core/Voice/ThreadedSpeechEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <QThread>
#include <QtPlugin>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

Q_IMPORT_PLUGIN(ScriptedSpeechPlugin)

namespace {

// A real clip of `seconds` in the voice folder.
QString writeClip(double seconds)
{
    const QString name = NRVoiceStore::newFileName();
    return writeToneClip(NRVoiceStore::path(name), seconds) ? name : QString();
}

// What a voice on the engine's thread was asked, read from the test's thread.
struct VoiceLog {
    QMutex mutex;
    QStringList said;
    SpeechVoice* voice = nullptr;
    QThread* madeOn = nullptr;
    QThread* destroyedOn = nullptr;
    // The threads of every voice made, in order.
    QList<QThread*> threads;
    // Making the voice waits for the test, as the system's waits for the daemon.
    QSemaphore makingStarted;
    QSemaphore mayFinishMaking;
    // With `stopHangs`, a stop waits for the test too, as one on a daemon that
    // stopped answering does.
    bool stopHangs = false;
    QSemaphore stopStarted;
    QSemaphore mayFinishStopping;
    // The threads of the voices' stops, in order.
    QList<QThread*> stoppedOn;
    // With `sayHangs`, the next reading waits for the test after it was
    // handed over, as one to a daemon that stopped answering does.
    bool sayHangs = false;
    QSemaphore sayStarted;
    QSemaphore mayFinishSaying;

    QStringList saidSoFar()
    {
        const QMutexLocker lock(&mutex);
        return said;
    }
    QList<QThread*> voiceThreads()
    {
        const QMutexLocker lock(&mutex);
        return threads;
    }
    SpeechVoice* madeVoice()
    {
        const QMutexLocker lock(&mutex);
        return voice;
    }
    QList<QThread*> stopThreads()
    {
        const QMutexLocker lock(&mutex);
        return stoppedOn;
    }
};

class LoggedVoice final : public SpeechVoice
{
public:
    explicit LoggedVoice(std::shared_ptr<VoiceLog> log)
        : m_log(std::move(log))
    {
        const QMutexLocker lock(&m_log->mutex);
        m_log->voice = this;
        m_log->madeOn = QThread::currentThread();
        m_log->threads.append(m_log->madeOn);
    }
    ~LoggedVoice() override
    {
        const QMutexLocker lock(&m_log->mutex);
        m_log->voice = nullptr;
        m_log->destroyedOn = QThread::currentThread();
    }
    void say(const QString& text, double) override
    {
        bool hang = false;
        {
            const QMutexLocker lock(&m_log->mutex);
            m_log->said.append(text);
            hang = std::exchange(m_log->sayHangs, false);
        }
        if (!hang)
            return;
        m_log->sayStarted.release();
        m_log->mayFinishSaying.acquire();
    }
    void stop() override
    {
        {
            const QMutexLocker lock(&m_log->mutex);
            m_log->stoppedOn.append(QThread::currentThread());
        }
        if (!m_log->stopHangs)
            return;
        m_log->stopStarted.release();
        m_log->mayFinishStopping.acquire();
    }

private:
    std::shared_ptr<VoiceLog> m_log;
};

// An engine whose voice is made only when the test lets it.
std::unique_ptr<ThreadedSpeechEngine> slowlyMadeEngine(const std::shared_ptr<VoiceLog>& log)
{
    return std::make_unique<ThreadedSpeechEngine>([log]() -> std::unique_ptr<SpeechVoice> {
        log->makingStarted.release();
        log->mayFinishMaking.acquire();
        return std::make_unique<LoggedVoice>(log);
    });
}

// Makes the voice report a sound beginning or ending, on its own thread.
void voiceReports(VoiceLog& log, void (SpeechVoice::*report)())
{
    SpeechVoice* voice = log.madeVoice();
    QVERIFY(voice);
    QMetaObject::invokeMethod(
        voice, [voice, report] { (voice->*report)(); }, Qt::QueuedConnection);
}

// The speech engine the program makes, over the tests' scripted Qt engine.
std::unique_ptr<ThreadedSpeechEngine> scriptedSystemEngine(const ScriptedSpeech::Script& script)
{
    ScriptedSpeech::script(script);
    return std::make_unique<ThreadedSpeechEngine>([] { return SystemSpeech::makeVoice(QStringLiteral("scripted")); });
}

// The system's voice over Qt's speech-dispatcher engine. That engine (Qt
// 6.4's plugin) never frees the module list it reads as it connects: a leak
// of the system's library, one a connection, left out of the leak check.
std::unique_ptr<SpeechVoice> speechDispatcherVoice()
{
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler systemLibraryLeak;
#endif
    return SystemSpeech::makeVoice(QStringLiteral("speechd"));
}

// The voices of the espeak-ng module of speech-dispatcher as Qt 6.4 lists
// them, in its order: the languages QLocale does not know (Mandarin among
// them) under C, Cantonese under its own locale.
QList<ScriptedSpeech::Voice> espeakVoices()
{
    const QLocale c = QLocale::c();
    return {
        { c, QStringLiteral("Bishnupriya Manipuri") },
        { c, QStringLiteral("Bishnupriya Manipuri+Adam") },
        { c, QStringLiteral("Chinese (Mandarin, latin as English)") },
        { c, QStringLiteral("Chinese (Mandarin, latin as English)+Adam") },
        { c, QStringLiteral("Chinese (Mandarin, latin as Pinyin)") },
        { c, QStringLiteral("Hakka Chinese") },
        { QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("English (America)") },
        { QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("English (Great Britain)") },
        { QLocale(QStringLiteral("yue_HK")), QStringLiteral("Chinese (Cantonese)") },
    };
}

// The default locale for a test's span, as LANG sets it for a run.
class ScopedDefaultLocale
{
public:
    explicit ScopedDefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_before); }
    ScopedDefaultLocale(const ScopedDefaultLocale&) = delete;
    ScopedDefaultLocale& operator=(const ScopedDefaultLocale&) = delete;

private:
    QLocale m_before;
};

// Forks of this process, counted once the test that needs them asks.
std::atomic<int> g_forks = 0;
void countFork()
{
    ++g_forks;
}

QList<quint64> tokens(const QSignalSpy& spy)
{
    QList<quint64> all;
    for (const QList<QVariant>& call : spy)
        all.append(call.at(0).value<quint64>());
    return all;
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
        // What the speech service cannot take: the speech library stops at a
        // NUL, and other control characters, half surrogate pairs and
        // noncharacters are no text.
        QTest::newRow("a NUL first, and other control characters")
            << QStringLiteral(u"\u0000你好，\u0001\u0001前面有\u0000一个\u007f空字符\u0085\u0000")
            << QStringLiteral("你好， 前面有 一个 空字符");
        QTest::newRow("NULs alone") << QString(3, QChar(0)) << QString();
        QTest::newRow("half surrogate pairs and noncharacters") << QStringLiteral("a") + QChar(0xD800)
                + QStringLiteral("b ") + QChar(0xFFFE) + QStringLiteral(" c") + QChar(0xDC00)
                + QChar(0xFDD0) << QStringLiteral("ab c");
        QTest::newRow("a dot alone on a line") << QStringLiteral("一\r\n.\r\n二") << QStringLiteral("一 . 二");
        // Long replies: only their beginning is read, as the whole would be
        // scrubbed, wherever that beginning ends.
        const QChar han(0x6C49);
        QTest::newRow("200,000 characters") << QString(200000, han) << QString(500, han);
        QTest::newRow("2,000,000 characters") << QString(2000000, han) << QString(500, han);
        QTest::newRow("two million spaces and marks before the words")
            << QString(1000000, QLatin1Char(' ')) + QStringLiteral("**").repeated(500000) + QStringLiteral("好的")
            << QStringLiteral("好的");
        // Backticks removed, the heading mark and its space meet and go too.
        QTest::newRow("a mark whose parts lie thousands apart") << QString(499, han) + QStringLiteral("#")
                + QString(3000, QLatin1Char('`')) + QStringLiteral(" 好")
                + QString(600, han) << QString(499, han) + QStringLiteral("好");
        const QString smile = QStringLiteral("😀");
        QTest::newRow("pairs beyond the beginning first read")
            << QStringLiteral("a") + smile.repeated(1200) << QStringLiteral("a") + smile.repeated(499);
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
        QCOMPARE(ToastCenter::shared().text(), NRSpeechSpeaker::nothingToReadText);
        ToastCenter::shared().dismiss();

        speaker.toggle(QStringLiteral("A"), QStringLiteral("# 第一条"));
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(engine.spoken, QStringList { QStringLiteral("第一条") });
        speaker.speak(QStringLiteral("B"), QStringLiteral("第二条"));
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        speaker.speak(QStringLiteral("C"), QStringLiteral("  ")); // skipped with a word: B reads on
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        QCOMPARE(ToastCenter::shared().text(), NRSpeechSpeaker::nothingToReadText);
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

    // A reply with no word a voice reads (emoji, symbols, marks alone) is
    // said so at once, without a reading the voice would never begin.
    void aReplyWithNothingToReadIsSaidSoAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken"); // empty: nothing to read
        QTest::newRow("emoji alone") << QStringLiteral("😀🎉 👍🏽\n🌊") << QString();
        QTest::newRow("symbols and punctuation") << QStringLiteral("★ → ？！……") << QString();
        QTest::newRow("emoji around a word") << QStringLiteral("🎉好的🎉") << QStringLiteral("🎉好的🎉");
        QTest::newRow("a digit") << QStringLiteral("👍 1") << QStringLiteral("👍 1");
        QTest::newRow("a Latin word") << QStringLiteral("ok") << QStringLiteral("ok");
    }
    void aReplyWithNothingToReadIsSaidSoAtOnce()
    {
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        ScriptedSpeechEngine engine;
        engine.holdStarts = true;
        speaker.setEngine(&engine);
        speaker.toggle(QStringLiteral("A"), text);
        if (spoken.isEmpty()) {
            QVERIFY(engine.spoken.isEmpty());
            QCOMPARE(speaker.speakingMessageID(), QString());
            QCOMPARE(ToastCenter::shared().text(), NRSpeechSpeaker::nothingToReadText);
            QVERIFY(ToastCenter::shared().isError());
        } else {
            QCOMPARE(engine.spoken, QStringList { spoken });
            QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
            QCOMPARE(ToastCenter::shared().text(), QString());
        }
    }

    // From the tap until the engine reports the sound began, the reading is
    // being prepared (the first time, the engine is still being made): the
    // button is busy from the tap on, and a tap meanwhile stops it for good.
    // A reading that has not begun within its deadline is given up, with a
    // word. Each state is "<message>+" (preparing), "<message>" (sounding)
    // or "-"; "wait <ms>" advances the clock.
    void speakerPreparesUntilTheSoundBegins_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QString>("toast");
        QTest::newRow("preparing, then reading, then done")
            << QStringList { "tap A", "begin", "finish" } << QStringList { "A+", "A", "-" } << QString();
        QTest::newRow("a second tap while preparing stops it") << QStringList { "tap A", "tap A", "late start A",
            "stopped" } << QStringList { "A+", "-", "-", "-" } << QString();
        QTest::newRow("another reply while preparing")
            << QStringList { "tap A", "tap B", "late start A", "stopped", "begin", "finish" }
            << QStringList { "A+", "B+", "B+", "B+", "B", "-" } << QString();
        QTest::newRow("another reply while reading prepares anew")
            << QStringList { "tap A", "begin", "tap B", "stopped", "begin" }
            << QStringList { "A+", "A", "B+", "B+", "B" } << QString();
        QTest::newRow("the engine gives up before any sound")
            << QStringList { "tap A", "finish", "tap A" } << QStringList { "A+", "-", "A+" } << QString();
        const auto wait = [](int ms) { return QStringLiteral("wait ") + QString::number(ms); };
        const int deadline = NRSpeechSpeaker::kBeginDeadlineMs;
        QTest::newRow("no sound within the deadline: given up, and a later tap reads")
            << QStringList { "tap A", wait(deadline - 1), "wait 1", "late start A", "tap A", "begin" }
            << QStringList { "A+", "A+", "-", "-", "A+", "A" } << NRSpeechSpeaker::noResponseText;
        // B is tapped three fifths into A's time and outlives A's deadline.
        QTest::newRow("each reading has a deadline of its own")
            << QStringList { "tap A", wait(deadline * 3 / 5), "tap B", wait(deadline * 3 / 5), wait(deadline * 2 / 5) }
            << QStringList { "A+", "A+", "B+", "B+", "-" } << NRSpeechSpeaker::noResponseText;
        QTest::newRow("a reading that began ends within its deadline")
            << QStringList { "tap A", "begin", wait(deadline), "finish" } << QStringList { "A+", "A", "A", "-" }
            << QString();
        // Read "回复A": three characters.
        const int endDeadline = NRSpeechSpeaker::kEndDeadlineBaseMs + 3 * NRSpeechSpeaker::kEndDeadlineMsPerCharacter;
        QTest::newRow("a reading that never ends is given up at its deadline, and a later tap reads") << QStringList {
            "tap A", wait(deadline - 1), "begin", wait(endDeadline - 1), "wait 1", "finish", "tap A", "begin"
        } << QStringList { "A+", "A+", "A", "A", "-", "-", "A+", "A" } << NRSpeechSpeaker::noResponseText;
        QTest::newRow("nor has a stopped one")
            << QStringList { "tap A", "tap A", "wait 60000" } << QStringList { "A+", "-", "-" } << QString();
    }
    void speakerPreparesUntilTheSoundBegins()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, states);
        QFETCH(QString, toast);
        ScopedManualClock clock;
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        ScriptedSpeechEngine engine;
        engine.holdStarts = true;
        speaker.setEngine(&engine);
        QHash<QString, quint64> tokenOf;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString step = steps.at(i);
            const QString message = step.section(QLatin1Char(' '), -1);
            if (step.startsWith(QLatin1String("tap "))) {
                speaker.toggle(message, QStringLiteral("回复") + message);
                if (speaker.speakingMessageID() == message)
                    tokenOf[message] = engine.current;
            } else if (step == QLatin1String("begin")) {
                engine.beginCurrent();
            } else if (step == QLatin1String("finish")) {
                engine.finishCurrent();
            } else if (step == QLatin1String("stopped")) {
                engine.deliverStopped();
            } else if (step.startsWith(QLatin1String("late start "))) {
                engine.reportStarted(tokenOf.value(message));
            } else if (step.startsWith(QLatin1String("wait "))) {
                clock.clock.advance(message.toLongLong());
            }
            const QString state = speaker.speakingMessageID().isEmpty()
                ? QStringLiteral("-")
                : speaker.speakingMessageID() + (speaker.preparing() ? QStringLiteral("+") : QString());
            QVERIFY2(state == states.at(i),
                qPrintable(QStringLiteral("after \"%1\": %2, expected %3").arg(step, state, states.at(i))));
            QVERIFY(!speaker.preparing() || !speaker.speakingMessageID().isEmpty());
        }
        QCOMPARE(ToastCenter::shared().text(), toast);
        // Given up, the engine leaves a reading stuck in it behind.
        QCOMPARE(engine.givenUp, toast.isEmpty() ? 0 : 1);
    }

    // A reading that began to sound and never ends (its daemon stopped
    // answering) is given up: the longer the reading, the later. The reply
    // is read cut to its first 500 characters.
    void aReadingThatStopsIsGivenUpByItsLength_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("read");
        QTest::newRow("a short reply") << 10 << 10;
        QTest::newRow("a long reply") << 300 << 300;
        QTest::newRow("a reply longer than is read") << 5000 << NRSpeechSpeaker::kMaxCharacters;
    }
    void aReadingThatStopsIsGivenUpByItsLength()
    {
        QFETCH(int, characters);
        QFETCH(int, read);
        ScopedManualClock clock;
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        ScriptedSpeechEngine engine;
        speaker.setEngine(&engine);
        const QString reply(characters, QChar(0x6C49));
        const int deadline = NRSpeechSpeaker::kEndDeadlineBaseMs + read * NRSpeechSpeaker::kEndDeadlineMsPerCharacter;
        // Twice as long as Mandarin takes to read, at three characters a second.
        QVERIFY(deadline > read * 2000 / 3);

        speaker.toggle(QStringLiteral("A"), reply);
        QVERIFY(!speaker.preparing());
        clock.clock.advance(deadline - 1);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QVERIFY(!ToastCenter::shared().active());
        QCOMPARE(engine.givenUp, 0);
        clock.clock.advance(1);
        QCOMPARE(speaker.speakingMessageID(), QString());
        QCOMPARE(ToastCenter::shared().text(), NRSpeechSpeaker::noResponseText);
        QCOMPARE(engine.givenUp, 1);

        ToastCenter::shared().dismiss();
        speaker.toggle(QStringLiteral("A"), reply);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(engine.spoken.size(), 2);
        engine.finishCurrent();
        QCOMPARE(speaker.speakingMessageID(), QString());
        clock.clock.advance(deadline);
        QVERIFY(!ToastCenter::shared().active());
        QCOMPARE(engine.givenUp, 1);
    }

    // The engine's voice is made and used on a thread of its own; a reading
    // stopped while it is being made is never read, and the thread reports
    // each reading by its own number.
    void threadedEngineReadsOnlyWhatIsStillWanted()
    {
        auto log = std::make_shared<VoiceLog>();
        std::unique_ptr<ThreadedSpeechEngine> engine = slowlyMadeEngine(log);
        QSignalSpy started(engine.get(), &SpeechEngine::started);
        QSignalSpy ended(engine.get(), &SpeechEngine::ended);

        engine->speak(QStringLiteral("一"), 0, 1);
        QVERIFY(log->makingStarted.tryAcquire(1, 60000));
        engine->stop(); // the user stops it while the voice is being made
        QCOMPARE(tokens(ended), QList<quint64> { 1 });
        engine->speak(QStringLiteral("二"), 0, 2);
        log->mayFinishMaking.release();
        QTRY_COMPARE(log->saidSoFar(), QStringList { QStringLiteral("二") });
        QVERIFY(log->madeOn != QThread::currentThread());
        QVERIFY(started.isEmpty());

        voiceReports(*log, &SpeechVoice::began);
        QTRY_COMPARE(tokens(started), QList<quint64> { 2 });
        voiceReports(*log, &SpeechVoice::finished);
        QTRY_COMPARE(tokens(ended), (QList<quint64> { 1, 2 }));

        // A stopped reading's late sound is not the next one's.
        engine->speak(QStringLiteral("三"), 0, 3);
        QTRY_COMPARE(log->saidSoFar(), (QStringList { QStringLiteral("二"), QStringLiteral("三") }));
        engine->stop();
        voiceReports(*log, &SpeechVoice::began);
        engine->speak(QStringLiteral("四"), 0, 4);
        QTRY_COMPARE(
            log->saidSoFar(), (QStringList { QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四") }));
        voiceReports(*log, &SpeechVoice::began);
        QTRY_COMPARE(tokens(started), (QList<quint64> { 2, 4 }));

        // The end stops the reading and destroys the voice where it lives.
        QVERIFY(engine->shutDown(60000));
        QCOMPARE(tokens(ended), (QList<quint64> { 1, 2, 3, 4 }));
        QVERIFY(!log->madeVoice());
        QCOMPARE(log->destroyedOn, log->madeOn);
        engine->speak(QStringLiteral("五"), 0, 5); // nothing runs any more
        QCOMPARE(log->saidSoFar().size(), 3);
    }

    // Ending while the voice is still being made does not wait for it: the
    // reading ends, and the voice made afterwards reads nothing.
    void threadedEngineEndsWhileTheVoiceIsMade()
    {
        auto log = std::make_shared<VoiceLog>();
        std::unique_ptr<ThreadedSpeechEngine> engine = slowlyMadeEngine(log);
        QSignalSpy ended(engine.get(), &SpeechEngine::ended);
        engine->speak(QStringLiteral("一"), 0, 1);
        QVERIFY(log->makingStarted.tryAcquire(1, 60000));
        QVERIFY(!engine->shutDown(0));
        QCOMPARE(tokens(ended), QList<quint64> { 1 });
        log->mayFinishMaking.release();
        QTRY_VERIFY(log->madeVoice());
        engine.reset();
        QVERIFY(log->saidSoFar().isEmpty());
    }

    // A call to the voice that waits on a daemon that no longer answers (a
    // stop, here) holds the end up only as long as making the voice may:
    // the thread is left to it, parked, and the program can quit.
    void threadedEngineEndsWhileTheVoiceHangs()
    {
        auto log = std::make_shared<VoiceLog>();
        log->stopHangs = true;
        log->mayFinishMaking.release();
        std::unique_ptr<ThreadedSpeechEngine> engine = slowlyMadeEngine(log);
        QSignalSpy ended(engine.get(), &SpeechEngine::ended);
        engine->speak(QStringLiteral("一"), 0, 1);
        QTRY_COMPARE(log->saidSoFar(), QStringList { QStringLiteral("一") });
        engine->stop(); // the user taps again: the stop hangs
        QVERIFY(log->stopStarted.tryAcquire(1, 60000));
        engine->speak(QStringLiteral("二"), 0, 2);

        QVERIFY(!engine->shutDown(0));
        QCOMPARE(tokens(ended), (QList<quint64> { 1, 2 }));
        // The daemon answers at last; the thread stays parked.
        log->mayFinishStopping.release();
        engine.reset();
    }

    // The voice for a reply, from what the engine lists: a Chinese locale's,
    // China's first; else one whose language or name says Mandarin, then
    // Chinese; else none (-1: the engine's default). Each voice is
    // "<locale or language tag>|<name>".
    void chineseVoice_data()
    {
        QTest::addColumn<QStringList>("voices");
        QTest::addColumn<int>("chosen");
        QTest::newRow("espeak-ng: Mandarin under C, first of its variants") << QStringList { "C|Bishnupriya Manipuri",
            "C|Chinese (Mandarin, latin as English)", "C|Chinese (Mandarin, latin as English)+Adam",
            "C|Chinese (Mandarin, latin as Pinyin)", "C|Hakka Chinese", "en_US|English (America)",
            "yue_HK|Chinese (Cantonese)" } << 1;
        QTest::newRow("a Chinese locale comes before any name")
            << QStringList { "C|Chinese (Mandarin, latin as English)", "zh_CN|Ting-Ting" } << 1;
        QTest::newRow("China before Taiwan") << QStringList { "zh_TW|Mei-Jia", "zh_CN|Ting-Ting" } << 1;
        QTest::newRow("Taiwan when it is the only Chinese locale")
            << QStringList { "en_US|Alex", "zh_TW|Mei-Jia", "C|Chinese (Mandarin)" } << 1;
        QTest::newRow("the bare language") << QStringList { "en_US|Alex", "zh|Xiaoyan" } << 1;
        QTest::newRow("the engine's language tag says Mandarin")
            << QStringList { "en|English", "cmn|Xiaoyan", "cmn-latn-pinyin|Pinyin" } << 1;
        QTest::newRow("Mandarin by name before Chinese by name")
            << QStringList { "yue_HK|Chinese (Cantonese)", "C|Hakka Chinese", "C|Chinese (Mandarin)" } << 2;
        QTest::newRow("the code as a word of the name") << QStringList { "C|Klingon", "C|espeak cmn" } << 1;
        QTest::newRow("a name in Chinese") << QStringList { "C|English", "C|普通话 女声" } << 1;
        QTest::newRow("Chinese by name when no Mandarin is listed")
            << QStringList { "C|Bishnupriya Manipuri", "yue_HK|Chinese (Cantonese)", "C|Hakka Chinese" } << 1;
        QTest::newRow("zh inside a word is not Chinese") << QStringList { "C|Zhuang", "en|Chinook Jargon" } << -1;
        QTest::newRow("flite: English only") << QStringList { "en_US|kal16", "en_US|slt" } << -1;
        QTest::newRow("no voice at all") << QStringList {} << -1;
    }
    void chineseVoice()
    {
        QFETCH(QStringList, voices);
        QFETCH(int, chosen);
        QList<SystemSpeech::VoiceInfo> listed;
        for (const QString& voice : voices)
            listed.append({ voice.section(QLatin1Char('|'), 1), voice.section(QLatin1Char('|'), 0, 0) });
        QCOMPARE(SystemSpeech::chineseVoice(listed), qsizetype(chosen));
    }

    // A Chinese reply is read in Mandarin whatever the locale: under C and
    // en_US the engine starts on another voice, under the Chinese locales
    // (none of its voices listed there) in its error state, and speaks all
    // the same.
    void systemVoiceReadsMandarinUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
        QTest::newRow("zh_TW") << QStringLiteral("zh_TW");
    }
    void systemVoiceReadsMandarinUnderEveryLocale()
    {
        QFETCH(QString, locale);
        const ScopedDefaultLocale scoped { QLocale(locale) };
        std::unique_ptr<ThreadedSpeechEngine> engine = scriptedSystemEngine({ espeakVoices() });
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(engine.get());
        QSignalSpy started(engine.get(), &SpeechEngine::started);

        speaker.speak(QStringLiteral("A"), QStringLiteral("**你好**，世界"));
        QTRY_COMPARE(speaker.speakingMessageID(), QString());
        QCOMPARE(
            ScriptedSpeech::said(), QStringList { QStringLiteral("Chinese (Mandarin, latin as English): 你好，世界") });
        QCOMPARE(started.size(), 1);
        QVERIFY(!ToastCenter::shared().active());
    }

    // A reading that cannot sound ends with a word, and every later tap tries
    // again and is answered too: a reading the service did not take, and
    // that nothing here can speak (no service, no voice, no engine). Once the
    // service can read, the next tap reads. "toasts" are the words of the
    // taps that fail.
    void readAloudTriesAgainAfterAFailure_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QStringList>("toasts");
        const QString unavailable = NRSpeechSpeaker::unavailableText;
        const QString failed = NRSpeechSpeaker::readingFailedText;
        QTest::newRow("the speech service cannot be reached")
            << QStringLiteral("fails to start") << QStringList { unavailable, unavailable };
        QTest::newRow("an engine without any voice")
            << QStringLiteral("no voice") << QStringList { unavailable, unavailable };
        QTest::newRow("no speech engine installed")
            << QStringLiteral("none") << QStringList { unavailable, unavailable };
        QTest::newRow("a service that does not take text")
            << QStringLiteral("fails to say") << QStringList { failed, failed };
        QTest::newRow("a service restarted after a reading") << QStringLiteral("restarted") << QStringList { failed };
    }
    void readAloudTriesAgainAfterAFailure()
    {
        QFETCH(QString, trouble);
        QFETCH(QStringList, toasts);
        ScopedManualClock clock;
        const ScopedDefaultLocale scoped { QLocale(QLocale::Chinese, QLocale::China) };
        const ScriptedSpeech::Script working { espeakVoices() };
        ScriptedSpeech::Script troubled = working;
        if (trouble == QLatin1String("no voice"))
            troubled.voices.clear();
        troubled.failsToStart = trouble == QLatin1String("fails to start");
        troubled.failsToSay = trouble == QLatin1String("fails to say");
        // Read on the engine's thread.
        std::atomic<bool> installed = trouble != QLatin1String("none");
        ThreadedSpeechEngine engine([&installed]() -> std::unique_ptr<SpeechVoice> {
            if (!installed)
                return nullptr;
            return SystemSpeech::makeVoice(QStringLiteral("scripted"));
        });
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        ToastCenter& toast = ToastCenter::shared();
        const QString mandarin = QStringLiteral("Chinese (Mandarin, latin as English): ");

        if (trouble == QLatin1String("restarted")) {
            ScriptedSpeech::script(working);
            speaker.toggle(QStringLiteral("R"), QStringLiteral("读过的"));
            QTRY_COMPARE(speaker.speakingMessageID(), QString());
            QCOMPARE(ScriptedSpeech::said(), QStringList { mandarin + QStringLiteral("读过的") });
            ScriptedSpeech::restartService();
        } else {
            ScriptedSpeech::script(troubled);
        }
        for (qsizetype i = 0; i < toasts.size(); ++i) {
            toast.dismiss();
            const QString message = QStringLiteral("A%1").arg(i);
            speaker.toggle(message, QStringLiteral("第一条"));
            QCOMPARE(speaker.speakingMessageID(), message);
            QVERIFY(speaker.preparing()); // tried, not skipped
            QTRY_COMPARE(speaker.speakingMessageID(), QString());
            QVERIFY(!speaker.preparing());
            QCOMPARE(toast.text(), toasts.at(i));
            QVERIFY(!toast.active() || toast.isError());
        }

        // The service is back.
        toast.dismiss();
        ScriptedSpeech::script(working);
        installed = true;
        speaker.toggle(QStringLiteral("B"), QStringLiteral("第二条"));
        QVERIFY(speaker.preparing());
        QTRY_COMPARE(speaker.speakingMessageID(), QString());
        QCOMPARE(ScriptedSpeech::said(), QStringList { mandarin + QStringLiteral("第二条") });
        QVERIFY(!toast.active());
    }

    // Qt's speech engine connects anew to stop, and to be destroyed, if it
    // could not connect at first (starting a speech daemon, for seconds): the
    // end after a failed connection reaches for the service no more.
    void theEndAfterAFailedConnectionConnectsNoMore()
    {
        ScriptedSpeech::Script script { espeakVoices() };
        script.failsToStart = true;
        std::unique_ptr<ThreadedSpeechEngine> engine = scriptedSystemEngine(script);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(engine.get());
        for (const QString& message : { QStringLiteral("A"), QStringLiteral("B") }) {
            speaker.toggle(message, QStringLiteral("第一条"));
            QTRY_COMPARE(speaker.speakingMessageID(), QString());
        }
        // Each tap made a voice, and so tried once.
        QCOMPARE(ScriptedSpeech::connectionAttempts(), 2);
        speaker.setEngine(nullptr);
        QVERIFY(engine->shutDown(60000));
        QCOMPARE(ScriptedSpeech::connectionAttempts(), 2);
    }

    // A speech daemon on a local socket that does not answer is started as
    // the speech library would start it, but without forking this process
    // (the library's way: every page the window writes afterwards is copied
    // once more, half a second at the end), and the reading fails for want of
    // a service without the library trying again.
    void anUnreachableDaemonIsNeverStartedByAFork()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        static const int counting = pthread_atfork(nullptr, countFork, nullptr);
        QCOMPARE(counting, 0);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The daemon's own files stay in the test's folder; the socket named
        // cannot be made.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        auto restore = qScopeGuard([&runtime] {
            qputenv("XDG_RUNTIME_DIR", runtime);
            qunsetenv("SPEECHD_ADDRESS");
        });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        qputenv("SPEECHD_ADDRESS",
            "unix_socket:" + QFile::encodeName(dir.filePath(QStringLiteral("missing/speechd.sock"))));
        ThreadedSpeechEngine engine([] { return SystemSpeech::makeVoice(QStringLiteral("speechd")); });
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        const int forksBefore = g_forks;
        speaker.toggle(QStringLiteral("A"), QStringLiteral("第一条"));
        QTRY_COMPARE_WITH_TIMEOUT(speaker.speakingMessageID(), QString(), SORVEX_TEST_WAIT_MS);
        // The daemon's program refuses a socket its settings do not name.
        const bool installed = !QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty();
        QCOMPARE(ToastCenter::shared().text(),
            installed ? NRSpeechSpeaker::unreachableText : NRSpeechSpeaker::unavailableText);
        speaker.setEngine(nullptr);
        QVERIFY(engine.shutDown(60000));
        QCOMPARE(g_forks - forksBefore, 0);
    }

    // A daemon gone from the user's address (killed while it read), or never
    // there, that cannot be started there (its settings name another
    // address) is told as what it is at every tap, never as a machine without
    // a speech service, and never by forking this process to start it; on a
    // local socket and on this machine's network alike. A daemon on the
    // network ends a reading at once as it dies, as one on a local socket
    // does. Once it is back, a tap reads.
    void aDaemonGoneFromTheUsersAddressIsToldAtEveryTap_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("readsFirst");
        QTest::newRow("a local socket, killed as it reads") << false << true;
        QTest::newRow("a port on this machine, killed as it reads") << true << true;
        QTest::newRow("a port on this machine, never there") << true << false;
    }
    void aDaemonGoneFromTheUsersAddressIsToldAtEveryTap()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        QFETCH(bool, network);
        QFETCH(bool, readsFirst);
        static const int counting = pthread_atfork(nullptr, countFork, nullptr);
        QCOMPARE(counting, 0);
        ScopedManualClock clock;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // It refuses to start, and tells each time it ran.
        const QString runs = dir.filePath(QStringLiteral("runs"));
        QFile script(dir.filePath(QStringLiteral("speech-dispatcher")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho run >> '" + QFile::encodeName(runs) + "'\nexit 1\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        auto restore = qScopeGuard([&path, &runtime] {
            qputenv("PATH", path);
            qputenv("XDG_RUNTIME_DIR", runtime);
            qunsetenv("SPEECHD_ADDRESS");
        });
        qputenv("PATH", QFile::encodeName(dir.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        std::unique_ptr<FakeSpeechDaemon> daemon;
        if (network) {
            daemon = std::make_unique<FakeSpeechDaemon>(quint16(0));
            QVERIFY(daemon->start());
            qputenv("SPEECHD_ADDRESS", "inet_socket:127.0.0.1:" + QByteArray::number(daemon->port()));
            if (!readsFirst)
                daemon->end();
        } else {
            const QString socket = dir.filePath(QStringLiteral("own.sock"));
            daemon = std::make_unique<FakeSpeechDaemon>(socket);
            QVERIFY(!readsFirst || daemon->start());
            qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
        }
        ThreadedSpeechEngine engine(speechDispatcherVoice);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        ToastCenter& toast = ToastCenter::shared();
        const int forksBefore = g_forks;

        if (readsFirst) {
            speaker.toggle(QStringLiteral("A"), QStringLiteral("第一条回复"));
            QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
            QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
            daemon->end();
            QTRY_COMPARE(speaker.speakingMessageID(), QString());
            QCOMPARE(toast.text(), NRSpeechSpeaker::readingFailedText);
        }
        for (const QString& message : { QStringLiteral("B"), QStringLiteral("C") }) {
            toast.dismiss();
            speaker.toggle(message, QStringLiteral("第二条回复"));
            QTRY_COMPARE_WITH_TIMEOUT(speaker.speakingMessageID(), QString(), SORVEX_TEST_WAIT_MS);
            QCOMPARE(toast.text(), NRSpeechSpeaker::unreachableText);
            QVERIFY(toast.isError());
        }
        QCOMPARE(g_forks - forksBefore, 0);
        // Asked once: the next tap that finds nothing there is told at once,
        // not after the second or so the program takes to refuse again.
        QFile ran(runs);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        QCOMPARE(ran.readAll(), QByteArray("run\n"));

        toast.dismiss();
        QVERIFY(daemon->start());
        speaker.toggle(QStringLiteral("D"), QStringLiteral("第三条回复"));
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("D"));
        QCOMPARE(daemon->readings().constLast(), QStringLiteral("第三条回复"));
        QVERIFY(!toast.active());
        speaker.setEngine(nullptr);
        QVERIFY(engine.shutDown(60000));
    }

    // A reading stuck in a call to its voice (the speech daemon stopped
    // answering) is given up at its deadline: it ends with a word, and the
    // next reading gets a new voice on a thread of its own; the stuck thread,
    // answered at last, parks.
    void aStuckReadingIsGivenUpForANewVoice()
    {
        ScopedManualClock clock;
        auto log = std::make_shared<VoiceLog>();
        log->mayFinishMaking.release(2);
        log->sayHangs = true;
        std::unique_ptr<ThreadedSpeechEngine> engine = slowlyMadeEngine(log);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(engine.get());

        speaker.toggle(QStringLiteral("A"), QStringLiteral("第一条"));
        QVERIFY(log->sayStarted.tryAcquire(1, 60000));
        clock.clock.advance(NRSpeechSpeaker::kBeginDeadlineMs - 1);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QVERIFY(!ToastCenter::shared().active());
        clock.clock.advance(1);
        QCOMPARE(speaker.speakingMessageID(), QString());
        QVERIFY(!speaker.preparing());
        QCOMPARE(ToastCenter::shared().text(), NRSpeechSpeaker::noResponseText);
        QVERIFY(ToastCenter::shared().isError());

        speaker.toggle(QStringLiteral("B"), QStringLiteral("第二条"));
        QTRY_COMPARE(log->saidSoFar(), (QStringList { QStringLiteral("第一条"), QStringLiteral("第二条") }));
        const QList<QThread*> threads = log->voiceThreads();
        QCOMPARE(threads.size(), 2);
        QVERIFY(threads.at(0) != threads.at(1));
        voiceReports(*log, &SpeechVoice::began);
        QTRY_VERIFY(!speaker.preparing());
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));

        // The daemon answers the stuck call at last: the reading it handed
        // over is stopped at once, and its thread reports nothing.
        QVERIFY(!log->stopThreads().contains(threads.at(0)));
        log->mayFinishSaying.release();
        QTRY_VERIFY(log->stopThreads().contains(threads.at(0)));
        voiceReports(*log, &SpeechVoice::finished);
        QTRY_COMPARE(speaker.speakingMessageID(), QString());
        speaker.setEngine(nullptr);
        QVERIFY(engine->shutDown(60000));
        QCOMPARE(log->destroyedOn, threads.at(1));
    }

    // A reading given up while its voice is still being made (the speech
    // daemon starting, its whole voice list read) leaves that making to run:
    // the next tap waits for it and is read by it, and never starts a second
    // one beside it.
    void aVoiceBeingMadeIsMadeOnce()
    {
        ScopedManualClock clock;
        auto log = std::make_shared<VoiceLog>();
        std::unique_ptr<ThreadedSpeechEngine> engine = slowlyMadeEngine(log);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(engine.get());

        speaker.toggle(QStringLiteral("A"), QStringLiteral("第一条"));
        QVERIFY(log->makingStarted.tryAcquire(1, 60000));
        clock.clock.advance(NRSpeechSpeaker::kBeginDeadlineMs);
        QCOMPARE(speaker.speakingMessageID(), QString());
        QCOMPARE(ToastCenter::shared().text(), NRSpeechSpeaker::noResponseText);

        speaker.toggle(QStringLiteral("B"), QStringLiteral("第二条"));
        QVERIFY(speaker.preparing());
        // Enough for as many makings as there might be.
        log->mayFinishMaking.release(2);
        QTRY_COMPARE(log->saidSoFar(), QStringList { QStringLiteral("第二条") });
        QCOMPARE(log->makingStarted.available(), 0);
        QCOMPARE(log->voiceThreads().size(), 1);
        voiceReports(*log, &SpeechVoice::began);
        QTRY_VERIFY(!speaker.preparing());
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        speaker.setEngine(nullptr);
        QVERIFY(engine->shutDown(60000));
    }

    // Qt's speech-dispatcher engine on a daemon killed or stopped after a
    // reading began to sound: a daemon gone ends the reading at once, with a
    // word, and the next tap reads on a daemon started anew; one that stopped
    // answering is given up at the reading's deadline, and that stop, like
    // the user's, reaches the daemon as it answers again. Then a tap reads.
    void aReadingWhoseDaemonDiesOrStopsEnds_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::newRow("killed") << QStringLiteral("killed");
        QTest::newRow("stopped: given up at the deadline") << QStringLiteral("stopped");
        QTest::newRow("stopped: stopped by the user") << QStringLiteral("stopped, tap");
    }
    void aReadingWhoseDaemonDiesOrStopsEnds()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        QFETCH(QString, trouble);
        ScopedManualClock clock;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto restore = qScopeGuard([] { qunsetenv("SPEECHD_ADDRESS"); });
        const QString socket = dir.filePath(QStringLiteral("speechd.sock"));
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
        FakeSpeechDaemon daemon(socket);
        QVERIFY(daemon.start());
        ThreadedSpeechEngine engine(speechDispatcherVoice);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        ToastCenter& toast = ToastCenter::shared();
        const QString first = QStringLiteral("第一条回复");

        speaker.toggle(QStringLiteral("A"), first);
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(daemon.readings(), QStringList { first });
        if (trouble == QLatin1String("killed")) {
            daemon.end();
            QTRY_COMPARE(speaker.speakingMessageID(), QString());
            QCOMPARE(toast.text(), NRSpeechSpeaker::readingFailedText);
            QVERIFY(daemon.start()); // as the next reading starts it
        } else {
            daemon.freeze();
            const qsizetype commands = daemon.commands().size();
            if (trouble == QLatin1String("stopped, tap")) {
                speaker.toggle(QStringLiteral("A"), first);
                QVERIFY(!toast.active());
            } else {
                const int deadline = NRSpeechSpeaker::endDeadlineMs(first);
                clock.clock.advance(deadline - 1);
                QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
                clock.clock.advance(1);
                QCOMPARE(toast.text(), NRSpeechSpeaker::noResponseText);
            }
            QCOMPARE(speaker.speakingMessageID(), QString());
            daemon.thaw();
            // Once, or once more by a thread left to its stop as it was given up.
            QTRY_VERIFY_WITH_TIMEOUT(daemon.commands().size() > commands, SORVEX_TEST_WAIT_MS);
            const QStringList sent = daemon.commands().mid(commands);
            QCOMPARE(sent.count(QStringLiteral("CANCEL ALL")), sent.size());
        }

        toast.dismiss();
        speaker.toggle(QStringLiteral("B"), QStringLiteral("第二条回复"));
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        QCOMPARE(daemon.readings().constLast(), QStringLiteral("第二条回复"));
        QVERIFY(!toast.active());
        speaker.setEngine(nullptr);
        QVERIFY(engine.shutDown(60000));
        QCOMPARE(qgetenv("SPEECHD_ADDRESS"), "unix_socket:" + QFile::encodeName(socket));
    }

    // The speech library is handed the voice's relay as it connects, without
    // a change to the environment (another thread may be reading it): that
    // holds the user's own address (or none) throughout, which every program
    // this one starts inherits (the sound settings, a browser), and the
    // relay's socket and folder are gone once the library connected.
    void aProgramStartedWhileAVoiceLivesGetsTheUsersAddress_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("the user's own address") << true;
        QTest::newRow("none: the daemon's own socket") << false;
    }
    void aProgramStartedWhileAVoiceLivesGetsTheUsersAddress()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        QFETCH(bool, own);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        auto restore = qScopeGuard([&runtimeBefore] {
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
            qunsetenv("SPEECHD_ADDRESS");
        });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QString socket = runtime.filePath(QStringLiteral("own.sock"));
        QByteArray address = "unix_socket:" + QFile::encodeName(socket);
        if (own) {
            qputenv("SPEECHD_ADDRESS", address);
        } else {
            QVERIFY(QDir(runtime.path()).mkpath(QStringLiteral("speech-dispatcher")));
            socket = runtime.filePath(QStringLiteral("speech-dispatcher/speechd.sock"));
            address = "(none)";
            qunsetenv("SPEECHD_ADDRESS");
        }
        FakeSpeechDaemon daemon(socket);
        QVERIFY(daemon.start());
        ThreadedSpeechEngine engine(speechDispatcherVoice);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        char** const environment = environ;
        speaker.toggle(QStringLiteral("A"), QStringLiteral("第一条回复"));
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(daemon.readings(), QStringList { QStringLiteral("第一条回复") });
        QCOMPARE(environ, environment);

        QProcess program;
        program.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("printf %s \"${SPEECHD_ADDRESS-(none)}\"") });
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.readAllStandardOutput(), address);
        QCOMPARE(QDir(runtime.path()).entryList({ QStringLiteral("speech-relay-*") }, QDir::AllEntries | QDir::Hidden),
            QStringList());
        speaker.setEngine(nullptr);
        QVERIFY(engine.shutDown(60000));
    }

    // A runtime folder, and a temporary one, whose paths leave no room for a
    // socket's address (150 characters: a clone of the program's sources in a
    // long folder runs its tests in one): the voice's relay finds a folder
    // that has room, and the reading reads.
    void readAloudWorksWhereTheRuntimeFolderIsLong()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        ScopedManualClock clock;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString socket = dir.filePath(QStringLiteral("speechd.sock"));
        FakeSpeechDaemon daemon(socket);
        QVERIFY(daemon.start());
        const auto longFolder = [&dir](const QString& name) {
            const QString start = dir.filePath(name) + QLatin1Char('/');
            const QString folder = start + QString(150 - start.size(), QLatin1Char('d'));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            return folder;
        };
        const QString runtime = longFolder(QStringLiteral("runtime"));
        const QString temporary = longFolder(QStringLiteral("temporary"));
        QCOMPARE(runtime.size(), 150);
        QVERIFY(QFileInfo(runtime).isDir() && QFileInfo(temporary).isDir());
        const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporaryBefore = qgetenv("TMPDIR");
        const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", runtimeBefore);
            if (hadTemporary)
                qputenv("TMPDIR", temporaryBefore);
            else
                qunsetenv("TMPDIR");
            qunsetenv("SPEECHD_ADDRESS");
        });
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qputenv("TMPDIR", QFile::encodeName(temporary));
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
        ThreadedSpeechEngine engine(speechDispatcherVoice);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);

        speaker.toggle(QStringLiteral("A"), QStringLiteral("第一条回复"));
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(daemon.readings(), QStringList { QStringLiteral("第一条回复") });
        QVERIFY(!ToastCenter::shared().active());
        speaker.setEngine(nullptr);
        QVERIFY(engine.shutDown(60000));
    }

    // A reply that holds a NUL is read without it (the speech library stops
    // at a NUL: the text it stopped at before its first character left it
    // out of step with its daemon, which took the next command as text, and
    // the next reading hung). A text the library fails to hand over all the
    // same fails its own reading only: the library is asked nothing more on
    // that connection, and the next reading reads.
    void aTextTheSpeechLibraryCannotSendCostsNoOtherReading()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        ScopedManualClock clock;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto restore = qScopeGuard([] { qunsetenv("SPEECHD_ADDRESS"); });
        const QString socket = dir.filePath(QStringLiteral("speechd.sock"));
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
        FakeSpeechDaemon daemon(socket);
        QVERIFY(daemon.start());
        ThreadedSpeechEngine engine(speechDispatcherVoice);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        speaker.toggle(QStringLiteral("A"), QStringLiteral(u"\u0000你好，前面有一个空字符"));
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("A"));
        QCOMPARE(daemon.readings(), QStringList { QStringLiteral("你好，前面有一个空字符") });
        QVERIFY(!ToastCenter::shared().active());
        speaker.setEngine(nullptr);

        QSignalSpy started(&engine, &SpeechEngine::started);
        QSignalSpy failed(&engine, &SpeechEngine::failed);
        engine.speak(QStringLiteral(u"\u0000第二条"), 0, 2);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, SORVEX_TEST_WAIT_MS);
        QCOMPARE(failed.at(0).at(1).value<SpeechEngine::Failure>(), SpeechEngine::Failure::Reading);
        // As the next tap does: the stop first.
        engine.stop();
        engine.speak(QStringLiteral("第三条"), 0, 3);
        QTRY_COMPARE_WITH_TIMEOUT(tokens(started), QList<quint64> { 3 }, SORVEX_TEST_WAIT_MS);
        QCOMPARE(daemon.readings().constLast(), QStringLiteral("第三条"));
        QVERIFY(engine.shutDown(60000));
    }

    // A relay with no descriptor left to take the library's connection with
    // (EMFILE) takes it with the one it kept spare, and answers errors there,
    // as for a daemon gone, rather than leave it pending and spin on it.
    void aRelayWithNoDescriptorLeftAnswersErrors()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        std::atomic<bool> ended = false;
        const std::unique_ptr<SpeechDaemonRelay> relay = SpeechDaemonRelay::start(
            SpeechDaemonAddress { dir.filePath(QStringLiteral("speechd.sock")) }, [&ended] { ended = true; });
        QVERIFY(relay);
        const QByteArray path = relay->socketPath();
        // In a folder only this user may enter.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(QFileInfo(QFile::decodeName(path)).path()).permissions() & others, QFile::Permissions());
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(path.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), path.size());
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(client >= 0);
        auto closeClient = qScopeGuard([client] { ::close(client); });

        // From here no new descriptor can be made: the lowest free one is
        // the limit.
        rlimit before {};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
        const int lowest = ::dup(client);
        QVERIFY(lowest >= 0);
        ::close(lowest);
        rlimit none = before;
        none.rlim_cur = rlim_t(lowest);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &none), 0);
        auto restoreLimit = qScopeGuard([&before] { ::setrlimit(RLIMIT_NOFILE, &before); });
        QCOMPARE(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        const QByteArray command = "SET SELF CLIENT_NAME \"user:test:main\"\r\n";
        QCOMPARE(::write(client, command.constData(), command.size()), ssize_t(command.size()));
        pollfd answer { client, POLLIN, 0 };
        QCOMPARE(::poll(&answer, 1, 60000), 1);
        char reply[64] {};
        QVERIFY(::read(client, reply, sizeof reply - 1) > 0);
        restoreLimit.dismiss();
        ::setrlimit(RLIMIT_NOFILE, &before);
        QVERIFY2(reply[0] == '3', reply);
        QVERIFY(ended);
    }

    // Qt's speech-dispatcher engine on a daemon that ends before a reading
    // began to sound: killed as it starts, or at any command of the engine's:
    // as it connects, asks which module is in use, lists its voices, chooses
    // one, sets the rate or hands the reading over (the speech library
    // crashes on a question, such as the module in use, whose answer a
    // daemon that ended never gave). Each reading fails with a word, though
    // the engine was left without a connection or a voice; a daemon that
    // does not start is told so at every tap. Then a tap reads. The daemon's program is a script on the path; "at"
    // matches the command the daemon ends at, if it answers at all.
    void aDaemonThatEndsBeforeTheSoundFailsTheReading_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QStringList>("toasts");
        const QString failed = NRSpeechSpeaker::readingFailedText;
        const QByteArray refuses = "exit 1";
        QTest::newRow("killed as it starts")
            << QByteArray("kill -KILL $$") << QString() << QStringList { failed, failed };
        QTest::newRow("killed once it said it was ready")
            << QByteArray("exit 0") << QString() << QStringList { failed, failed };
        QTest::newRow("ends as the engine connects")
            << refuses << QStringLiteral("SET SELF CLIENT_NAME") << QStringList { failed, failed };
        QTest::newRow("ends as the engine asks for its news")
            << refuses << QStringLiteral("SET SELF NOTIFICATION") << QStringList { failed, failed };
        QTest::newRow("ends as the engine lists the modules")
            << refuses << QStringLiteral("LIST OUTPUT_MODULES") << QStringList { failed, failed };
        QTest::newRow("ends as the engine asks which module is in use")
            << refuses << QStringLiteral("GET OUTPUT_MODULE") << QStringList { failed, failed };
        QTest::newRow("ends as the engine chooses a module")
            << refuses << QStringLiteral("SET SELF OUTPUT_MODULE") << QStringList { failed, failed };
        QTest::newRow("ends as the engine lists the voices")
            << refuses << QStringLiteral("LIST SYNTHESIS_VOICES") << QStringList { failed, failed };
        QTest::newRow("ends as the language is chosen")
            << refuses << QStringLiteral("SET SELF LANGUAGE") << QStringList { failed, failed };
        QTest::newRow("ends as the voice is chosen")
            << refuses << QStringLiteral("SET SELF SYNTHESIS_VOICE") << QStringList { failed, failed };
        // At the first word about the rate, a question or a setting.
        QTest::newRow("ends as the rate is set")
            << refuses << QStringLiteral("(GET|SET SELF) RATE") << QStringList { failed, failed };
        QTest::newRow("ends as the reading's priority is set")
            << refuses << QStringLiteral("SET SELF PRIORITY") << QStringList { failed, failed };
        QTest::newRow("ends as the reading is handed over")
            << refuses << QStringLiteral("SPEAK") << QStringList { failed, failed };
        // The "." alone that ends its text.
        QTest::newRow("ends as the reading's text ends")
            << refuses << QStringLiteral("\\.") << QStringList { failed, failed };
        // Installed, but it does not start (starting on demand turned off):
        // told at every tap, as a service that cannot be reached.
        const QString unreachable = NRSpeechSpeaker::unreachableText;
        QTest::newRow("refuses to start") << refuses << QString() << QStringList { unreachable, unreachable };
    }
    void aDaemonThatEndsBeforeTheSoundFailsTheReading()
    {
        if (!QTextToSpeech::availableEngines().contains(QStringLiteral("speechd")))
            QSKIP("Qt's speech-dispatcher engine is not installed");
        QFETCH(QByteArray, program);
        QFETCH(QString, at);
        QFETCH(QStringList, toasts);
        ScopedManualClock clock;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile script(dir.filePath(QStringLiteral("speech-dispatcher")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + program + "\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        auto restore = qScopeGuard([&path] {
            qputenv("PATH", path);
            qunsetenv("SPEECHD_ADDRESS");
        });
        qputenv("PATH", QFile::encodeName(dir.path()));
        const QString socket = dir.filePath(QStringLiteral("speechd.sock"));
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(socket));
        FakeSpeechDaemon daemon(socket);
        daemon.endAt(at);
        ThreadedSpeechEngine engine(speechDispatcherVoice);
        NRSpeechSpeaker& speaker = NRSpeechSpeaker::shared();
        speaker.setEngine(&engine);
        ToastCenter& toast = ToastCenter::shared();

        for (qsizetype i = 0; i < toasts.size(); ++i) {
            toast.dismiss();
            if (!at.isEmpty())
                QVERIFY(daemon.start()); // as if started by the reading
            const QString message = QStringLiteral("A%1").arg(i);
            speaker.toggle(message, QStringLiteral("第一条回复"));
            QTRY_COMPARE_WITH_TIMEOUT(speaker.speakingMessageID(), QString(), SORVEX_TEST_WAIT_MS);
            QCOMPARE(toast.text(), toasts.at(i));
            QVERIFY(!toast.active() || toast.isError());
            if (!at.isEmpty()) {
                const QRegularExpression ended(
                    QStringLiteral("^(?:") + at + QLatin1Char(')'), QRegularExpression::CaseInsensitiveOption);
                QVERIFY(ended.match(daemon.commands().constLast()).hasMatch());
            }
        }

        toast.dismiss();
        daemon.endAt({});
        QVERIFY(daemon.start());
        speaker.toggle(QStringLiteral("B"), QStringLiteral("第二条回复"));
        QTRY_VERIFY_WITH_TIMEOUT(!speaker.preparing(), SORVEX_TEST_WAIT_MS);
        QCOMPARE(speaker.speakingMessageID(), QStringLiteral("B"));
        QCOMPARE(daemon.readings(), QStringList { QStringLiteral("第二条回复") });
        QVERIFY(!toast.active());
        speaker.setEngine(nullptr);
        QVERIFY(engine.shutDown(60000));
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
