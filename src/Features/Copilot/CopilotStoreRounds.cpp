// The rounds of the assistant store: sending, the streamed reply, stop and
// retry, voice messages, what follows a reply, and the chat attachments.

#include "Features/Copilot/CopilotStore.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/Voice/NRVoiceTranscriber.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/Industry.h"
#include "Shared/CallOutcome.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Runs the assistant's conversation rounds. A user message is appended first, pending attachments
// are uploaded for typed messages, and runRound then settles the session, adds an empty reply and
// opens the stream. Stream events reach that reply by its id, plain text passing through a buffer,
// until finishRound closes it, saves a local record and starts the follow-ups. Rounds share
// m_round: a coroutine remembers the number it began with and, after an await, leaves the
// conversation alone if the number has moved on. The sending, uploading and archive flags are
// checked at entry, so a second message can't start meanwhile.
const QString kUser = QStringLiteral("user");
const QString kAssistant = QStringLiteral("assistant");
const QString kSystem = QStringLiteral("system");

CopilotMessage newMessage(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

QString trimmedText(const QString& text)
{
    return text.trimmed();
}

// Gives no slug without an app state, or when the industry context holds a type other than
// NRIndustry. The type is compared exactly, so an unset QVariant isn't turned into a default
// industry.
std::optional<QString> industrySlug(const AppState* appState)
{
    if (!appState)
        return std::nullopt;
    const QVariant value = appState->industryContext();
    if (value.metaType() != QMetaType::fromType<NRIndustry>())
        return std::nullopt;
    return value.value<NRIndustry>().slug;
}

/// `note` as a paragraph of its own under `content`.
QString withNote(const QString& content, const QString& note)
{
    return content.isEmpty() ? note : content + QStringLiteral("\n\n") + note;
}

// Compares the first four bytes only. Shorter or empty data gives false, and addImageAttachments
// then labels it as JPEG.
bool hasPngSignature(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\x89\x50\x4E\x47"));
}

} // namespace

// State --------------------------------------------------------------------------

bool CopilotStore::canRetryLast() const
{
    const QList<CopilotMessage>& all = m_messages.list();
    return !m_sending && !m_viewingLocalArchive && !all.isEmpty() && all.constLast().role == kAssistant;
}

// The last announced value is kept in m_canRetryLast, so the signal goes out on a real change
// only. Call it after a change to the inputs of canRetryLast: the sending flag, the archive flag
// or the last message.
void CopilotStore::updateCanRetryLast()
{
    const bool now = canRetryLast();
    if (now == m_canRetryLast)
        return;
    m_canRetryLast = now;
    Q_EMIT canRetryLastChanged();
}

void CopilotStore::setVoiceTranscriber(std::shared_ptr<NRVoiceTranscriber> transcriber)
{
    m_transcriber = std::move(transcriber);
}

// The state passed in wins over the store's own one. With neither, memory counts as on.
bool CopilotStore::memoryOn(const AppState* appState) const
{
    if (appState)
        return appState->copilotMemory();
    return m_appState ? m_appState->copilotMemory() : true;
}

// The placeholder also serves as the message's content, so CopilotVoiceRows::transcriptOf
// recognises it by its opening characters; change both together. For example, 2.5 seconds reads as
// 3, 0.2 rounds to 0 and is raised to 1, and NaN becomes 1.
QString CopilotStore::voicePlaceholder(double seconds)
{
    // Whole seconds, halves away from zero, at least 1; a clip record with a
    // nonsensical length still reads as a short clip.
    double whole = std::isfinite(seconds) ? std::round(seconds) : 1.0;
    // The upper bound comes before the cast, because converting an out-of-range double to an
    // integer is undefined.
    whole = std::clamp(whole, 1.0, double(std::numeric_limits<int>::max()));
    return QStringLiteral("[语音消息 · ") + QString::number(qint64(whole)) + QStringLiteral("″]");
}

// Sending ------------------------------------------------------------------------

