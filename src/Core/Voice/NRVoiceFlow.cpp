/*
 * Runs a hold-to-talk press as a small state machine over one recorder. A press goes from idle
 * through starting to recording while runStart() waits for the microphone; the release then reads
 * the armed action and sends the clip, hands on its text, offers it for confirmation or drops it.
 * A release may come before the start has returned: the step is then idle at once, and runStart()
 * drops the recording when it arrives. The step and the confirm result change together in
 * setStep().
 */
#include "Core/Voice/NRVoiceFlow.h"

#include "Core/Design/ToastCenter.h"
#include "Shared/ScopeGuard.h"

namespace {
const QString kTooShort = QStringLiteral("说话时间太短");
}

NRVoiceFlow::NRVoiceFlow(QObject* parent)
    : QObject(parent)
    , m_recorder(new NRVoiceRecorder(this))
{
    QPointer<NRVoiceFlow> weak(this);
    m_recorder->onAutoFinish = [weak] {
        if (weak)
            weak->endPress();
    };
}

// Without a `confirm` argument the stored result is cleared, so a finished clip's name is held
// during the Confirm step alone.
void NRVoiceFlow::setStep(Step step, NRVoiceResult confirm)
{
    if (m_step == step && m_confirm == confirm)
        return;
    m_step = step;
    m_confirm = std::move(confirm);
    Q_EMIT stepChanged();
}

void NRVoiceFlow::setStartPending(bool pending)
{
    m_startPending = pending;
}

void NRVoiceFlow::setPermissionDenied(bool denied)
{
    if (m_permissionDenied == denied)
        return;
    m_permissionDenied = denied;
    Q_EMIT permissionDeniedChanged();
}

void NRVoiceFlow::setDirectFinish(bool on)
{
    if (m_directFinish == on)
        return;
    m_directFinish = on;
    Q_EMIT settingsChanged();
}

void NRVoiceFlow::setTwoZoneMode(bool on)
{
    if (m_twoZoneMode == on)
        return;
    m_twoZoneMode = on;
    Q_EMIT settingsChanged();
}

void NRVoiceFlow::setCancelZoneFrame(const QRectF& frame)
{
    if (m_cancelZone == frame)
        return;
    m_cancelZone = frame;
    Q_EMIT zoneFramesChanged();
}

void NRVoiceFlow::setTranscribeZoneFrame(const QRectF& frame)
{
    if (m_transcribeZone == frame)
        return;
    m_transcribeZone = frame;
    Q_EMIT zoneFramesChanged();
}

void NRVoiceFlow::beginPress()
{
    // After a quick release the step is already idle while the start is still waiting, so testing
    // the step alone would let a second press through.
    if (m_step != Step::Idle || m_startPending)
        return;
    m_releaseBeforeStart = false;
    setStep(Step::Starting);
    // Marked before the start, so that time counts from the press. A failed start clears the mark,
    // and a mark set after that would leave the ticker running.
    m_recorder->beginPressMark();
    runStart();
}

QCoro::Task<> NRVoiceFlow::runStart()
{
    QPointer<NRVoiceFlow> self(this);
    bool started = false;
    {
        // The scope ends the pending state before the step changes below, so a stepChanged handler
        // can already begin the next press.
        const BusyFlag pending(this, &NRVoiceFlow::setStartPending);
        QCoro::Task<bool> starting = m_recorder->start();
        started = co_await std::move(starting);
    }
    if (!self)
        co_return;
    if (started && m_releaseBeforeStart) {
        // Read before discard(), which resets the armed action to Send.
        const NRVoiceRecorder::ArmedAction armed = m_recorder->armedAction();
        m_recorder->discard();
        if (armed != NRVoiceRecorder::ArmedAction::Cancel)
            ToastCenter::shared().show(kTooShort, true);
        setStep(Step::Idle);
    } else if (started) {
        setStep(Step::Recording);
    } else {
        // Only a press still held reports the denial; a start that fails after the release ends
        // silently.
        if (m_step == Step::Starting)
            setPermissionDenied(true);
        setStep(Step::Idle);
    }
}

void NRVoiceFlow::updateDrag(QPointF location, QPointF translation)
{
    // Works while starting too, so an early release can already be a cancel. A zone whose frame is
    // still empty is never hit.
    m_recorder->setTwoZoneCandidate(location, translation, m_cancelZone, m_transcribeZone);
}

void NRVoiceFlow::endPress()
{
    if (m_step == Step::Starting) {
        m_releaseBeforeStart = true;
        setStep(Step::Idle);
        return;
    }
    if (m_step != Step::Recording)
        return;
    // Read before finish(), which resets the armed action on its way to idle.
    const NRVoiceRecorder::ArmedAction armed = m_recorder->armedAction();
    if (armed == NRVoiceRecorder::ArmedAction::Cancel) {
        m_recorder->discard();
        setStep(Step::Idle);
        return;
    }
    const NRVoiceRecorder::FinishOutcome outcome = m_recorder->finish();
    switch (outcome.kind) {
    case NRVoiceRecorder::FinishOutcome::TooShort:
        ToastCenter::shared().show(kTooShort, true);
        setStep(Step::Idle);
        return;
    case NRVoiceRecorder::FinishOutcome::NotRecording:
        setStep(Step::Idle);
        return;
    case NRVoiceRecorder::FinishOutcome::Recorded:
        break;
    }
    if (!m_directFinish) {
        setStep(Step::Confirm, outcome.result);
        return;
    }
    // Idle before the signals, so their handlers may begin a new press; `outcome` is a local copy
    // and survives the clearing of the stored result.
    setStep(Step::Idle);
    if (armed == NRVoiceRecorder::ArmedAction::Transcribe) {
        NRVoiceStore::remove(outcome.result.fileName);
        Q_EMIT transcribeToText(outcome.result.transcript);
    } else {
        Q_EMIT sendVoice(outcome.result);
    }
}

void NRVoiceFlow::endConfirm(bool discardClip)
{
    if (m_step != Step::Confirm)
        return;
    // The file name must be used before setStep() clears the result.
    if (discardClip)
        NRVoiceStore::remove(m_confirm.fileName);
    setStep(Step::Idle);
}

#include "moc_NRVoiceFlow.cpp"
