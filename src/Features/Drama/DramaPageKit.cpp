/*
 * Turns project and shot records into the texts, flags and addresses the drama pages display. The
 * functions keep no state: each result follows from the arguments alone, with missing titles,
 * styles and unknown status words replaced by fixed fallbacks. Shot actions and overlays combine
 * the stored step statuses with the caller's busy flag, and both media helpers end in the same
 * address resolution.
 */
#include "Features/Drama/DramaPageKit.h"

#include "Shared/MediaLocation.h"

QUrl DramaPageKit::mediaUrl(const std::optional<QString>& location)
{
    const MediaLocation resolved = MediaLocation::resolve(location);
    // An empty address is the common answer for everything that cannot be loaded; frameDemoArt
    // relies on it.
    return resolved.isLoadable() ? resolved.url() : QUrl();
}

QUrl DramaPageKit::locationUrl(const QVariant& location) const
{
    // QML's null and undefined both end here, before toString would turn them into an empty text.
    if (location.isNull() || !location.isValid())
        return {};
    return mediaUrl(location.toString());
}

QString DramaPageKit::cardTitle(const DramaProject& project)
{
    return project.title.isEmpty() ? QStringLiteral("未命名项目") : project.title;
}

QString DramaPageKit::cardShotCount(const DramaProject& project)
{
    return QStringLiteral("%1 个分镜").arg(project.shotList().size());
}

QString DramaPageKit::cardStyle(const DramaProject& project)
{
    return project.style && !project.style->isEmpty() ? *project.style : QStringLiteral("未定画风");
}

QString DramaPageKit::cardAccessibleName(const DramaProject& project)
{
    // The title as it is, even empty: the label reads what the service holds.
    return project.title + QStringLiteral("，") + QString::number(project.shotList().size())
        + QStringLiteral(" 个分镜，") + project.statusLabel();
}

bool DramaPageKit::hasEpisode(const DramaProject& project)
{
    // Presence alone counts here; the text of the address is not looked at.
    return project.episodeUrl.has_value() || project.episodeUrlV2.has_value();
}

QString DramaPageKit::coverPrompt(const DramaProject& project)
{
    return project.title + project.style.value_or(QString());
}

QString DramaPageKit::frameActionTitle(const DramaShot& shot)
{
    // A failed or pending frame keeps the plain name; just a finished one offers a redraw.
    return shot.frameStatus == DramaStepStatus::done ? QStringLiteral("重抽") : QStringLiteral("静帧");
}

QString DramaPageKit::videoActionTitle(const DramaShot& shot)
{
    return shot.videoStatus == DramaStepStatus::done ? QStringLiteral("重抽") : QStringLiteral("视频");
}

bool DramaPageKit::frameActionEnabled(const DramaShot& shot, bool busy)
{
    return !busy && !shot.isRendering();
}

bool DramaPageKit::videoActionEnabled(const DramaShot& shot, bool busy)
{
    // A video needs a finished frame first. With the frame pending the button stays off, even when
    // the shot is idle.
    return !busy && !shot.isRendering() && shot.frameStatus == DramaStepStatus::done;
}

bool DramaPageKit::frameOverlay(const DramaShot& shot, bool busy)
{
    // Busy covers a frame that is not done yet: busy with "pending" gives the overlay, busy with
    // "done" leaves the finished picture visible. A rendering frame is covered either way.
    return shot.frameStatus == DramaStepStatus::rendering || (busy && shot.frameStatus != DramaStepStatus::done);
}

bool DramaPageKit::frameDemoArt(const DramaShot& shot, bool demo)
{
    return demo && shot.frameStatus == DramaStepStatus::done && mediaUrl(shot.frameUrl).isEmpty();
}

QStringList DramaPageKit::frameBadges(const DramaShot& shot)
{
    // The list has three entries in every case, so the video mark keeps its position; it is an
    // empty text until the video is done.
    return { QStringLiteral("镜%1").arg(shot.order), QStringLiteral("%1s").arg(shot.durationSec),
        shot.videoStatus == DramaStepStatus::done ? QStringLiteral("▶") : QString() };
}

QString DramaPageKit::dialogueLine(const DramaShot& shot)
{
    const QString dialogue = shot.dialogue.value_or(QString());
    if (dialogue.isEmpty())
        return {};
    // Quoted again it would read 「「…」…」.
    if (dialogue.contains(u'「') || dialogue.contains(u'」'))
        return dialogue;
    return u'「' + dialogue + u'」';
}

QStringList DramaPageKit::menuEntries(bool canMoveUp, bool canMoveDown)
{
    // Editing and deleting are offered for every shot. A first shot that can only move down gives
    // 编辑分镜, 下移, "-", 删除.
    QStringList entries { QStringLiteral("编辑分镜") };
    if (canMoveUp)
        entries << QStringLiteral("上移");
    if (canMoveDown)
        entries << QStringLiteral("下移");
    entries << QStringLiteral("-") << QStringLiteral("删除");
    return entries;
}

QString DramaPageKit::chipWord(const QString& status)
{
    // Going through chipTone first keeps word and colour in step: a status it does not know gets
    // the pending tone and so reads 待渲染.
    const QString tone = chipTone(status);
    if (tone == DramaStepStatus::done)
        return QStringLiteral("完成");
    if (tone == DramaStepStatus::rendering)
        return QStringLiteral("渲染中");
    if (tone == DramaStepStatus::failed)
        return QStringLiteral("失败");
    return QStringLiteral("待渲染");
}

QString DramaPageKit::chipTone(const QString& status)
{
    if (status == DramaStepStatus::done || status == DramaStepStatus::rendering || status == DramaStepStatus::failed)
        return status;
    return DramaStepStatus::pending;
}

#include "moc_DramaPageKit.cpp"