QCoro::Task<> CopilotStore::send(QString text, AppState* appState, GenerationStore* genStore)
{
    // Blank text ends here, before the attachments are touched, so they stay pending.
    const QString content = trimmedText(text);
    if (content.isEmpty())
        co_return;
    if (m_sending || m_uploadingAttachments || m_viewingLocalArchive)
        co_return;
    // The caller's objects may be destroyed during the upload, so they are held as QPointers,
    // which then read as null.
    QPointer<CopilotStore> self(this);
    QPointer<AppState> app(appState);
    QPointer<GenerationStore> gen(genStore);
    // The message goes in before the uploads start, so the summary cards they add land below it.
    m_messages.append(newMessage(kUser, content));
    // Uploading doesn't advance m_round, so a different number after the await means that
    // something else took over the conversation.
    const quint64 round = m_round;
    // QCoro runs a coroutine at once up to its first suspension. The pending list is therefore
    // emptied and the uploading flag set before control leaves this function, which closes the
    // guard above to a second send.
    QCoro::Task<QStringList> uploads = uploadPendingAttachments(appState);
    const QStringList ids = co_await std::move(uploads);
    // The conversation may have been replaced while the files went up: the
    // message they belonged to is gone, so no round starts for it.
    if (!self || round != m_round)
        co_return;
    // The task is made first: values passed inside a co_await are not safe with this compiler.
    QCoro::Task<> running = runRound(content, app, ids, gen);
    co_await std::move(running);
}

// Sends a recording as a user message without uploading anything: pending attachments stay for the
// next typed message. The content is the transcript, or the placeholder when it is blank, and that
// same text is what the service is asked.
QCoro::Task<> CopilotStore::sendVoice(
    QString transcript, NRVoiceAttachment voice, AppState* appState, GenerationStore* genStore)
{
    if (m_sending || m_uploadingAttachments || m_viewingLocalArchive)
        co_return;
    const QString words = trimmedText(transcript);
    const QString content = words.isEmpty() ? voicePlaceholder(voice.duration) : words;
    CopilotMessage message = newMessage(kUser, content);
    message.voice = voice;
    m_messages.append(message);
    QCoro::Task<> running = runRound(content, QPointer<AppState>(appState), {}, QPointer<GenerationStore>(genStore));
    co_await std::move(running);
}

// Drops the last reply and asks again with the latest user text. The attachment list is empty
// here, as the ids of the first attempt aren't kept with the message.
QCoro::Task<> CopilotStore::retryLast(AppState* appState, GenerationStore* genStore)
{
    if (m_sending || m_viewingLocalArchive || m_messages.list().isEmpty())
        co_return;
    if (m_messages.list().constLast().role != kAssistant)
        co_return;
    m_messages.removeLast();
    const QList<CopilotMessage>& all = m_messages.list();
    // The user message need not be the last one left: after user, attachment card, reply, removing
    // the reply leaves the card at the end. Hence the search from the back by role.
    const auto user = std::find_if(all.crbegin(), all.crend(), [](const CopilotMessage& m) { return m.role == kUser; });
    if (user == all.crend())
        co_return;
    const QString content = user->content;
    QCoro::Task<> running = runRound(content, QPointer<AppState>(appState), {}, QPointer<GenerationStore>(genStore));
    co_await std::move(running);
}

