#include "Features/Copilot/CopilotRounds.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotAttachments.h"
#include "Features/Copilot/CopilotConversations.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/Industry.h"
#include "Shared/CallOutcome.h"

#include <algorithm>
#include <cmath>
#include <limits>

const QString CopilotRounds::napText = QStringLiteral("副驾打了个盹，请再试一次 🐾");
const QString CopilotRounds::messageTooLongText = QStringLiteral("消息过长，请缩短后再发送");

namespace {

const QString kUser = QStringLiteral("user");
const QString kAssistant = QStringLiteral("assistant");

CopilotMessage newMessage(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

std::optional<QString> industrySlug(const AppState* appState)
{
    if (!appState)
        return std::nullopt;
    const QVariant value = appState->industryContext();
    if (value.metaType() != QMetaType::fromType<NRIndustry>())
        return std::nullopt;
    return value.value<NRIndustry>().slug;
}

void toastError(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

} // namespace

CopilotRounds::CopilotRounds(
    AppState* appState, CopilotConversations* conversations, CopilotAttachments* attachments, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_conversations(conversations)
    , m_attachments(attachments)
{
    CopilotMessageModel* messages = conversations->messagesModel();
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(messages, signal, this, &CopilotRounds::updateCanRetryLast);
    connect(messages, &QAbstractItemModel::modelReset, this, &CopilotRounds::updateCanRetryLast);
    connect(this, &CopilotRounds::sendingChanged, this, &CopilotRounds::updateCanRetryLast);
    connect(conversations, &CopilotConversations::viewingLocalArchiveChanged, this, &CopilotRounds::updateCanRetryLast);
    m_streamedTextTimer.setSingleShot(true);
    m_streamedTextTimer.setTimerType(Qt::PreciseTimer);
    m_streamedTextTimer.setInterval(streamedTextFrameMs);
    connect(&m_streamedTextTimer, &QTimer::timeout, this, &CopilotRounds::flushStreamedText);
}

CopilotRounds::~CopilotRounds()
{
    cancelStreamTask();
}

// State --------------------------------------------------------------------------

CopilotMessageModel& CopilotRounds::messages() const
{
    return *m_conversations->messagesModel();
}

void CopilotRounds::setSending(bool sending)
{
    if (sending == m_sending)
        return;
    m_sending = sending;
    Q_EMIT sendingChanged();
}

void CopilotRounds::setStreaming(bool streaming)
{
    if (streaming == m_streaming)
        return;
    m_streaming = streaming;
    Q_EMIT streamingChanged();
}

void CopilotRounds::lowerFlags()
{
    setSending(false);
    setStreaming(false);
}

bool CopilotRounds::canRetryLast() const
{
    const QList<CopilotMessage>& all = messages().list();
    return !m_sending && !m_conversations->viewingLocalArchive() && !all.isEmpty()
        && all.constLast().role == kAssistant;
}

void CopilotRounds::updateCanRetryLast()
{
    const bool now = canRetryLast();
    if (now == m_canRetryLast)
        return;
    m_canRetryLast = now;
    Q_EMIT canRetryLastChanged();
}

void CopilotRounds::cancelStreamTask()
{
    if (std::shared_ptr<CancelSource> task = std::exchange(m_streamTask, nullptr))
        task->cancel();
}

void CopilotRounds::supersede()
{
    m_rounds.bump();
    cancelStreamTask();
    // Text of the superseded round no longer goes anywhere.
    m_streamedText.clear();
    m_streamedTextTimer.stop();
    lowerFlags();
}

bool CopilotRounds::memoryOn(const AppState* appState) const
{
    if (appState)
        return appState->copilotMemory();
    return m_appState ? m_appState->copilotMemory() : true;
}

QString CopilotRounds::voicePlaceholder(double seconds)
{
    // Whole seconds, halves away from zero, at least 1; a clip record with a
    // nonsensical length still reads as a short clip.
    double whole = std::isfinite(seconds) ? std::round(seconds) : 1.0;
    whole = std::clamp(whole, 1.0, double(std::numeric_limits<int>::max()));
    return QStringLiteral("[语音消息 · ") + QString::number(qint64(whole)) + QStringLiteral("″]");
}

// Sending ------------------------------------------------------------------------

bool CopilotRounds::refusedAsTooLong(const QString& text)
{
    const qsizetype cap = CopilotChatStream::maxReplyChars;
    if (text.size() <= cap || text.trimmed().size() <= cap)
        return false;
    toastError(messageTooLongText);
    return true;
}

QCoro::Task<> CopilotRounds::send(QString text, AppState* appState, GenerationStore* genStore)
{
    const QString content = text.trimmed();
    if (content.isEmpty() || refusedAsTooLong(content))
        co_return;
    if (m_sending || m_attachments->uploading() || m_conversations->viewingLocalArchive())
        co_return;
    QPointer<AppState> app(appState);
    QPointer<GenerationStore> gen(genStore);
    const CopilotMessage user = newMessage(kUser, content);
    messages().append(user);
    const LatestReply::Ticket round = m_rounds.watch();
    QCoro::Task<QStringList> uploads = m_attachments->upload(round);
    const QStringList ids = co_await std::move(uploads);
    // The conversation may have been replaced while the files went up: the
    // message they belonged to is gone, so no round starts for it.
    if (!round.current())
        co_return;
    // The task is made first: values passed inside a co_await are not safe with this compiler.
    QCoro::Task<> running = runRound(content, user.id, app, ids, gen);
    co_await std::move(running);
}

QCoro::Task<> CopilotRounds::sendVoice(
    QString transcript, NRVoiceAttachment voice, AppState* appState, GenerationStore* genStore)
{
    if (m_sending || m_attachments->uploading() || m_conversations->viewingLocalArchive())
        co_return;
    const QString words = transcript.trimmed();
    const QString content = words.isEmpty() ? voicePlaceholder(voice.duration) : words;
    CopilotMessage message = newMessage(kUser, content);
    message.voice = voice;
    messages().append(message);
    QCoro::Task<> running
        = runRound(content, message.id, QPointer<AppState>(appState), {}, QPointer<GenerationStore>(genStore));
    co_await std::move(running);
}

QCoro::Task<> CopilotRounds::retryLast(AppState* appState, GenerationStore* genStore)
{
    if (m_sending || m_conversations->viewingLocalArchive() || messages().list().isEmpty())
        co_return;
    if (messages().list().constLast().role != kAssistant)
        co_return;
    messages().removeLast();
    const QList<CopilotMessage>& all = messages().list();
    const auto user = std::find_if(all.crbegin(), all.crend(), [](const CopilotMessage& m) { return m.role == kUser; });
    if (user == all.crend())
        co_return;
    const QString content = user->content;
    const QUuid userId = user->id;
    QCoro::Task<> running
        = runRound(content, userId, QPointer<AppState>(appState), {}, QPointer<GenerationStore>(genStore));
    co_await std::move(running);
}

std::optional<std::pair<int, int>> CopilotRounds::unsentGroup(const QUuid& id) const
{
    const int row = messages().rowOf(id);
    const QList<CopilotMessage>& all = messages().list();
    if (row < 0 || all.at(row).role != kUser || !all.at(row).unsent)
        return std::nullopt;
    int end = row + 1;
    while (end < all.size() && all.at(end).unsent && all.at(end).role != kUser)
        ++end;
    return std::pair { row, end - row };
}

QCoro::Task<> CopilotRounds::resend(QUuid messageId, AppState* appState, GenerationStore* genStore)
{
    if (m_sending || m_attachments->uploading() || m_conversations->viewingLocalArchive())
        co_return;
    const std::optional<std::pair<int, int>> group = unsentGroup(messageId);
    if (!group)
        co_return;
    const CopilotMessage user = messages().list().at(group->first);
    // Sent again, it is the newest message: it goes to the end, without the
    // replies that said why it did not go before.
    if (group->first + group->second == messages().count())
        messages().removeMessages(group->first + 1, group->second - 1);
    else {
        messages().removeMessages(group->first, group->second);
        messages().append(user);
    }
    QCoro::Task<> running
        = runRound(user.content, user.id, QPointer<AppState>(appState), {}, QPointer<GenerationStore>(genStore));
    co_await std::move(running);
}

void CopilotRounds::deleteUnsent(const QUuid& messageId)
{
    if (m_sending || m_conversations->viewingLocalArchive())
        return;
    const std::optional<std::pair<int, int>> group = unsentGroup(messageId);
    if (!group)
        return;
    messages().removeMessages(group->first, group->second);
    m_conversations->persistLocal();
}

void CopilotRounds::setUnsent(const QUuid& id, bool unsent)
{
    const int row = messages().rowOf(id);
    if (row >= 0 && messages().list().at(row).unsent != unsent)
        messages().update(row, [unsent](CopilotMessage& m) { m.unsent = unsent; });
}

QCoro::Task<> CopilotRounds::runRound(QString newUserContent, QUuid userId, QPointer<AppState> appState,
    QStringList attachmentIds, QPointer<GenerationStore> genStore)
{
    QPointer<CopilotRounds> self(this);
    const LatestReply::Ticket round = m_rounds.take();
    // The round's cancellation covers the creation of the conversation too,
    // so that a stop then ends the round before anything is asked.
    auto task = std::make_shared<CancelSource>();
    m_streamTask = task;
    setSending(true);
    setStreaming(true);
    // Until the reply is being read, every way out lowers the flags (unless
    // a newer round raised them again).
    auto lowered = lowerIfNewest(round, [this] { lowerFlags(); });

    const bool memory = memoryOn(appState);
    CopilotConversations* conversations = m_conversations;
    // A conversation kept only on this machine so far is made on the service now.
    if (memory && conversations->useServer()
        && (!conversations->currentSessionId() || conversations->openIsLocalOnly())) {
        // The creation is let finish; a stop meanwhile drops its answer.
        const auto created = co_await outcomeOf(CopilotService::createSession());
        // A stopped or replaced round ends quietly; the user message stays for a retry.
        if (!round.current() || task->isCancelled())
            co_return;
        if (!created.ok()) {
            m_streamTask.reset();
            failRound(created.failureText(APIError::networkFailureText), userId, memory);
            co_return;
        }
        conversations->adoptServiceId(*created.reply);
    } else if (memory && !conversations->useServer() && !conversations->currentSessionId()) {
        conversations->startLocalRecord();
    } else if (!memory) {
        conversations->setCurrentSessionId(std::nullopt);
    }

    CopilotMessage reply = newMessage(kAssistant, QString());
    reply.streaming = true;
    const QUuid replyId = reply.id;
    messages().append(reply);

    const QList<CopilotMessage> request { newMessage(kUser, newUserContent) };
    const std::optional<QString> sessionId
        = memory && conversations->useServer() ? conversations->currentSessionId() : std::nullopt;
    const std::optional<QString> industry = industrySlug(appState ? appState.data() : m_appState.data());
    std::unique_ptr<CopilotChatStream> stream
        = CopilotService::chatStream(request, sessionId, attachmentIds, industry, task->token());
    // From here the reading of the reply ends the round.
    lowered.dismiss();
    consumeStream(self, std::move(stream), task, round, userId, replyId, appState, genStore);
}

QCoro::Task<> CopilotRounds::consumeStream(QPointer<CopilotRounds> self, std::unique_ptr<CopilotChatStream> stream,
    std::shared_ptr<CancelSource> task, LatestReply::Ticket round, QUuid userId, QUuid replyId,
    QPointer<AppState> appState, QPointer<GenerationStore> genStore)
{
    // However the reading ends, a round that is still the latest lowers its flags.
    const auto lowered = lowerIfNewest(round, [self] {
        if (self)
            self->lowerFlags();
    });
    std::optional<QString> errorText;
    // The service said something of the message: it took it.
    bool heard = false;
    bool unanswered = false;
    // The message left and its answer never came: the service may hold the round.
    bool lost = false;
    try {
        while (std::optional<CopilotStreamEvent> event = co_await stream->next()) {
            if (!round.current() || task->isCancelled())
                co_return;
            if (!std::exchange(heard, true))
                self->setUnsent(userId, false);
            self->applyStreamEvent(*event, replyId);
        }
    } catch (const APIError& error) {
        errorText = error.message;
        unanswered = error.mayHaveGoneThrough();
        lost = error.outcomeUnknown();
    } catch (...) {
        errorText = napText;
    }
    // Only the current round ends itself: one replaced by a newer round or
    // another conversation leaves everything as it is now. A stopped round
    // that is still the latest ends as usual, its follow-ups included.
    if (!round.current())
        co_return;
    self->flushStreamedText();
    // A reply cut off keeps what came and says why under it; one that grew
    // too long ends as a stop does, with a word why.
    if (!errorText && stream->replyTooLong() && !task->isCancelled())
        errorText = CopilotChatStream::replyTooLongText;
    // Nothing came back at all: as far as can be told the service never took
    // the message, which stays here, with the reply that says why, to be sent
    // again or deleted.
    const bool unsent = errorText && unanswered && !heard && !task->isCancelled();
    if (errorText && !task->isCancelled()) {
        CopilotMessageModel& messages = self->messages();
        if (const int row = messages.rowOf(replyId); row >= 0)
            messages.update(row, [&](CopilotMessage& m) {
                m.content = CopilotChatStream::withNote(m.content, *errorText);
                m.unsent = unsent;
            });
    }
    if (unsent)
        self->setUnsent(userId, true);
    else if (!errorText && !task->isCancelled())
        self->setUnsent(userId, false);
    self->finishRound(appState, genStore);
    if (lost && !task->isCancelled())
        quietly(self->recoverLostReply(round, replyId));
}

QCoro::Task<> CopilotRounds::recoverLostReply(LatestReply::Ticket round, QUuid replyId)
{
    const std::optional<QString> sessionId
        = m_conversations->useServer() ? m_conversations->currentSessionId() : std::nullopt;
    const int row = messages().rowOf(replyId);
    if (!sessionId || row < 1 || messages().list().at(row - 1).role != kUser)
        co_return;
    const QString sent = messages().list().at(row - 1).content.trimmed();
    QPointer<CopilotRounds> self(this);
    const auto loaded = co_await outcomeOf(CopilotService::fetchSessionMessages(*sessionId));
    // Another round or conversation took the chat over meanwhile: it stays as it is.
    if (!self || !round.current() || !loaded.ok())
        co_return;
    // The service holds the round when its latest message of the user is the
    // one sent; the reply after it is the answer that was lost.
    const QList<CopilotMessage>& stored = *loaded.reply;
    const auto user
        = std::find_if(stored.crbegin(), stored.crend(), [](const CopilotMessage& m) { return m.role == kUser; });
    if (user == stored.crend() || user->content.trimmed() != sent || user == stored.crbegin())
        co_return;
    const CopilotMessage& answer = *std::prev(user);
    const int at = messages().rowOf(replyId);
    if (answer.role != kAssistant || at < 0)
        co_return;
    messages().update(at, [&](CopilotMessage& m) {
        m.content = answer.content;
        m.actions = answer.actions;
        m.engineVia = answer.engineVia;
        m.unsent = false;
    });
    // The service took it after all: it is no longer kept here to be sent again.
    if (at >= 1 && messages().list().at(at - 1).unsent) {
        setUnsent(messages().list().at(at - 1).id, false);
        m_conversations->persistLocal();
    }
}

void CopilotRounds::applyStreamEvent(const CopilotStreamEvent& event, const QUuid& replyId)
{
    if (event.kind == CopilotStreamEvent::Kind::Delta) {
        appendToStreamingMessage(event.text, replyId);
        return;
    }
    // Whatever else the reply brings applies after the text that came before it.
    flushStreamedText();
    const int row = messages().rowOf(replyId);
    if (row < 0)
        return;
    switch (event.kind) {
    case CopilotStreamEvent::Kind::Delta:
        break;
    case CopilotStreamEvent::Kind::Actions:
        messages().update(row, [&](CopilotMessage& m) { m.actions = event.actions; });
        break;
    case CopilotStreamEvent::Kind::Done:
        if (event.text.isEmpty() && !event.engineVia)
            break;
        messages().update(row, [&](CopilotMessage& m) {
            if (!event.text.isEmpty())
                m.content = event.text;
            if (event.engineVia)
                m.engineVia = event.engineVia;
        });
        break;
    case CopilotStreamEvent::Kind::Failure:
        messages().update(row, [&](CopilotMessage& m) { m.content = event.text; });
        break;
    }
}

void CopilotRounds::appendToStreamingMessage(const QString& text, const QUuid& id)
{
    if (text.isEmpty())
        return;
    if (id != m_streamedTextId)
        flushStreamedText();
    m_streamedTextId = id;
    m_streamedText += text;
    if (!m_streamedTextTimer.isActive())
        m_streamedTextTimer.start();
}

void CopilotRounds::flushStreamedText()
{
    m_streamedTextTimer.stop();
    if (m_streamedText.isEmpty())
        return;
    const QString text = std::exchange(m_streamedText, QString());
    if (const int row = messages().rowOf(m_streamedTextId); row >= 0)
        messages().appendContent(row, text);
}

void CopilotRounds::finishRound(AppState* appState, GenerationStore* genStore)
{
    m_streamTask.reset();
    finalizeStreamingMessage();
    lowerFlags();
    if (memoryOn(appState))
        m_conversations->persistLocal();
    startFollowUps(appState, genStore);
}

void CopilotRounds::finalizeStreamingMessage()
{
    const QList<CopilotMessage>& all = messages().list();
    for (qsizetype row = all.size() - 1; row >= 0; --row) {
        if (!all.at(row).streaming)
            continue;
        messages().update(int(row), [](CopilotMessage& m) {
            m.streaming = false;
            if (m.role == kAssistant && m.content.isEmpty() && m.actions.isEmpty())
                m.content = napText;
        });
        return;
    }
}

void CopilotRounds::failRound(const QString& text, const QUuid& userId, bool memory)
{
    CopilotMessage failure = newMessage(kAssistant, text);
    failure.unsent = true;
    messages().append(failure);
    setUnsent(userId, true);
    lowerFlags();
    // The first message of a new conversation that the service could not
    // make: the conversation is kept here until it can.
    if (memory)
        m_conversations->keepUnsentAsNewConversation();
    m_conversations->persistLocal();
}

void CopilotRounds::stop()
{
    flushStreamedText();
    cancelStreamTask();
    finalizeStreamingMessage();
    lowerFlags();
    m_conversations->persistLocal();
}

// What follows a reply -------------------------------------------------------------

void CopilotRounds::startFollowUps(AppState* appState, GenerationStore* genStore)
{
    const QList<CopilotMessage>& all = messages().list();
    if (appState && !appState->demoMode() && !all.isEmpty()) {
        const QList<CopilotAction>& actions = all.constLast().actions;
        const bool showsBalance = std::any_of(actions.cbegin(), actions.cend(),
            [](const CopilotAction& a) { return a.kind == CopilotAction::Kind::QueryBalance; });
        if (showsBalance)
            quietly(appState->refreshMe());
    }

    if (memoryOn(appState) && m_conversations->useServer())
        quietly(m_conversations->refreshServerSessions());

    if (all.isEmpty() || all.constLast().role != kAssistant)
        return;
    const CopilotMessage& last = all.constLast();
    const auto proposed = std::find_if(last.actions.cbegin(), last.actions.cend(),
        [](const CopilotAction& a) { return a.kind == CopilotAction::Kind::GenerateImage && !a.taskId; });
    if (proposed == last.actions.cend())
        return;
    quietly(runImageGeneration(proposed->prompt, proposed->ratio, proposed->model, last.id, appState, genStore));
}

QCoro::Task<> CopilotRounds::runImageGeneration(QString prompt, QString ratio, QString model,
    std::optional<QUuid> sourceMessageId, AppState* appState, GenerationStore* genStore)
{
    const QString trimmed = prompt.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<CopilotRounds> self(this);
    QPointer<GenerationStore> gen(genStore);
    const bool demo = appState && appState->demoMode();
    if (!demo && !(appState && appState->user())) {
        CopilotMessage hint = newMessage(kAssistant,
            QStringLiteral("生成图片需要先登录哦～登录后跟我说一声，我直接帮你出图 🦉"));
        CopilotAction link;
        link.kind = CopilotAction::Kind::Navigate;
        link.to = QStringLiteral("/login");
        link.label = QStringLiteral("去登录 →");
        hint.actions.append(link);
        messages().append(hint);
        toastError(QStringLiteral("登录后就能直接生成"));
        m_conversations->persistLocal();
        co_return;
    }

    QUuid target;
    if (sourceMessageId && messages().rowOf(*sourceMessageId) >= 0) {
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
        messages().append(start);
    }

    const QString submitFailed = QStringLiteral("提交失败，请检查网络后重试");
    if (!gen) {
        markGenerationSubmitFailed(submitFailed, target);
        co_return;
    }
    // A draft of its own: the image page's draft stays as the user left it.
    auto draft = std::make_unique<CreateDraft>();
    draft->applyPromptRatio(trimmed, ratio, model);
    const QPointer<CreateDraft> draftRef(draft.get());
    const auto submitted = co_await outcomeOf(gen->submit(draftRef, demo));
    if (!self)
        co_return;
    if (!submitted.ok()) {
        markGenerationSubmitFailed(submitted.failureText(submitFailed), target);
        co_return;
    }
    attachGenerationId(submitted.reply->id, target);
    m_conversations->persistLocal();
}

void CopilotRounds::attachGenerationId(const QString& jobId, const QUuid& messageId)
{
    const int row = messages().rowOf(messageId);
    if (row < 0)
        return;
    messages().update(row, [&](CopilotMessage& m) {
        for (CopilotAction& action : m.actions) {
            if (action.kind == CopilotAction::Kind::GenerateImage && !action.taskId)
                action.taskId = jobId;
        }
    });
}

void CopilotRounds::markGenerationSubmitFailed(const QString& text, const QUuid& messageId)
{
    const QString note = QStringLiteral("提交失败：") + text;
    if (const int row = messages().rowOf(messageId); row >= 0) {
        messages().update(row, [&](CopilotMessage& m) {
            m.actions.removeIf([](const CopilotAction& a) { return a.kind == CopilotAction::Kind::GenerateImage; });
            m.content = CopilotChatStream::withNote(m.content, note);
        });
    }
    toastError(note);
    m_conversations->persistLocal();
}

#include "moc_CopilotRounds.cpp"
