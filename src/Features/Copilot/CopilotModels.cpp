/*
 * Holds three flat lists for QML views: chat messages, conversations and waiting attachments. A
 * changing method alters the list between Qt's begin and end calls, or in place followed by
 * dataChanged, so attached views stay in step with the data. countChanged comes after that bracket
 * closes, so a listener reading count gets the new number. Views read back through rowCount, data
 * and the names from roleNames, and some values are worked out at that moment, such as the
 * one-line preview of a conversation's last message.
 */
#include "Features/Copilot/CopilotModels.h"

#include "Features/Copilot/CopilotCards.h"
#include "Features/Copilot/CopilotMarkdown.h"
#include "Shared/NRFormat.h"

#include <algorithm>
#include <utility>

// A full reset makes views drop their delegates and scroll state, which is why an equal list
// returns early. countChanged follows only when the size differs; a same-sized replacement is
// announced by the reset alone.
void CopilotMessageModel::setList(const QList<CopilotMessage>& items)
{
    if (items == m_items)
        return;
    // The sizes have to be compared before the assignment below, after which they would always be
    // equal.
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = items;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void CopilotMessageModel::append(const CopilotMessage& message)
{
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(message);
    endInsertRows();
    Q_EMIT countChanged();
}

// On an empty list this passes row -1, which removeMessages refuses, so no check is needed here.
void CopilotMessageModel::removeLast()
{
    removeMessages(int(m_items.size()) - 1, 1);
}

void CopilotMessageModel::removeMessages(int row, int count)
{
    // The range must fit entirely or nothing is removed. With 5 messages, row 3 and count 2 pass
    // (3 + 2 = 5), while row 4 and count 2 are refused.
    if (row < 0 || count <= 0 || row + count > m_items.size())
        return;
    // Qt wants the last row inclusive: row 3 with count 2 announces rows 3 to 4.
    beginRemoveRows({}, row, row + count - 1);
    m_items.remove(row, count);
    endRemoveRows();
    Q_EMIT countChanged();
}

int CopilotMessageModel::rowOf(const QUuid& id) const
{
    for (qsizetype row = m_items.size() - 1; row >= 0; --row) {
        if (m_items.at(row).id == id)
            return int(row);
    }
    return -1;
}

// The caller must pass a valid row, as it is not checked here. The append stays cheap only while
// nothing else shares the list or this text: a copy of either held elsewhere makes Qt's implicit
// sharing duplicate the data on the next piece.
void CopilotMessageModel::appendContent(int row, const QString& piece)
{
    if (piece.isEmpty())
        return;
    m_items[row].content.append(piece);
    const QModelIndex at = index(row);
    // Naming the two text roles lets views leave the message's other values, such as its action
    // cards, alone for each streamed piece.
    Q_EMIT dataChanged(at, at, { ContentRole, Qt::DisplayRole });
}

int CopilotMessageModel::rowCount(const QModelIndex& parent) const
{
    // List models have no children, so a valid parent has to report 0 rows.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant CopilotMessageModel::data(const QModelIndex& index, int role) const
{
    // Refuses an index that is invalid, out of range or from another model, so the lookup below
    // cannot run past the list.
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
        // A streaming text grows in place: a view must not share its buffer,
        // or the next piece would copy the whole reply.
        return m.streaming ? QString(m.content.constData(), m.content.size()) : m.content;
    case StreamingRole:
        return m.streaming;
    case EngineViaRole:
        // An unset optional becomes an invalid QVariant, which QML sees as undefined and can tell
        // apart from a real value. The voice file name differs: without a voice it is an empty
        // string.
        return m.engineVia ? QVariant(*m.engineVia) : QVariant();
    case VoiceDurationRole:
        return m.voice ? QVariant(m.voice->duration) : QVariant();
    case VoiceFileNameRole:
        return m.voice ? m.voice->fileName : QString();
    case VoiceTranscriptRole:
        return m.voiceTranscript ? QVariant(*m.voiceTranscript) : QVariant();
    case ActionCountRole:
        return int(m.actions.size());
    case ActionsRole:
        return CopilotCardKit::describeAll(m.actions);
    case UnsentRole:
        return m.unsent;
    default:
        return {};
    }
}

// The base class's names are not merged in, so delegates can use only the names given here. A new
// role needs an entry here as well as a case in data.
QHash<int, QByteArray> CopilotMessageModel::roleNames() const
{
    return { { IdRole, "messageId" }, { RoleRole, "role" }, { ContentRole, "content" }, { StreamingRole, "streaming" },
        { EngineViaRole, "engineVia" }, { VoiceDurationRole, "voiceDuration" },
        { VoiceTranscriptRole, "voiceTranscript" }, { ActionCountRole, "actionCount" }, { ActionsRole, "actions" },
        { VoiceFileNameRole, "voiceFileName" }, { UnsentRole, "unsent" } };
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

// Both positions must be valid rows. The new content is announced at the old position first, then
// the move, so a view can carry the same delegate along. The count stays the same, hence no
// countChanged.
void CopilotSessionModel::replaceAndMove(int from, int to, const CopilotSessionSummary& row)
{
    Q_ASSERT(from >= 0 && from < m_items.size() && to >= 0 && to < m_items.size());
    if (m_items.at(from) != row) {
        m_items[from] = row;
        Q_EMIT dataChanged(index(from), index(from));
    }
    // Qt rejects a move of a row onto itself, so this case must not reach beginMoveRows.
    if (from == to)
        return;
    // beginMoveRows takes the destination before the move.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList::move takes the index after the move. For A B C D, from 1 to 3, Qt is told destination
    // 4 and the list becomes A C D B; from 3 to 1 it is told 1, giving A D B C.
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
        // The service's previews are cut from the reply as written.
        return CopilotMarkdown::plainPreview(s.lastMessage);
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

// ---------------------------------------------------------------------------

QString PendingAttachment::kindName(Kind kind)
{
    return kind == Kind::Image ? QStringLiteral("image") : QStringLiteral("document");
}

// Examples: 0 bytes gives "1KB", 1536 gives "2KB", 1048575 still rounds to "1024KB", 1048576 gives
// "1.0MB" and 1572864 gives "1.5MB".
QString PendingAttachment::sizeText(qint64 bytes)
{
    constexpr qint64 mebibyte = 1048576;
    if (bytes < mebibyte)
        return QString::asprintf("%.0fKB", std::max(double(bytes) / 1024.0, 1.0));
    return QString::asprintf("%.1fMB", double(bytes) / double(mebibyte));
}

void PendingAttachmentModel::append(const PendingAttachment& item)
{
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items.append(item);
    endInsertRows();
    Q_EMIT countChanged();
}

// Stops at the first match, so the loop never goes on with row numbers the removal has shifted.
bool PendingAttachmentModel::remove(const QUuid& id)
{
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).id != id)
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_items.removeAt(row);
        endRemoveRows();
        Q_EMIT countChanged();
        return true;
    }
    return false;
}