// Expects the user message to be in the list already. It ends once the stream is handed to
// consumeStream, not when the reply is complete, so awaiting it says nothing about the reply.
QCoro::Task<> CopilotStore::runRound(
    QString newUserContent, QPointer<AppState> appState, QStringList attachmentIds, QPointer<GenerationStore> genStore)
{
    QPointer<CopilotStore> self(this);
    // Advancing the number makes any earlier round stale: its consumeStream sees the mismatch and
    // returns without changing messages or flags.
    const quint64 round = ++m_round;
    // The round's cancellation covers the creation of the conversation too,
    // so that a stop then ends the round before anything is asked.
    auto task = std::make_shared<CancelSource>();
    m_streamTask = task;
    // Both flags go up before the first await, so that send, sendVoice and retryLast refuse to
    // start while the session is being created.
    setSending(true);
    setStreaming(true);

    const bool memory = memoryOn(appState);
    // Four cases: a server session is created if none is open, a local record is started if none
    // is open, an open one is continued, and with memory off the current id is cleared so the
    // round belongs to no session.
    if (memory && m_useServer && !m_currentSessionId) {
        std::optional<QString> failure;
        try {
            // The creation is let finish; a stop meanwhile drops its answer.
            QCoro::Task<QString> creating = CopilotService::createSession();
            const QString id = co_await std::move(creating);
            // The order matters: m_round belongs to the store and may be read only once self is
            // known to be alive.
            if (!self || task->isCancelled() || round != m_round)
                co_return;
            setCurrentSessionId(id);
        } catch (const APIError& error) {
            failure = error.message;
        } catch (...) {
            failure = networkFailureText;
        }
        if (failure) {
            // A stopped or replaced round ends quietly; the user message stays for a retry.
            if (!self || task->isCancelled() || round != m_round)
                co_return;
            m_streamTask.reset();
            failRound(*failure);
            co_return;
        }
    } else if (memory && !m_useServer && !m_currentSessionId) {
        startLocalRecord();
    } else if (!memory) {
        setCurrentSessionId(std::nullopt);
    }

    // The reply enters the list empty and marked as streaming. Its id, not its row, is passed on,
    // since rows can shift while the stream runs.
    CopilotMessage reply = newMessage(kAssistant, QString());
    reply.streaming = true;
    const QUuid replyId = reply.id;
    m_messages.append(reply);

    // Only the new user text goes out, not the earlier messages; a server session id is the one
    // link to them in this call. With memory off or local records no id is sent.
    const QList<CopilotMessage> request { newMessage(kUser, newUserContent) };
    const std::optional<QString> sessionId = memory && m_useServer ? m_currentSessionId : std::nullopt;
    const std::optional<QString> industry = industrySlug(appState ? appState.data() : m_appState.data());
    std::unique_ptr<CopilotChatStream> stream
        = CopilotService::chatStream(request, sessionId, attachmentIds, industry, task->token());
    // Deliberately not awaited: the coroutine carries on by itself and owns the stream and a share
    // of the cancel source. The sending flag stays up until finishRound or stopStreaming lowers
    // it.
    consumeStream(self, std::move(stream), task, round, replyId, appState, genStore);
}

// Works through the self parameter, not members, because the store can be destroyed at any await.
// Errors are collected in errorText and written into the reply only after the round is known to be
// current.
QCoro::Task<> CopilotStore::consumeStream(QPointer<CopilotStore> self, std::unique_ptr<CopilotChatStream> stream,
    std::shared_ptr<CancelSource> task, quint64 round, QUuid replyId, QPointer<AppState> appState,
    QPointer<GenerationStore> genStore)
{
    std::optional<QString> errorText;
    try {
        while (std::optional<CopilotStreamEvent> event = co_await stream->next()) {
            // An event that arrives after a stop or a replacement is dropped, and nothing more is
            // done for this round here.
            if (!self || task->isCancelled() || round != self->m_round)
                co_return;
            self->applyStreamEvent(*event, replyId);
        }
    } catch (const APIError& error) {
        errorText = error.message;
    } catch (...) {
        errorText = napText;
    }
    // Only the current round ends itself: one replaced by a newer round or
    // another conversation leaves everything as it is now. A stopped round
    // that is still the latest ends as usual, its follow-ups included.
    if (!self || round != self->m_round)
        co_return;
    // Buffered text has to be in the message before the note is added, or it would end up below
    // the note.
    self->flushStreamedText();
    // A reply cut off keeps what came and says why under it; one that grew
    // too long ends as a stop does, with a word why.
    if (!errorText && stream->replyTooLong() && !task->isCancelled())
        errorText = replyTooLongText;
    if (errorText && !task->isCancelled()) {
        // The reply may have been removed meanwhile; the note is then skipped, but the round still
        // finishes.
        if (const int row = self->m_messages.rowOf(replyId); row >= 0)
            self->m_messages.update(row, [&](CopilotMessage& m) { m.content = withNote(m.content, *errorText); });
    }
    self->finishRound(appState, genStore);
}

