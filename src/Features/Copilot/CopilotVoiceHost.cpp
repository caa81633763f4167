/*
 * Connects the hold-to-talk flow to the assistant page. The flow's signals bring a finished
 * recording either to the store as a voice message or to the composer as text. The controller is a
 * QPointer and may be null, so the methods check it before reaching the composer or store. The
 * voice mode flag is separate from the flow's own steps, which decide whether the overlay shows.
 */
#include "Features/Copilot/CopilotVoiceHost.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotStore.h"

CopilotVoiceHost::CopilotVoiceHost(QObject* parent)
    : QObject(parent)
    , m_flow(new NRVoiceFlow(this))
{
    connect(m_flow, &NRVoiceFlow::sendVoice, this, &CopilotVoiceHost::sendVoiceResult);
    connect(m_flow, &NRVoiceFlow::transcribeToText, this, &CopilotVoiceHost::useTranscribedText);
    // overlayVisible is computed from the flow, so its change signal is tied to the flow's steps.
    connect(m_flow, &NRVoiceFlow::stepChanged, this, &CopilotVoiceHost::overlayVisibleChanged);
}

void CopilotVoiceHost::setController(CopilotPageController* controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    Q_EMIT controllerChanged();
}

bool CopilotVoiceHost::overlayVisible() const
{
    return m_flow->pressActive();
}

void CopilotVoiceHost::appear()
{
    m_flow->setDirectFinish(true);
    m_flow->setTwoZoneMode(true);
    m_flow->recorder()->prewarm(false);
}

void CopilotVoiceHost::disappear()
{
    m_flow->recorder()->releaseWarmSession();
}

void CopilotVoiceHost::setVoiceInputMode(bool on)
{
    if (m_voiceInputMode == on)
        return;
    m_voiceInputMode = on;
    Q_EMIT voiceInputModeChanged();
}

void CopilotVoiceHost::toggleVoiceMode()
{
    // Going back to typing focuses the editor and releases the warm recorder.
    if (m_voiceInputMode) {
        setVoiceInputMode(false);
        if (m_controller)
            m_controller->composer()->setEditorFocused(true);
        m_flow->recorder()->releaseWarmSession();
        return;
    }
    // Without microphone permission the mode stays as it was, and the flow is told of the denial.
    if (!NRVoicePermission::available()) {
        m_flow->setPermissionDenied(true);
        return;
    }
    if (m_controller)
        m_controller->composer()->setEditorFocused(false);
    setVoiceInputMode(true);
    m_flow->recorder()->prewarm(true);
}

void CopilotVoiceHost::sendVoiceResult(const NRVoiceResult& result)
{
    CopilotStore* store = m_controller ? m_controller->store() : nullptr;
    // The store ignores a voice message while a reply runs, attachments go up
    // or an archive is open; such a clip would be lost without a word.
    if (!store || store->sending() || store->uploadingAttachments() || store->viewingLocalArchive()) {
        // The recording's file is removed too, as no message will refer to it.
        NRVoiceStore::remove(result.fileName);
        ToastCenter::shared().show(QStringLiteral("语音没有发送：请等当前回复结束后再试"), true);
        return;
    }
    const NRVoiceAttachment voice { result.fileName, result.duration };
    store->startSendVoice(result.transcript, voice, m_controller->appState(), m_controller->genStore());
}

void CopilotVoiceHost::useTranscribedText(const QString& text)
{
    const bool blank = text.trimmed().isEmpty();
    // A blank result keeps what was typed; keyboard mode still returns.
    if (m_controller && !blank)
        m_controller->composer()->setInput(text);
    setVoiceInputMode(false);
    if (m_controller)
        m_controller->composer()->setEditorFocused(true);
    if (blank)
        ToastCenter::shared().show(QStringLiteral("没有识别到文字"), true);
}

// A stored transcript comes first, even an empty one. Otherwise "[语音消息 · 3″]" gives nothing, while
// a message sent with words gives those words.
QString CopilotVoiceRows::transcriptOf(const QString& content, const QVariant& storedTranscript)
{
    if (storedTranscript.isValid() && !storedTranscript.isNull())
        return storedTranscript.toString();
    if (content.startsWith(QStringLiteral("[语音消息")))
        return {};
    return content;
}

#include "moc_CopilotVoiceHost.cpp"
