// The hold-to-talk recorder and flow on a fake microphone and a manual
// clock, and the clip encoder against FFmpeg's own decoder.

#include "Await.h"
#include "FakeVoice.h"
#include "ManualClock.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Voice/ClipWriter.h"
#include "Core/Voice/NRVoiceFlow.h"
#include "Core/Voice/NRVoiceRecorder.h"

#include <QFileInfo>
#include <QSignalSpy>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>

using Armed = NRVoiceRecorder::ArmedAction;
using Step = NRVoiceFlow::Step;

namespace {

// The tests count toasts by comparing this text exactly, so it has to match the wording the flow
// shows. With different wording the rows that expect no toast would still pass, while those that
// expect one would fail.
const QString kTooShort = QStringLiteral("说话时间太短");

// Counts the toasts shown with a given text.
struct ToastCount {
    // Dismissing comes before connecting, so a toast left over from an earlier row is gone and the
    // change that its dismissal causes is not seen by the counter.
    explicit ToastCount(QString text)
        : m_text(std::move(text))
    {
        ToastCenter::shared().dismiss();
        // The change signal does not say what changed, so the lambda looks at the shared state and
        // counts only when a toast is active with the wanted text.
        m_connection = QObject::connect(&ToastCenter::shared(), &ToastCenter::currentChanged, [this] {
            if (ToastCenter::shared().active() && ToastCenter::shared().text() == m_text)
                ++shown;
        });
    }
    // The lambda captures this and the connection has no context object, so nothing else would cut
    // it when the counter goes away. The shared toast centre lives on and would otherwise call
    // into a dead object.
    ~ToastCount() { QObject::disconnect(m_connection); }
    int shown = 0;

private:
    QString m_text;
    QMetaObject::Connection m_connection;
};

// Mono samples that all hold one value, so the RMS of the buffer is simply the size of that value
// and the expected level can be worked out by hand.
AudioBuffer constantBuffer(qsizetype frames, float value)
{
    AudioBuffer b;
    b.channels = 1;
    b.sampleRate = 48000;
    b.samples = QList<float>(frames, value);
    return b;
}

} // namespace

// Drives the recorder, the flow on top of it and the clip encoder through whole presses, and
// checks both the reported state and the files left on disk. Time comes from a manual clock and
// sound from a fake capture, so a test starts a press, feeds audio, advances the clock by the held
// time and then releases. Audio and clock move independently, and the recorded length follows the
// clock. Partial transcripts and start results may need the event loop, so the tests process
// events or poll before they compare. Each recording test sets up its own clock and voice kit,
// which makes the file counts exact.
class TestVoiceRecorder : public QObject
{
    Q_OBJECT

private:
    // Starts a recording on a fresh press.
    static bool pressAndStart(NRVoiceRecorder& r)
    {
        // The press is marked before start(), in the same order the other tests use when they call
        // the two steps themselves.
        r.beginPressMark();
        return awaitTask(r.start());
    }

private Q_SLOTS:
    // Files open to others under the usual mask, unless the program closes them.
    void initTestCase() { ::umask(022); }

