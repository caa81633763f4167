/*
 * Adapts the stage rules of VideoPage to QML, where a job arrives as a QVariant. Each rule method
 * unwraps the value through taskOf() and passes the job, or its absence, to the rule of the same
 * name. Nothing is stored between calls.
 */
#include "Features/Video/VideoStageKit.h"

#include "Features/Video/VideoPageRules.h"

namespace {
// Tests for the exact type instead of trying a conversion, so null, undefined or a plain map with
// the same fields all count as no job.
std::optional<VideoTask> taskOf(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<VideoTask>())
        return value.value<VideoTask>();
    return std::nullopt;
}
} // namespace

int VideoStageKit::stageState(const QVariant& task)
{
    return int(VideoPage::stageState(taskOf(task)));
}

QString VideoStageKit::failureText(const QVariant& task)
{
    const std::optional<VideoTask> t = taskOf(task);
    // No job and a job without an error text look the same to the rule: both pass nullopt.
    return VideoPage::failureText(t ? t->error : std::nullopt);
}

bool VideoStageKit::showsStatusHint(const QVariant& task)
{
    const std::optional<VideoTask> t = taskOf(task);
    return VideoPage::showsStatusHint(t ? t->error : std::nullopt);
}

QUrl VideoStageKit::videoUrl(const QVariant& task)
{
    const std::optional<VideoTask> t = taskOf(task);
    return t ? VideoPage::videoUrl(*t) : QUrl();
}

QUrl VideoStageKit::posterUrl(const QVariant& task)
{
    const std::optional<VideoTask> t = taskOf(task);
    return t ? VideoPage::posterUrl(*t) : QUrl();
}

QVariant VideoStageKit::sample(const QString& status, const QString& videoUrl, const QVariant& error, bool demo)
{
    VideoTask t;
    // The id depends on the status alone, so two samples with the status "failed" share the id
    // "sample-failed".
    t.id = QStringLiteral("sample-") + status;
    t.status = status;
    t.model = QStringLiteral("seedance-2.5");
    t.prompt = QStringLiteral("雪山日出延时，云海翻涌");
    t.mode = QStringLiteral("text2video");
    t.duration = 5;
    t.ratio = QStringLiteral("16:9");
    t.resolution = QStringLiteral("720p");
    t.creditsCost = 225;
    t.createdAt = QStringLiteral("2026-01-05T06:30:00Z");
    if (!videoUrl.isEmpty())
        t.videoUrl = videoUrl;
    // The default argument is an invalid variant and QML's null a null one; either way the error
    // stays unset instead of becoming an empty text.
    if (error.isValid() && !error.isNull())
        t.error = error.toString();
    if (demo)
        t.demo = true;
    return QVariant::fromValue(t);
}

#include "moc_VideoStageKit.cpp"
