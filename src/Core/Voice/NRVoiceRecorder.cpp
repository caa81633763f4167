/*
 * Records a held press into a clip file while feeding the same sound to live speech recognition.
 * The press sets a time mark, start() opens clip, recognition and microphone, and finish() or
 * discard() ends the recording through the common teardown(). The capture object is kept between
 * recordings with one tap, which finds the current recording through a shared, locked route;
 * clearing the route cuts the sound off. Levels and partial texts are posted to the application's
 * thread, where the recorder's state lives. Waiting coroutines must check that the recorder still
 * exists before touching it.
 */
#include "Core/Voice/NRVoiceRecorder.h"

#include "Core/Voice/AudioCapture.h"
#include "Core/Voice/ClipWriter.h"
#include "Core/Voice/SpeechRecognizer.h"
#include "Shared/Clock.h"
#include "Shared/ScopeGuard.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <cmath>

// The live recognition request of one recording, shared with the capture thread.
struct NRVoiceRecorder::RequestBox {
    // Held during the whole of append() and endAudio(), so no buffer reaches the request after its
    // audio was ended.
    QMutex lock;
    std::shared_ptr<LiveRecognition> request;
    bool ended = false;

    void append(const AudioBuffer& buffer)
    {
        QMutexLocker guard(&lock);
        if (!ended && request)
            request->append(buffer);
    }
    void endAudio()
    {
        QMutexLocker guard(&lock);
        if (ended)
            return;
        ended = true;
        if (request)
            request->endAudio();
        request.reset();
    }
    // Ends the audio, then stops the recognition: no final result is awaited.
    void endAndCancel()
    {
        // Copied first, because endAudio() drops the box's own reference. cancel() then runs
        // outside the lock and cannot hold up the capture thread.
        std::shared_ptr<LiveRecognition> live;
        {
            QMutexLocker guard(&lock);
            live = request;
        }
        endAudio();
        if (live)
            live->cancel();
    }
};

// What the capture thread feeds while a recording is open.
struct NRVoiceRecorder::Route {
    // The tap works on its own reference to the route, so box and writer stay alive until the
    // buffer in hand is done, even if the route is cleared meanwhile.
    std::shared_ptr<RequestBox> request;
    std::shared_ptr<ClipWriter> writer;
    int inputRate = 0;
};

// Created with the recorder and never replaced; the tap holds it strongly.
struct NRVoiceRecorder::TapSink {
    // Guards the pointer only, not what it points to.
    QMutex lock;
    std::shared_ptr<Route> route;
};

namespace {
QList<qreal> restingLevels()
{
    return QList<qreal>(NRVoiceRecorder::kLevelCount, NRVoiceRecorder::kFloorLevel);
}
} // namespace

NRVoiceRecorder::NRVoiceRecorder(QObject* parent)
    : QObject(parent)
    , m_levels(restingLevels())
    , m_tapSink(std::make_shared<TapSink>())
{
}

NRVoiceRecorder::~NRVoiceRecorder()
{
    // A recording still open when its page goes away is not kept.
    if (m_phase == Phase::Recording) {
        const QString name = m_fileName;
        std::shared_ptr<ClipWriter> writer = teardown();
        if (writer)
            writer->abort();
        NRVoiceStore::remove(name);
    }
    // A press that is still starting has a ticker as well, though its phase is idle.
    m_ticker.cancel();
}

double NRVoiceRecorder::secondsSinceMark() const
{
    // Without a mark the last shown time stands. With a mark at 1000 ms and the clock at 3500 ms
    // the answer is 2.5.
    if (!m_startedAtMs)
        return m_elapsed;
    return double(Clock::shared().monotonicMs() - *m_startedAtMs) / 1000.0;
}

void NRVoiceRecorder::beginPressMark()
{
    // The time the microphone needs to start counts as part of the press.
    m_startedAtMs = Clock::shared().monotonicMs();
    setElapsed(0);
    setTranscript(QString());
    setGesture(ArmedAction::Send, false);
    if (m_levels != restingLevels()) {
        m_levels = restingLevels();
        Q_EMIT levelsChanged();
    }
    startTicker();
}

void NRVoiceRecorder::startTicker()
{
    m_ticker = CancelSource();
    runTicker(m_ticker.token());
}

