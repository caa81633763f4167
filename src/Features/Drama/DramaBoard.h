#pragma once

#include "Shared/APIError.h"
#include "Shared/APIModels/Drama.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class DramaDemo;
class DramaProjectList;

/// Progress of one serial batch of renders.
struct DramaBatch {
    Q_GADGET
    QML_VALUE_TYPE(dramaBatch)
    Q_PROPERTY(QString kindLabel MEMBER kindLabel)
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(qint64 done MEMBER done)
    Q_PROPERTY(qint64 failed MEMBER failed)
    Q_PROPERTY(bool running MEMBER running)
public:
    /// "静帧" or "视频".
    QString kindLabel;
    qint64 total = 0;
    /// Steps finished: i while step i (from 0) runs, `total` at the end.
    qint64 done = 0;
    qint64 failed = 0;
    /// False for the last 2.5 s before the record goes.
    bool running = true;

    bool operator==(const DramaBatch&) const = default;
};

/// The one project open on the board: its shots and their edits, renders,
/// batches and composition, and the watchdog. Part of the drama store, which
/// decides once whether the service or the demo simulation answers.
///
/// No operation throws; failures end in a toast. The board owns its
/// background work: the watchdog (re-reads the open project every 4 s while a
/// shot renders or a composition runs) and the batch. Both sleep on
/// `Clock::shared()`; stopping one aborts its request and ends its sleep. A
/// project reply is applied only while that project is still open, nothing at
/// all after `stop`.
class DramaBoard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the drama store")

    Q_PROPERTY(QVariant openedID READ openedIDValue NOTIFY openedIDChanged)
    /// The open project (DramaProject), or null.
    Q_PROPERTY(QVariant detail READ detailValue NOTIFY detailChanged)
    Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY detailLoadingChanged)
    /// Ids of the shots whose single render is in flight.
    Q_PROPERTY(QStringList shotBusy READ shotBusyList NOTIFY shotBusyChanged)
    /// The batch shown (DramaBatch), or null.
    Q_PROPERTY(QVariant batch READ batchValue NOTIFY batchChanged)
    Q_PROPERTY(bool composing READ composing NOTIFY composingChanged)
    Q_PROPERTY(QVariant composeMark READ composeMarkValue NOTIFY composeMarkChanged)
    /// Credits the open project still needs (0 without one); follows the price list.
    Q_PROPERTY(qint64 detailRemainingEstimate READ detailRemainingEstimate NOTIFY detailRemainingEstimateChanged)

public:
    enum class Step { Frame, Video };

    /// Render steps and composition.
    static constexpr std::chrono::seconds longTimeout { 280 };
    static constexpr std::chrono::seconds watchdogInterval { 4 };
    static constexpr std::chrono::milliseconds batchRecordLinger { 2500 };
    /// Used when no price list with drama rates is installed.
    static constexpr qint64 fallbackFrameRate = 25;
    static constexpr qint64 fallbackVideoRatePerSec = 35;

    /// `list` is reloaded when a project closes.
    explicit DramaBoard(DramaProjectList* list, QObject* parent = nullptr);
    ~DramaBoard() override;

    /// The simulation that answers instead of the service, or none.
    void setDemo(DramaDemo* demo) { m_demo = demo; }

    [[nodiscard]] const std::optional<QString>& openedID() const { return m_openedID; }
    [[nodiscard]] const std::optional<DramaProject>& detail() const { return m_detail; }
    [[nodiscard]] bool detailLoading() const { return m_detailLoading; }
    [[nodiscard]] const QSet<QString>& shotBusy() const { return m_shotBusy; }
    [[nodiscard]] const std::optional<DramaBatch>& batch() const { return m_batch; }
    [[nodiscard]] bool composing() const { return m_composing; }
    [[nodiscard]] const std::optional<QString>& composeMark() const { return m_composeMark; }
    [[nodiscard]] bool watchdogRunning() const { return m_watchdog != nullptr; }

    /// Opens a project and starts the watchdog (not in the demo). A batch or
    /// composition of the project open before is let go.
    QCoro::Task<> openDetail(QString id);
    /// Closes the open project, stops the batch and the watchdog, and reloads the list.
    void closeDetail();
    /// Session end: stops the board's work, aborts its requests and closes the project.
    void stop();

    // Shots.
    QCoro::Task<> addShot(QString sceneDesc, QString dialogue);
    QCoro::Task<> deleteShot(DramaShot shot);
    QCoro::Task<> moveShot(DramaShot shot, qint64 delta);
    QCoro::Task<> saveShot(DramaShot shot, QString sceneDesc, QString dialogue, qint64 durationSec);

    // Renders, batches, composition.
    QCoro::Task<> renderFrame(DramaShot shot);
    QCoro::Task<> renderVideo(DramaShot shot);
    /// Re-reads the open project without spinner or error.
    QCoro::Task<> refreshDetailSilently();
    void batchFrames();
    void batchVideos();
    void cancelBatch();
    QCoro::Task<> compose();
    /// Credits still needed for the project's missing frames and videos.
    Q_INVOKABLE qint64 remainingEstimate(const DramaProject& project) const;
    [[nodiscard]] qint64 detailRemainingEstimate() const;
    /// The rates of the installed price list, or the fallbacks.
    [[nodiscard]] static qint64 frameRate();
    [[nodiscard]] static qint64 videoRatePerSec();

    // The demo simulation answers in place of the service through these.
    /// Cancelled at session end: every request and wait of the session.
    [[nodiscard]] CancelToken sessionToken() const { return m_session->token(); }
    /// Shows `project` as the open project, as a reply of the service would.
    void applyDemoProject(const DramaProject& project);
    /// The composition of the open project has ended: its flag and mark go.
    void endComposition();

    [[nodiscard]] QVariant openedIDValue() const;
    [[nodiscard]] QVariant detailValue() const;
    [[nodiscard]] QStringList shotBusyList() const;
    [[nodiscard]] QVariant batchValue() const;
    [[nodiscard]] QVariant composeMarkValue() const;

