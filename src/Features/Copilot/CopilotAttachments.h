#pragma once

#include "Features/Copilot/CopilotModels.h"
#include "Shared/LatestReply.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>

class CopilotConversations;
class NRVoiceTranscriber;

/// What goes with a message besides its text: the pictures and documents
/// waiting for the next message and their upload, and the recognised words
/// of a voice message.
class CopilotAttachments : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxImageAttachments = 3;
    static constexpr qint64 maxDocumentBytes = 10485760;

    explicit CopilotAttachments(CopilotConversations* conversations, QObject* parent = nullptr);

    [[nodiscard]] PendingAttachmentModel* pendingModel() { return &m_pending; }
    [[nodiscard]] const QList<PendingAttachment>& pending() const { return m_pending.list(); }
    [[nodiscard]] bool uploading() const { return m_uploading; }

    /// Pictures, up to 3 pending; the rest is dropped with a toast.
    void addImages(const QList<QByteArray>& images);
    /// One document of at most 10 MiB.
    void addDocument(const QString& fileName, const QByteArray& data, const QString& mimeType);
    void remove(const QUuid& id);

    /// Uploads what is pending, one at a time, each with its summary card in
    /// the conversation; a failure is a toast and the others still go. Stops
    /// once `round` is no longer current (the conversation was replaced).
    /// The uploaded attachments' ids.
    QCoro::Task<QStringList> upload(LatestReply::Ticket round);

    /// Recognises voice clips; none set means no recogniser on this machine.
    void setTranscriber(std::shared_ptr<NRVoiceTranscriber> transcriber) { m_transcriber = std::move(transcriber); }
    /// Writes the recognised words of a voice message into it; a toast when there are none.
    QCoro::Task<> transcribe(QUuid messageId, QString fileName);

Q_SIGNALS:
    void uploadingChanged();

private:
    void setUploading(bool uploading);
    [[nodiscard]] qsizetype imageCount() const;
    void insertSummaryCard(const QString& name, const QString& summary);

    CopilotConversations* m_conversations;
    PendingAttachmentModel m_pending;
    bool m_uploading = false;
    std::shared_ptr<NRVoiceTranscriber> m_transcriber;
};
