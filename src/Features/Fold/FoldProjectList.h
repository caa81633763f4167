#pragma once

#include "Shared/APIModels/Fold.h"
#include "Shared/CallOutcome.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// The user's fold projects: the list, a project's creation and its
/// deletion. Part of the fold store.
///
/// The list has a demo path (`demoProject`). The demo project exists only
/// here and on the open project: once a demo list showed it, everything done
/// to it stays local and sends nothing. Every other project goes to the
/// service in demo mode too.
///
/// Of overlapping list loads the newest stands; after `stop` no list or
/// create reply of the old session is applied.
class FoldProjectList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the fold store")

    Q_PROPERTY(int projectCount READ projectCount NOTIFY projectsChanged)
    Q_PROPERTY(bool listLoading READ listLoading NOTIFY listLoadingChanged)
    /// Text of the last failed list load, or null.
    Q_PROPERTY(QVariant listError READ listErrorValue NOTIFY listErrorChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    /// Id of the project created last, or null; the list page clears it when it opens the project.
    Q_PROPERTY(QVariant createdProjectID READ createdProjectIDValue NOTIFY createdProjectIDChanged)

public:
    /// Time-out of the create call, in seconds.
    static constexpr double planTimeout = 120;

    static const QString createdText;
    static const QString keptAsDraftText;
    static const QString createTimeoutText;
    static const QString createFailedText;
    static const QString loadFailedText;
    static const QString deletedText;
    static const QString deleteFailedText;

    /// The project an empty demo list shows.
    [[nodiscard]] static FoldProject demoProject();
    /// Whether `id` is the demo project of a demo list this session showed.
    [[nodiscard]] bool isDemoFixture(const QString& id) const;
    /// A demo list showed the demo project since the last `stop`.
    [[nodiscard]] bool demoShown() const { return m_demoShown; }

    explicit FoldProjectList(QObject* parent = nullptr);
    ~FoldProjectList() override;

    [[nodiscard]] const QList<FoldProject>& projects() const { return m_projects; }
    [[nodiscard]] int projectCount() const { return int(m_projects.size()); }
    [[nodiscard]] bool listLoading() const { return m_listLoading; }
    [[nodiscard]] const std::optional<QString>& listError() const { return m_listError; }
    [[nodiscard]] bool creating() const { return m_creating; }
    [[nodiscard]] const std::optional<QString>& createdProjectID() const { return m_createdProjectID; }
    void setCreatedProjectID(const std::optional<QString>& id);

    [[nodiscard]] QVariant listErrorValue() const;
    [[nodiscard]] QVariant createdProjectIDValue() const;

    /// Creates a project from the sheet's input. Empty brand or content are
    /// left out of the request. On success `createdProjectID` is set, a toast
    /// tells how it went and the list is reloaded. A failure shows no toast
    /// and is the outcome's error: a lost reply (after reloading the list, as
    /// the project may exist) is a time-out with its own text, any other
    /// service error comes unchanged. Ends well, with nothing to report, when
    /// the session ended meanwhile.
    QCoro::Task<CallOutcome<void>> createProject(
        QString theme, QString brand, QString content, qint64 folds, FoldCatalog::DesignMode mode);
    /// Demo: an empty list gets `demoProject`, nothing is sent. Otherwise
    /// loads the list; a failure keeps the list and sets `listError`.
    QCoro::Task<> loadProjects(bool demo);
    /// Deletes a project; the outcome is a toast. The open project lets it
    /// go first (`projectDeleted`).
    QCoro::Task<> deleteProject(QString id);

    /// A list reply, as a load applies it.
    void applyListReply(const FoldProjectListResponse& reply);
    /// The listed copy of `project` takes its changes (a demo edit kept for the next opening).
    void replaceListed(const FoldProject& project);

    /// Fire-and-forget forms for views (the list reports through its state and toasts).
    Q_INVOKABLE void startLoadProjects(bool demo);
    Q_INVOKABLE void startDelete(const QString& id);
    Q_INVOKABLE void clearCreatedProjectID() { setCreatedProjectID(std::nullopt); }

    /// Session end: forgets the list and the created project, lowers the
    /// create flag (not the load flag) and drops every reply still on its way.
    void stop();

Q_SIGNALS:
    void projectsChanged();
    void listLoadingChanged();
    void listErrorChanged();
    void creatingChanged();
    void createdProjectIDChanged();
    /// A project was deleted: the open project closes it before the list changes.
    void projectDeleted(const QString& id);

private:
    void setProjects(const QList<FoldProject>& projects);
    void setListLoading(bool on);
    void setListError(const std::optional<QString>& text);
    void setCreating(bool on);

    QList<FoldProject> m_projects;
    bool m_listLoading = false;
    std::optional<QString> m_listError;
    bool m_creating = false;
    std::optional<QString> m_createdProjectID;
    bool m_demoShown = false;

    /// Advanced by `stop`: list, create and delete replies of an older session are dropped.
    LatestReply m_sessions;
    /// Each list load takes one; only the newest applies its reply and lowers `listLoading`.
    LatestReply m_listLoads;
    /// Of overlapping creates only the newest lowers `creating` (one that
    /// outlived `stop` leaves a newer one's up).
    LatestReply m_creates;
};
