#pragma once

#include "Shared/APIError.h"
#include "Shared/APIModels/Drama.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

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

/// The drama feature's one store: the user's project list, a project's
/// creation, and the one project open on the board with its shot edits,
/// renders, batches and composition.
///
/// No operation throws and none reads the application's demo flag: each takes
/// `demo` from its caller; with `demo` true it runs on built-in fixtures with
/// simulated delays and sends nothing. Failures end in a toast, or in
/// `listError` for the list.
///
/// The store owns its background work: the watchdog (re-reads the open project
/// every 4 s while a shot renders or a composition runs), the batch, the
/// creation's stage timer and the demo steps. All sleep on `Clock::shared()`;
/// stopping one aborts its request and ends its sleep. Replies are applied
/// only while what they were asked for still stands: a project reply only
/// while that project is still open, nothing at all after `stopAll`.
class DramaStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The drama store is created by the application")

public:
    /// What a page of the project list shows.
    enum class ListContent { SignedOut, Loading, Error, Empty, List };
    Q_ENUM(ListContent)

private:
    /// The user's projects (DramaProject values), in the order of the last list reply.
    Q_PROPERTY(QVariantList projects READ projectsValue NOTIFY projectsChanged)
    Q_PROPERTY(bool listLoading READ listLoading NOTIFY listLoadingChanged)
    /// Text of the last failed list load; null otherwise.
    Q_PROPERTY(QVariant listError READ listErrorValue NOTIFY listErrorChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    /// Progress text of the running creation; empty when none runs.
    Q_PROPERTY(QString createStage READ createStage NOTIFY createStageChanged)
    /// Id of the project just created, until the drama home page takes it (null otherwise).
    Q_PROPERTY(QVariant createdProjectID READ createdProjectIDValue NOTIFY createdProjectIDChanged)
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

    // The new-drama sheet's fixed choices.
    Q_PROPERTY(QStringList styles READ styles CONSTANT)
    /// [{id, label}] of the narration voices.
    Q_PROPERTY(QVariantList voicePresets READ voicePresets CONSTANT)
    Q_PROPERTY(QVariantList episodeSecOptions READ episodeSecOptions CONSTANT)

public:
    static constexpr std::chrono::seconds createTimeout { 240 };
    /// Render steps and composition.
    static constexpr std::chrono::seconds longTimeout { 280 };
    static constexpr std::chrono::seconds watchdogInterval { 4 };
    static constexpr std::chrono::milliseconds batchRecordLinger { 2500 };
    static constexpr std::chrono::seconds stageTwoAfter { 6 };
    static constexpr std::chrono::seconds stageThreeAfter { 10 };
    /// Used when no price list with drama rates is installed.
    static constexpr qint64 fallbackFrameRate = 25;
    static constexpr qint64 fallbackVideoRatePerSec = 35;

    // Demo timings.
    static constexpr std::chrono::milliseconds demoStageStep { 1400 };
    static constexpr std::chrono::seconds demoStageHold { 600 };
    static constexpr std::chrono::milliseconds demoManualCreate { 800 };
    static constexpr std::chrono::seconds demoFrameAfter { 3 };
    static constexpr std::chrono::seconds demoVideoAfter { 4 };
    static constexpr std::chrono::seconds demoBatchStepDoneAfter { 2 };
    static constexpr std::chrono::seconds demoBatchStepNextAfter { 1 };
    static constexpr std::chrono::milliseconds demoCompose { 2500 };

    explicit DramaStore(QObject* parent = nullptr);
    ~DramaStore() override;

    // State ------------------------------------------------------------------
    [[nodiscard]] const QList<DramaProject>& projectList() const { return m_projects; }
    [[nodiscard]] bool listLoading() const { return m_listLoading; }
    [[nodiscard]] const std::optional<QString>& listError() const { return m_listError; }
    /// The list pages' body: a list on screen stays while it reloads, and when
    /// the reload fails. Never `SignedOut`: that is the page's to know.
    [[nodiscard]] ListContent listContent() const;
    [[nodiscard]] QString listErrorText() const { return m_listError.value_or(QString()); }
    [[nodiscard]] bool creating() const { return m_creating; }
    [[nodiscard]] QString createStage() const { return m_createStage; }
    [[nodiscard]] const std::optional<QString>& createdProjectID() const { return m_createdProjectID; }
    [[nodiscard]] const std::optional<QString>& openedID() const { return m_openedID; }
    [[nodiscard]] const std::optional<DramaProject>& detail() const { return m_detail; }
    [[nodiscard]] bool detailLoading() const { return m_detailLoading; }
    [[nodiscard]] const QSet<QString>& shotBusy() const { return m_shotBusy; }
    [[nodiscard]] const std::optional<DramaBatch>& batch() const { return m_batch; }
    [[nodiscard]] bool composing() const { return m_composing; }
    [[nodiscard]] const std::optional<QString>& composeMark() const { return m_composeMark; }
    [[nodiscard]] bool watchdogRunning() const { return m_watchdog != nullptr; }

    /// The launch arguments the demo creation reads ("-demoDramaStageHold");
    /// the process's own unless a test sets others.
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }

    // Projects ---------------------------------------------------------------
    /// Creates a project from a story (`synopsis` not blank) or a title.
    /// Returns the new project's id, or none when nothing was created (or the
    /// sign-in ended meanwhile).
    QCoro::Task<std::optional<QString>> createProject(
        QString title, QString synopsis, QString style, qint64 episodeSec, QString voicePreset, bool demo);
    /// Loads the list. `pageGone` is the caller's: when it fires the load
    /// ends silently, its request aborted. Of overlapping loads the newest stands.
    QCoro::Task<> loadProjects(bool demo, CancelToken pageGone = {});
    QCoro::Task<> deleteProject(QString id, bool demo);
    /// Opens a project on the board and starts the watchdog (not in demo mode).
    /// A batch or composition of the project open before is let go.
    QCoro::Task<> openDetail(QString id, bool demo);
    /// Closes the open project, stops the batch and the watchdog, and reloads the list.
    Q_INVOKABLE void closeDetail(bool demo);
    /// Session end: stops all work of the store, aborts its requests and
    /// returns it to its initial state; sends nothing.
    Q_INVOKABLE void stopAll();

    // Shots ------------------------------------------------------------------
    QCoro::Task<> addShot(QString sceneDesc, QString dialogue, bool demo);
    QCoro::Task<> deleteShot(DramaShot shot, bool demo);
    QCoro::Task<> moveShot(DramaShot shot, qint64 delta, bool demo);
    QCoro::Task<> saveShot(DramaShot shot, QString sceneDesc, QString dialogue, qint64 durationSec, bool demo);

    // Renders, batches, composition ------------------------------------------
    QCoro::Task<> renderFrame(DramaShot shot, bool demo);
    QCoro::Task<> renderVideo(DramaShot shot, bool demo);
    /// Re-reads the open project without spinner or error.
    QCoro::Task<> refreshDetailSilently(bool demo);
    Q_INVOKABLE void batchFrames(bool demo);
    Q_INVOKABLE void batchVideos(bool demo);
    Q_INVOKABLE void cancelBatch();
    QCoro::Task<> compose(bool demo);
    /// Credits still needed for the project's missing frames and videos.
    Q_INVOKABLE qint64 remainingEstimate(const DramaProject& project) const;
    [[nodiscard]] qint64 detailRemainingEstimate() const;
    /// The rates of the installed price list, or the fallbacks.
    Q_INVOKABLE qint64 frameRate() const;
    Q_INVOKABLE qint64 videoRatePerSec() const;

    // For QML: each starts the operation and returns at once --------------------
    /// The outcome arrives as `createFinished` (the new id, or null).
    Q_INVOKABLE void startCreateProject(const QString& title, const QString& synopsis, const QString& style,
        qint64 episodeSec, const QString& voicePreset, bool demo);
    /// The load belongs to the list page: `leaveProjectList` ends it silently.
    Q_INVOKABLE void startLoadProjects(bool demo);
    Q_INVOKABLE void leaveProjectList();
    Q_INVOKABLE void startDeleteProject(const QString& id, bool demo);
    Q_INVOKABLE void startOpenDetail(const QString& id, bool demo);
    /// The drama home page took the created project.
    Q_INVOKABLE void clearCreatedProjectID();
    Q_INVOKABLE void startAddShot(const QString& sceneDesc, const QString& dialogue, bool demo);
    Q_INVOKABLE void startDeleteShot(const DramaShot& shot, bool demo);
    Q_INVOKABLE void startMoveShot(const DramaShot& shot, qint64 delta, bool demo);
    Q_INVOKABLE void startSaveShot(
        const DramaShot& shot, const QString& sceneDesc, const QString& dialogue, qint64 durationSec, bool demo);
    Q_INVOKABLE void startRenderFrame(const DramaShot& shot, bool demo);
    Q_INVOKABLE void startRenderVideo(const DramaShot& shot, bool demo);
    Q_INVOKABLE void startCompose(bool demo);
    Q_INVOKABLE QString statusLabel(const QString& status) const { return DramaCatalog::statusLabel(status); }
    Q_INVOKABLE QString voiceLabel(const QString& presetId) const { return DramaCatalog::voiceLabel(presetId); }

    // Demo fixtures ----------------------------------------------------------
    /// The five shots of the demo script for a project, all "pending".
    [[nodiscard]] static QList<DramaShot> demoScriptShots(const QString& projectID, qint64 episodeSec);
    /// A project in the middle of shooting, under `id`.
    [[nodiscard]] static DramaProject demoBoardProject(const QString& id);
    /// The fresh fixture "demo-drama-2".
    [[nodiscard]] static DramaProject demoDraftProject();

    [[nodiscard]] QVariantList projectsValue() const;
    [[nodiscard]] QVariant listErrorValue() const;
    [[nodiscard]] QVariant createdProjectIDValue() const;
    [[nodiscard]] QVariant openedIDValue() const;
    [[nodiscard]] QVariant detailValue() const;
    [[nodiscard]] QStringList shotBusyList() const;
    [[nodiscard]] QVariant batchValue() const;
    [[nodiscard]] QVariant composeMarkValue() const;
    [[nodiscard]] static QStringList styles() { return DramaCatalog::styles(); }
    [[nodiscard]] static QVariantList voicePresets();
    [[nodiscard]] static QVariantList episodeSecOptions();

