/*
 * Computes the values shown for a drama project from its shots, and holds the fixed choice lists
 * and labels. The shot-based methods read an absent shot list as zero, false, nothing or null, so
 * callers need no check of their own. Nothing is cached: each call walks the list again and leaves
 * the project unchanged.
 */
#include "Shared/APIModels/Drama.h"

#include <algorithm>

bool DramaShot::isRendering() const
{
    // The voice status may be absent, so its presence is tested before it is dereferenced; an
    // absent one counts as not rendering.
    return frameStatus == DramaStepStatus::rendering || videoStatus == DramaStepStatus::rendering
        || (voiceStatus && *voiceStatus == DramaStepStatus::rendering);
}

bool DramaProject::anyRendering() const
{
    if (!shots)
        return false;
    return std::any_of(shots->cbegin(), shots->cend(), [](const DramaShot& s) { return s.isRendering(); });
}

std::optional<QString> DramaProject::coverFrameUrl() const
{
    if (!shots)
        return std::nullopt;
    // Follows the list as it stands; the shots' `order` numbers are not consulted.
    for (const DramaShot& shot : *shots) {
        if (shot.frameUrl)
            return shot.frameUrl;
    }
    return std::nullopt;
}

qint64 DramaProject::frameDoneCount() const
{
    if (!shots)
        return 0;
    return std::count_if(
        shots->cbegin(), shots->cend(), [](const DramaShot& s) { return s.frameStatus == DramaStepStatus::done; });
}

qint64 DramaProject::videoDoneCount() const
{
    if (!shots)
        return 0;
    return std::count_if(
        shots->cbegin(), shots->cend(), [](const DramaShot& s) { return s.videoStatus == DramaStepStatus::done; });
}

bool DramaProject::allVideoDone() const
{
    // Without the emptiness test a project with no shots would pass as finished, because 0 done
    // equals a size of 0. With 3 shots and 2 done videos, 2 == 3 fails.
    return shots && !shots->isEmpty() && videoDoneCount() == shots->size();
}

QString DramaProject::statusLabel() const
{
    return DramaCatalog::statusLabel(status);
}

DramaProject DramaProject::replacing(
    const std::optional<QString>& newStatus, const std::optional<QString>& newEpisodeUrl) const
{
    DramaProject copy = *this;
    if (newStatus)
        copy.status = *newStatus;
    // An empty address keeps the old one, so this method can't clear `episodeUrl`: "done" with an
    // empty text changes the status only.
    if (newEpisodeUrl && !newEpisodeUrl->isEmpty())
        copy.episodeUrl = newEpisodeUrl;
    return copy;
}

QVariant DramaProject::shotsValue() const
{
    // A variant holding a null pointer reaches QML as null, whereas a default-built QVariant would
    // arrive as undefined.
    if (!shots)
        return QVariant::fromValue(nullptr);
    return ModelSupport::listValue(*shots);
}

namespace DramaCatalog {

const QStringList& styles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList list { QStringLiteral("日系动画"), QStringLiteral("国风水墨"), QStringLiteral("写实电影"),
        QStringLiteral("赛博朋克"), QStringLiteral("像素风") };
    return list;
}

const QList<QPair<QString, QString>>& voicePresets()
{
    static const QList<QPair<QString, QString>> list { { QStringLiteral("narrator"), QStringLiteral("旁白") },
        { QStringLiteral("female_young"), QStringLiteral("青年女") },
        { QStringLiteral("male_young"), QStringLiteral("青年男") },
        { QStringLiteral("male_deep"), QStringLiteral("低沉男") } };
    return list;
}

const QList<qint64>& episodeSecOptions()
{
    static const QList<qint64> list { 5, 10 };
    return list;
}

QString statusLabel(const QString& status)
{
    if (status == u"draft")
        return QStringLiteral("草稿");
    if (status == u"boarding")
        return QStringLiteral("分镜就绪");
    if (status == u"shooting")
        return QStringLiteral("拍摄中");
    if (status == u"done")
        return QStringLiteral("已完成");
    return status;
}

QString voiceLabel(const QString& presetId)
{
    for (const auto& [id, label] : voicePresets()) {
        if (id == presetId)
            return label;
    }
    return QStringLiteral("旁白");
}

} // namespace DramaCatalog

#include "moc_Drama.cpp"
