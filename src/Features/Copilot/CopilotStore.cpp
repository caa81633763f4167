/*
 * Joins conversations, rounds and attachments into the one store that QML sees. Calls are handed
 * to the part that does the work, and the parts' change signals are sent on as the store's own, so
 * bindings need to know only this object. The conversations ask the rounds, through two hooks,
 * whether a reply is running and tell them to end it. The start... methods launch the coroutine
 * operations for callers that cannot await them.
 */
#include "Features/Copilot/CopilotStore.h"

#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Core/Voice/NRVoiceTranscriber.h"
#include "Shared/CallOutcome.h"

// The rounds receive pointers to the other two parts, so m_rounds must stay declared after them in
// the class: members are built in declaration order.
CopilotStore::CopilotStore(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_conversations(appState)
    , m_rounds(appState, &m_conversations, &m_attachments)
{
    // Nothing else opens while a round runs, and what replaces the shown
    // conversation ends its round for good.
    m_conversations.setRoundHooks([this] { return m_rounds.sending(); }, [this] { m_rounds.supersede(); });

    // The properties name the store's signals as their NOTIFY, so a part's change reaches QML only
    // through these connections.
    CopilotConversations* c = &m_conversations;
    connect(c, &CopilotConversations::sessionsRefreshed, this, &CopilotStore::sessionsRefreshed);
    connect(c, &CopilotConversations::currentSessionIdChanged, this, &CopilotStore::currentSessionIdChanged);
    connect(c, &CopilotConversations::sessionsLoadedChanged, this, &CopilotStore::sessionsLoadedChanged);
    connect(c, &CopilotConversations::viewingLocalArchiveChanged, this, &CopilotStore::viewingLocalArchiveChanged);
    connect(c, &CopilotConversations::useServerChanged, this, &CopilotStore::useServerChanged);
    connect(&m_rounds, &CopilotRounds::sendingChanged, this, &CopilotStore::sendingChanged);
    connect(&m_rounds, &CopilotRounds::streamingChanged, this, &CopilotStore::streamingChanged);
    connect(&m_rounds, &CopilotRounds::canRetryLastChanged, this, &CopilotStore::canRetryLastChanged);
    connect(&m_attachments, &CopilotAttachments::uploadingChanged, this, &CopilotStore::uploadingAttachmentsChanged);
}

// Members are destroyed in reverse order, m_rounds first and m_conversations last. The hooks
// capture `this` and call into m_rounds, so they are cleared while it still exists.
CopilotStore::~CopilotStore()
{
    // The rounds go before the conversations: nothing may reach them after.
    m_conversations.setRoundHooks({}, {});
}

void CopilotStore::setVoiceTranscriber(std::shared_ptr<NRVoiceTranscriber> transcriber)
{
    m_attachments.setTranscriber(std::move(transcriber));
}

// Returns the rounds' own task without awaiting it, so awaiting this call is awaiting the round
// itself. The application state used is the caller's, not m_appState.
QCoro::Task<> CopilotStore::send(QString text, AppState* appState, GenerationStore* genStore)
{
    return m_rounds.send(std::move(text), appState, genStore);
}

QCoro::Task<> CopilotStore::sendVoice(
    QString transcript, NRVoiceAttachment voice, AppState* appState, GenerationStore* genStore)
{
    return m_rounds.sendVoice(std::move(transcript), std::move(voice), appState, genStore);
}

QCoro::Task<> CopilotStore::retryLast(AppState* appState, GenerationStore* genStore)
{
    return m_rounds.retryLast(appState, genStore);
}

QCoro::Task<> CopilotStore::transcribeVoiceMessage(QUuid messageId, QString fileName)
{
    return m_attachments.transcribe(messageId, std::move(fileName));
}

QCoro::Task<> CopilotStore::runImageGeneration(QString prompt, QString ratio, QString model,
    std::optional<QUuid> sourceMessageId, AppState* appState, GenerationStore* genStore)
{
    return m_rounds.runImageGeneration(
        std::move(prompt), std::move(ratio), std::move(model), sourceMessageId, appState, genStore);
}

void CopilotStore::removePendingAttachment(const QString& id)
{
    // fromString gives a null id for text that is not a UUID; such a call is dropped here.
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull())
        m_attachments.remove(uuid);
}

// For QML ----------------------------------------------------------------------

void CopilotStore::startSend(const QString& text, GenerationStore* genStore)
{
    // m_appState is a weak pointer, so this passes null once the application state is gone.
    quietly(send(text, m_appState.data(), genStore));
}

// Unlike startSend, this uses the application state the caller gives.
void CopilotStore::startSendVoice(
    const QString& transcript, const NRVoiceAttachment& voice, AppState* appState, GenerationStore* genStore)
{
    quietly(sendVoice(transcript, voice, appState, genStore));
}

void CopilotStore::startRetryLast(GenerationStore* genStore)
{
    quietly(retryLast(m_appState.data(), genStore));
}

void CopilotStore::startResend(const QString& messageId, GenerationStore* genStore)
{
    quietly(resend(QUuid::fromString(messageId), m_appState.data(), genStore));
}

void CopilotStore::deleteUnsent(const QString& messageId)
{
    m_rounds.deleteUnsent(QUuid::fromString(messageId));
}

void CopilotStore::startTranscribeVoiceMessage(const QString& messageId, const QString& fileName)
{
    quietly(transcribeVoiceMessage(QUuid::fromString(messageId), fileName));
}

void CopilotStore::startBootstrap()
{
    quietly(bootstrap());
}

void CopilotStore::startOpenSession(const QString& id)
{
    // The pointer and the id are parameters, not captures: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement, before the coroutine resumes.
    [](QPointer<CopilotStore> self, QString id) -> QCoro::Task<> {
        // `self` needs no check yet, as nothing has suspended. Going through quietly keeps a
        // failed opening from skipping the signal below.
        co_await quietly(self->openSession(id));
        // The store may have been destroyed during the await.
        if (self)
            Q_EMIT self->openSessionFinished(id);
    }(QPointer<CopilotStore>(this), id);
}

void CopilotStore::startArchiveSession(const QString& id, bool archived)
{
    // `archived` is the state wanted: true archives the conversation, false restores it.
    quietly(archiveSession(id, archived));
}

void CopilotStore::startRenameSession(const QString& id, const QString& title)
{
    quietly(renameSession(id, title));
}

void CopilotStore::startDeleteSession(const QString& id)
{
    quietly(deleteSession(id));
}

#include "moc_CopilotStore.cpp"