Q_SIGNALS:
    void projectsChanged();
    void listLoadingChanged();
    void listErrorChanged();
    void creatingChanged();
    void createStageChanged();
    void createdProjectIDChanged();
    void openedIDChanged();
    void detailChanged();
    void detailLoadingChanged();
    void shotBusyChanged();
    void batchChanged();
    void composingChanged();
    void composeMarkChanged();
    void detailRemainingEstimateChanged();
    /// A creation started from QML ended: the new project's id, or null.
    void createFinished(const QVariant& projectID);
    void stopped();

private:
    using ShotChange = std::function<void(QHash<QString, QString>&)>;
    using ProjectChange = std::function<void(QHash<QString, QString>&)>;
    enum class Step { Frame, Video };

    [[nodiscard]] CancelToken sessionToken() const { return m_session->token(); }

    QCoro::Task<> render(DramaShot shot, Step step, bool demo);
    QCoro::Task<> handleStepResult(DramaShotStepResult result, QString label, LatestReply::Ticket opening);
    QCoro::Task<> handleRenderError(APIError error, QString label, LatestReply::Ticket opening);
    QCoro::Task<bool> renderSilent(DramaShot shot, Step step, bool demo, CancelToken token);
    void runBatch(const QString& kind, const QList<DramaShot>& shots, Step step, bool demo);
    QCoro::Task<> batchLoop(
        QList<DramaShot> shots, Step step, bool demo, LatestReply::Ticket serial, CancelToken token);
    void startWatchdog(bool demo);
    QCoro::Task<> watchdogLoop(CancelToken token);
    void watchdogTick();
    QCoro::Task<> stageTimer(CancelToken token);
    void replaceShot(const DramaShot& shot);

    // Demo simulation.
    void seedDemoIfNeeded();
    QCoro::Task<std::optional<QString>> demoCreate(
        QString title, QString synopsis, QString style, qint64 episodeSec, bool aiMode);
    void scheduleDemoStep(const QString& shotID, const QString& key, std::chrono::milliseconds doneAfter);
    QCoro::Task<> demoStep(QString shotID, QString key, std::chrono::milliseconds doneAfter, CancelToken token);
    void demoMutateShot(const QString& shotID, const ShotChange& change);
    void demoMutateProject(const ProjectChange& change);

    void setProjects(const QList<DramaProject>& projects);
    void setListLoading(bool on);
    void setListError(const std::optional<QString>& text);
    void setCreating(bool on);
    void setCreateStage(const QString& text);
    void setCreatedProjectID(const std::optional<QString>& id);
    void setOpenedID(const std::optional<QString>& id);
    void setDetail(const std::optional<DramaProject>& project);
    void setDetailLoading(bool on);
    void setShotBusy(const QSet<QString>& ids);
    void setBatch(const std::optional<DramaBatch>& batch);
    void setComposing(bool on);
    void setComposeMark(const std::optional<QString>& mark);

    QList<DramaProject> m_projects;
    bool m_listLoading = false;
    std::optional<QString> m_listError;
    bool m_creating = false;
    QString m_createStage;
    std::optional<QString> m_createdProjectID;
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
    /// Taken by each list load; only the newest is applied.
    LatestReply m_listLoads;
    /// The loads started from QML; `leaveProjectList` cancels them.
    std::unique_ptr<CancelSource> m_listPage = std::make_unique<CancelSource>();
    std::unique_ptr<CancelSource> m_watchdog;
    std::unique_ptr<CancelSource> m_batchTask;
    /// Identifies the batch that owns `batch`. A batch is no load: it runs
    /// shot after shot and is also stopped through its token; its ticket only
    /// tells whether it still owns the record.
    LatestReply m_batches;
    /// The demo steps scheduled so far; cancelled together at session end.
    std::unique_ptr<CancelSource> m_demoTasks = std::make_unique<CancelSource>();
    QStringList m_launchArguments;
};
