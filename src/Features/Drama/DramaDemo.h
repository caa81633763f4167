#pragma once

#include "Features/Drama/DramaBoard.h"
#include "Shared/APIModels/Drama.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DramaProjectList;

/// The drama feature without the service: built-in fixtures, simulated
/// delays, and nothing sent. While the drama store runs as a demo, the list
/// and the board hand each operation here where they would call the service.
/// The list keeps its state itself; the board's open project is rewritten
/// through the two methods the board keeps for the simulation.
///
/// Its steps sleep on `Clock::shared()` and end with `stop` (the end of the
/// session) or with the simulation itself.
class DramaDemo : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds stageStep { 1400 };
    static constexpr std::chrono::seconds stageHold { 600 };
    static constexpr std::chrono::milliseconds manualCreate { 800 };
    static constexpr std::chrono::seconds frameAfter { 3 };
    static constexpr std::chrono::seconds videoAfter { 4 };
    static constexpr std::chrono::seconds batchStepDoneAfter { 2 };
    static constexpr std::chrono::seconds batchStepNextAfter { 1 };
    static constexpr std::chrono::milliseconds composeAfter { 2500 };

    DramaDemo(DramaProjectList* list, DramaBoard* board, QObject* parent = nullptr);
    ~DramaDemo() override;

    /// The launch arguments the creation reads ("-demoDramaStageHold").
    void setLaunchArguments(const QStringList& arguments) { m_launchArguments = arguments; }

    // Fixtures.
    /// The five shots of the demo script for a project, all "pending".
    [[nodiscard]] static QList<DramaShot> scriptShots(const QString& projectID, qint64 episodeSec);
    /// A project in the middle of shooting, under `id`.
    [[nodiscard]] static DramaProject boardProject(const QString& id);
    /// The fresh fixture "demo-drama-2".
    [[nodiscard]] static DramaProject draftProject();

    /// What an empty demo list shows: the board fixture and the draft.
    [[nodiscard]] static QList<DramaProject> fixtureProjects();
    /// The toast of a simulated creation.
    static const QString createdText;

    // The list's operations.
    /// The simulated creation: its stages pass on the shared clock, each
    /// told to `stage`, then the project is made (the list adds it). None
    /// when `session` ended or `cancel` fired meanwhile.
    QCoro::Task<std::optional<DramaProject>> create(QString title, QString synopsis, QString style, qint64 episodeSec,
        bool aiMode, CancelToken cancel, LatestReply::Ticket session, std::function<void(const QString&)> stage);

    // The board's operations.
    /// Fills the board with the list's copy of the project (the board
    /// fixture for an unknown id) and finishes its rendering steps.
    void open(const QString& id);
    void addShot(const QString& sceneDesc, const QString& dialogue);
    void deleteShot(const QString& shotID);
    void moveShot(const QString& shotID, qint64 newOrder);
    void saveShot(const QString& shotID, const QString& sceneDesc, const QString& dialogue, qint64 durationSec);
    void render(const QString& shotID, DramaBoard::Step step);
    /// One step of a batch: always succeeds.
    QCoro::Task<bool> batchStep(QString shotID, DramaBoard::Step step, CancelToken token);
    QCoro::Task<> compose(
        QString projectID, CancelToken cancel, LatestReply::Ticket session, LatestReply::Ticket opening);

    /// Session end: the scheduled steps apply nothing.
    void stop();

private:
    using Change = std::function<void(QHash<QString, QString>&)>;

    void scheduleStep(const QString& shotID, const QString& key, std::chrono::milliseconds doneAfter);
    QCoro::Task<> step(QString shotID, QString key, std::chrono::milliseconds doneAfter, CancelToken token);
    /// Rewrites one shot of the open project through its key-value form.
    void mutateShot(const QString& shotID, const Change& change);
    void mutateProject(const Change& change);
    void setShots(const QList<DramaShot>& shots);

    QPointer<DramaProjectList> m_list;
    QPointer<DramaBoard> m_board;
    /// The steps scheduled so far; cancelled together at session end.
    std::unique_ptr<CancelSource> m_tasks = std::make_unique<CancelSource>();
    QStringList m_launchArguments;
};
