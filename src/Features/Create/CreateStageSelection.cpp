/*
 * Keeps the stage's frames in step with the job store and decides which frame is on show. A store
 * change reloads the stage, compares job signatures to notice a job that has just succeeded, and
 * then passes the resulting selection to the stage. The stored frame id is a wish that may be
 * empty or name a frame no longer there; currentFrameId() resolves it against the stage and falls
 * back to the first frame. The stage must therefore hold the new jobs before a selection is
 * judged.
 */
#include "Features/Create/CreateStageSelection.h"

#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Stage/StageFrame.h"
#include "Features/Stage/StageModel.h"
#include "Shared/Connections.h"

#include <QHash>

#include <utility>

CreateStageSelection::CreateStageSelection(CreatePageController& page)
    : QObject(&page)
    , m_page(page)
{
}

CreateStageSelection::~CreateStageSelection() = default;

void CreateStageSelection::wireGenStore()
{
    Connections::disconnectAll(m_genStoreConnections);
    if (GenerationStore* store = m_page.genStore()) {
        // Takes no arguments, so one lambda fits all these model signals, whatever they carry.
        const auto changed = [this] { generationsChanged(); };
        m_genStoreConnections << connect(store, &QAbstractItemModel::dataChanged, this, changed);
        m_genStoreConnections << connect(store, &QAbstractItemModel::rowsInserted, this, changed);
        m_genStoreConnections << connect(store, &QAbstractItemModel::rowsRemoved, this, changed);
        m_genStoreConnections << connect(store, &QAbstractItemModel::rowsMoved, this, changed);
        m_genStoreConnections << connect(store, &QAbstractItemModel::modelReset, this, changed);
        m_genStoreConnections << connect(store, &QAbstractItemModel::layoutChanged, this, changed);
    }
    // The new store's present state becomes the baseline, so jobs it already holds as succeeded
    // are not taken for ones that finished just now. A null store gives an empty list and empties
    // the stage.
    m_lastSignatures = signatures();
    m_page.stage()->setJobs(jobs());
    syncStageSelection();
}

void CreateStageSelection::wireAppState()
{
    Connections::disconnectAll(m_appStateConnections);
    AppState* appState = m_page.appState();
    if (!appState)
        return;
    // Any change of tab ends the session, whereas a change of section does so just when it leads
    // away from Create.
    m_appStateConnections << connect(
        appState, &AppState::createTabChanged, this, &CreateStageSelection::resetSessionStage);
    m_appStateConnections << connect(appState, &AppState::sectionChanged, this, [this] {
        if (m_page.appState() && m_page.appState()->section() != AppSection::Create)
            resetSessionStage();
    });
}

QList<Generation> CreateStageSelection::jobs() const
{
    return m_page.genStore() ? m_page.genStore()->generations() : QList<Generation>();
}

QStringList CreateStageSelection::signatures() const
{
    QStringList list;
    // Job "a" with status "s" and two images gives "a|s|2". The image count makes a change visible
    // even when the status stays the same.
    for (const Generation& job : jobs())
        list << job.id + QLatin1Char('|') + job.status + QLatin1Char('|') + QString::number(job.images.size());
    return list;
}

void CreateStageSelection::generationsChanged()
{
    // Goes first, because the code below looks frame ids up in the stage.
    m_page.stage()->setJobs(jobs());
    const QStringList now = signatures();
    if (now != m_lastSignatures) {
        // The baseline is replaced before the handler runs, which still gets the old list to
        // compare with.
        const QStringList old = std::exchange(m_lastSignatures, now);
        handleGenerationsChange(old);
    }
    // Needed even when the signatures match, since the stage's jobs were just set again.
    syncStageSelection();
}

