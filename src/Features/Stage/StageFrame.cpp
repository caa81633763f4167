/*
 * Expands jobs into the frames a stage can draw and answers what each frame shows. `stageFrames`
 * copies the whole job into each frame, so picture, caption and state are worked out from that
 * copy and a changed job needs its frames derived again. The single-job overload fixes the ids and
 * indices, and the list overload just joins its results. The sample prompts at the end are
 * independent of frames: two fixed lists share one random picker.
 */
#include "Features/Stage/StageFrame.h"

#include "Core/Models/EngineFailure.h"
#include "Shared/MediaLocation.h"

#include <QRandomGenerator>

namespace {
const QString kSucceeded = QStringLiteral("succeeded");

bool isDemo(const Generation& job)
{
    return job.demo.value_or(false);
}

// Entries equal to `excluding` are filtered out before the draw, so one draw is enough and the
// remaining entries stay equally likely. `list` must hold at least one entry.
QString pickFrom(const QStringList& list, const std::optional<QString>& excluding)
{
    if (!excluding)
        return list.at(QRandomGenerator::global()->bounded(int(list.size())));
    QStringList pool;
    pool.reserve(list.size());
    for (const QString& entry : list) {
        if (entry != *excluding)
            pool.append(entry);
    }
    // Happens when each entry equals the excluded text; repeating it avoids indexing an empty
    // pool.
    if (pool.isEmpty())
        return list.constFirst();
    return pool.at(QRandomGenerator::global()->bounded(int(pool.size())));
}
} // namespace

StageState::State StageFrame::state() const
{
    // A null frame still carries a default job, so it is turned into `nullopt` here; otherwise
    // that job's status would decide the state instead of `Empty`.
    return stageState(isNull() ? std::nullopt : std::optional<StageFrame>(*this));
}

std::optional<QString> StageFrame::imagePath() const
{
    // With three pictures, indices 0 to 2 pass and 3 gives nothing. Demonstration frames count up
    // their index without any pictures, so the bounds check matters for them too.
    if (gen.status != kSucceeded || imageIndex < 0 || imageIndex >= gen.images.size())
        return std::nullopt;
    return gen.images.at(imageIndex);
}

QVariant StageFrame::imagePathValue() const
{
    return ModelSupport::optionalValue(imagePath());
}

QUrl StageFrame::pictureUrl() const
{
    // Leaving before the thumbnail fallback keeps a demonstration job's `thumbUrl` from replacing
    // its separate placeholders with one shared picture.
    if (isNull() || isDemoPlaceholder())
        return {};
    std::optional<QString> location = imagePath();
    if (!location)
        location = gen.thumbUrl;
    return MediaLocation::urlOf(
        location, localFixture ? MediaLocation::Sources::WithLocalFixtures : MediaLocation::Sources::ServiceOnly);
}

bool StageFrame::isDemoPlaceholder() const
{
    // The status is not looked at, so a demonstration job without pictures counts while it is
    // still running as well.
    return isDemo(gen) && gen.images.isEmpty();
}

QString StageFrame::placeholderPrompt() const
{
    // Prompt "fox" at index 2 becomes "fox·2".
    if (isDemoPlaceholder())
        return gen.prompt + QChar(0x00B7) + QString::number(imageIndex);
    return gen.prompt;
}

QString StageFrame::statusCaption() const
{
    return stageMonoStatus(gen.status);
}

QString StageFrame::failureText() const
{
    if (!gen.error || gen.error->isEmpty())
        return QStringLiteral("引擎繁忙，请稍后重试");
    return *gen.error;
}

bool StageFrame::showsEngineStatusHint() const
{
    return nrIsLikelyEngineFailure(gen.error);
}

