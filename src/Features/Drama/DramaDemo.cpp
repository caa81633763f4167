/*
 * Stands in for the drama service with made-up projects and timed waits, so the list and the board
 * can be used without a request. The list side supplies fixtures and a staged creation; the board
 * side answers each command by copying the board's current project, changing the copy and handing
 * it back whole through applyDemoProject. Rendering is a status set at once and a timer that later
 * sets it to done. Those timers take their token from one shared cancel source, which stop
 * replaces. Since a wait can outlast what started it, the code after a wait checks that its result
 * is still wanted before using it.
 */
#include "Features/Drama/DramaDemo.h"

#include "Features/Drama/DramaCalls.h"
#include "Features/Drama/DramaProjectList.h"
#include "Shared/Clock.h"

#include <QCoreApplication>
#include <QUuid>

#include <algorithm>

using DramaCalls::toast;

namespace {

// Plain UTF-16 literals keep the table constexpr; scriptShots turns them into QString.
struct DemoScene {
    const char16_t* scene;
    const char16_t* dialogue; // null: none
};

constexpr DemoScene demoScript[] = {
    { u"深夜便利店全景，霓虹招牌在雨里晕开，夜班店员阿禾正在补货", u"又是只有我一个人的夜班。" },
    { u"中景：风铃响，第一位顾客进门，径直走向雨伞架", u"欢迎光临。" },
    { u"特写：顾客拿起那把黑伞，伞骨泛着微光", nullptr },
    { u"蒙太奇：接连几位顾客都买走同款黑伞，货架渐空", u"怎么……又是这把伞？" },
    { u"尾声：最后一位顾客把黑伞留在收银台上，推门走入雨幕", u"这次，轮到我了。" },
};

const QString demoTitle = QStringLiteral("深夜便利店的黑伞");
using DramaCalls::stageOutline;
using DramaCalls::stageScript;
using DramaCalls::stageUnderstanding;

// Both steps start as pending; a caller that needs another state sets it afterwards, as
// boardProject does.
DramaShot pendingShot(const QString& id, const QString& projectID, qint64 order, const QString& scene,
    const std::optional<QString>& dialogue, qint64 durationSec)
{
    DramaShot shot;
    shot.id = id;
    shot.projectId = projectID;
    shot.order = order;
    shot.sceneDesc = scene;
    shot.dialogue = dialogue;
    shot.durationSec = durationSec;
    shot.frameStatus = DramaStepStatus::pending;
    shot.videoStatus = DramaStepStatus::pending;
    return shot;
}

// The returned name must be a key that mutateShot reads back. Any other key would be put in its
// map and then ignored.
QString stepKey(DramaBoard::Step step)
{
    return step == DramaBoard::Step::Frame ? QStringLiteral("frameStatus") : QStringLiteral("videoStatus");
}

} // namespace

