/*
 * Turns the state of the store's board into the texts, flags and values a QML page binds to, and
 * turns taps on that page into calls on the board. Reads go straight through `detail()` and the
 * board's getters, and the board's signals are relayed as one `boardChanged`, so no copy of the
 * project is kept here apart from the shot model. Actions that spend credits or compose take two
 * steps: an `ask…` method stores a question, then `runConfirm` starts the work. The store and the
 * project id must be set before `onScreen` turns true, because that change is what opens the
 * project.
 */
#include "Features/Drama/DramaBoardController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Drama/DramaPageKit.h"
#include "Features/Drama/DramaStore.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/MediaLocation.h"

#include <algorithm>

QVariantMap DramaPlayItem::toMap() const
{
    // A missing address is sent as a null value, which QML sees as `null`; an empty QVariant would
    // arrive there as `undefined`.
    return { { QStringLiteral("id"), id.toString(QUuid::WithoutBraces) },
        { QStringLiteral("url"), url.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(url) },
        { QStringLiteral("demoMarker"), demoMarker }, { QStringLiteral("title"), title },
        { QStringLiteral("placeholderPrompt"), placeholderPrompt } };
}

DramaBoardController::DramaBoardController(QObject* parent)
    : QObject(parent)
{
}

// `m_store` is a QPointer, so a store destroyed earlier reads as null and the close is skipped. A
// controller already off screen must not close again, since the board may by then hold another
// project.
DramaBoardController::~DramaBoardController()
{
    // A board destroyed while on screen leaves the screen too.
    if (m_onScreen && m_store)
        m_store->board()->closeDetail();
}

void DramaBoardController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void DramaBoardController::setStore(DramaStore* store)
{
    if (m_store == store)
        return;
    // Drops all connections from the old board to this controller; otherwise its signals would
    // keep refreshing the page after the switch.
    if (m_store)
        disconnect(m_store->board(), nullptr, this, nullptr);
    m_store = store;
    if (store) {
        DramaBoard* board = store->board();
        // These signals share one signature, so a single loop can relay them. `openedIDChanged`
        // and `composeMarkChanged` are left out because no property here reads those values. A new
        // getter that reads other board state needs its signal added to this list.
        for (auto signal : { &DramaBoard::detailChanged, &DramaBoard::detailLoadingChanged,
                 &DramaBoard::shotBusyChanged, &DramaBoard::batchChanged, &DramaBoard::composingChanged,
                 &DramaBoard::detailRemainingEstimateChanged }) {
            connect(board, signal, this, &DramaBoardController::boardChanged);
        }
        // The shot model depends on both the project's shots and the busy ids, so either change
        // has to refill it.
        connect(board, &DramaBoard::detailChanged, this, &DramaBoardController::syncShots);
        connect(board, &DramaBoard::shotBusyChanged, this, &DramaBoardController::syncShots);
    }
    // Runs even when the new store is null: the shot list is then emptied before the page is told
    // to read again.
    syncShots();
    Q_EMIT storeChanged();
    Q_EMIT boardChanged();
}

void DramaBoardController::setProjectID(const QString& id)
{
    if (m_projectID == id)
        return;
    m_projectID = id;
    Q_EMIT projectIDChanged();
}

void DramaBoardController::setOnScreen(bool on)
{
    if (m_onScreen == on)
        return;
    m_onScreen = on;
    Q_EMIT onScreenChanged();
    if (!m_store)
        return;
    // The id is read at this moment, and a later `setProjectID` does not reopen anything. The
    // returned task is dropped: a QCoro task starts when called and goes on without its handle.
    if (on)
        m_store->board()->openDetail(m_projectID);
    else
        m_store->board()->closeDetail();
}

const std::optional<DramaProject>& DramaBoardController::detail() const
{
    // The getter returns a reference, so the case without a store needs an empty value that
    // outlives the call.
    static const std::optional<DramaProject> none;
    return m_store ? m_store->board()->detail() : none;
}

QUrl DramaBoardController::resolve(const std::optional<QString>& location) const
{
    return DramaPageKit::mediaUrl(location);
}