// Text deltas are buffered, while the other kinds change the message directly. An event for a
// message no longer in the list is ignored.
void CopilotStore::applyStreamEvent(const CopilotStreamEvent& event, const QUuid& replyId)
{
    if (event.kind == CopilotStreamEvent::Kind::Delta) {
        appendToStreamingMessage(event.text, replyId);
        return;
    }
    // Whatever else the reply brings applies after the text that came before it.
    flushStreamedText();
    const int row = m_messages.rowOf(replyId);
    if (row < 0)
        return;
    switch (event.kind) {
    case CopilotStreamEvent::Kind::Delta:
        break;
    case CopilotStreamEvent::Kind::Actions:
        m_messages.update(row, [&](CopilotMessage& m) { m.actions = event.actions; });
        break;
    // A final text replaces what was streamed: after the deltas "Hel" and "lo", a Done with
    // "Hello!" leaves "Hello!". An empty one keeps the streamed text.
    case CopilotStreamEvent::Kind::Done:
        if (event.text.isEmpty() && !event.engineVia)
            break;
        m_messages.update(row, [&](CopilotMessage& m) {
            if (!event.text.isEmpty())
                m.content = event.text;
            if (event.engineVia)
                m.engineVia = event.engineVia;
        });
        break;
    // The failure text takes the place of the whole content, unlike an exception in consumeStream,
    // whose note goes under the text received so far.
    case CopilotStreamEvent::Kind::Failure:
        m_messages.update(row, [&](CopilotMessage& m) { m.content = event.text; });
        break;
    }
}

// Collects small pieces so that the message model isn't updated for each one. The buffer holds
// text for one message at a time; a different id flushes it first.
void CopilotStore::appendToStreamingMessage(const QString& text, const QUuid& id)
{
    if (text.isEmpty())
        return;
    if (id != m_streamedTextId)
        flushStreamedText();
    m_streamedTextId = id;
    m_streamedText += text;
    // The timer starts only when idle. Restarting it with each delta would begin the interval
    // again and hold the text back while deltas keep coming.
    if (!m_streamedTextTimer.isActive())
        m_streamedTextTimer.start();
}

// May be called at any time: an empty buffer does nothing. Text whose message is gone is
// discarded.
void CopilotStore::flushStreamedText()
{
    m_streamedTextTimer.stop();
    if (m_streamedText.isEmpty())
        return;
    // The buffer is emptied before the model changes, so a flush triggered by that change can't
    // append the same text twice.
    const QString text = std::exchange(m_streamedText, QString());
    if (const int row = m_messages.rowOf(m_streamedTextId); row >= 0)
        m_messages.appendContent(row, text);
}

// The reply is finalized before it is saved, so the local record doesn't hold a message still
// marked as streaming. Follow-ups come last, when the flags already allow a new round.
void CopilotStore::finishRound(AppState* appState, GenerationStore* genStore)
{
    m_streamTask.reset();
    finalizeStreamingMessage();
    setSending(false);
    setStreaming(false);
    if (memoryOn(appState) && !m_useServer)
        persistLocal();
    startFollowUps(appState, genStore);
}

// Ends the newest streaming message and stops there. With none left it does nothing, so
// finishRound can run after stopStreaming has finalized the reply.
void CopilotStore::finalizeStreamingMessage()
{
    const QList<CopilotMessage>& all = m_messages.list();
    for (qsizetype row = all.size() - 1; row >= 0; --row) {
        if (!all.at(row).streaming)
            continue;
        m_messages.update(int(row), [](CopilotMessage& m) {
            m.streaming = false;
            // A reply with neither text nor actions would show as an empty bubble, so it gets the
            // fallback text. One that carries only actions stays without text.
            if (m.role == kAssistant && m.content.isEmpty() && m.actions.isEmpty())
                m.content = napText;
        });
        return;
    }
}

// Ends a round that failed before its streaming reply was added, hence a complete assistant
// message instead of a finalized one. That role also meets the condition of canRetryLast.
void CopilotStore::failRound(const QString& text)
{
    m_messages.append(newMessage(kAssistant, text));
    setSending(false);
    setStreaming(false);
    if (!m_useServer)
        persistLocal();
}

// Flushing comes first: otherwise finalizing could find the reply empty and put the fallback text
// in place of words that had already arrived. m_round isn't advanced here, so the stopped round
// remains the latest.
void CopilotStore::stopStreaming()
{
    flushStreamedText();
    cancelStreamTask();
    finalizeStreamingMessage();
    setSending(false);
    setStreaming(false);
    if (!m_useServer)
        persistLocal();
}

