#pragma once

#include "Shared/APIError.h"
#include "Shared/APIModels/Fold.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

/// The fold feature's one store: the user's fold projects, the one project
/// open on the project page (`detail`) with the flags of the work running on
/// it, and the poller that follows that project while the service renders it
/// (every 2.5 s on `Clock::shared()`). Every fold call goes through here;
/// outcomes become store state and toasts, and the errors the sheets must
/// react to (credit shortage, inline texts) are thrown as `APIError`.
///
/// The project list has a demo path (`demoProject`). The demo project exists
/// only here: once a demo list showed it, opening, following, resuming,
/// editing, regenerating and deleting it stay local and send nothing. Every
/// other project goes to the service in demo mode too.
///
/// Late replies never win: closing or switching the open project and
/// `stopAll` advance a generation, and a reply of an older generation writes
/// nothing and shows nothing (it lowers its busy flag only while the flag is
/// still its own). A list reply from before `stopAll` is dropped likewise.
/// A property signals only when its value changes.
class FoldStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The fold store is created by the application")

    Q_PROPERTY(int projectCount READ projectCount NOTIFY projectsChanged)
    Q_PROPERTY(bool listLoading READ listLoading NOTIFY listLoadingChanged)
    /// Text of the last failed list load, or null.
    Q_PROPERTY(QVariant listError READ listErrorValue NOTIFY listErrorChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    /// Id of the project created last, or null; the list page clears it when it opens the project.
    Q_PROPERTY(QVariant createdProjectID READ createdProjectIDValue NOTIFY createdProjectIDChanged)
    Q_PROPERTY(QVariant openedID READ openedIDValue NOTIFY openedIDChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY detailLoadingChanged)
    Q_PROPERTY(bool rendering READ rendering NOTIFY renderingChanged)
    Q_PROPERTY(bool resuming READ resuming NOTIFY resumingChanged)
    Q_PROPERTY(QVariant savingPanel READ savingPanelValue NOTIFY savingPanelChanged)
    Q_PROPERTY(QVariant regeneratingPanel READ regeneratingPanelValue NOTIFY regeneratingPanelChanged)

public:
    /// Time-outs of the create and the regenerate calls, in seconds.
    static constexpr double planTimeout = 120;
    static constexpr double longTimeout = 280;
    static constexpr qint64 pollIntervalMs = 2500;

    static const QString createdText;
    static const QString keptAsDraftText;
    static const QString createTimeoutText;
    static const QString createFailedText;
    static const QString loadFailedText;
    static const QString deletedText;
    static const QString deleteFailedText;
    static const QString detailFailedText;
    static const QString resumedText;
    static const QString resumeFailedText;
    static const QString savedRecomposedText;
    static const QString savedText;
    static const QString saveFailedToastText;
    static const QString saveFailedText;
    static const QString regeneratedText;
    static const QString regenerateBackgroundText;
    static const QString regenerateFailedToastText;
    static const QString regenerateFailedText;

    /// The project an empty demo list shows.
    [[nodiscard]] static FoldProject demoProject();
    /// Whether `id` is the demo project of a demo list this session showed.
    [[nodiscard]] bool isDemoFixture(const QString& id) const;

    explicit FoldStore(QObject* parent = nullptr);
    ~FoldStore() override;

    [[nodiscard]] const QList<FoldProject>& projects() const { return m_projects; }
    [[nodiscard]] int projectCount() const { return int(m_projects.size()); }
    [[nodiscard]] bool listLoading() const { return m_listLoading; }
    [[nodiscard]] const std::optional<QString>& listError() const { return m_listError; }
    [[nodiscard]] bool creating() const { return m_creating; }
    [[nodiscard]] const std::optional<QString>& createdProjectID() const { return m_createdProjectID; }
    void setCreatedProjectID(const std::optional<QString>& id);
    [[nodiscard]] const std::optional<QString>& openedID() const { return m_openedID; }
    [[nodiscard]] const std::optional<FoldProject>& detail() const { return m_detail; }
    [[nodiscard]] bool hasDetail() const { return m_detail.has_value(); }
    [[nodiscard]] bool detailLoading() const { return m_detailLoading; }
    [[nodiscard]] bool rendering() const { return m_rendering; }
    [[nodiscard]] bool resuming() const { return m_resuming; }
    [[nodiscard]] const std::optional<qint64>& savingPanel() const { return m_savingPanel; }
    [[nodiscard]] const std::optional<qint64>& regeneratingPanel() const { return m_regeneratingPanel; }
    /// Whether the open project is being followed.
    [[nodiscard]] bool polling() const { return m_pollCancel != nullptr; }
    /// A silent refresh of the open project is on its way.
    [[nodiscard]] bool refreshing() const { return m_refreshesInFlight > 0; }

    [[nodiscard]] QVariant listErrorValue() const;
    [[nodiscard]] QVariant createdProjectIDValue() const;
    [[nodiscard]] QVariant openedIDValue() const;
    [[nodiscard]] QVariant savingPanelValue() const;
    [[nodiscard]] QVariant regeneratingPanelValue() const;

    /// Creates a project from the sheet's input. Empty brand or content are
    /// left out of the request. On success `createdProjectID` is set, a toast
    /// tells how it went and the list is reloaded. Throws APIError: a lost
    /// reply after reloading the list (the project may exist), any other
    /// service error unchanged; shows no toast on failure.
    QCoro::Task<> createProject(
        QString theme, QString brand, QString content, qint64 folds, FoldCatalog::DesignMode mode);
    /// Demo: an empty list gets `demoProject`, nothing is sent. Otherwise
    /// loads the list; a failure keeps the list and sets `listError`. Never throws.
    QCoro::Task<> loadProjects(bool demo);
    /// Deletes a project; the outcome is a toast. Never throws.
    QCoro::Task<> deleteProject(QString id);
    /// Opens a project (a full load, or a silent refresh when it is open
    /// already) and follows it. Never throws.
    QCoro::Task<> openDetail(QString id);
    /// Closes the open project, stops following it and reloads the list.
    void closeDetail();
    /// Continues rendering the open project. Throws only a credit shortage.
    QCoro::Task<> resumeRender();
    /// Saves one panel's texts. Throws on failure (after its toast). False:
    /// nothing was sent (no open project, or a panel save is running).
    QCoro::Task<bool> savePanel(FoldPanelPatch patch);
    /// Renders one panel again. Throws on failure, except when the reply is
    /// lost: the work goes on in the background and is followed by polling.
    /// False: nothing was sent (no open project, or a regenerate is running).
    QCoro::Task<bool> regeneratePanel(qint64 index);

    /// One polled reply for the open project, as a tick's refresh applies it.
    void applyDetailReply(const FoldProjectDetailResponse& reply);
    /// A list reply, as a load applies it.
    void applyListReply(const FoldProjectListResponse& reply);

    /// Fire-and-forget forms for views (the store reports through its state and toasts).
    Q_INVOKABLE void startLoadProjects(bool demo);
    Q_INVOKABLE void startDelete(const QString& id);
    Q_INVOKABLE void clearCreatedProjectID() { setCreatedProjectID(std::nullopt); }

    /// Session end: stops following, forgets the open project and the list,
    /// lowers the busy flags (not the load flags) and drops every reply still
    /// on its way. Sends nothing.
    Q_INVOKABLE void stopAll();

Q_SIGNALS:
    void projectsChanged();
    void listLoadingChanged();
    void listErrorChanged();
    void creatingChanged();
    void createdProjectIDChanged();
    void openedIDChanged();
    void detailChanged();
    void detailLoadingChanged();
    void renderingChanged();
    void resumingChanged();
    void savingPanelChanged();
    void regeneratingPanelChanged();
    void stopped();

private:
    /// What a detail call needs to know when its reply arrives.
    struct Ticket {
        LatestReply::Ticket opening;
        QString id;
    };
    [[nodiscard]] std::optional<Ticket> ticket() const;
    [[nodiscard]] bool current(const Ticket& t) const { return t.opening.current() && m_openedID == t.id; }
    /// A new open project (or none): replies of the old one are dropped, its loads aborted.
    void advanceGeneration();
    /// The demo project's panel save: the texts change here, nothing is sent.
    void applyDemoPatch(const FoldPanelPatch& patch);

    QCoro::Task<> refreshDetailSilently();
    void startPolling();
    void stopPolling();
    QCoro::Task<> pollLoop(CancelToken token);
    void tick();

    void setProjects(const QList<FoldProject>& projects);
    void setListLoading(bool on);
    void setListError(const std::optional<QString>& text);
    void setCreating(bool on);
    void setOpenedID(const std::optional<QString>& id);
    void setDetail(const std::optional<FoldProject>& project);
    void setDetailLoading(bool on);
    void setRendering(bool on);
    void setResuming(bool on);
    void setSavingPanel(const std::optional<qint64>& index);
    void setRegeneratingPanel(const std::optional<qint64>& index);

    QList<FoldProject> m_projects;
    bool m_listLoading = false;
    std::optional<QString> m_listError;
    bool m_creating = false;
    std::optional<QString> m_createdProjectID;
    std::optional<QString> m_openedID;
    std::optional<FoldProject> m_detail;
    bool m_detailLoading = false;
    bool m_rendering = false;
    bool m_resuming = false;
    std::optional<qint64> m_savingPanel;
    std::optional<qint64> m_regeneratingPanel;

    /// Advanced by a full open, a close and `stopAll`.
    LatestReply m_openings;
    /// Aborts the loads of the open project when it stops being the open one.
    std::unique_ptr<CancelSource> m_detailCancel = std::make_unique<CancelSource>();
    /// Advanced by `stopAll`: list and create replies of an older session are dropped.
    LatestReply m_sessions;
    /// Each list load and full detail load takes a number; only the newest of
    /// its kind lowers its flag.
    LatestReply m_listLoads;
    LatestReply m_detailLoads;
    /// Of the creates, resumes, saves and regenerates, only the newest of its
    /// kind lowers its flag (one that outlived `stopAll` leaves a newer one's up).
    LatestReply m_creates;
    LatestReply m_resumes;
    LatestReply m_saves;
    LatestReply m_regenerates;
    /// Advanced by every write of `detail`: a silent refresh that started
    /// before a newer write brings older news and is dropped.
    LatestReply m_detailWrites;
    /// Silent refreshes in flight: a tick skips while one runs.
    int m_refreshesInFlight = 0;
    std::unique_ptr<CancelSource> m_pollCancel;
    /// A demo list showed the demo project since the last `stopAll`.
    bool m_demoShown = false;
};