// Hands the model the full shot list together with the busy ids. Without an open project it gets
// an empty list, which clears the grid.
void DramaBoardController::syncShots()
{
    const auto& project = detail();
    m_shots.apply(
        project ? project->shotList() : QList<DramaShot> {}, m_store ? m_store->board()->shotBusy() : QSet<QString> {});
}

QString DramaBoardController::title() const
{
    const auto& project = detail();
    return project && !project->title.isEmpty() ? project->title : QStringLiteral("漫剧项目");
}

// A loaded project wins over the loading flag, so a reload does not replace the board with a
// spinner. `Failed` covers what is left, including no store and a project not yet opened.
DramaBoardController::Content DramaBoardController::content() const
{
    if (detail())
        return Content::Board;
    return m_store && m_store->board()->detailLoading() ? Content::Loading : Content::Failed;
}

QString DramaBoardController::statusLabel() const
{
    return detail() ? detail()->statusLabel() : QString();
}

bool DramaBoardController::statusDone() const
{
    return detail() && detail()->status == DramaStepStatus::done;
}

QString DramaBoardController::countsText() const
{
    if (!detail())
        return {};
    const qsizetype n = detail()->shotList().size();
    // The first `arg` fills all three `%1` places with the shot count. With 8 shots, 5 frames and
    // 2 videos done this reads "8 镜 · 静帧 5/8 · 视频 2/8".
    return QStringLiteral("%1 镜 · 静帧 %2/%1 · 视频 %3/%1")
        .arg(n)
        .arg(detail()->frameDoneCount())
        .arg(detail()->videoDoneCount());
}

QVariant DramaBoardController::synopsis() const
{
    if (!detail() || !detail()->synopsis || detail()->synopsis->isEmpty())
        return QVariant::fromValue(nullptr);
    return *detail()->synopsis;
}

QString DramaBoardController::estimateText() const
{
    if (!detail() || !m_store)
        return {};
    const qint64 estimate = m_store->board()->remainingEstimate(*detail());
    // An estimate of 0 gives an empty string, so the page has no line to show once the work is
    // done.
    if (estimate < 1)
        return {};
    return QStringLiteral("剩余工作量预估约 %1 积分（静帧/视频按镜计）").arg(estimate);
}

bool DramaBoardController::hasBatch() const
{
    return m_store && m_store->board()->batch().has_value();
}

// For a running frame batch with 2 of 5 steps done and 1 failed, the result is "批量静帧 2/5 · 失败
// 1（串行执行中）". The failure part is left out at 0.
QString DramaBoardController::batchText() const
{
    if (!hasBatch())
        return {};
    const DramaBatch& batch = *m_store->board()->batch();
    QString text = QStringLiteral("批量%1 %2/%3").arg(batch.kindLabel).arg(batch.done).arg(batch.total);
    if (batch.failed >= 1)
        text += QStringLiteral(" · 失败 %1").arg(batch.failed);
    text += batch.running ? QStringLiteral("（串行执行中）") : QStringLiteral("（完成）");
    return text;
}

double DramaBoardController::batchProgress() const
{
    // Guards the division below against a total of 0. Otherwise 2 of 5 gives 0.4, and the clamp
    // holds the bar within 0 to 1.
    if (!hasBatch() || m_store->board()->batch()->total <= 0)
        return 0;
    return std::clamp(double(m_store->board()->batch()->done) / double(m_store->board()->batch()->total), 0.0, 1.0);
}

// Goes false as soon as the batch ends, although its record stays for `batchRecordLinger` and
// `hasBatch` is still true.
bool DramaBoardController::showStop() const
{
    return hasBatch() && m_store->board()->batch()->running;
}

bool DramaBoardController::composing() const
{
    return m_store && m_store->board()->composing();
}

// Tests for the record, not for `running`, so the buttons also stay disabled while a finished
// batch is still displayed. They come back when the board drops the record.
bool DramaBoardController::actionsEnabled() const
{
    return !hasBatch() && !composing();
}

bool DramaBoardController::allVideoDone() const
{
    return detail() && detail()->allVideoDone();
}

bool DramaBoardController::composeEnabled() const
{
    return allVideoDone() && actionsEnabled();
}

bool DramaBoardController::showPlay() const
{
    return detail() && DramaPageKit::hasEpisode(*detail());
}