// Stores the recognised words beside the message and leaves its content as it is. Having no
// transcriber ends like a recording without words: a toast and no change.
QCoro::Task<> CopilotStore::transcribeVoiceMessage(QUuid messageId, QString fileName)
{
    QPointer<CopilotStore> self(this);
    // A shared copy keeps the transcriber alive through the await, even if setVoiceTranscriber
    // replaces it.
    std::shared_ptr<NRVoiceTranscriber> transcriber = m_transcriber;
    std::optional<QString> heard;
    if (transcriber) {
        QCoro::Task<std::optional<QString>> hearing = transcriber->transcribe(fileName);
        heard = co_await std::move(hearing);
    }
    if (!self)
        co_return;
    const QString words = trimmedText(heard.value_or(QString()));
    if (words.isEmpty()) {
        toastError(QStringLiteral("没有识别到文字"));
        co_return;
    }
    // The row is looked up after the await, since messages may have been added or removed
    // meanwhile.
    const int row = m_messages.rowOf(messageId);
    if (row < 0)
        co_return;
    m_messages.update(row, [&](CopilotMessage& m) { m.voiceTranscript = words; });
    if (!m_useServer)
        persistLocal();
}

// What follows a reply -------------------------------------------------------------

void CopilotStore::startFollowUps(AppState* appState, GenerationStore* genStore)
{
    const QList<CopilotMessage>& all = m_messages.list();
    // The account is fetched again when the last message has a balance action, except in demo
    // mode.
    if (appState && !appState->demoMode() && !all.isEmpty()) {
        const QList<CopilotAction>& actions = all.constLast().actions;
        const bool showsBalance = std::any_of(actions.cbegin(), actions.cend(),
            [](const CopilotAction& a) { return a.kind == CopilotAction::Kind::QueryBalance; });
        if (showsBalance)
            quietly(appState->refreshMe());
    }

    if (memoryOn(appState) && m_useServer)
        quietly(refreshServerSessions());

    if (all.isEmpty() || all.constLast().role != kAssistant)
        return;
    const CopilotMessage& last = all.constLast();
    // Takes the first image action without a task id. One that has an id was already submitted, so
    // the check keeps it from being started again.
    const auto proposed = std::find_if(last.actions.cbegin(), last.actions.cend(),
        [](const CopilotAction& a) { return a.kind == CopilotAction::Kind::GenerateImage && !a.taskId; });
    if (proposed == last.actions.cend())
        return;
    quietly(runImageGeneration(proposed->prompt, proposed->ratio, proposed->model, last.id, appState, genStore));
}