QCoro::Task<> NRVoiceRecorder::runTicker(CancelToken token)
{
    QPointer<NRVoiceRecorder> self(this);
    while (true) {
        co_await Clock::shared().sleep(std::chrono::milliseconds(kTickMs), token);
        // The recorder may have gone during the sleep, so this comes before any use of a member.
        if (!self || token.isCancelled())
            co_return;
        if (m_startedAtMs)
            setElapsed(secondsSinceMark());
        // Idle with a mark set means a press whose start has not returned yet.
        if (m_phase == Phase::Idle && m_startedAtMs) {
            // Something moves while the microphone is still starting.
            const qreal last = m_levels.isEmpty() ? 0.3 : m_levels.constLast();
            // A step between −0.24 and 0.24: from 0.3 the next level lies between 0.06 and 0.54,
            // before the clamp.
            const qreal offset = QRandomGenerator::global()->bounded(0.48) - 0.24;
            appendLevel(std::clamp(last + offset, kFloorLevel, 1.0));
        }
        if (m_elapsed >= kLimitSeconds) {
            // The callback usually ends the recording and may even delete the recorder, so nothing
            // is touched after it.
            if (onAutoFinish)
                onAutoFinish();
            co_return;
        }
    }
}

void NRVoiceRecorder::appendLevel(qreal level)
{
    m_levels.append(level);
    // The oldest level goes first, so the list is a sliding window of at most kLevelCount levels.
    while (m_levels.size() > kLevelCount)
        m_levels.removeFirst();
    Q_EMIT levelsChanged();
}

bool NRVoiceRecorder::warmCapture()
{
    if (!m_capture) {
        std::unique_ptr<AudioCapture> capture = AudioCaptureProvider::shared().create();
        // A capture without a usable sample rate is not kept, so the next call tries to create one
        // again.
        if (!capture || capture->inputFormat().sampleRate <= 0)
            return false;
        std::shared_ptr<TapSink> sink = m_tapSink;
        QPointer<NRVoiceRecorder> weak(this);
        capture->setTap([sink, weak](const AudioBuffer& buffer) {
            std::shared_ptr<Route> route;
            {
                // The lock covers only the copying of the pointer. Writing the clip under it would
                // make the main thread wait whenever it sets or clears the route.
                QMutexLocker guard(&sink->lock);
                route = sink->route;
            }
            if (!route)
                return;
            // start() fills both pointers before it publishes the route, so neither is null here;
            // the box itself may hold no request.
            route->request->append(buffer);
            route->writer->write(buffer.samples.constData(), buffer.frames());
            const qreal level = rmsLevel(buffer);
            // Posted to the application object because the recorder may be deleted meanwhile;
            // `weak` is tested only on the receiving thread. Levels that arrive after the
            // recording ended are dropped by the phase test.
            QMetaObject::invokeMethod(
                qApp,
                [weak, level] {
                    if (weak && weak->m_phase == Phase::Recording)
                        weak->appendLevel(level);
                },
                Qt::QueuedConnection);
        });
        m_capture = std::move(capture);
    }
    return m_capture->inputFormat().sampleRate > 0;
}

void NRVoiceRecorder::prewarm(bool)
{
    if (m_phase != Phase::Idle || !AudioCaptureProvider::shared().hasInput())
        return;
    // Creates the capture without starting it, so that start() finds it ready. A failure is
    // ignored here and met again in start().
    warmCapture();
}