// An empty project is excluded here because `emptyBoard` covers it, so the two flags are never
// true together.
bool DramaBoardController::showHint() const
{
    return detail() && !detail()->allVideoDone() && !detail()->shotList().isEmpty();
}

bool DramaBoardController::emptyBoard() const
{
    return detail() && detail()->shotList().isEmpty();
}

// The fallback applies both without an open project and when the project carries no length of its
// own.
qint64 DramaBoardController::newShotEpisodeSec() const
{
    return detail() && detail()->episodeSec ? *detail()->episodeSec : defaultShotSeconds;
}

QVariant DramaBoardController::playItemValue() const
{
    return m_playItem ? QVariant(m_playItem->toMap()) : QVariant::fromValue(nullptr);
}

QVariant DramaBoardController::previewShotValue() const
{
    return m_previewShot ? QVariant::fromValue(*m_previewShot) : QVariant::fromValue(nullptr);
}

QVariant DramaBoardController::editingShotValue() const
{
    return m_editingShot ? QVariant::fromValue(*m_editingShot) : QVariant::fromValue(nullptr);
}

QVariant DramaBoardController::deleteShotTargetValue() const
{
    return m_deleteShotTarget ? QVariant::fromValue(*m_deleteShotTarget) : QVariant::fromValue(nullptr);
}

// Signals without comparing, so a question that replaces another with the same text is still
// announced. The three confirm properties share this signal and therefore change together.
void DramaBoardController::setConfirm(std::optional<DramaConfirm> confirm)
{
    m_confirm = std::move(confirm);
    Q_EMIT confirmChanged();
}

void DramaBoardController::showToast(const QString& text) const
{
    ToastCenter::shared().show(text, false);
}

// Questions ------------------------------------------------------------------------

void DramaBoardController::askRenderFrame(const DramaShot& shot)
{
    const bool redo = shot.frameStatus == DramaStepStatus::done;
    // The board's rate already falls back when no price list is installed; the constant here
    // covers the case without a store.
    const qint64 rate = m_store ? m_store->board()->frameRate() : DramaBoard::fallbackFrameRate;
    QString body = QStringLiteral("按图片积分计费（约 %1 分/镜）。").arg(rate);
    if (redo)
        body += QStringLiteral("新帧将覆盖当前静帧。");
    body += QStringLiteral("渲染约需 30–60 秒，超时自动转后台并轮询恢复。");
    setConfirm(DramaConfirm { QUuid::createUuid(), DramaConfirm::Kind::Frame, shot,
        redo ? QStringLiteral("重抽静帧？") : QStringLiteral("生成静帧？"), body });
}

void DramaBoardController::askRenderVideo(const DramaShot& shot)
{
    const qint64 rate = m_store ? m_store->board()->videoRatePerSec() : DramaBoard::fallbackVideoRatePerSec;
    // Rates and lengths come from the service: the product saturates and shows so.
    const qint64 product = ModelSupport::saturatingMul(rate, shot.durationSec);
    const QString body
        = QStringLiteral("按视频积分计费（约 %1 分/秒 × %2s ≈ %3 分）。").arg(rate).arg(shot.durationSec).arg(product)
        + QStringLiteral("真实引擎单镜约 1–3 分钟，超时自动转后台渲染，不重复冻结积分。");
    setConfirm(DramaConfirm { QUuid::createUuid(), DramaConfirm::Kind::Video, shot,
        shot.videoStatus == DramaStepStatus::done ? QStringLiteral("重抽视频？") : QStringLiteral("转视频？"), body });
}

// Counts the shots whose frame is not done, whatever other state they are in: 6 shots with 4 done
// ask about 2. The count serves the question's text alone; `batchFrames` takes no list, so the
// board picks its shots when the batch starts.
void DramaBoardController::askBatchFrames()
{
    if (!detail())
        return;
    qint64 count = 0;
    for (const DramaShot& shot : detail()->shotList())
        count += shot.frameStatus != DramaStepStatus::done ? 1 : 0;
    if (count == 0) {
        showToast(QStringLiteral("全部镜头都已有静帧 ✅"));
        return;
    }
    setConfirm(
        DramaConfirm { QUuid::createUuid(), DramaConfirm::Kind::Frame, std::nullopt, QStringLiteral("全部生成静帧？"),
            QStringLiteral("共 %1 镜待渲染，按图片积分逐镜扣费，串行执行（失败不中断后续镜头）。").arg(count) });
}

