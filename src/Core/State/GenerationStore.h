#pragma once

#include "Core/State/CreateDraft.h"
#include "Core/State/JobListStore.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/Cancellation.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppState;

/// The signed-in user's image jobs, newest local ones first: the only place
/// where image jobs are created, followed, published and deleted. Every
/// unfinished job ("queued", "rendering", "processing") is followed by a
/// poller of its own. In demo mode nothing is sent: fixtures and local jobs
/// advanced by timers stand in.
class GenerationStore : public JobListStore<Generation, GenerationListResponse>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The image job store is created by the application")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        StatusRole,
        StatusTextRole,
        IsActiveRole,
        ModelRole,
        PromptRole,
        SizeRole,
        NRole,
        ImagesRole,
        ThumbUrlRole,
        ErrorRole,
        IsPublicRole,
        DemoRole,
        CreditsCostRole,
        AspectRatioRole,
        GenerationRole, ///< the whole record as a value type
    };
    Q_ENUM(Role)

    /// Polling schedule: the first fetch this long after the start, then this
    /// far apart for the first `fastPolls` gaps, then `slowIntervalMs` apart;
    /// after fetch number `maxPolls` one last fetch follows and the poller ends.
    static constexpr qint64 fastIntervalMs = 2500;
    static constexpr qint64 slowIntervalMs = 10000;
    static constexpr int fastPolls = 119;
    static constexpr int maxPolls = 270;
    static constexpr PollSchedule pollSchedule { fastIntervalMs, slowIntervalMs, fastPolls, maxPolls };
    /// Demo jobs: queued this long, then rendering this long, then succeeded.
    static constexpr qint64 demoQueuedMs = 2000;
    static constexpr qint64 demoRenderingMs = 4000;

    static const QString demoIdentityAnchor;

    /// The three finished jobs a demo session starts with, in list order.
    [[nodiscard]] static const QList<Generation>& demoFixtures();

    explicit GenerationStore(AppState* appState, QObject* parent = nullptr);

    // QAbstractListModel
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<Generation>& generations() const { return m_jobs; }

    /// The launch arguments the demo seeding reads ("-demoEmpty"); the
    /// process's own unless a test sets others.
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }

    /// Submits the draft as a new job: inserts it at the top, follows it and
    /// returns it. After success the draft's prompt and references are cleared
    /// when they still hold what was sent. Throws APIError (a 402 keeps its
    /// status) or Json::EncodeError; a failure changes nothing.
    /// When the answer was lost after the request left, the list (and the
    /// balance) are read again and it throws `submitUnansweredText` (kind
    /// `Unanswered`); the request is never sent twice.
    QCoro::Task<Generation> submit(QPointer<CreateDraft> draft, bool demo);
    /// Deletes a job (every copy of its id) and stops following it.
    QCoro::Task<> deleteGeneration(Generation gen, bool demo) { return deleteJob(std::move(gen), demo); }

private:
    void announceTerminal(const Generation& gen) override;
    void seedDemoIfNeeded() override;
    Generation submitDemo(CreateDraft& draft);

    QStringList m_launchArguments;
};
