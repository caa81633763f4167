/*
 * Keeps a flat list of frames in step with a list of jobs and tracks the selection by frame id.
 * `setJobs` and `applyJob` both end in `applyFrames`, which edits the existing rows step by step
 * and announces each step to the views. The selected frame is not stored but looked up on demand,
 * so any row change may alter it; both places that can cause this compare it before and after.
 */
#include "Features/Stage/StageModel.h"

StageModel::StageModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int StageModel::rowCount(const QModelIndex& parent) const
{
    // A row has no children, so a valid parent reports zero as list models must.
    return parent.isValid() ? 0 : int(m_frames.size());
}

QVariant StageModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid, foreign and out-of-range indexes, which makes the unchecked row access
    // below valid.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const StageFrame& frame = m_frames.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case FrameIdRole:
        return frame.id;
    case FrameRole:
        return QVariant::fromValue(frame);
    case StatusRole:
        return frame.gen.status;
    case StateRole:
        return int(frame.state());
    case PictureUrlRole:
        return frame.pictureUrl();
    case PlaceholderPromptRole:
        return frame.placeholderPrompt();
    case IsDemoPlaceholderRole:
        return frame.isDemoPlaceholder();
    default:
        return {};
    }
}

QHash<int, QByteArray> StageModel::roleNames() const
{
    return {
        { FrameRole, "frame" },
        { FrameIdRole, "frameId" },
        { StatusRole, "status" },
        { StateRole, "stageState" },
        { PictureUrlRole, "pictureUrl" },
        { PlaceholderPromptRole, "placeholderPrompt" },
        { IsDemoPlaceholderRole, "isDemoPlaceholder" },
    };
}

void StageModel::setJobs(const QList<Generation>& jobs)
{
    m_jobs = jobs;
    QList<StageFrame> frames = stageFrames(m_jobs);
    // The flag is stamped on here because `stageFrames` knows only the job. Changing it later
    // affects rows only at the next `setJobs`.
    for (StageFrame& frame : frames)
        frame.localFixture = m_localFixtures;
    applyFrames(std::move(frames));
}

void StageModel::applyJob(const Generation& job)
{
    // Works on a copy and passes it through `setJobs`, so jobs and rows are updated along the same
    // path.
    QList<Generation> jobs = m_jobs;
    const auto it = std::find_if(jobs.begin(), jobs.end(), [&](const Generation& g) { return g.id == job.id; });
    if (it != jobs.end())
        *it = job;
    else
        jobs.prepend(job);
    setJobs(jobs);
}

void StageModel::applyFrames(QList<StageFrame> frames)
{
    // Taken by value before any row changes, to decide at the end which signals are due.
    const StageFrame selectedBefore = selectedFrame();
    const int countBefore = count();

    // Drop the rows whose frame is gone, from the back so rows stay valid.
    QSet<QString> incoming;
    incoming.reserve(frames.size());
    for (const StageFrame& frame : frames)
        incoming.insert(frame.id);
    // With old rows a, b, c and new order c, a, d, this pass removes b and leaves a, c. The next
    // pass moves c to the front, keeps a and inserts d.
    for (int row = int(m_frames.size()) - 1; row >= 0; --row) {
        if (!incoming.contains(m_frames.at(row).id)) {
            beginRemoveRows({}, row, row);
            m_frames.removeAt(row);
            endRemoveRows();
        }
    }

    // Walk the new order: keep, update, move into place or insert each frame.
    for (int row = 0; row < frames.size(); ++row) {
        const StageFrame& frame = frames.at(row);
        // Rows above `row` already match the new order. An equal frame in the right place emits
        // nothing, so its delegate is left alone.
        if (row < m_frames.size() && m_frames.at(row).id == frame.id) {
            if (!(m_frames.at(row) == frame)) {
                m_frames[row] = frame;
                Q_EMIT dataChanged(index(row), index(row));
            }
            continue;
        }
        // Earlier rows are settled, so the search starts just below the current one.
        int from = -1;
        for (int i = row + 1; i < m_frames.size(); ++i) {
            if (m_frames.at(i).id == frame.id) {
                from = i;
                break;
            }
        }
        if (from >= 0) {
            // `from` is greater than `row`, so frames only move up. In that direction the
            // destination passed to `beginMoveRows` equals the final row; a downward move would
            // need one more.
            beginMoveRows({}, from, from, {}, row);
            m_frames.move(from, row);
            endMoveRows();
            // The move carried the old content along, so a changed job still needs its own
            // `dataChanged`.
            if (!(m_frames.at(row) == frame)) {
                m_frames[row] = frame;
                Q_EMIT dataChanged(index(row), index(row));
            }
        } else {
            beginInsertRows({}, row, row);
            m_frames.insert(row, frame);
            endInsertRows();
        }
    }

    // Only a list with repeated frame ids leaves rows behind; drop them.
    if (m_frames.size() > frames.size()) {
        // Old rows x, x against a new single x both survive the removal pass; row 0 is kept and
        // the second is cut here.
        beginRemoveRows({}, int(frames.size()), int(m_frames.size()) - 1);
        m_frames.resize(frames.size());
        endRemoveRows();
    }

    if (count() != countBefore)
        Q_EMIT countChanged();
    // Compared by value, so this also fires when the selected id stays the same but its job
    // changed or its row vanished.
    if (!(selectedFrame() == selectedBefore))
        Q_EMIT selectedFrameChanged();
}

void StageModel::setSelectedId(const QString& id)
{
    if (id == m_selectedId)
        return;
    const StageFrame before = selectedFrame();
    m_selectedId = id;
    Q_EMIT selectedIdChanged();
    // Going from one unknown id to another changes `selectedId` but yields the null frame both
    // times, so only the first signal is sent.
    if (!(selectedFrame() == before))
        Q_EMIT selectedFrameChanged();
}

StageFrame StageModel::selectedFrame() const
{
    const int row = indexOfId(m_selectedId);
    return row >= 0 ? m_frames.at(row) : StageFrame {};
}

int StageModel::indexOfId(const QString& id) const
{
    // An empty id marks the null frame and must not match a row.
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < m_frames.size(); ++row) {
        if (m_frames.at(row).id == id)
            return row;
    }
    return -1;
}

StageFrame StageModel::frameAt(int row) const
{
    return row >= 0 && row < m_frames.size() ? m_frames.at(row) : StageFrame {};
}

#include "moc_StageModel.cpp"