void DramaBoardController::askBatchVideos()
{
    if (!detail())
        return;
    qint64 count = 0;
    // A video needs a finished frame first. Of 6 shots where 4 have frames and 1 of those already
    // has a video, 3 are counted.
    for (const DramaShot& shot : detail()->shotList())
        count += shot.frameStatus == DramaStepStatus::done && shot.videoStatus != DramaStepStatus::done ? 1 : 0;
    if (count == 0) {
        showToast(QStringLiteral("没有可转视频的镜头（需先有静帧）"));
        return;
    }
    setConfirm(
        DramaConfirm { QUuid::createUuid(), DramaConfirm::Kind::Video, std::nullopt, QStringLiteral("全部转视频？"),
            QStringLiteral("共 %1 镜待渲染，按视频积分逐镜扣费，真实引擎单镜约 1–3 分钟，串行执行。").arg(count) });
}

// Requires just an open project. Whether all videos are finished is expressed by `composeEnabled`,
// which the page's button has to respect.
void DramaBoardController::askCompose()
{
    if (!detail())
        return;
    setConfirm(
        DramaConfirm { QUuid::createUuid(), DramaConfirm::Kind::Compose, std::nullopt, QStringLiteral("合成整集？"),
            QStringLiteral("按镜序拼接 %1 镜成片（转场 + 片头片尾默认开启），合成不计积分，可重复合成。")
                .arg(detail()->shotList().size()) });
}

// A coroutine that takes its argument by value as a QPointer, so the pointer lives in the
// coroutine's frame and reads as null if the app state is gone. It is static, so it needs no
// living controller.
QCoro::Task<> DramaBoardController::refreshCredits(QPointer<AppState> appState)
{
    if (!appState || appState->demoMode())
        co_return;
    // A failure leaves the balance as it was until the next refresh.
    co_await quietly(appState->refreshMe());
}

void DramaBoardController::runConfirm()
{
    if (!m_confirm || !m_store)
        return;
    // Copied because the question may be dismissed while the work is being started. This method
    // does not clear `m_confirm`; the page does so through `dismissConfirm`, which must come after
    // this call, or there is nothing left to run.
    const DramaConfirm confirm = *m_confirm;
    // The work is the store's: it runs to its end even when the board goes.
    QPointer<DramaStore> store = m_store;
    QPointer<AppState> appState = m_appState;
    switch (confirm.kind) {
    case DramaConfirm::Kind::Frame:
    case DramaConfirm::Kind::Video: {
        const bool frame = confirm.kind == DramaConfirm::Kind::Frame;
        if (!confirm.shot) {
            if (frame)
                store->board()->batchFrames();
            else
                store->board()->batchVideos();
            refreshCredits(appState);
            return;
        }
        // The lambda captures nothing and takes everything as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would die with the temporary lambda at the
        // first suspension. The credits are refreshed after the render has ended, so the balance
        // can include its charge.
        [](QPointer<DramaStore> store, QPointer<AppState> appState, DramaShot shot, bool frame) -> QCoro::Task<> {
            if (frame)
                co_await store->board()->renderFrame(shot);
            else
                co_await store->board()->renderVideo(shot);
            co_await refreshCredits(appState);
        }(store, appState, *confirm.shot, frame);
        return;
    }
    case DramaConfirm::Kind::Compose:
        store->board()->compose();
        return;
    }
}

void DramaBoardController::dismissConfirm()
{
    if (m_confirm)
        setConfirm(std::nullopt);
}

// What a tap opens -------------------------------------------------------------------

void DramaBoardController::setPlayItem(std::optional<DramaPlayItem> item)
{
    m_playItem = std::move(item);
    Q_EMIT playItemChanged();
}

void DramaBoardController::setPreviewShot(std::optional<DramaShot> shot)
{
    m_previewShot = std::move(shot);
    Q_EMIT previewShotChanged();
}

