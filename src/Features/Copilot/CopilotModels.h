#pragma once

#include "Shared/APIModels/Copilot.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

/// The messages the chat shows, as a list model.
class CopilotMessageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        RoleRole,
        ContentRole,
        StreamingRole,
        EngineViaRole,
        VoiceDurationRole,
        VoiceTranscriptRole,
        ActionCountRole,
        /// The cards of the reply's actions (see CopilotCardKit::describe).
        ActionsRole,
        VoiceFileNameRole,
        /// The service never took the message (see CopilotMessage::unsent).
        UnsentRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<CopilotMessage>& list() const { return m_items; }
    /// Replaces the list; a list equal to the current one announces nothing.
    void setList(const QList<CopilotMessage>& items);
    [[nodiscard]] int count() const { return int(m_items.size()); }

    void append(const CopilotMessage& message);
    void removeLast();
    /// Removes `count` messages from `row` on; nothing when they are not all there.
    void removeMessages(int row, int count);
    /// The row of the message with `id`, or -1. Looks from the end, where the
    /// messages being worked on are.
    [[nodiscard]] int rowOf(const QUuid& id) const;
    /// Appends to one message's text in place: one changed row, and no copy
    /// of the text so far (the views get their own copy of a streaming text).
    void appendContent(int row, const QString& piece);
    /// Changes one message in place and announces that row.
    template<typename F> void update(int row, F&& change)
    {
        change(m_items[row]);
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at);
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CopilotMessage> m_items;
};

/// A picture or document waiting to go with the next chat message.
struct PendingAttachment {
    enum class Kind { Image, Document };

    QUuid id;
    Kind kind = Kind::Image;
    QString fileName;
    QByteArray data;
    QString mimeType;

    /// "image" or "document".
    [[nodiscard]] static QString kindName(Kind kind);
    /// The chip's size: whole kilobytes (at least 1) below 1 MiB, else megabytes with one decimal.
    [[nodiscard]] static QString sizeText(qint64 bytes);
    [[nodiscard]] QString sizeText() const { return sizeText(data.size()); }
    bool operator==(const PendingAttachment&) const = default;
};

/// The attachments waiting for the next message, as the chips show them.
class PendingAttachmentModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        KindRole,
        FileNameRole,
        MimeTypeRole,
        SizeTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<PendingAttachment>& list() const { return m_items; }
    [[nodiscard]] int count() const { return int(m_items.size()); }
    void append(const PendingAttachment& item);
    /// Removes the attachment with `id`; false when none has it.
    bool remove(const QUuid& id);
    /// Empties the list and hands back what it held.
    QList<PendingAttachment> takeAll();

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<PendingAttachment> m_items;
};

/// Conversation rows, as a list model.
class CopilotSessionModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the assistant store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        ArchivedRole,
        MessageCountRole,
        LastMessageRole, ///< the last message as one line of plain text
        UpdatedAtRole,
        TimeTextRole,
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<CopilotSessionSummary>& list() const { return m_items; }
    /// Replaces the list; a list equal to the current one announces nothing.
    void setList(const QList<CopilotSessionSummary>& items);
    /// Row `from` becomes `row`, moved to `to` (an index in the list after
    /// the move). Announced as one change and one move.
    void replaceAndMove(int from, int to, const CopilotSessionSummary& row);
    [[nodiscard]] int count() const { return int(m_items.size()); }
    /// The row with `id`, or -1.
    [[nodiscard]] int indexOf(const QString& id) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CopilotSessionSummary> m_items;
};