void CreateStageSelection::handleGenerationsChange(const QStringList& oldSignatures)
{
    QHash<QString, QString> previous;
    for (const QString& signature : oldSignatures) {
        const QStringList parts = signature.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // Ids are unique in the store; should one repeat, its first status counts.
        if (!previous.contains(parts.at(0)))
            previous.insert(parts.at(0), parts.size() > 1 ? parts.at(1) : QString());
    }
    // With no earlier jobs there is nothing to compare, so a first load does not jump to a
    // finished job.
    if (!previous.isEmpty()) {
        for (const Generation& job : jobs()) {
            if (job.statusKind() != JobStatus::Succeeded)
                continue;
            const auto it = previous.constFind(job.id);
            // A job not seen before is skipped: it may have succeeded long ago and only now been
            // loaded.
            if (it == previous.cend())
                continue;
            const JobStatus before = JobStatuses::parse(*it);
            // The jump needs a change from an unfinished status to succeeded; a job that had
            // already succeeded or failed does not take the selection.
            if (before == JobStatus::Succeeded || before == JobStatus::Failed)
                continue;
            const QList<StageFrame> frames = stageFrames(job);
            setSelectedFrameId(frames.isEmpty() ? QString() : frames.constFirst().id);
            // The first such job in store order wins, even if several finished in the same update.
            return;
        }
    }
    StageModel* stage = m_page.stage();
    // Nothing finished: an empty wish or a frame still on the stage is left alone, and a frame
    // that has gone is replaced by the first one.
    if (m_selectedFrameId.isEmpty() || stage->indexOfId(m_selectedFrameId) >= 0)
        return;
    setSelectedFrameId(stage->count() > 0 ? stage->frameAt(0).id : QString());
}

QString CreateStageSelection::currentFrameId() const
{
    const StageModel* stage = m_page.stage();
    if (!m_selectedFrameId.isEmpty() && stage->indexOfId(m_selectedFrameId) >= 0)
        return m_selectedFrameId;
    return stage->count() > 0 ? stage->frameAt(0).id : QString();
}

void CreateStageSelection::setSelectedFrameId(const QString& id)
{
    if (m_selectedFrameId == id)
        return;
    m_selectedFrameId = id;
    syncStageSelection();
}

void CreateStageSelection::syncStageSelection()
{
    // The stage is updated before the signal, so listeners find both in agreement.
    m_page.stage()->setSelectedId(currentFrameId());
    Q_EMIT selectionChanged();
}

void CreateStageSelection::resetSessionStage()
{
    // With nothing to reset, no signal is sent.
    if (m_sessionGenIds.isEmpty() && m_selectedFrameId.isEmpty())
        return;
    if (!m_sessionGenIds.isEmpty()) {
        m_sessionGenIds.clear();
        Q_EMIT sessionGenIdsChanged();
    }
    setSelectedFrameId({});
}

void CreateStageSelection::selectFirstFrameIfNone()
{
    const StageModel* stage = m_page.stage();
    // Storing the id pins this frame. With an empty id the display would follow whichever frame
    // comes first as new jobs arrive.
    if (m_selectedFrameId.isEmpty() && stage->count() > 0)
        setSelectedFrameId(stage->frameAt(0).id);
}

void CreateStageSelection::showSubmitted(const Generation& job)
{
    // Newest first. The frame id is worked out from the job itself, as the stage may not hold it
    // yet; until it does, currentFrameId() falls back to the first frame.
    m_sessionGenIds.prepend(job.id);
    Q_EMIT sessionGenIdsChanged();
    const QList<StageFrame> frames = stageFrames(job);
    setSelectedFrameId(frames.isEmpty() ? QString() : frames.constFirst().id);
}

void CreateStageSelection::selectFrame(const QString& frameId)
{
    setSelectedFrameId(frameId);
}

void CreateStageSelection::frameTapped(const QString& frameId)
{
    const StageModel* stage = m_page.stage();
    const int row = stage->indexOfId(frameId);
    if (row < 0)
        return;
    setSelectedFrameId(frameId);
    const Generation job = stage->frameAt(row).gen;
    // A job still in progress is selected but opens no detail.
    if (job.isActive())
        return;
    // The stage's copy may be older than the store's; open the latest.
    std::optional<Generation> latest;
    for (const Generation& g : jobs()) {
        if (g.id == job.id) {
            latest = g;
            break;
        }
    }
    // If the store no longer has the job, the stage's copy is shown instead.
    setDetailGen(latest ? latest : std::optional<Generation>(job));
}

void CreateStageSelection::closeDetail()
{
    setDetailGen(std::nullopt);
}

void CreateStageSelection::setDetailGen(const std::optional<Generation>& gen)
{
    if (m_detailGen == gen)
        return;
    m_detailGen = gen;
    Q_EMIT detailGenChanged();
}

QVariant CreateStageSelection::detailGenValue() const
{
    // A null pointer value reaches QML as null, while an empty QVariant would arrive as undefined.
    return m_detailGen ? QVariant::fromValue(*m_detailGen) : QVariant::fromValue(nullptr);
}

#include "moc_CreateStageSelection.cpp"
