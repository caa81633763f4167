/*
 * Keeps the board's shots as rows of a Qt list model. apply() builds the wanted rows, removes
 * those whose shot is gone, then walks from the top, moving, inserting or updating until the rows
 * match. Row changes stand between Qt's begin and end calls, which attached views rely on to keep
 * their place.
 */
#include "Features/Drama/DramaShotListModel.h"

int DramaShotListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DramaShotListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case ShotRole:
        return QVariant::fromValue(row.shot);
    case ShotIdRole:
    case Qt::DisplayRole:
        return row.shot.id;
    case BusyRole:
        return row.busy;
    case CanMoveUpRole:
        return row.canMoveUp;
    case CanMoveDownRole:
        return row.canMoveDown;
    default:
        return {};
    }
}

QHash<int, QByteArray> DramaShotListModel::roleNames() const
{
    return { { ShotRole, "shot" }, { ShotIdRole, "shotId" }, { BusyRole, "busy" }, { CanMoveUpRole, "canMoveUp" },
        { CanMoveDownRole, "canMoveDown" } };
}

void DramaShotListModel::apply(const QList<DramaShot>& shots, const QSet<QString>& busy)
{
    QList<Row> wanted;
    wanted.reserve(shots.size());
    QSet<QString> ids;
    // Of three shots, number 1 can only move down, number 3 only up, and number 2 both ways.
    const qint64 count = shots.size();
    for (const DramaShot& shot : shots) {
        // Moving follows the shot's number, not its place in the list.
        wanted.append(Row { shot, busy.contains(shot.id), shot.order > 1, shot.order < count });
        ids.insert(shot.id);
    }

    // Runs from the end, so a removal does not shift the rows still to be looked at.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
        if (!ids.contains(m_rows.at(i).shot.id)) {
            beginRemoveRows({}, i, i);
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }

    // Rows before i already match. From A B C to C A B: at 0, C is found at 2 and moved up, which
    // gives C A B, and the other two then match in place.
    for (int i = 0; i < wanted.size(); ++i) {
        const Row& next = wanted.at(i);
        if (i < m_rows.size() && m_rows.at(i).shot.id == next.shot.id) {
            if (!(m_rows.at(i) == next)) {
                m_rows[i] = next;
                Q_EMIT dataChanged(index(i), index(i));
            }
            continue;
        }
        int from = -1;
        for (int j = i + 1; j < m_rows.size(); ++j) {
            if (m_rows.at(j).shot.id == next.shot.id) {
                from = j;
                break;
            }
        }
        if (from >= 0) {
            // `from` is greater than i here, so Qt's "insert before row i" and QList's final
            // position are the same number.
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
            // A shot can move and change at once, for instance in its number; the move alone would
            // leave the old contents showing.
            if (!(m_rows.at(i) == next)) {
                m_rows[i] = next;
                Q_EMIT dataChanged(index(i), index(i));
            }
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next);
            endInsertRows();
        }
    }
    // Duplicate ids in a reply leave surplus rows behind.
    if (m_rows.size() > wanted.size()) {
        beginRemoveRows({}, int(wanted.size()), int(m_rows.size()) - 1);
        m_rows.resize(wanted.size());
        endRemoveRows();
    }
}

#include "moc_DramaShotListModel.cpp"
