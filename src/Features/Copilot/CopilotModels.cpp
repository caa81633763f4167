#include "Features/Copilot/CopilotModels.h"

#include "Shared/NRFormat.h"

void CopilotMessageModel::setList(const QList<CopilotMessage>& items)
{
    if (items == m_items)
        return;
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = items;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int CopilotMessageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CopilotMessageModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CopilotMessage& m = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return CopilotMessage::idText(m.id);
    case RoleRole:
        return m.role;
    case Qt::DisplayRole:
    case ContentRole:
        return m.content;
    case StreamingRole:
        return m.streaming;
    case EngineViaRole:
        return m.engineVia ? QVariant(*m.engineVia) : QVariant();
    case VoiceDurationRole:
        return m.voice ? QVariant(m.voice->duration) : QVariant();
    case VoiceTranscriptRole:
        return m.voiceTranscript ? QVariant(*m.voiceTranscript) : QVariant();
    case ActionCountRole:
        return int(m.actions.size());
    default:
        return {};
    }
}

QHash<int, QByteArray> CopilotMessageModel::roleNames() const
{
    return { { IdRole, "messageId" }, { RoleRole, "role" }, { ContentRole, "content" }, { StreamingRole, "streaming" },
        { EngineViaRole, "engineVia" }, { VoiceDurationRole, "voiceDuration" },
        { VoiceTranscriptRole, "voiceTranscript" }, { ActionCountRole, "actionCount" } };
}

// ---------------------------------------------------------------------------

void CopilotSessionModel::setList(const QList<CopilotSessionSummary>& items)
{
    if (items == m_items)
        return;
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = items;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void CopilotSessionModel::replaceAndMove(int from, int to, const CopilotSessionSummary& row)
{
    Q_ASSERT(from >= 0 && from < m_items.size() && to >= 0 && to < m_items.size());
    if (m_items.at(from) != row) {
        m_items[from] = row;
        Q_EMIT dataChanged(index(from), index(from));
    }
    if (from == to)
        return;
    // beginMoveRows takes the destination before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_items.move(from, to);
    endMoveRows();
}

int CopilotSessionModel::indexOf(const QString& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return int(i);
    }
    return -1;
}

int CopilotSessionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CopilotSessionModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CopilotSessionSummary& s = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return s.id;
    case Qt::DisplayRole:
    case TitleRole:
        return s.title;
    case ArchivedRole:
        return s.archived;
    case MessageCountRole:
        return s.messageCount;
    case LastMessageRole:
        return s.lastMessage;
    case UpdatedAtRole:
        return s.updatedAt;
    case TimeTextRole:
        return NRFormat::formatTime(s.updatedAt);
    default:
        return {};
    }
}

QHash<int, QByteArray> CopilotSessionModel::roleNames() const
{
    return { { IdRole, "sessionId" }, { TitleRole, "title" }, { ArchivedRole, "archived" },
        { MessageCountRole, "messageCount" }, { LastMessageRole, "lastMessage" }, { UpdatedAtRole, "updatedAt" },
        { TimeTextRole, "timeText" } };
}
