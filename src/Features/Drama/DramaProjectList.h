#pragma once

#include "Shared/APIModels/Drama.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class DramaDemo;

/// The user's drama projects: the list, a project's creation and its
/// deletion. Part of the drama store, which decides once whether the
/// service or the demo simulation answers (`setDemo`).
///
/// No operation throws. Failures end in a toast, or in `listError` for the
/// list. Replies are applied only while what they were asked for still
/// stands: of overlapping list loads the newest, nothing after `stop`.
class DramaProjectList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the drama store")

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

public:
    static constexpr std::chrono::seconds createTimeout { 240 };
    static constexpr std::chrono::seconds stageTwoAfter { 6 };
    static constexpr std::chrono::seconds stageThreeAfter { 10 };

    explicit DramaProjectList(QObject* parent = nullptr);
    ~DramaProjectList() override;

    /// The simulation that answers instead of the service, or none.
    void setDemo(DramaDemo* demo) { m_demo = demo; }

    [[nodiscard]] const QList<DramaProject>& projectList() const { return m_projects; }
    [[nodiscard]] bool listLoading() const { return m_listLoading; }
    [[nodiscard]] const std::optional<QString>& listError() const { return m_listError; }
    [[nodiscard]] bool creating() const { return m_creating; }
    [[nodiscard]] QString createStage() const { return m_createStage; }
    [[nodiscard]] const std::optional<QString>& createdProjectID() const { return m_createdProjectID; }

    /// Creates a project from a story (`synopsis` not blank) or a title.
    /// Returns the new project's id, or none when nothing was created (or the
    /// sign-in ended meanwhile).
    QCoro::Task<std::optional<QString>> createProject(
        QString title, QString synopsis, QString style, qint64 episodeSec, QString voicePreset);
    /// Loads the list. `pageGone` is the caller's: when it fires the load
    /// ends silently, its request aborted. Of overlapping loads the newest stands.
    QCoro::Task<> loadProjects(CancelToken pageGone = {});
    /// Deletes a project; the open board closes it first (`projectDeleted`).
    QCoro::Task<> deleteProject(QString id);
    /// The drama home page took the created project.
    Q_INVOKABLE void clearCreatedProjectID();
    /// Session end: aborts the requests, drops their replies and empties the list.
    void stop();

    [[nodiscard]] QVariantList projectsValue() const;
    [[nodiscard]] QVariant listErrorValue() const;
    [[nodiscard]] QVariant createdProjectIDValue() const;

Q_SIGNALS:
    void projectsChanged();
    void listLoadingChanged();
    void listErrorChanged();
    void creatingChanged();
    void createStageChanged();
    void createdProjectIDChanged();
    /// A project is being deleted: the board lets it go before the toast.
    void projectDeleted(const QString& id);

private:
    QCoro::Task<> stageTimer(CancelToken token);

    void setProjects(const QList<DramaProject>& projects);
    void setListLoading(bool on);
    void setListError(const std::optional<QString>& text);
    void setCreating(bool on);
    void setCreateStage(const QString& text);
    void setCreatedProjectID(const std::optional<QString>& id);

    DramaDemo* m_demo = nullptr;
    QList<DramaProject> m_projects;
    bool m_listLoading = false;
    std::optional<QString> m_listError;
    bool m_creating = false;
    QString m_createStage;
    std::optional<QString> m_createdProjectID;

    /// Cancelled at session end: every request and wait of the session.
    std::unique_ptr<CancelSource> m_session = std::make_unique<CancelSource>();
    /// Bumped at session end: what a call of the old session brings is dropped.
    LatestReply m_sessions;
    /// Taken by each list load; only the newest is applied.
    LatestReply m_listLoads;
};
