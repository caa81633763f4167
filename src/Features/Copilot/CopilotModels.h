#pragma once

#include "Shared/APIModels/Copilot.h"

#include <QAbstractListModel>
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
    };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<CopilotMessage>& list() const { return m_items; }
    /// Replaces the list; a list equal to the current one announces nothing.
    void setList(const QList<CopilotMessage>& items);
    [[nodiscard]] int count() const { return int(m_items.size()); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<CopilotMessage> m_items;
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
        LastMessageRole,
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