// A finished video takes precedence over the frame. If its address is neither loadable nor demo
// media, the tap falls through to the frame preview, and a shot with neither finished opens
// nothing.
void DramaBoardController::tapFrame(const DramaShot& shot)
{
    if (shot.videoStatus == DramaStepStatus::done) {
        const MediaLocation location = MediaLocation::resolve(shot.videoUrl);
        if (location.isLoadable() || location.isDemo()) {
            setPlayItem(DramaPlayItem { QUuid::createUuid(), location.isLoadable() ? location.url() : QUrl(),
                location.isDemo(), QStringLiteral("镜 %1 · 视频").arg(shot.order), shot.sceneDesc });
            return;
        }
    }
    if (shot.frameStatus == DramaStepStatus::done)
        setPreviewShot(shot);
}

void DramaBoardController::playEpisode()
{
    const auto& project = detail();
    if (!project)
        return;
    const std::optional<QString> location = project->episodeUrlV2 ? project->episodeUrlV2 : project->episodeUrl;
    const bool demoMarker = location && location->startsWith(QLatin1String("demo://"));
    setPlayItem(DramaPlayItem { QUuid::createUuid(), demoMarker ? QUrl() : resolve(location), demoMarker,
        project->title, project->synopsis.value_or(project->title) });
}

void DramaBoardController::closePlayer()
{
    if (m_playItem)
        setPlayItem(std::nullopt);
}

void DramaBoardController::closePreview()
{
    if (m_previewShot)
        setPreviewShot(std::nullopt);
}

// Shot edits -------------------------------------------------------------------------

void DramaBoardController::openNewShot()
{
    m_editingShot.reset();
    m_showNewShot = true;
    Q_EMIT editorChanged();
}

void DramaBoardController::editShot(const DramaShot& shot)
{
    m_showNewShot = false;
    m_editingShot = shot;
    Q_EMIT editorChanged();
}

void DramaBoardController::closeEditor()
{
    if (!m_showNewShot && !m_editingShot)
        return;
    m_showNewShot = false;
    m_editingShot.reset();
    Q_EMIT editorChanged();
}

// The editor's mode decides between editing and adding, so this must run before `closeEditor`,
// which clears both modes. The editor is not closed here.
void DramaBoardController::saveShot(const QString& sceneDesc, const QString& dialogue, qint64 durationSec)
{
    if (!m_store)
        return;
    if (m_editingShot)
        m_store->board()->saveShot(*m_editingShot, sceneDesc, dialogue, durationSec);
    else if (m_showNewShot)
        m_store->board()->addShot(sceneDesc, dialogue);
}

// Nothing is reordered locally. The grid follows when the board signals a changed project and
// `syncShots` runs.
void DramaBoardController::moveShot(const DramaShot& shot, qint64 delta)
{
    if (m_store)
        m_store->board()->moveShot(shot, delta);
}

void DramaBoardController::askDeleteShot(const DramaShot& shot)
{
    m_deleteShotTarget = shot;
    Q_EMIT deleteShotTargetChanged();
}

// Uses the target stored by `askDeleteShot` and leaves it set. `dismissDeleteShot` clears it, so a
// dismissal that came first would turn this into a no-op.
void DramaBoardController::deleteShot()
{
    if (m_deleteShotTarget && m_store)
        m_store->board()->deleteShot(*m_deleteShotTarget);
}

void DramaBoardController::dismissDeleteShot()
{
    if (!m_deleteShotTarget)
        return;
    m_deleteShotTarget.reset();
    Q_EMIT deleteShotTargetChanged();
}

void DramaBoardController::askDeleteProject()
{
    if (m_confirmDeleteProject)
        return;
    m_confirmDeleteProject = true;
    Q_EMIT confirmDeleteProjectChanged();
}

// Works from the id and not from the loaded project, so it can also be used when the project
// failed to load.
void DramaBoardController::deleteProject()
{
    if (m_store)
        m_store->list()->deleteProject(m_projectID);
}

void DramaBoardController::dismissDeleteProject()
{
    if (!m_confirmDeleteProject)
        return;
    m_confirmDeleteProject = false;
    Q_EMIT confirmDeleteProjectChanged();
}

// No state changes here; the texts and buttons follow through the board's `batchChanged`.
void DramaBoardController::stopBatch()
{
    if (m_store)
        m_store->board()->cancelBatch();
}

#include "moc_DramaBoardController.cpp"