DramaDemo::DramaDemo(DramaProjectList* list, DramaBoard* board, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_board(board)
    , m_launchArguments(QCoreApplication::arguments())
{
}

DramaDemo::~DramaDemo() = default;

// Fixtures -------------------------------------------------------------------

QList<DramaShot> DramaDemo::scriptShots(const QString& projectID, qint64 episodeSec)
{
    QList<DramaShot> shots;
    qint64 order = 0;
    for (const DemoScene& scene : demoScript) {
        // Orders start at 1 and also form the id, so project "demo-drama-1" gets shots
        // "demo-drama-1-s1" to "demo-drama-1-s5", the same on each call.
        ++order;
        shots.append(pendingShot(projectID + QStringLiteral("-s") + QString::number(order), projectID, order,
            QString::fromUtf16(scene.scene),
            scene.dialogue ? std::optional<QString>(QString::fromUtf16(scene.dialogue)) : std::nullopt, episodeSec));
    }
    return shots;
}

DramaProject DramaDemo::boardProject(const QString& id)
{
    QList<DramaShot> shots = scriptShots(id, 6);
    // Both arrays are read by shot index, so they need an entry for each scene in demoScript; a
    // scene added there needs a status added here and in the videos array.
    const QString frames[] = { DramaStepStatus::done, DramaStepStatus::done, DramaStepStatus::done,
        DramaStepStatus::done, DramaStepStatus::failed };
    const QString videos[] = { DramaStepStatus::done, DramaStepStatus::rendering, DramaStepStatus::pending,
        DramaStepStatus::pending, DramaStepStatus::pending };
    for (qsizetype i = 0; i < shots.size(); ++i) {
        shots[i].frameStatus = frames[i];
        shots[i].videoStatus = videos[i];
    }
    // Appended after the loop, so it has no entry in the arrays and keeps both steps pending. Its
    // order and id continue from the five scripted shots.
    shots.append(pendingShot(id + QStringLiteral("-s6"), id, 6,
        QStringLiteral("片尾：雨停，便利店灯光渐暗，黑伞静静躺在收银台上"), std::nullopt, 6));

    DramaProject project;
    project.id = id;
    project.title = demoTitle;
    project.synopsis = QStringLiteral("深夜便利店，每位顾客都买走同一把黑伞，直到最后一位顾客把伞留在了收银台上……");
    project.style = QStringLiteral("日系动画");
    project.status = QStringLiteral("shooting");
    project.episodeSec = 6;
    project.voicePreset = QStringLiteral("narrator");
    project.shots = shots;
    return project;
}

DramaProject DramaDemo::draftProject()
{
    const QString id = QStringLiteral("demo-drama-2");
    DramaProject project;
    project.id = id;
    project.title = QStringLiteral("酸橙冰山漂流记");
    project.synopsis = QString();
    project.style = QStringLiteral("像素风");
    project.status = QStringLiteral("boarding");
    project.episodeSec = 5;
    project.voicePreset = QStringLiteral("female_young");
    project.shots = QList<DramaShot> {
        pendingShot(id + QStringLiteral("-s1"), id, 1, QStringLiteral("像素海面上，一座酸橙色的冰山缓缓漂流"),
            QStringLiteral("出发！"), 5),
        pendingShot(id + QStringLiteral("-s2"), id, 2, QStringLiteral("冰山顶上，小企鹅竖起像素旗帜"), std::nullopt, 5),
    };
    return project;
}

// The list --------------------------------------------------------------------

const QString DramaDemo::createdText = QStringLiteral("项目已创建（AI 拆解）🎬");

QList<DramaProject> DramaDemo::fixtureProjects()
{
    // The first project shows a board in mid-production with mixed step states, the second one
    // where nothing has been rendered.
    return { boardProject(QStringLiteral("demo-drama-1")), draftProject() };
}

QCoro::Task<std::optional<DramaProject>> DramaDemo::create(QString title, QString synopsis, QString style,
    qint64 episodeSec, bool aiMode, CancelToken cancel, LatestReply::Ticket session,
    std::function<void(const QString&)> stage)
{
    // This launch argument stretches only the last AI stage, from stageStep to stageHold; a manual
    // creation ignores it.
    const bool hold = m_launchArguments.contains(QStringLiteral("-demoDramaStageHold"));
    // Capturing by reference is sound here because cancel is a coroutine parameter and lives in
    // the same frame as the lambda across each wait.
    const auto wait = [&cancel](std::chrono::milliseconds d) { return Clock::shared().sleep(d, cancel); };
    if (aiMode) {
        stage(stageUnderstanding);
        co_await wait(stageStep);
        // Checked after each wait, since the session may have changed meanwhile; an empty result
        // then ends the creation before another stage is reported.
        if (!session.current())
            co_return std::nullopt;
        stage(stageOutline);
        co_await wait(stageStep);
        if (!session.current())
            co_return std::nullopt;
        stage(stageScript);
        co_await wait(hold ? std::chrono::milliseconds(stageHold) : stageStep);
    } else {
        co_await wait(manualCreate);
    }
    if (!session.current())
        co_return std::nullopt;

    // The first eight characters of a UUID are hex digits, so a cut at six holds no dash.
    const QString id = QStringLiteral("demo-drama-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(6);
    DramaProject project;
    project.id = id;
    // A given title wins. Without one, an AI project takes the script's title and a manual one the
    // "unnamed" text.
    project.title = !title.isEmpty() ? title : (aiMode ? demoTitle : QStringLiteral("未命名项目"));
    project.synopsis = aiMode ? synopsis : QString();
    project.style = style;
    project.shots = aiMode ? scriptShots(id, episodeSec) : QList<DramaShot> {};
    // Reads the shots assigned just above, so that line must come first. AI projects have five
    // shots and start as "boarding"; manual ones have none and start as "draft".
    project.status = project.shots->isEmpty() ? QStringLiteral("draft") : QStringLiteral("boarding");
    project.episodeSec = episodeSec;
    co_return project;
}

// The board -------------------------------------------------------------------

void DramaDemo::open(const QString& id)
{
    if (!m_board)
        return;
    const QList<DramaProject> projects = m_list ? m_list->projectList() : QList<DramaProject> {};
    const auto it
        = std::find_if(projects.cbegin(), projects.cend(), [&id](const DramaProject& p) { return p.id == id; });
    // An id that the list does not hold, or a missing list, still opens a board: the fixture is
    // built under that id.
    m_board->applyDemoProject(it != projects.cend() ? *it : boardProject(id));
    // A step already rendering in the opened project has no timer yet and would stay so for good.
    // In the board fixture this finishes the second shot's video.
    for (const DramaShot& shot : m_board->detail()->shotList()) {
        if (shot.frameStatus == DramaStepStatus::rendering)
            scheduleStep(shot.id, QStringLiteral("frameStatus"), frameAfter);
        if (shot.videoStatus == DramaStepStatus::rendering)
            scheduleStep(shot.id, QStringLiteral("videoStatus"), videoAfter);
    }
}

void DramaDemo::addShot(const QString& sceneDesc, const QString& dialogue)
{
    if (m_board && m_board->detail() && m_board->openedID()) {
        const DramaProject& project = *m_board->detail();
        const QList<DramaShot> shots = project.shotList();
        // Takes the highest order rather than the count, so the new shot sorts last even with
        // gaps: orders 1, 2 and 5 give 6.
        qint64 highest = 0;
        for (const DramaShot& s : shots)
            highest = std::max(highest, s.order);
        // An empty dialogue is stored as none, and the length follows the project's own, or 6
        // seconds where it has none.
        const DramaShot shot
            = pendingShot(QStringLiteral("demo-shot-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8),
                *m_board->openedID(), ModelSupport::saturatingAdd(highest, 1), sceneDesc,
                dialogue.isEmpty() ? std::nullopt : std::optional<QString>(dialogue), project.episodeSec.value_or(6));
        setShots(shots + QList<DramaShot> { shot });
    }
    toast(QStringLiteral("分镜已添加"));
}

void DramaDemo::deleteShot(const QString& shotID)
{
    if (m_board && m_board->detail()) {
        QList<DramaShot> kept;
        for (const DramaShot& s : m_board->detail()->shotList()) {
            if (s.id != shotID)
                kept.append(s);
        }
        // Closes the gap by position: removing the second of 1, 2, 3 leaves 1, 3, which become 1,
        // 2.
        for (qsizetype i = 0; i < kept.size(); ++i)
            kept[i].order = i + 1;
        setShots(kept);
    }
    toast(QStringLiteral("分镜已删除"));
}

void DramaDemo::moveShot(const QString& shotID, qint64 newOrder)
{
    if (!m_board || !m_board->detail())
        return;
    QList<DramaShot> shots = m_board->detail()->shotList();
    const auto from
        = std::find_if(shots.cbegin(), shots.cend(), [&shotID](const DramaShot& s) { return s.id == shotID; });
    // The target is found by its order value, not by list position.
    const auto to
        = std::find_if(shots.cbegin(), shots.cend(), [newOrder](const DramaShot& s) { return s.order == newOrder; });
    // An unknown shot or an order that no shot has leaves the board as it is.
    if (from == shots.cend() || to == shots.cend())
        return;
    // Exchanges two shots instead of shifting those between: moving A to 3 in A B C D gives C B A
    // D. Both indexes are computed before the call, because the swap may detach the list and
    // invalidate the iterators.
    shots.swapItemsAt(from - shots.cbegin(), to - shots.cbegin());
    for (qsizetype i = 0; i < shots.size(); ++i)
        shots[i].order = i + 1;
    setShots(shots);
}

void DramaDemo::saveShot(const QString& shotID, const QString& sceneDesc, const QString& dialogue, qint64 durationSec)
{
    // Only these three entries change, so the shot's render states survive a save. The length
    // travels as text and is parsed back in mutateShot.
    mutateShot(shotID, [&](QHash<QString, QString>& kv) {
        kv.insert(QStringLiteral("sceneDesc"), sceneDesc);
        kv.insert(QStringLiteral("dialogue"), dialogue);
        kv.insert(QStringLiteral("durationSec"), QString::number(durationSec));
    });
    toast(QStringLiteral("已保存"));
}

void DramaDemo::render(const QString& shotID, DramaBoard::Step step)
{
    const QString key = stepKey(step);
    // The status goes first, so the board shows the step as rendering during the whole wait.
    mutateShot(shotID, [&key](QHash<QString, QString>& kv) { kv.insert(key, DramaStepStatus::rendering); });
    scheduleStep(shotID, key, step == DramaBoard::Step::Frame ? frameAfter : videoAfter);
}

QCoro::Task<bool> DramaDemo::batchStep(QString shotID, DramaBoard::Step step, CancelToken token)
{
    const QString key = stepKey(step);
    mutateShot(shotID, [&key](QHash<QString, QString>& kv) { kv.insert(key, DramaStepStatus::rendering); });
    // The step finishes on its own timer, apart from the pause below. That pause only sets when
    // the caller may go on, and `token` governs it alone, not the step's completion.
    scheduleStep(shotID, key, batchStepDoneAfter);
    co_await Clock::shared().sleep(batchStepNextAfter, token);
    co_return true;
}

QCoro::Task<> DramaDemo::compose(
    QString projectID, CancelToken cancel, LatestReply::Ticket session, LatestReply::Ticket opening)
{
    // Taken before the wait, because the demo may be destroyed while the coroutine is suspended.
    QPointer<DramaDemo> self(this);
    co_await Clock::shared().sleep(composeAfter, cancel);
    // The order matters: m_board is a member, so it may be read only once self is known to be
    // alive. An outdated session ends here without even a toast.
    if (!self || !m_board || !session.current())
        co_return;
    // If another project has been opened since, the board now shows that one and must not receive
    // this episode. The composition still finished, so the toast below appears either way.
    if (opening.current()) {
        m_board->endComposition();
        const QString episode = QStringLiteral("demo://episode/") + projectID;
        mutateProject([&episode](QHash<QString, QString>& kv) {
            kv.insert(QStringLiteral("status"), QStringLiteral("done"));
            kv.insert(QStringLiteral("episodeUrl"), episode);
        });
    }
    toast(QStringLiteral("整集合成完成 🎉"));
}

void DramaDemo::stop()
{
    // Steps scheduled from now on take their token from the new source and share nothing with
    // earlier ones.
    m_tasks = std::make_unique<CancelSource>();
}

// Steps and rewrites ------------------------------------------------------------

void DramaDemo::scheduleStep(const QString& shotID, const QString& key, std::chrono::milliseconds doneAfter)
{
    // The returned task is dropped on purpose: a QCoro task starts at once and goes on running
    // without its handle.
    step(shotID, key, doneAfter, m_tasks->token());
}

// Takes its arguments by value because it outlives scheduleStep, whose references may be gone by
// the time the sleep ends.
QCoro::Task<> DramaDemo::step(QString shotID, QString key, std::chrono::milliseconds doneAfter, CancelToken token)
{
    QPointer<DramaDemo> self(this);
    co_await Clock::shared().sleep(doneAfter, token);
    if (!self || token.isCancelled())
        co_return;
    // The shot is looked up by id only now, so one that was moved meanwhile is still found and one
    // that was deleted is not brought back.
    mutateShot(shotID, [&key](QHash<QString, QString>& kv) { kv.insert(key, DramaStepStatus::done); });
}

// Needs a board with a project; it does not check, so callers must. Copying the whole project
// first keeps every field other than the shots.
void DramaDemo::setShots(const QList<DramaShot>& shots)
{
    DramaProject project = *m_board->detail();
    project.shots = shots;
    m_board->applyDemoProject(project);
}

// Offers a shot's editable fields to `change` as text under their names, then reads them back.
// That lets one path serve both a status change by key and a full save. Other shots pass through
// untouched.
void DramaDemo::mutateShot(const QString& shotID, const Change& change)
{
    if (!m_board || !m_board->detail())
        return;
    QList<DramaShot> shots = m_board->detail()->shotList();
    for (DramaShot& shot : shots) {
        if (shot.id != shotID)
            continue;
        QHash<QString, QString> kv {
            { QStringLiteral("frameStatus"), shot.frameStatus },
            { QStringLiteral("videoStatus"), shot.videoStatus },
            { QStringLiteral("sceneDesc"), shot.sceneDesc },
            { QStringLiteral("dialogue"), shot.dialogue.value_or(QString()) },
            { QStringLiteral("durationSec"), QString::number(shot.durationSec) },
        };
        change(kv);
        // An entry that `change` removed leaves the field at its old value; this holds for each
        // key below.
        if (const auto it = kv.constFind(QStringLiteral("frameStatus")); it != kv.cend())
            shot.frameStatus = *it;
        if (const auto it = kv.constFind(QStringLiteral("videoStatus")); it != kv.cend())
            shot.videoStatus = *it;
        if (const auto it = kv.constFind(QStringLiteral("sceneDesc")); it != kv.cend())
            shot.sceneDesc = *it;
        // No dialogue went into the map as an empty text, so empty turns back into none here.
        if (const auto it = kv.constFind(QStringLiteral("dialogue")); it != kv.cend())
            shot.dialogue = it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
        if (const auto it = kv.constFind(QStringLiteral("durationSec")); it != kv.cend()) {
            bool ok = false;
            const qint64 seconds = it->toLongLong(&ok, 10);
            // Only a readable number replaces the length: "8" gives 8, while "abc" keeps the old
            // value.
            if (ok && !it->isEmpty())
                shot.durationSec = seconds;
        }
    }
    setShots(shots);
}

void DramaDemo::mutateProject(const Change& change)
{
    if (!m_board || !m_board->detail())
        return;
    const DramaProject& project = *m_board->detail();
    // Only these two fields can be changed this way; a missing episode address enters as an empty
    // text.
    QHash<QString, QString> kv { { QStringLiteral("status"), project.status },
        { QStringLiteral("episodeUrl"), project.episodeUrl.value_or(QString()) } };
    change(kv);
    // Gives an empty optional for a key that `change` removed, which keeps it distinct from a key
    // set to empty text.
    const auto entry = [&kv](const QString& key) -> std::optional<QString> {
        const auto it = kv.constFind(key);
        return it != kv.cend() ? std::optional<QString>(*it) : std::nullopt;
    };
    m_board->applyDemoProject(project.replacing(entry(QStringLiteral("status")), entry(QStringLiteral("episodeUrl"))));
}

// QML entry points --------------------------------------------------------------

#include "moc_DramaDemo.cpp"
