/*
 * Keeps the job on the stage in step with the job store, which it watches as an item model. The
 * selection is only an id; the job itself is looked up on each read. m_rows remembers the id and
 * status of each row as last seen, and comparing it with the store reveals a job that has just
 * succeeded. Structural changes go through fullUpdate(), changes in place through rowsChanged().
 * wireStore() and wireAppState() must run again when the page gets another store or application
 * state.
 */
#include "Features/Video/VideoStageSelection.h"

#include "Core/State/AppState.h"
#include "Core/State/VideoStore.h"
#include "Features/Video/VideoPageController.h"
#include "Shared/Connections.h"

#include <utility>

VideoStageSelection::VideoStageSelection(VideoPageController& page)
    : QObject(&page)
    , m_page(page)
{
}

VideoStageSelection::~VideoStageSelection() = default;

void VideoStageSelection::wireStore()
{
    Connections::disconnectAll(m_storeConnections);
    // The snapshot is taken at wiring time, so jobs that had already succeeded in this store do
    // not count as new successes and do not take the stage.
    m_rows = rowsOfStore();
    if (VideoStore* store = m_page.store()) {
        const auto full = [this] { fullUpdate(); };
        m_storeConnections << connect(store, &QAbstractItemModel::modelReset, this, full);
        m_storeConnections << connect(store, &QAbstractItemModel::layoutChanged, this, full);
        m_storeConnections << connect(store, &QAbstractItemModel::rowsInserted, this, full);
        m_storeConnections << connect(store, &QAbstractItemModel::rowsRemoved, this, full);
        m_storeConnections << connect(store, &QAbstractItemModel::rowsMoved, this, full);
        m_storeConnections << connect(store, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                rowsChanged(topLeft.row(), bottomRight.row());
            });
    }
    Q_EMIT currentTaskChanged();
}

void VideoStageSelection::wireAppState()
{
    Connections::disconnectAll(m_appStateConnections);
    if (AppState* appState = m_page.appState()) {
        m_appStateConnections << connect(appState, &AppState::createTabChanged, this, [this] { resetSessionStage(); });
        m_appStateConnections << connect(appState, &AppState::sectionChanged, this, [this] {
            // Only leaving the create section resets the stage; entering it keeps the selection.
            // The application state is read from the page again, as it may be null by then.
            if (m_page.appState() && m_page.appState()->section() != AppSection::Create)
                resetSessionStage();
        });
    }
}

QSizeF VideoStageSelection::stageSize(double width, double height) const
{
    const std::optional<VideoTask> task = currentTask();
    // With no job to give a shape, the stage falls back to 16:9.
    return VideoPage::stageSize(width, height, task ? task->aspectRatio() : 16.0 / 9.0);
}

QVariant VideoStageSelection::selectedTaskIDValue() const
{
    return m_selected ? QVariant(*m_selected) : QVariant();
}

// A selected id that the store does not know falls back to the first job and leaves m_selected as
// it is. The result is therefore empty only without a store or with an empty list, and the job
// shown can differ from the selected one.
std::optional<VideoTask> VideoStageSelection::currentTask() const
{
    const VideoStore* store = m_page.store();
    if (!store || store->tasks().isEmpty())
        return std::nullopt;
    if (m_selected) {
        if (std::optional<VideoTask> chosen = store->job(*m_selected))
            return chosen;
    }
    return store->tasks().first();
}

QVariant VideoStageSelection::currentTaskValue() const
{
    const std::optional<VideoTask> task = currentTask();
    return task ? QVariant::fromValue(*task) : QVariant();
}

VideoStageState::State VideoStageSelection::stageState() const
{
    return VideoPage::stageState(currentTask());
}

bool VideoStageSelection::showActionBar() const
{
    const std::optional<VideoTask> task = currentTask();
    return task && !VideoPage::isActiveStatus(task->status);
}

QUrl VideoStageSelection::currentVideoUrl() const
{
    const std::optional<VideoTask> task = currentTask();
    return task ? VideoPage::videoUrl(*task) : QUrl();
}

QVariant VideoStageSelection::detailTaskValue() const
{
    return m_detailTask ? QVariant::fromValue(*m_detailTask) : QVariant();
}

void VideoStageSelection::setDetailTaskValue(const QVariant& value)
{
    std::optional<VideoTask> task;
    if (value.metaType() == QMetaType::fromType<VideoTask>())
        task = value.value<VideoTask>();
    // Closing a sheet that is already closed stays silent. Setting a job signals even if it is the
    // one shown, because jobs are not compared here. The sheet keeps its own copy, which later
    // store updates do not touch.
    if (!task && !m_detailTask)
        return;
    m_detailTask = task;
    Q_EMIT detailTaskChanged();
}

