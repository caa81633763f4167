/*
 * Queues the attachments of the next message, uploads them and adds recognised text to voice
 * messages. addImages and addDocument fill m_pending; upload takes the whole queue, sends the
 * items in order and gives each success a card in the conversation. transcribe is a separate path
 * that changes one existing message and has the conversation saved. Both coroutines watch their
 * object through a QPointer and check it after each wait, because it may be destroyed meanwhile.
 * Upload and recognition failures reach the user as toasts.
 */
#include "Features/Copilot/CopilotAttachments.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Voice/NRVoiceTranscriber.h"
#include "Features/Copilot/CopilotConversations.h"
#include "Shared/CallOutcome.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

#include <algorithm>

namespace {

void toastError(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

// Data shorter than these four bytes, empty data included, does not match.
bool hasPngSignature(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("\x89\x50\x4E\x47"));
}

} // namespace

CopilotAttachments::CopilotAttachments(CopilotConversations* conversations, QObject* parent)
    : QObject(parent)
    , m_conversations(conversations)
{
}

void CopilotAttachments::setUploading(bool uploading)
{
    if (uploading == m_uploading)
        return;
    m_uploading = uploading;
    Q_EMIT uploadingChanged();
}

// Counts pictures alone, so pending documents use up none of the picture limit.
qsizetype CopilotAttachments::imageCount() const
{
    const QList<PendingAttachment>& all = m_pending.list();
    return std::count_if(
        all.cbegin(), all.cend(), [](const PendingAttachment& a) { return a.kind == PendingAttachment::Kind::Image; });
}

void CopilotAttachments::addImages(const QList<QByteArray>& images)
{
    // With 2 pictures pending and 3 offered, free and room are 1, one is taken and the toast names
    // 1. With 3 pending, free is 0, nothing is taken and the other toast is shown. The clamp keeps
    // room from going negative, which would make taken negative as well.
    const qsizetype free = maxImageAttachments - imageCount();
    const qsizetype room = std::max<qsizetype>(free, 0);
    const qsizetype taken = std::min(images.size(), room);
    for (qsizetype i = 0; i < taken; ++i) {
        const QByteArray& bytes = images.at(i);
        // Decides both the file extension and the MIME type below, so the two always agree;
        // whatever lacks the signature is labelled JPEG.
        const bool png = hasPngSignature(bytes);
        PendingAttachment item;
        item.id = QUuid::createUuid();
        item.kind = PendingAttachment::Kind::Image;
        // The count is read again on each pass, after the previous append, so two pictures added
        // to an empty queue are numbered 1 and 2.
        item.fileName = QStringLiteral("图片 ") + QString::number(imageCount() + 1)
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

void CopilotAttachments::addDocument(const QString& fileName, const QByteArray& data, const QString& mimeType)
{
    // The comparison is strict: a document of exactly 10485760 bytes is still accepted.
    if (data.size() > maxDocumentBytes) {
        toastError(QStringLiteral("文档超过 10MB 上限，请先压缩"));
        return;
    }
    m_pending.append(
        PendingAttachment { QUuid::createUuid(), PendingAttachment::Kind::Document, fileName, data, mimeType });
}

void CopilotAttachments::remove(const QUuid& id)
{
    m_pending.remove(id);
}

QCoro::Task<QStringList> CopilotAttachments::upload(LatestReply::Ticket round)
{
    // Leaves before the busy flag exists, so a message without attachments never shows as
    // uploading.
    if (m_pending.list().isEmpty())
        co_return QStringList();
    QPointer<CopilotAttachments> self(this);
    // Taken before the first wait, so what the user adds during the upload belongs to the next
    // message. An item that fails is not put back.
    const QList<PendingAttachment> taken = m_pending.takeAll();
    // A scope object, so that every way out of the loop below ends the uploading state without a
    // call of its own.
    const BusyFlag busy(this, &CopilotAttachments::setUploading);
    QStringList ids;
    for (const PendingAttachment& item : taken) {
        const auto uploaded
            = co_await outcomeOf(CopilotService::uploadAttachment(item.fileName, item.mimeType, item.data));
        // Has to come before any use of members, since the wait may have outlived this object.
        if (!self)
            co_return QStringList();
        // A replaced conversation gets no cards of the old one's message.
        if (!round.current())
            break;
        // A failure skips only this item: its toast is shown, no id is recorded and the loop goes
        // on.
        if (!uploaded.ok()) {
            const std::optional<APIError>& error = uploaded.error;
            // The service says it has no attachments yet.
            if (error && error->kind == APIError::Kind::Service && error->status == 404)
                toastError(QStringLiteral("附件理解即将上线"));
            else if (error)
                toastError(QStringLiteral("附件《") + item.fileName + QStringLiteral("》上传失败：") + error->message);
            else
                toastError(QStringLiteral("附件《") + item.fileName + QStringLiteral("》上传失败，请重试"));
            continue;
        }
        ids.append(uploaded.reply->attachmentId);
        insertSummaryCard(item.fileName, uploaded.reply->summary.value_or(QString()));
    }
    // Holds the ids of successful uploads in queue order, so it can be shorter than the queue or
    // empty. After a break it holds those finished until then.
    co_return ids;
}

// For "a.pdf" the card reads 已理解附件《a.pdf》, followed by ： and the summary only if there is one.
void CopilotAttachments::insertSummaryCard(const QString& name, const QString& summary)
{
    QString text = QStringLiteral("已理解附件《") + name + QStringLiteral("》");
    if (!summary.isEmpty())
        text += QStringLiteral("：") + summary;
    CopilotMessage card;
    card.id = QUuid::createUuid();
    card.role = QStringLiteral("system");
    card.content = text;
    m_conversations->messagesModel()->append(card);
}

// The arguments are taken by value because the coroutine still needs them after it suspends, when
// a caller's references could be gone.
QCoro::Task<> CopilotAttachments::transcribe(QUuid messageId, QString fileName)
{
    QPointer<CopilotAttachments> self(this);
    // This local copy keeps the recogniser alive during the wait, even if setTranscriber replaces
    // it or this object is destroyed.
    std::shared_ptr<NRVoiceTranscriber> transcriber = m_transcriber;
    std::optional<QString> heard;
    if (transcriber) {
        QCoro::Task<std::optional<QString>> hearing = transcriber->transcribe(fileName);
        heard = co_await std::move(hearing);
    }
    if (!self)
        co_return;
    // No recogniser, no result and a result of mere whitespace all become an empty string here and
    // share one toast.
    const QString words = heard.value_or(QString()).trimmed();
    if (words.isEmpty()) {
        toastError(QStringLiteral("没有识别到文字"));
        co_return;
    }
    CopilotMessageModel* messages = m_conversations->messagesModel();
    // Looked up after the wait, by id, because rows can shift or disappear meanwhile. A message
    // that is gone ends the work silently.
    const int row = messages->rowOf(messageId);
    if (row < 0)
        co_return;
    messages->update(row, [&](CopilotMessage& m) { m.voiceTranscript = words; });
    m_conversations->persistLocal();
}

#include "moc_CopilotAttachments.cpp"
