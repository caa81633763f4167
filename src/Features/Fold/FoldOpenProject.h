#pragma once

#include "Shared/APIModels/Fold.h"
#include "Shared/CallOutcome.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class FoldProjectList;

/// The one fold project open on the project page (`detail`), its resume,
/// and the poller that follows it while the service renders it (every 2.5 s
/// on `Clock::shared()`). Part of the fold store; the demo project of the
/// list is shown from the list and never followed.
///
/// Late replies never win: closing or switching the open project and `stop`
/// advance its opening, and a reply of an older opening writes nothing and
/// shows nothing (it lowers its busy flag only while the flag is still its
/// own). A property signals only when its value changes.
class FoldOpenProject : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the fold store")

    Q_PROPERTY(QVariant openedID READ openedIDValue NOTIFY openedIDChanged)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY detailChanged)
    Q_PROPERTY(bool detailLoading READ detailLoading NOTIFY detailLoadingChanged)
    Q_PROPERTY(bool rendering READ rendering NOTIFY renderingChanged)
    Q_PROPERTY(bool resuming READ resuming NOTIFY resumingChanged)

public:
    static constexpr qint64 pollIntervalMs = 2500;

    static const QString detailFailedText;
    static const QString resumedText;
    static const QString resumeFailedText;

    /// What a call on the open project needs to know when its reply arrives.
    struct Ticket {
        LatestReply::Ticket opening;
        QString id;
    };

    /// `list` holds the demo project and is reloaded when a project closes.
    explicit FoldOpenProject(FoldProjectList* list, QObject* parent = nullptr);
    ~FoldOpenProject() override;

    [[nodiscard]] const std::optional<QString>& openedID() const { return m_openedID; }
    [[nodiscard]] const std::optional<FoldProject>& detail() const { return m_detail; }
    [[nodiscard]] bool hasDetail() const { return m_detail.has_value(); }
    [[nodiscard]] bool detailLoading() const { return m_detailLoading; }
    [[nodiscard]] bool rendering() const { return m_rendering; }
    [[nodiscard]] bool resuming() const { return m_resuming; }
    /// Whether the open project is being followed.
    [[nodiscard]] bool polling() const { return m_pollCancel != nullptr; }
    /// A silent refresh of the open project is on its way.
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] QVariant openedIDValue() const;

    /// The ticket of a call on the project open now; none while none is.
    [[nodiscard]] std::optional<Ticket> ticket() const;
    /// Whether the project `t` was taken for is still the open one.
    [[nodiscard]] bool current(const Ticket& t) const { return t.opening.current() && m_openedID == t.id; }
    /// Whether the open project is the list's demo project.
    [[nodiscard]] bool isDemo() const;

    /// Opens a project (a full load, or a silent refresh when it is open
    /// already) and follows it. Never throws.
    QCoro::Task<> openDetail(QString id);
    /// Closes the open project, stops following it and reloads the list.
    void closeDetail();
    /// Continues rendering the open project. The outcome's error is a credit
    /// shortage, which the caller shows; every other failure is toasted here.
    QCoro::Task<CallOutcome<void>> resumeRender();

    /// The open project as a call on it brought it back.
    void applyProject(const FoldProject& project);
    /// One polled reply for the open project, as a tick's refresh applies it.
    void applyDetailReply(const FoldProjectDetailResponse& reply);
    /// The service goes on rendering after a lost reply: follow it and look now.
    QCoro::Task<> followInBackground();

    /// Session end: stops following and forgets the open project; sends nothing.
    void stop();

Q_SIGNALS:
    void openedIDChanged();
    void detailChanged();
    void detailLoadingChanged();
    void renderingChanged();
    void resumingChanged();

private:
    /// A new open project (or none): replies of the old one are dropped, its loads aborted.
    void advanceGeneration();

    QCoro::Task<> refreshDetailSilently();
    void startPolling();
    void stopPolling();
    QCoro::Task<> pollLoop(CancelToken token);
    void tick();

    void setOpenedID(const std::optional<QString>& id);
    void setDetail(const std::optional<FoldProject>& project);
    void setDetailLoading(bool on);
    void setRendering(bool on);
    void setResuming(bool on);
    void setRefreshing(bool on);

    QPointer<FoldProjectList> m_list;
    std::optional<QString> m_openedID;
    std::optional<FoldProject> m_detail;
    bool m_detailLoading = false;
    bool m_rendering = false;
    bool m_resuming = false;
    bool m_refreshing = false;

    /// Advanced by a full open, a close and `stop`.
    LatestReply m_openings;
    /// Aborts the loads of the open project when it stops being the open one.
    std::unique_ptr<CancelSource> m_detailCancel = std::make_unique<CancelSource>();
    /// Each full detail load takes one; only the newest lowers `detailLoading`.
    LatestReply m_detailLoads;
    /// Of overlapping resumes only the newest lowers `resuming`.
    LatestReply m_resumes;
    /// Advanced by every write of `detail`: a silent refresh that started
    /// before a newer write brings older news and is dropped.
    LatestReply m_detailWrites;
    /// Each silent refresh takes one: only the newest applies its reply and
    /// lowers `refreshing`, and no tick asks again while it is on its way.
    LatestReply m_refreshes;
    std::unique_ptr<CancelSource> m_pollCancel;
};
