#pragma once

#include "Core/State/JobListStore.h"
#include "Core/State/VideoDraft.h"
#include "Shared/APIModels/Jobs.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// The signed-in user's video jobs, newest first: the only place where video
/// jobs are created, followed, published and deleted. Every unfinished job
/// ("queued" or "processing") is followed by a poller of its own. In demo
/// mode nothing is sent: a fixture job and local jobs finished by a timer
/// stand in.
class VideoStore : public JobListStore<VideoTask, VideoListResponse>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The video job store is created by the application")
    /// The poster of demo jobs ("-demoVideoPoster"); null when none was given.
    Q_PROPERTY(QVariant demoPosterURL READ demoPosterURLValue CONSTANT)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StatusRole,
        IsActiveRole,
        ModelRole,
        PromptRole,
        ModeRole,
        FirstFrameUrlRole,
        LastFrameUrlRole,
        DurationRole,
        RatioRole,
        ResolutionRole,
        VideoUrlRole,
        ThumbUrlRole,
        CreditsCostRole,
        ErrorRole,
        DemoRole,
        IsPublicRole,
        CreatedAtRole,
        AspectRatioRole,
        TaskRole, ///< the whole record as a value type
        TaskIdRole, ///< the id again, under a name a QML delegate can read ("id" is QML's own)
    };
    Q_ENUM(Role)

    /// Polling schedule: the first fetch 5 s after the start, then 5 s apart
    /// up to the 120th fetch, 15 s apart up to the 240th, then one last fetch
    /// at once: 241 requests at most.
    static constexpr qint64 fastIntervalMs = 5000;
    static constexpr qint64 slowIntervalMs = 15000;
    static constexpr int fastPolls = 119;
    static constexpr int maxPolls = 240;
    static constexpr PollSchedule pollSchedule { fastIntervalMs, slowIntervalMs, fastPolls, maxPolls };
    /// A demo job succeeds this long after its submit.
    static constexpr qint64 demoCompletionMs = 5000;

    static const QString demoFixtureId;
    static const QString demoIdPrefix;

    explicit VideoStore(AppState* appState, QObject* parent = nullptr);

    // QAbstractListModel
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<VideoTask>& tasks() const { return m_jobs; }
    /// Row of the first job with `id`, or -1 (the film strip scrolls to it).
    Q_INVOKABLE [[nodiscard]] int indexOfId(const QString& id) const { return rowOf(id); }

    /// The launch arguments the demo poster is read from ("-demoVideoPoster");
    /// the process's own unless a test sets others.
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }
    [[nodiscard]] std::optional<QString> demoPosterURL() const;
    [[nodiscard]] QVariant demoPosterURLValue() const;
    /// The one job a demo session starts with.
    [[nodiscard]] VideoTask demoFixture() const;

    /// Submits the draft as a new job: puts it at the front (in place of a
    /// listed job with its id), follows it and returns it. The job is built
    /// from what was sent, not from later edits of the draft; the draft is
    /// left as it is. Throws APIError (a 402 keeps its status) or
    /// Json::EncodeError; a failure changes nothing.
    /// When the answer was lost after the request left, the list (and the
    /// balance) are read again and it throws `submitUnansweredText` (kind
    /// `Unanswered`); the request is never sent twice.
    QCoro::Task<VideoTask> submit(QPointer<VideoDraft> draft, bool demo);
    /// Deletes a job (every copy of its id) and stops following it.
    QCoro::Task<> deleteTask(VideoTask task, bool demo) { return deleteJob(std::move(task), demo); }

private:
    void announceTerminal(const VideoTask& task) override;
    void seedDemoIfNeeded() override;
    VideoTask submitDemo(const VideoDraft& draft);
    /// Puts a new local job at the front, or in place of a listed job with its id.
    void placeSubmitted(const VideoTask& task);

    QStringList m_launchArguments;
};