QList<PendingAttachment> PendingAttachmentModel::takeAll()
{
    if (m_items.isEmpty())
        return {};
    beginResetModel();
    // The exchange empties the list inside the reset, so views and countChanged listeners find it
    // empty while the caller alone holds the attachments.
    QList<PendingAttachment> taken = std::exchange(m_items, {});
    endResetModel();
    Q_EMIT countChanged();
    return taken;
}

int PendingAttachmentModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

// The attachment's bytes have no role; views get only its description, with the size text computed
// from the bytes held.
QVariant PendingAttachmentModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PendingAttachment& a = m_items.at(index.row());
    switch (role) {
    case IdRole:
        return a.id.toString(QUuid::WithoutBraces);
    case KindRole:
        return PendingAttachment::kindName(a.kind);
    case Qt::DisplayRole:
    case FileNameRole:
        return a.fileName;
    case MimeTypeRole:
        return a.mimeType;
    case SizeTextRole:
        return a.sizeText();
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingAttachmentModel::roleNames() const
{
    return { { IdRole, "attachmentId" }, { KindRole, "kind" }, { FileNameRole, "fileName" },
        { MimeTypeRole, "mimeType" }, { SizeTextRole, "sizeText" } };
}

#include "moc_CopilotModels.cpp"