// Submits an image job and ties it to a chat message. The message is chosen before the await and
// found again by id afterwards, where it gets the job id or the failure note.
QCoro::Task<> CopilotStore::runImageGeneration(QString prompt, QString ratio, QString model,
    std::optional<QUuid> sourceMessageId, AppState* appState, GenerationStore* genStore)
{
    const QString trimmed = trimmedText(prompt);
    if (trimmed.isEmpty())
        co_return;
    QPointer<CopilotStore> self(this);
    QPointer<GenerationStore> gen(genStore);
    const bool demo = appState && appState->demoMode();
    // Demo mode needs no login. A missing app state counts as not logged in and ends with the
    // login hint.
    if (!demo && !(appState && appState->user())) {
        CopilotMessage hint = newMessage(kAssistant,
            QStringLiteral("生成图片需要先登录哦～登录后跟我说一声，我直接帮你出图 🦉"));
        CopilotAction link;
        link.kind = CopilotAction::Kind::Navigate;
        link.to = QStringLiteral("/login");
        link.label = QStringLiteral("去登录 →");
        hint.actions.append(link);
        m_messages.append(hint);
        toastError(QStringLiteral("登录后就能直接生成"));
        if (!m_useServer)
            persistLocal();
        co_return;
    }

    QUuid target;
    // The message that proposed the image carries the job. If there is none, a new message is
    // added with its own image action, because attachGenerationId fills in existing actions and
    // creates none.
    if (sourceMessageId && m_messages.rowOf(*sourceMessageId) >= 0) {
        target = *sourceMessageId;
    } else {
        CopilotMessage start = newMessage(kAssistant, QStringLiteral("收到，这就开画 🎨"));
        CopilotAction action;
        action.kind = CopilotAction::Kind::GenerateImage;
        action.prompt = trimmed;
        action.ratio = ratio;
        action.model = model;
        start.actions.append(action);
        target = start.id;
        m_messages.append(start);
    }

    // A draft of its own: the image page's draft stays as the user left it.
    auto draft = std::make_unique<CreateDraft>();
    draft->applyPromptRatio(trimmed, ratio, model);
    std::optional<QString> failure;
    QString jobId;
    if (!gen) {
        failure = QStringLiteral("提交失败，请检查网络后重试");
    } else {
        try {
            // The draft is owned by this coroutine's frame, so it outlives the submission it is
            // lent to.
            const QPointer<CreateDraft> draftRef(draft.get());
            QCoro::Task<Generation> submitting = gen->submit(draftRef, demo);
            const Generation job = co_await std::move(submitting);
            jobId = job.id;
        } catch (const APIError& error) {
            failure = error.message;
        } catch (...) {
            failure = QStringLiteral("提交失败，请检查网络后重试");
        }
    }
    if (!self)
        co_return;
    if (failure) {
        markGenerationSubmitFailed(*failure, target);
        co_return;
    }
    attachGenerationId(jobId, target);
    if (!m_useServer)
        persistLocal();
}

// Actions that already have a task id keep it.
void CopilotStore::attachGenerationId(const QString& jobId, const QUuid& messageId)
{
    const int row = m_messages.rowOf(messageId);
    if (row < 0)
        return;
    m_messages.update(row, [&](CopilotMessage& m) {
        for (CopilotAction& action : m.actions) {
            if (action.kind == CopilotAction::Kind::GenerateImage && !action.taskId)
                action.taskId = jobId;
        }
    });
}

void CopilotStore::markGenerationSubmitFailed(const QString& text, const QUuid& messageId)
{
    const QString note = QStringLiteral("提交失败：") + text;
    if (const int row = m_messages.rowOf(messageId); row >= 0) {
        m_messages.update(row, [&](CopilotMessage& m) {
            // Without its image action the message no longer offers a job that startFollowUps
            // could pick up again.
            m.actions.removeIf([](const CopilotAction& a) { return a.kind == CopilotAction::Kind::GenerateImage; });
            m.content = withNote(m.content, note);
        });
    }
    // Shown even if the message is gone, so the failure is still reported.
    toastError(note);
    if (!m_useServer)
        persistLocal();
}

// Attachments ------------------------------------------------------------------------

qsizetype CopilotStore::imageAttachmentCount() const
{
    const QList<PendingAttachment>& all = m_pending.list();
    return std::count_if(
        all.cbegin(), all.cend(), [](const PendingAttachment& a) { return a.kind == PendingAttachment::Kind::Image; });
}