QCoro::Task<bool> NRVoiceRecorder::start()
{
    // An overlapping start would open a second clip and steal the route.
    if (m_phase != Phase::Idle || m_startPending)
        co_return false;
    // The phase stays Idle across both waits below, so this flag is what turns an overlapping
    // start away.
    const BusyFlag pending(this, &NRVoiceRecorder::setStartPending);
    QPointer<NRVoiceRecorder> self(this);

    QCoro::Task<bool> asking = NRVoicePermission::request();
    const bool granted = co_await std::move(asking);
    // The page may have closed while the permission was being asked for.
    if (!self)
        co_return false;
    if (!granted || !warmCapture()) {
        failStart(nullptr, QString());
        co_return false;
    }
    const AudioInputFormat format = m_capture->inputFormat();
    const QString fileName = NRVoiceStore::newFileName();
    auto writer = std::make_shared<ClipWriter>();
    if (!writer->open(NRVoiceStore::path(fileName), format.sampleRate, format.channels)) {
        failStart(writer, fileName);
        co_return false;
    }

    auto box = std::make_shared<RequestBox>();
    SpeechRecognizer& recognizer = SpeechRecognizer::shared();
    // A late partial of an earlier recording never lands on this one.
    const LatestReply::Ticket recording = m_recordings.take();
    // Without recognition the box stays empty and the clip is recorded with no transcript.
    if (recognizer.isAvailable()) {
        box->request = recognizer.startLive([self, recording](QString text) {
            QMetaObject::invokeMethod(
                qApp,
                [self, recording, text] {
                    // An empty partial does not wipe words already shown.
                    if (recording.current() && !text.isEmpty())
                        self->setTranscript(text);
                },
                Qt::QueuedConnection);
        });
    }
    m_requestBox = box;
    {
        QMutexLocker guard(&m_tapSink->lock);
        // Set before the capture starts, so that the first buffers are not lost.
        m_tapSink->route = std::make_shared<Route>(Route { box, writer, format.sampleRate });
    }

    QCoro::Task<bool> starting = m_capture->start();
    const bool running = co_await std::move(starting);
    // The destructor could not end this writer: the phase was still Idle and m_writer is set only
    // below.
    if (!self) {
        writer->abort();
        co_return false;
    }
    if (!running) {
        {
            // The tap is cut off first, then the recognition ends, and the clip goes last.
            // teardown() is not used because the phase never became Recording.
            QMutexLocker guard(&m_tapSink->lock);
            m_tapSink->route.reset();
        }
        box->endAndCancel();
        m_requestBox.reset();
        failStart(writer, fileName);
        co_return false;
    }

    m_captureRunning = true;
    m_writer = writer;
    m_fileName = fileName;
    // A mark set by the press is kept; a start without one counts from here.
    if (!m_startedAtMs)
        m_startedAtMs = Clock::shared().monotonicMs();
    // Comes after the members above: a phaseChanged handler may finish the recording at once and
    // needs the writer and the name.
    setPhase(Phase::Recording);
    startTicker();
    co_return true;
}

// Takes a null writer and an empty name for failures that come before a clip exists. The phase
// needs no change, as it is still Idle.
void NRVoiceRecorder::failStart(const std::shared_ptr<ClipWriter>& writer, const QString& fileName)
{
    // Nothing of a failed start stays behind: no clip, no clock, no press
    // mark, no late partial text.
    m_recordings.bump();
    if (writer)
        writer->abort();
    if (!fileName.isEmpty())
        NRVoiceStore::remove(fileName);
    m_ticker.cancel();
    m_startedAtMs.reset();
}

void NRVoiceRecorder::setCancelCandidate(qreal translation)
{
    if (m_phase != Phase::Recording && !m_startedAtMs)
        return;
    // Upward is negative: −61 arms the cancel, −60 does not, and moving back down arms Send again.
    setGesture(translation < -60 ? ArmedAction::Cancel : ArmedAction::Send, m_zoneEngaged);
}

void NRVoiceRecorder::setTwoZoneCandidate(
    QPointF location, QPointF translation, QRectF cancelFrame, QRectF transcribeFrame)
{
    if (m_phase != Phase::Recording && !m_startedAtMs)
        return;
    // Once engaged, the zones stay so until the gesture is reset: after a move to −40, going back
    // to −10 keeps them, and only the location decides what is armed.
    const bool engaged = m_zoneEngaged || translation.y() <= -40;
    ArmedAction armed = ArmedAction::Send;
    if (engaged) {
        // Where the two zones overlap, transcribing wins.
        if (circleHit(transcribeFrame, location, 16))
            armed = ArmedAction::Transcribe;
        else if (circleHit(cancelFrame, location, 16))
            armed = ArmedAction::Cancel;
    }
    setGesture(armed, engaged);
}

bool NRVoiceRecorder::circleHit(const QRectF& rect, const QPointF& point, qreal tolerance)
{
    if (rect.isEmpty() || !(rect.width() > 0) || !(rect.height() > 0))
        return false;
    // Tests the ellipse inside the frame, widened by the tolerance on each side. For an 80×80
    // frame centred at (100, 100) and a tolerance of 16 the radius is 56: (156, 100) hits, (157,
    // 100) misses.
    const qreal dx = (point.x() - rect.center().x()) / (rect.width() / 2 + tolerance);
    const qreal dy = (point.y() - rect.center().y()) / (rect.height() / 2 + tolerance);
    return dx * dx + dy * dy <= 1;
}