// The id suffix tells the cases apart. A running job `a` has the single frame `a#0`; once it
// succeeds with two pictures it has `a#img0` and `a#img1`, which StageModel treats as new rows
// because it matches frames by id.
QList<StageFrame> stageFrames(const Generation& job)
{
    QList<StageFrame> frames;
    const auto build = [&](qsizetype count, const QString& suffix) {
        frames.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            frames.append(StageFrame { job.id + suffix + QString::number(i), job, int(i) });
    };
    if (job.status == kSucceeded && !job.images.isEmpty()) {
        build(job.images.size(), QStringLiteral("#img"));
    } else if (job.status == kSucceeded && isDemo(job) && job.n >= 2) {
        // A job asking for 40 pictures gets 16 frames, one asking for 3 gets 3.
        build(std::min<qint64>(job.n, maxDemoFrames), QStringLiteral("#demo"));
    } else {
        // Everything else gets exactly one frame, including a succeeded job without pictures, so
        // each job keeps a place in the strip.
        frames.reserve(1);
        frames.append(StageFrame { job.id + QStringLiteral("#0"), job, 0 });
    }
    return frames;
}

QList<StageFrame> stageFrames(const QList<Generation>& jobs)
{
    QList<StageFrame> frames;
    for (const Generation& job : jobs)
        frames.append(stageFrames(job));
    return frames;
}

StageState::State stageState(const std::optional<StageFrame>& frame)
{
    if (!frame)
        return StageState::Empty;
    // Activity is tested first. A status that is neither active nor succeeded ends up as `Failed`,
    // unknown words included.
    if (frame->gen.isActive())
        return StageState::Active;
    if (frame->gen.status == kSucceeded)
        return StageState::Developed;
    return StageState::Failed;
}

QString stageMonoStatus(const QString& status)
{
    if (status == kSucceeded)
        return QStringLiteral("DEVELOPED");
    // The other known words ("queued", "failed", ...) read as themselves in capitals.
    return status.toUpper();
}

namespace NRInspireSpells {
const QStringList& all()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const QStringList list {
        QStringLiteral("月光下的极光冰川，企鹅仰望星空，长曝光摄影"),
        QStringLiteral("一只半透明酸橙色玻璃瓶汽水，悬浮在深色背景中，瓶身凝结细密水珠"),
        QStringLiteral("雨后霓虹街道的倒影，赛博朋克色调，电影级景深"),
        QStringLiteral("极简主义海报：酸橙色方块悬浮在纯黑空间，留白至上"),
        QStringLiteral("晨雾中的雪山灯塔，第一缕金光洒在塔顶，航拍视角"),
        QStringLiteral("复古胶片人像，暖色午后咖啡馆，浅景深柔光"),
        QStringLiteral("水母群在深海发光游动，蓝紫渐变，梦幻微距"),
        QStringLiteral("水墨丹青风格的未来城市，东方留白遇上科幻天际线"),
        QStringLiteral("蒸汽波风格的复古游戏机，粉紫渐变背景，故障艺术点缀"),
        QStringLiteral("微观世界：露珠里的整个春天，超微距摄影，通透光线"),
        QStringLiteral("北极熊漫步在荧光海藻沙滩，星空下的蓝眼泪奇观"),
        QStringLiteral("工业风机械心脏，黄铜齿轮与酸橙能量核心，产品级渲染"),
    };
    return list;
}

const QStringList& videoAll()
{
    static const QStringList list {
        QStringLiteral("镜头缓缓推近：酸橙色冰川在极光下泛起微光，电影感"),
        QStringLiteral("航拍穿越晨雾山谷，第一缕金光掠过雪顶，镜头缓慢前推"),
        QStringLiteral("雨夜霓虹街道，低角度跟随行人背影，积水倒影流光溢彩"),
        QStringLiteral("水母群在深海发光游动，镜头环绕上升，蓝紫渐变微光"),
        QStringLiteral("微距慢动作：露珠从叶尖坠落，背景是散景中的春天花海"),
        QStringLiteral("复古胶片：午后咖啡馆窗边，尘埃在光柱中缓缓浮动"),
        QStringLiteral("赛博朋克城市夜景，无人机俯冲穿过全息广告牌之间"),
        QStringLiteral("沙漠日落，热浪扭曲地平线，孤树剪影，镜头缓慢横移"),
    };
    return list;
}

QString random(const std::optional<QString>& excluding)
{
    return pickFrom(all(), excluding);
}

QString randomVideo(const std::optional<QString>& excluding)
{
    return pickFrom(videoAll(), excluding);
}
} // namespace NRInspireSpells

#include "moc_StageFrame.cpp"