// Takes images from the front until the limit is reached. With a limit of 3, two pending and three
// new ones, room is 1: the first is added and the toast says that one was taken.
void CopilotStore::addImageAttachments(const QList<QByteArray>& images)
{
    const qsizetype free = maxImageAttachments - imageAttachmentCount();
    // A negative remainder is raised to 0, so the loop bound and the number in the toast stay
    // sensible.
    const qsizetype room = std::max<qsizetype>(free, 0);
    const qsizetype taken = std::min(images.size(), room);
    for (qsizetype i = 0; i < taken; ++i) {
        const QByteArray& bytes = images.at(i);
        const bool png = hasPngSignature(bytes);
        PendingAttachment item;
        item.id = QUuid::createUuid();
        item.kind = PendingAttachment::Kind::Image;
        // The count is read again on each pass and includes the images just added, so numbering
        // goes on from the pending ones.
        item.fileName = QStringLiteral("图片 ") + QString::number(imageAttachmentCount() + 1)
            + (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
        item.data = bytes;
        item.mimeType = png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
        m_pending.append(item);
    }
    if (room < images.size()) {
        toastError(free < 1 ? QStringLiteral("图片附件最多 3 张")
                            : QStringLiteral("图片附件最多 3 张，已取前 %1 张").arg(room));
    }
}

void CopilotStore::addDocumentAttachment(const QString& fileName, const QByteArray& data, const QString& mimeType)
{
    // A document of exactly the limit is accepted. Documents don't use up the image limit.
    if (data.size() > maxDocumentBytes) {
        toastError(QStringLiteral("文档超过 10MB 上限，请先压缩"));
        return;
    }
    m_pending.append(
        PendingAttachment { QUuid::createUuid(), PendingAttachment::Kind::Document, fileName, data, mimeType });
}

void CopilotStore::removePendingAttachment(const QUuid& id)
{
    m_pending.remove(id);
}

void CopilotStore::removePendingAttachment(const QString& id)
{
    // A string that isn't a UUID parses to the null one and is ignored.
    const QUuid uuid = QUuid::fromString(id);
    if (!uuid.isNull())
        m_pending.remove(uuid);
}

// Uploads one file after another and returns the ids of those that succeeded. A failed file gets a
// toast and the rest still go up, so the list can be shorter than the number of files, or empty.
QCoro::Task<QStringList> CopilotStore::uploadPendingAttachments(AppState*)
{
    if (m_pending.list().isEmpty())
        co_return QStringList();
    QPointer<CopilotStore> self(this);
    const quint64 round = m_round;
    // The list is taken over as a whole, so files added during the upload wait for the next
    // message.
    const QList<PendingAttachment> taken = m_pending.takeAll();
    setUploadingAttachments(true);
    QStringList ids;
    for (const PendingAttachment& item : taken) {
        std::optional<QString> failure;
        CopilotService::AttachmentUpload uploaded;
        try {
            // A token with no cancel source here: stopping a reply doesn't reach the uploads.
            const CancelToken never;
            QCoro::Task<CopilotService::AttachmentUpload> uploading
                = CopilotService::uploadAttachment(item.fileName, item.mimeType, item.data, never);
            uploaded = co_await std::move(uploading);
        } catch (const APIError& error) {
            // A 404 is reported as the feature not being available yet, without naming the file.
            failure = error.status == 404
                ? QStringLiteral("附件理解即将上线")
                : QStringLiteral("附件《") + item.fileName + QStringLiteral("》上传失败：") + error.message;
        } catch (...) {
            failure = QStringLiteral("附件《") + item.fileName + QStringLiteral("》上传失败，请重试");
        }
        if (!self)
            co_return QStringList();
        // A replaced conversation gets no cards of the old one's message.
        if (round != m_round)
            break;
        if (failure) {
            toastError(*failure);
            continue;
        }
        ids.append(uploaded.attachmentId);
        insertAttachmentSummaryCard(item.fileName, uploaded.summary.value_or(QString()));
    }
    setUploadingAttachments(false);
    co_return ids;
}

// The card has the system role, so retryLast passes over it when it looks for the user's text.
// Without a summary only the file name is shown.
void CopilotStore::insertAttachmentSummaryCard(const QString& name, const QString& summary)
{
    QString text = QStringLiteral("已理解附件《") + name + QStringLiteral("》");
    if (!summary.isEmpty())
        text += QStringLiteral("：") + summary;
    m_messages.append(newMessage(kSystem, text));
}

// For QML ------------------------------------------------------------------------------

void CopilotStore::startSend(const QString& text, GenerationStore* genStore)
{
    // Uses the store's own app state, whereas startSendVoice takes the caller's.
    quietly(send(text, m_appState.data(), genStore));
}

void CopilotStore::startSendVoice(
    const QString& transcript, const NRVoiceAttachment& voice, AppState* appState, GenerationStore* genStore)
{
    quietly(sendVoice(transcript, voice, appState, genStore));
}

void CopilotStore::startRetryLast(GenerationStore* genStore)
{
    quietly(retryLast(m_appState.data(), genStore));
}

void CopilotStore::startTranscribeVoiceMessage(const QString& messageId, const QString& fileName)
{
    quietly(transcribeVoiceMessage(QUuid::fromString(messageId), fileName));
}