    // The expected levels follow (20·log10(rms) + 46) / 38, held between 0.07 and 1. An rms of 0.5
    // is about -6 dB and would give 1.05, so it is cut to 1.0. A value of 0.000001 is -120 dB and
    // falls far below the floor, and the empty buffer must give the floor too.
    void levelOfBuffer_data()
    {
        QTest::addColumn<AudioBuffer>("buffer");
        QTest::addColumn<qreal>("level");
        QTest::newRow("empty") << AudioBuffer {} << 0.07;
        QTest::newRow("silence") << constantBuffer(2048, 0.0f) << 0.07;
        QTest::newRow("at the floor's edge") << constantBuffer(2048, 0.000001f) << 0.07;
        QTest::newRow("rms 0.5") << constantBuffer(2048, 0.5f) << 1.0;
        // rms 0.1 over 512 of 513: (20·log10(0.1·√(512/513)) + 46) / 38
        QTest::newRow("rms 0.1") << constantBuffer(2048, 0.1f)
                                 << (20 * std::log10(0.1 * std::sqrt(512.0 / 513.0)) + 46) / 38;
    }
    // The tolerance is narrow enough to pin the divisor. Without the 512/513 factor the 0.1 row
    // would expect 0.68421 instead of about 0.68399, a difference of roughly 0.0002 against an
    // allowed 0.000001.
    void levelOfBuffer()
    {
        QFETCH(AudioBuffer, buffer);
        QFETCH(qreal, level);
        QVERIFY2(qAbs(NRVoiceRecorder::rmsLevel(buffer) - level) < 1e-6,
            qPrintable(QString::number(NRVoiceRecorder::rmsLevel(buffer))));
    }