// Both signals are needed because currentTask() is derived from the id. The id is not checked
// against the store.
void VideoStageSelection::select(const std::optional<QString>& id)
{
    if (m_selected == id)
        return;
    m_selected = id;
    Q_EMIT selectionChanged();
    Q_EMIT currentTaskChanged();
}

// The first job would be shown anyway, but storing its id keeps it on the stage when another job
// is later inserted in front of it.
void VideoStageSelection::selectFirstIfNone()
{
    const VideoStore* store = m_page.store();
    if (!m_selected && store && !store->tasks().isEmpty())
        select(store->tasks().first().id);
}

// The tile is selected first, whatever its status. The detail sheet follows only if the store
// knows the id and the job is no longer active, so a tap on a running job just puts it on the
// stage.
void VideoStageSelection::tileTapped(const QString& id)
{
    select(id);
    const VideoStore* store = m_page.store();
    if (!store)
        return;
    const std::optional<VideoTask> task = store->job(id);
    if (task && !VideoPage::isActiveStatus(task->status))
        setDetailTaskValue(QVariant::fromValue(*task));
}

void VideoStageSelection::resetSessionStage()
{
    if (m_selected)
        select(std::nullopt);
}

QList<VideoPage::Row> VideoStageSelection::rowsOfStore() const
{
    QList<VideoPage::Row> rows;
    const VideoStore* store = m_page.store();
    if (!store)
        return rows;
    rows.reserve(store->tasks().size());
    for (const VideoTask& task : store->tasks())
        rows << VideoPage::Row { task.id, task.status };
    return rows;
}

void VideoStageSelection::fullUpdate()
{
    QList<VideoPage::Row> current = rowsOfStore();
    if (current != m_rows) {
        // The rule needs the old snapshot, so it runs before m_rows is replaced. m_rows is
        // replaced before select() emits, so a handler that reads the store again meets an
        // up-to-date snapshot.
        const std::optional<QString> next = VideoPage::nextSelection(m_rows, current, m_selected);
        m_rows = std::move(current);
        select(next);
    }
    // Sent even when the rows are equal: they hold only id and status, and another field of the
    // job shown may have changed.
    Q_EMIT currentTaskChanged();
}

void VideoStageSelection::rowsChanged(int first, int last)
{
    // A poll changes one row in place: only a changed row can have just
    // succeeded, so the rule runs on those rows alone and a long list costs
    // no more than a short one.
    const VideoStore* store = m_page.store();
    // A range that does not fit both the store and the snapshot means the two no longer line up
    // row by row. With 5 remembered rows, for example, last = 5 goes to the full comparison.
    if (!store || first < 0 || last >= store->tasks().size() || last >= m_rows.size()) {
        fullUpdate();
        return;
    }
    const QList<VideoTask>& tasks = store->tasks();
    std::optional<QString> succeeded;
    bool currentTouched = false;
    // Taken from currentTask() rather than m_selected, so that a change to the first job also
    // refreshes the stage when it is shown only as the fallback.
    const std::optional<QString> shownId = [&]() -> std::optional<QString> {
        const std::optional<VideoTask> shown = currentTask();
        return shown ? std::optional<QString>(shown->id) : std::nullopt;
    }();
    for (int row = first; row <= last; ++row) {
        VideoPage::Row& seen = m_rows[row];
        const VideoTask& task = tasks.at(row);
        if (seen.id != task.id) {
            fullUpdate();
            return;
        }
        // The first match in the range wins, which is the one nearest the front. A row going from
        // "failed" to "succeeded" does not take the stage. The old status has to be tested before
        // the assignment below overwrites it.
        if (!succeeded && task.status == QLatin1String("succeeded") && seen.status != QLatin1String("succeeded")
            && seen.status != QLatin1String("failed"))
            succeeded = task.id;
        seen.status = task.status;
        if (shownId == task.id)
            currentTouched = true;
    }
    // select() already emits currentTaskChanged, hence the return. If the job that succeeded is
    // the selected one, select() would do nothing, so that case goes on to the refresh below.
    if (succeeded && succeeded != m_selected) {
        select(succeeded);
        return;
    }
    if (currentTouched)
        Q_EMIT currentTaskChanged();
}

#include "moc_VideoStageSelection.cpp"