Q_SIGNALS:
    void openedIDChanged();
    void detailChanged();
    void detailLoadingChanged();
    void shotBusyChanged();
    void batchChanged();
    void composingChanged();
    void composeMarkChanged();
    void detailRemainingEstimateChanged();

private:
    /// Lets go of a batch and a composition: they belong to the board they began on.
    void dropBoardWork();
    QCoro::Task<> render(DramaShot shot, Step step);
    QCoro::Task<> handleStepResult(DramaShotStepResult result, QString label, LatestReply::Ticket opening);
    QCoro::Task<> handleRenderError(APIError error, QString label, LatestReply::Ticket opening);
    QCoro::Task<bool> renderSilent(DramaShot shot, Step step, CancelToken token);
    void runBatch(const QString& kind, const QList<DramaShot>& shots, Step step);
    QCoro::Task<> batchLoop(QList<DramaShot> shots, Step step, LatestReply::Ticket serial, CancelToken token);
    void startWatchdog();
    QCoro::Task<> watchdogLoop(CancelToken token);
    void watchdogTick();
    void replaceShot(const DramaShot& shot);

    void setOpenedID(const std::optional<QString>& id);
    void setDetail(const std::optional<DramaProject>& project);
    void setDetailLoading(bool on);
    void setShotBusy(const QSet<QString>& ids);
    void setBatch(const std::optional<DramaBatch>& batch);
    void setComposing(bool on);
    void setComposeMark(const std::optional<QString>& mark);

    QPointer<DramaProjectList> m_list;
    DramaDemo* m_demo = nullptr;
    std::optional<QString> m_openedID;
    std::optional<DramaProject> m_detail;
    bool m_detailLoading = false;
    QSet<QString> m_shotBusy;
    std::optional<DramaBatch> m_batch;
    bool m_composing = false;
    std::optional<QString> m_composeMark;

    /// Cancelled at session end: every request and wait of the session.
    std::unique_ptr<CancelSource> m_session = std::make_unique<CancelSource>();
    /// Bumped at session end: what a call of the old session brings is dropped.
    LatestReply m_sessions;
    /// Taken by each opening of a project, bumped by its closing (and session end).
    LatestReply m_openings;
    /// Requests of the open project (its load and refreshes); cancelled when it closes.
    std::unique_ptr<CancelSource> m_openCancel = std::make_unique<CancelSource>();
    /// The watchdog is no load and takes no ticket: one runs per board, a new
    /// start replaces it, and each of its refreshes is judged by the opening.
    std::unique_ptr<CancelSource> m_watchdog;
    std::unique_ptr<CancelSource> m_batchTask;
    /// Identifies the batch that owns `batch`. A batch is no load: it runs
    /// shot after shot and is also stopped through its token; its ticket only
    /// tells whether it still owns the record.
    LatestReply m_batches;
};