    // The meter has a fixed width: it holds 28 levels before a press, while starting and while
    // recording, so a view can draw it without handling a growing or an empty list.
    void meterKeeps28Levels()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        // Made after the clock and the kit, so it is destroyed before them and does not outlive
        // what it runs on.
        NRVoiceRecorder r;
        QCOMPARE(r.levels(), QList<qreal>(28, 0.07));
        r.beginPressMark();
        QCOMPARE(r.levels(), QList<qreal>(28, 0.07));
        clock.clock.advance(900); // placeholder levels while starting
        QCOMPARE(r.levels().size(), 28);
        QVERIFY(awaitTask(r.start()));
        // Three seconds are 144000 frames at 48 kHz, which is 70 full blocks of 2048. That is more
        // than the 28 places, so old levels have to drop out for the size check below to hold.
        kit.capture.last->feed(3.0, 0.9); // 70 loud blocks
        // The newest level is the last in the list. The comparison polls because the fed blocks
        // may reach the meter only through the event loop.
        QTRY_COMPARE(r.levels().constLast(), 1.0);
        QCOMPARE(r.levels().size(), 28);
        for (qreal l : r.levels())
            QVERIFY(l >= 0.07 && l <= 1.0);
        r.discard();
    }

    // The drag is the vertical translation, negative upwards. The limit itself still sends: -60
    // keeps Send and only a value below it arms Cancel.
    void cancelCandidate_data()
    {
        QTest::addColumn<QList<qreal>>("drags");
        QTest::addColumn<Armed>("armed");
        QTest::newRow("exactly -60 sends") << QList<qreal> { -60 } << Armed::Send;
        QTest::newRow("-60.5 cancels") << QList<qreal> { -60.5 } << Armed::Cancel;
        QTest::newRow("back to -10 sends") << QList<qreal> { -60.5, -10 } << Armed::Send;
    }
    void cancelCandidate()
    {
        QFETCH(QList<qreal>, drags);
        QFETCH(Armed, armed);
        ScopedManualClock clock;
        NRVoiceRecorder r;
        // Without a marked press even a drag far past the limit is ignored, so a stray move cannot
        // leave Cancel armed for the next press.
        r.setCancelCandidate(-100); // no press: nothing changes
        QCOMPARE(r.armedAction(), Armed::Send);
        r.beginPressMark();
        // The drags are applied in order and the last one decides. In the third row -60.5 arms
        // Cancel and -10 takes it back, so arming does not latch.
        for (qreal d : drags)
            r.setCancelCandidate(d);
        QCOMPARE(r.armedAction(), armed);
        QCOMPARE(r.willCancel(), armed == Armed::Cancel);
    }

    // Rows for the two rules that act together: an upward move of at least 40 engages the zones,
    // and only then does the finger's location choose an action. The first row's point (0, 800)
    // lies inside the cancel disc but still sends, because -39 is one short.
    void twoZones_data()
    {
        // Cancel disc 400×400 at the bottom left, transcribe at the bottom right.
        QTest::addColumn<QRectF>("cancel");
        QTest::addColumn<QRectF>("transcribe");
        // A flat list in which even entries are locations and odd entries are the translations
        // that belong to them. An entry without a partner would be skipped by the loop in the
        // test.
        QTest::addColumn<QList<QPointF>>("moves"); // pairs: location, translation
        QTest::addColumn<bool>("engaged");
        QTest::addColumn<Armed>("armed");
        const QRectF c(-210, 610, 400, 400);
        const QRectF t(810, 610, 400, 400);
        QTest::newRow("-39 does not engage")
            << c << t << QList<QPointF> { { 0, 800 }, { 0, -39 } } << false << Armed::Send;
        QTest::newRow("-40 engages, cancel")
            << c << t << QList<QPointF> { { 0, 800 }, { 0, -40 } } << true << Armed::Cancel;
        // The first move engages with -80 and the second reports +20, below the starting point.
        // Engagement latches for the press, while the armed action is worked out anew from the
        // current location.
        QTest::newRow("engaged stays when moving down")
            << c << t << QList<QPointF> { { 500, 300 }, { 0, -80 }, { 500, 500 }, { 0, 20 } } << true << Armed::Send;
        QTest::newRow("horizontal alone never engages")
            << c << t << QList<QPointF> { { 0, 800 }, { -500, 0 } } << false << Armed::Send;
        // The grown ellipse: radius 216 around the centre (−10, 810).
        QTest::newRow("on the grown edge hits")
            << c << t << QList<QPointF> { { 206, 810 }, { 0, -50 } } << true << Armed::Cancel;
        QTest::newRow("just beyond misses")
            << c << t << QList<QPointF> { { 206.01, 810 }, { 0, -50 } } << true << Armed::Send;
        // A frame without area has no inside. The default rectangle and the one of zero height
        // must both miss, which also covers zones whose frames have not been set.
        QTest::newRow("zero frames never hit")
            << QRectF() << QRectF(10, 10, 100, 0) << QList<QPointF> { { 0, 0 }, { 0, -50 } } << true << Armed::Send;
        // With two equal frames the point is inside both, so the row fixes the precedence:
        // transcribe wins over cancel, and the clip's words are not lost.
        QTest::newRow("inside both transcribes")
            << QRectF(0, 0, 100, 100) << QRectF(0, 0, 100, 100) << QList<QPointF> { { 50, 50 }, { 0, -50 } } << true
            << Armed::Transcribe;
    }
    // Each pair is applied in turn to one recorder under one press, so the later pairs of a row
    // see the engagement left by the earlier ones.
    void twoZones()
    {
        QFETCH(QRectF, cancel);
        QFETCH(QRectF, transcribe);
        QFETCH(QList<QPointF>, moves);
        QFETCH(bool, engaged);
        QFETCH(Armed, armed);
        ScopedManualClock clock;
        NRVoiceRecorder r;
        r.beginPressMark();
        for (qsizetype i = 0; i + 1 < moves.size(); i += 2)
            r.setTwoZoneCandidate(moves[i], moves[i + 1], cancel, transcribe);
        QCOMPARE(r.zoneEngaged(), engaged);
        QCOMPARE(r.armedAction(), armed);
        QCOMPARE(r.willTranscribe(), armed == Armed::Transcribe);
    }

    // The shortest recording kept is 0.6 s, with the limit included, so 600 ms passes and 590 ms
    // does not.
    void finishKeepsOrDropsByLength_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("0.6 s kept") << 600 << true;
        QTest::newRow("0.59 s too short") << 590 << false;
        QTest::newRow("12 s kept") << 12000 << true;
    }
    // Runs one whole recording and checks what finish() reports against what is on disk. Both
    // outcomes must end idle with live recognition cancelled. They differ in whether a result and
    // a file remain.
    void finishKeepsOrDropsByLength()
    {
        QFETCH(int, heldMs);
        QFETCH(bool, kept);
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        NRVoiceRecorder r;
        QVERIFY(pressAndStart(r));
        kit.capture.last->feed(heldMs / 1000.0);
        kit.recognizer.partial(QStringLiteral("你好"));
        // Partials arrive asynchronously, so the test waits for the first text before it sends the
        // empty one.
        QTRY_COMPARE(r.transcript(), QStringLiteral("你好"));
        kit.recognizer.partial(QString()); // an empty partial never clears the text
        // Lets the empty partial be delivered first. Without this the comparison below could pass
        // merely because nothing had arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(r.transcript(), QStringLiteral("你好"));
        clock.clock.advance(heldMs);
        // Taken while the recording is still running, so the name in the outcome and the name on
        // disk can be compared with the one the recorder gave out at the start.
        const QString name = r.fileName();
        const NRVoiceRecorder::FinishOutcome outcome = r.finish();
        QCOMPARE(r.phase(), NRVoiceRecorder::Phase::Idle);
        QVERIFY(kit.recognizer.liveCancelled);
        if (kept) {
            QCOMPARE(outcome.kind, NRVoiceRecorder::FinishOutcome::Recorded);
            QCOMPARE(outcome.result.fileName, name);
            QCOMPARE(outcome.result.duration, heldMs / 1000.0);
            QCOMPARE(outcome.result.transcript, QStringLiteral("你好"));
            QCOMPARE(kit.files(), QStringList { name }); // renamed, no partial file left
        } else {
            QCOMPARE(outcome.kind, NRVoiceRecorder::FinishOutcome::TooShort);
            QVERIFY(kit.files().isEmpty());
        }
        // A second finish() is harmless and reports that nothing is being recorded, whichever way
        // the first one ended.
        QCOMPARE(r.finish().kind, NRVoiceRecorder::FinishOutcome::NotRecording);
    }

    // Recognition is optional: without it the clip is still kept, and the transcript is merely
    // empty. The file and directory modes are checked here too, because the umask set at the start
    // would otherwise leave them readable by others.
    void unavailableRecognizerStillRecords()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        SpeechRecognizer::setShared(nullptr); // the machine's own: unavailable
        QVERIFY(!SpeechRecognizer::shared().isAvailable());
        NRVoiceRecorder r;
        QVERIFY(pressAndStart(r));
        kit.capture.last->feed(1.0);
        clock.clock.advance(1000);
        const NRVoiceRecorder::FinishOutcome outcome = r.finish();
        QCOMPARE(outcome.kind, NRVoiceRecorder::FinishOutcome::Recorded);
        QCOMPARE(outcome.result.transcript, QString());
        QVERIFY(QFileInfo::exists(NRVoiceStore::path(outcome.result.fileName)));
        // The user's voice is theirs only.
        QCOMPARE(fileMode(NRVoiceStore::path(outcome.result.fileName)), 0600);
        QCOMPARE(fileMode(NRVoiceStore::directory()), 0700);
    }

    // The limit calls back once and stops the clock, but does not finish the recording itself:
    // that is left to the callback's owner. Here the callback only counts, so the test must
    // discard the clip at the end.
    void autoFinishOnceAt60s()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        NRVoiceRecorder r;
        int calls = 0;
        r.onAutoFinish = [&calls] { ++calls; };
        QVERIFY(pressAndStart(r));
        clock.clock.advance(59900);
        QCOMPARE(calls, 0);
        // Moves the clock from 59.9 s to 60.1 s. The limit is noticed by a repeated sleep on the
        // clock, so the stop may come slightly after 60 s, and the check below asks for at least
        // 60.
        clock.clock.advance(200);
        QCOMPARE(calls, 1);
        const double stopped = r.elapsed();
        QVERIFY(stopped >= 60.0);
        clock.clock.advance(5000);
        QCOMPARE(calls, 1);
        QCOMPARE(r.elapsed(), stopped); // the clock stopped
        // No sleep may be left waiting, which shows that the ticking has ended and is not merely
        // ignoring further time.
        QCOMPARE(clock.clock.pendingSleeps(), 0);
        r.discard();
        QVERIFY(kit.files().isEmpty());
    }

    // Covers the two moments at which a second start() must be refused: while the first is still
    // pending and once it is recording. In both, the refused call must not disturb the first.
    void startRefusals()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        // Holds the fake's start open until completeStart(), which gives the test a stretch of
        // time in which the start is pending.
        kit.capture.configure = [](FakeAudioCapture& c) { c.holdStarts = true; };
        NRVoiceRecorder r;
        r.beginPressMark();
        TestAwait::State<bool> first;
        // Runs the task without waiting for it and stores its result in first. Awaiting here would
        // hang, since the start can only complete further down.
        TestAwait::drive<bool>(r.start(), &first);
        QVERIFY(r.startPending());
        // A start overlapping the pending one is refused and opens no clip.
        QVERIFY(!awaitTask(r.start()));
        // The one file belongs to the pending start. A second would mean that the refused call had
        // already opened a clip.
        QCOMPARE(kit.files().size(), 1);
        kit.capture.last->completeStart(true);
        QTRY_VERIFY(first.done);
        QVERIFY(*first.value);
        // A second start while recording is refused and leaves the recording alone.
        QVERIFY(!awaitTask(r.start()));
        QCOMPARE(r.phase(), NRVoiceRecorder::Phase::Recording);
        r.discard();
        QVERIFY(kit.files().isEmpty());
        r.discard(); // idle: nothing
    }

    // The two rows fail at different points: one has no input device at all, the other has a
    // device whose capture refuses to start.
    void failedStartLeavesNothing_data()
    {
        QTest::addColumn<bool>("input");
        QTest::addColumn<bool>("engineStarts");
        QTest::newRow("no input device") << false << true;
        QTest::newRow("capture does not start") << true << false;
    }
    // A failed start must undo everything the press set up: the pending flag, the press mark, the
    // clip file and the clock's sleeps.
    void failedStartLeavesNothing()
    {
        QFETCH(bool, input);
        QFETCH(bool, engineStarts);
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        kit.capture.input = input;
        kit.capture.configure = [engineStarts](FakeAudioCapture& c) { c.startResult = engineStarts; };
        NRVoiceRecorder r;
        int calls = 0;
        r.onAutoFinish = [&calls] { ++calls; };
        r.beginPressMark();
        QVERIFY(!awaitTask(r.start()));
        QVERIFY(!r.startPending()); // the next press may start
        QVERIFY(kit.files().isEmpty());
        QVERIFY(!r.pressMarked());
        QCOMPARE(clock.clock.pendingSleeps(), 0);
        // Passes the 60 s limit on purpose. A timer left behind by the failed start would call
        // back here for a recording that does not exist.
        clock.clock.advance(61000);
        QCOMPARE(calls, 0);
    }

    // Flow ----------------------------------------------------------------

    void flowReleaseEarly_data()
    {
        QTest::addColumn<bool>("cancelArmed");
        QTest::addColumn<int>("toasts");
        QTest::newRow("released before start") << false << 1;
        QTest::newRow("cancel armed before start") << true << 0;
    }
    // The release comes while the capture is still starting. The flow goes idle at once, and when
    // the start later succeeds its recording must be dropped. The toast tells the user why nothing
    // was sent, so it is left out when the user had already armed cancel.
    void flowReleaseEarly()
    {
        QFETCH(bool, cancelArmed);
        QFETCH(int, toasts);
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        kit.capture.configure = [](FakeAudioCapture& c) { c.holdStarts = true; };
        ToastCount tooShort(kTooShort);
        NRVoiceFlow flow;
        flow.setTwoZoneMode(true);
        // The centre of this frame is (200, 800), the point the drag below uses. Its translation
        // of -100 is past the 40 needed to engage, so cancel is armed even before recording
        // begins.
        flow.setCancelZoneFrame(QRectF(0, 600, 400, 400));
        flow.beginPress();
        QCOMPARE(flow.step(), Step::Starting);
        if (cancelArmed)
            flow.updateDrag(QPointF(200, 800), QPointF(0, -100));
        flow.endPress();
        QCOMPARE(flow.step(), Step::Idle);
        // The start now succeeds although nobody is holding any more. The checks after it fail if
        // the flow lets that late success begin a recording.
        kit.capture.last->completeStart(true);
        QTRY_VERIFY(!flow.startPending());
        QCOMPARE(flow.step(), Step::Idle);
        QCOMPARE(flow.recorder()->phase(), NRVoiceRecorder::Phase::Idle);
        QCOMPARE(tooShort.shown, toasts);
        QVERIFY(kit.files().isEmpty());
        // A release before the start is not a failed start, so it must not raise the permission
        // notice.
        QVERIFY(!flow.permissionDenied());
    }

    // Idle does not mean ready: after an early release the step is Idle while the first start is
    // still pending. A new press in that gap is dropped, not queued, so the capture is started
    // once and is not left running.
    void flowPressDuringPendingStartIsRefused()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        kit.capture.configure = [](FakeAudioCapture& c) { c.holdStarts = true; };
        NRVoiceFlow flow;
        flow.beginPress();
        flow.endPress();
        flow.beginPress(); // the first start has not returned yet
        QCOMPARE(flow.step(), Step::Idle);
        kit.capture.last->completeStart(true);
        QTRY_VERIFY(!flow.startPending());
        QCOMPARE(flow.step(), Step::Idle);
        QCOMPARE(flow.recorder()->phase(), NRVoiceRecorder::Phase::Idle);
        QVERIFY(!kit.capture.last->running);
        QCOMPARE(kit.capture.last->starts, 1);
        QVERIFY(kit.files().isEmpty());
    }

    // A missing input surfaces in the flow as a denied permission. The pending flag must be
    // cleared along with it, or later presses would be refused.
    void flowFailedStartRaisesPermission()
    {
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        kit.capture.input = false;
        NRVoiceFlow flow;
        flow.beginPress();
        QTRY_COMPARE(flow.step(), Step::Idle);
        QVERIFY(flow.permissionDenied());
        QVERIFY(!flow.startPending()); // the next press may start
        QVERIFY(kit.files().isEmpty());
    }

    // Each row gives the signals, toasts and files expected after a release. A sent clip stays on
    // disk for its receiver, and a transcribed one is removed because only its text goes on. A
    // cancelled clip goes without a toast, while a short one goes with a toast.
    void flowRelease_data()
    {
        QTest::addColumn<bool>("directFinish");
        QTest::addColumn<QString>("zone"); // "", "cancel", "transcribe"
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<QString>("outcome"); // send, text, confirm, none
        QTest::addColumn<int>("toasts");
        QTest::addColumn<int>("filesLeft");
        QTest::newRow("send") << true << "" << 2000 << "send" << 0 << 1;
        QTest::newRow("transcribe") << true << "transcribe" << 2000 << "text" << 0 << 0;
        QTest::newRow("cancel") << true << "cancel" << 2000 << "none" << 0 << 0;
        QTest::newRow("0.5 s") << true << "" << 500 << "none" << 1 << 0;
        // Without direct finish a release opens the confirm step whatever zone is armed, and the
        // clip must stay until the user decides there.
        QTest::newRow("confirm even when transcribe armed") << false << "transcribe" << 2000 << "confirm" << 0 << 1;
        QTest::newRow("60 s ends by itself") << true << "" << 61000 << "send" << 0 << 1;
    }
    // Runs one press through the flow from start to release. In the 61 s row the flow has already
    // sent the clip when the release arrives, so the single expected signal also proves that the
    // late release does not send it twice.
    void flowRelease()
    {
        QFETCH(bool, directFinish);
        QFETCH(QString, zone);
        QFETCH(int, heldMs);
        QFETCH(QString, outcome);
        QFETCH(int, toasts);
        QFETCH(int, filesLeft);
        ScopedManualClock clock;
        ScopedVoiceKit kit;
        ToastCount tooShort(kTooShort);
        NRVoiceFlow flow;
        flow.setDirectFinish(directFinish);
        flow.setTwoZoneMode(true);
        flow.setCancelZoneFrame(QRectF(-210, 610, 400, 400));
        flow.setTranscribeZoneFrame(QRectF(810, 610, 400, 400));
        QSignalSpy sent(&flow, &NRVoiceFlow::sendVoice);
        QSignalSpy texts(&flow, &NRVoiceFlow::transcribeToText);
        flow.beginPress();
        // The start is not held here, so the flow is already recording when beginPress() returns.
        QCOMPARE(flow.step(), Step::Recording);
        flow.updateDrag(QPointF(500, 950), QPointF(0, 0));
        // Both zone points lie 70 across and 90 up or down from their disc's centre, about 114
        // away and well within the 216 radius. The rise of 50 passes the 40 needed to engage.
        if (zone == QLatin1String("cancel"))
            flow.updateDrag(QPointF(60, 900), QPointF(-440, -50));
        else if (zone == QLatin1String("transcribe"))
            flow.updateDrag(QPointF(940, 900), QPointF(440, -50));
        // Feeding is capped at 3 s, as the length is taken from the clock. The 61 s row therefore
        // needs no minute of audio.
        kit.capture.last->feed(std::min(heldMs, 3000) / 1000.0);
        kit.recognizer.partial(QStringLiteral("画一只猫"));
        // The partial has to be in before the release, since the transcript is taken when the
        // recording finishes.
        QCoreApplication::processEvents();
        clock.clock.advance(heldMs);
        flow.endPress(); // after 60 s this is the late real release
        QCOMPARE(flow.step(), outcome == QLatin1String("confirm") ? Step::Confirm : Step::Idle);
        QCOMPARE(sent.size(), outcome == QLatin1String("send") ? 1 : 0);
        QCOMPARE(texts.size(), outcome == QLatin1String("text") ? 1 : 0);
        if (outcome == QLatin1String("text"))
            QCOMPARE(texts.first().first().toString(), QStringLiteral("画一只猫"));
        if (outcome == QLatin1String("send")) {
            const auto result = sent.first().first().value<NRVoiceResult>();
            // A release by hand falls on an exact clock value, but the automatic end falls on the
            // first tick at or after 60 s, so that row allows up to 0.1 s more.
            if (heldMs < 60000)
                QCOMPARE(result.duration, heldMs / 1000.0);
            else
                QVERIFY(result.duration >= 60.0 && result.duration < 60.1);
        }
        QCOMPARE(tooShort.shown, toasts);
        QCOMPARE(kit.files().size(), filesLeft);
        if (outcome == QLatin1String("confirm")) {
            // The clip counted above is still there while the confirm step is open. Ending that
            // step this way removes it and returns the flow to idle.
            flow.endConfirm(true);
            QCOMPARE(flow.step(), Step::Idle);
            QVERIFY(kit.files().isEmpty());
        }
    }

    // Encoder -------------------------------------------------------------

    void clipWriterRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.m4a"));
        ClipWriter writer;
        QVERIFY(writer.open(path, 48000, 2));
        QVERIFY(QFileInfo::exists(writer.temporaryPath()));
        // Until finish() the sound exists only under the temporary path, so a half-written clip
        // cannot be taken for a complete one.
        QVERIFY(!QFileInfo::exists(path));
        // 2.5 s of a stereo tone in capture-sized blocks.
        const int frames = 48000 * 5 / 2;
        // Samples are interleaved, two floats to a frame. The pointer passed to write() therefore
        // moves by twice the frame index, while its length argument counts frames.
        std::vector<float> pcm(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i)
            pcm[size_t(i) * 2] = pcm[size_t(i) * 2 + 1] = float(0.4 * std::sin(2 * M_PI * 330.0 * i / 48000.0));
        for (int at = 0; at < frames; at += 2048)
            writer.write(pcm.data() + size_t(at) * 2, std::min(2048, frames - at));
        QVERIFY(writer.finish());
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(!QFileInfo::exists(writer.temporaryPath()));
        QCOMPARE(fileMode(path), 0600);

        AVFormatContext* format = nullptr;
        QCOMPARE(avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr), 0);
        QVERIFY(avformat_find_stream_info(format, nullptr) >= 0);
        QCOMPARE(format->nb_streams, 1u);
        const AVCodecParameters* p = format->streams[0]->codecpar;
        QCOMPARE(p->codec_id, AV_CODEC_ID_AAC);
        // The writer was opened with 48 kHz stereo, so these two checks show that it resamples and
        // mixes down to 16 kHz mono.
        QCOMPARE(p->sample_rate, 16000);
        QCOMPARE(p->ch_layout.nb_channels, 1);
        // Decoded samples, less the encoder's priming, give the length.
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        AVCodecContext* dec = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(dec, p);
        QCOMPARE(avcodec_open2(dec, codec, nullptr), 0);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        qint64 samples = 0;
        while (av_read_frame(format, packet) >= 0) {
            avcodec_send_packet(dec, packet);
            // The decoder holds its own reference to what it needs, so the packet can be released
            // and reused for the next read at once.
            av_packet_unref(packet);
            while (avcodec_receive_frame(dec, frame) == 0)
                samples += frame->nb_samples;
        }
        // An empty packet tells the decoder that the input has ended. Without it, frames still
        // held back would be missing from the count and the clip would seem too short.
        avcodec_send_packet(dec, nullptr);
        while (avcodec_receive_frame(dec, frame) == 0)
            samples += frame->nb_samples;
        const double seconds = double(samples - p->initial_padding) / 16000.0;
        // The container's own duration is checked as well as the decoded one, since players show
        // the former. FFmpeg gives it in units of 1/AV_TIME_BASE of a second.
        const double listed = double(format->duration) / AV_TIME_BASE;
        // Freed before the last checks, because a failing QVERIFY2 returns at once and would skip
        // the clean-up. Both lengths are already plain numbers by then.
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&dec);
        avformat_close_input(&format);
        // The tolerance of 0.07 s is 1120 samples at 16 kHz, slightly more than one AAC frame of
        // 1024, which leaves room for padding in the last frame.
        QVERIFY2(std::abs(seconds - 2.5) < 0.07, qPrintable(QString::number(seconds)));
        QVERIFY2(std::abs(listed - 2.5) < 0.07, qPrintable(QString::number(listed)));
    }

    void clipWriterAbortLeavesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip.m4a"));
        {
            // The inner scope makes the writer's destructor run before the directory is checked.
            // Going away without finish() must remove the temporary file and must not produce the
            // final one.
            ClipWriter writer;
            QVERIFY(writer.open(path, 44100, 1));
            std::vector<float> pcm(4096, 0.1f);
            writer.write(pcm.data(), 4096);
            // going away unfinished
        }
        QVERIFY(QDir(dir.path()).isEmpty());
        // The parent directory does not exist, so open() fails. A later finish() must then report
        // failure too and not claim a clip that was never opened.
        ClipWriter unopenable;
        QVERIFY(!unopenable.open(dir.filePath(QStringLiteral("missing/clip.m4a")), 48000, 1));
        QVERIFY(!unopenable.finish());
    }
};

// The moc output is included after this line because the Q_OBJECT class is defined in a source
// file, not in a header.
SORVEX_TEST_MAIN(TestVoiceRecorder)
#include "tst_voicerecorder.moc"