qreal NRVoiceRecorder::rmsLevel(const AudioBuffer& buffer)
{
    const qsizetype frames = buffer.frames();
    if (frames == 0 || buffer.channels <= 0)
        return kFloorLevel;
    double sum = 0;
    // The first channel of each fourth frame is enough for a level meter.
    for (qsizetype i = 0; i < frames; i += 4) {
        const double s = buffer.samples[i * buffer.channels];
        sum += s * s;
    }
    // The added 1 keeps the divisor above zero for fewer than four frames; with 1024 frames, 256
    // squares are divided by 257, a negligible difference.
    const double rms = std::sqrt(sum / double(frames / 4 + 1));
    // Maps −46 dB to 0 and −8 dB to 1: an rms of 0.1 is −20 dB and gives 26 / 38, about 0.68. The
    // lower bound on rms avoids the logarithm of zero in silence.
    const double level = (20 * std::log10(std::max(rms, 0.00001)) + 46) / 38;
    // A NaN from a bad sample fails this test too and ends at the floor level.
    if (level >= kFloorLevel)
        return std::min(level, 1.0);
    return kFloorLevel;
}

NRVoiceRecorder::FinishOutcome NRVoiceRecorder::finish()
{
    if (m_phase != Phase::Recording)
        return {};
    // Duration, name and words are taken before teardown(), which clears the mark and sends
    // signals whose handlers could begin another press.
    const double duration = secondsSinceMark();
    const QString name = m_fileName;
    const QString words = m_transcript;
    std::shared_ptr<ClipWriter> writer = teardown();
    if (duration < kMinimumSeconds) {
        if (writer)
            writer->abort();
        NRVoiceStore::remove(name);
        return { FinishOutcome::TooShort, {} };
    }
    // A clip that cannot be completed is not reported as recorded.
    if (!writer || !writer->finish()) {
        NRVoiceStore::remove(name);
        return {};
    }
    return { FinishOutcome::Recorded, NRVoiceResult { name, duration, words } };
}

void NRVoiceRecorder::discard()
{
    if (m_phase != Phase::Recording)
        return;
    const QString name = m_fileName;
    std::shared_ptr<ClipWriter> writer = teardown();
    if (writer)
        writer->abort();
    NRVoiceStore::remove(name);
}

// Ends the recording and hands the writer to the caller, who must finish or abort it. The clip
// file, its name and the transcript are left as they are.
std::shared_ptr<ClipWriter> NRVoiceRecorder::teardown()
{
    m_ticker.cancel();
    {
        // Cleared before the capture stops, so buffers still arriving find no route.
        QMutexLocker guard(&m_tapSink->lock);
        m_tapSink->route.reset();
    }
    if (m_capture && m_captureRunning)
        m_capture->stop();
    m_captureRunning = false;
    if (m_requestBox) {
        m_requestBox->endAndCancel();
        m_requestBox.reset();
    }
    // Outdates the ticket of this recording, so partial texts already queued are ignored.
    m_recordings.bump();
    std::shared_ptr<ClipWriter> writer = std::move(m_writer);
    m_writer.reset();
    m_startedAtMs.reset();
    // Signals come last, when no writer, mark or request of this recording is left for a handler
    // to meet.
    setPhase(Phase::Idle);
    setGesture(ArmedAction::Send, false);
    return writer;
}

void NRVoiceRecorder::releaseWarmSession()
{
    if (m_phase != Phase::Idle || m_startedAtMs || m_startPending)
        return;
    // The kept capture is idle between recordings; nothing further to let go of.
}

void NRVoiceRecorder::setStartPending(bool pending)
{
    m_startPending = pending;
}

void NRVoiceRecorder::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void NRVoiceRecorder::setElapsed(double seconds)
{
    if (m_elapsed == seconds)
        return;
    m_elapsed = seconds;
    Q_EMIT elapsedChanged();
}

void NRVoiceRecorder::setTranscript(const QString& text)
{
    if (m_transcript == text)
        return;
    m_transcript = text;
    Q_EMIT transcriptChanged();
}

void NRVoiceRecorder::setGesture(ArmedAction armed, bool engaged)
{
    // Both values change under one signal, so a view never sees a new action with an old zone
    // state.
    if (m_armed == armed && m_zoneEngaged == engaged)
        return;
    m_armed = armed;
    m_zoneEngaged = engaged;
    Q_EMIT gestureChanged();
}

#include "moc_NRVoiceRecorder.cpp"
