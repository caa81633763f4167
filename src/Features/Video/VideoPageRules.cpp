/*
 * Decides what the video page shows and allows: its texts, its sizes, the selection after a list
 * update, the stage's state and what can be exported. The functions work on their arguments and
 * keep no state between calls, so callers may use them in any order. Several build on one another:
 * stageState() and canExport() both rest on videoUrl(), and the detail rows reuse the title
 * functions.
 */
#include "Features/Video/VideoPageRules.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Models/EngineFailure.h"
#include "Features/Create/CreateConsole.h" // the prompt length rule the image page counts by too
#include "Shared/MediaLocation.h"
#include "Shared/NRFormat.h"

#include <QHash>

#include <algorithm>

namespace VideoPage {

// The limit is written out in this text, so it has to change together with promptLimit, which
// promptTooLong() tests.
const QString promptTooLongText = QStringLiteral("prompt 超长（上限 2000 字符），请精简后重试");
const QString submitFailedText = QStringLiteral("提交失败，请重试");
const QString polishSignInText = QStringLiteral("登录后可使用咒语优化");
const QString polishFailedText = QStringLiteral("优化失败，请稍后重试");
const QString frameFailedText = QStringLiteral("首帧图处理失败，请换一张试试");
const QString frameReadFailedText = QStringLiteral("首帧图读取失败，请换一张试试");
const QString frameAddedText = QStringLiteral("已添加首帧图");
// Quotes the title that panelTitle() gives for "mode"; the two must stay the same.
const QString frameReferenceAddedText = QStringLiteral("已添加首帧参考图（「生成方式」面板可移除）");
const QString engineBusyText = QStringLiteral("引擎繁忙，请稍后重试");
const QString refundText = QStringLiteral("冻结积分已退回账户");
const QString statusHintText = QStringLiteral("引擎状态可在「我的 › 设置 › 服务状态」查看");
const QString loadFailedText = QStringLiteral("视频加载失败，请检查网络");
const QString saveFailedText = QStringLiteral("保存失败，请重试");
const QString savedText = QStringLiteral("已保存到文件");
const QString deleteFailedText = QStringLiteral("删除失败，请检查网络后重试");
const QString publishFailedText = QStringLiteral("操作失败，请检查网络后重试");

bool isWide(double width)
{
    return width >= wideMinWidth;
}

double consoleColumnWidth(double width)
{
    // Three tenths of the width, held between 360 and 400: 1000 gives 360, 1300 gives 390 and 1500
    // gives 400.
    return std::min(400.0, std::max(360.0, 0.3 * width));
}

QSizeF stageSize(double width, double height, double ratio)
{
    // Written as a negation so that NaN is caught along with zero and negative ratios; infinity
    // needs the second test.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 16.0 / 9.0;
    const double available = height - filmStripHeight - 56 - 12;
    // A negative width (a page not laid out yet) gives an empty stage, never a negative one.
    const double maxWidth = std::max(0.0, std::min(width - 32, 620.0));
    // The width is tried first. A page 1000 wide gives 620, and at 16:9 a height of 348.75, which
    // is used if it fits.
    if (maxWidth / ratio <= available)
        return { maxWidth, maxWidth / ratio };
    // Otherwise the height leads: with 500 available, a 9:16 video becomes 281.25 by 500. The
    // height does not go below 160, even when less is available.
    const double h = std::max(available, 160.0);
    return { h * ratio, h };
}

bool isActiveStatus(const QString& status)
{
    return status == QLatin1String("queued") || status == QLatin1String("processing");
}

// A job that has just succeeded takes the selection, even from another job that is still listed.
// With a processing and b succeeded before, and both succeeded now, a selection of b moves to a.
// If several finish together, the first in the current order wins.
std::optional<QString> nextSelection(
    const QList<Row>& previous, const QList<Row>& current, const std::optional<QString>& selected)
{
    QHash<QString, QString> before;
    before.reserve(previous.size());
    for (const Row& row : previous) {
        // With a repeated id the first row counts; a plain insert would keep the last.
        if (!before.contains(row.id))
            before.insert(row.id, row.status);
    }
    for (const Row& row : current) {
        if (row.status != QLatin1String("succeeded"))
            continue;
        const auto it = before.constFind(row.id);
        // A job that was not listed before has not just finished, so the first load of old
        // successes does not move the selection.
        if (it == before.cend())
            continue;
        if (*it != QLatin1String("succeeded") && *it != QLatin1String("failed"))
            return row.id;
    }
    // A selected job that has left the list gives way to the first one, or to none when the list
    // is empty. No selection stays no selection here.
    if (selected) {
        const bool listed
            = std::any_of(current.cbegin(), current.cend(), [&](const Row& row) { return row.id == *selected; });
        if (!listed)
            return current.isEmpty() ? std::nullopt : std::optional<QString>(current.first().id);
    }
    return selected;
}

bool promptTooLong(const QString& prompt)
{
    // Counts graphemes, so an emoji made of several code points is one character. Surrounding
    // blanks are free, and a prompt exactly at the limit passes.
    return CreateConsole::graphemeCount(prompt.trimmed()) > promptLimit;
}

QString paramsTitle(qint64 duration, const QString& ratio, const QString& resolution)
{
    // Ratio and resolution are filled in by one call, so a percent sign in the ratio is not taken
    // for a place marker. 5, 16:9 and 720p give "5s · 16:9 · 720p".
    return QStringLiteral("%1s · %2 · %3").arg(duration).arg(ratio, resolution);
}

QString modeTitle(const QString& mode)
{
    // Any other mode, an empty one included, reads as text to video; detailRows() relies on this
    // for a job without a mode.
    return mode == QLatin1String("image2video") ? QStringLiteral("图生视频") : QStringLiteral("文生视频");
}

QString generateTitle(qint64 estimate)
{
    return QStringLiteral("生成 · %1 积分").arg(estimate);
}

QStringList chargeNotes(
    const QString& engineLabel, qint64 duration, const QString& ratio, const QString& resolution, const QString& mode)
{
    QStringList parts { engineLabel, paramsTitle(duration, ratio, resolution) };
    if (mode == QLatin1String("image2video"))
        parts << QStringLiteral("图生视频");
    return parts;
}

QString appendPolished(const QString& prompt, const QString& text)
{
    // Only the old prompt is trimmed. A blank one is replaced outright, so the result does not
    // begin with an empty line.
    const QString base = prompt.trimmed();
    return base.isEmpty() ? text : base + QLatin1Char('\n') + text;
}

QString imageDataUrl(const QByteArray& bytes)
{
    // The type is read from the first four bytes. Nothing is converted, so whatever is not PNG is
    // labelled JPEG, and the caller should pass one of the two.
    const bool png = bytes.startsWith(QByteArray("\x89PNG", 4));
    return QStringLiteral("data:image/") + (png ? QStringLiteral("png") : QStringLiteral("jpeg"))
        + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

QString panelTitle(const QString& panel)
{
    if (panel == QLatin1String("mode"))
        return QStringLiteral("生成方式");
    if (panel == QLatin1String("model"))
        return QStringLiteral("引擎");
    if (panel == QLatin1String("params"))
        return QStringLiteral("参数");
    return {};
}

QString ratioLabel(const QString& mode)
{
    return mode == QLatin1String("image2video") ? QStringLiteral("比例（跟随首帧图）") : QStringLiteral("比例");
}

QUrl videoUrl(const VideoTask& task)
{
    // An address that does not resolve to a web location gives an invalid QUrl, which stageState()
    // and canExport() test for.
    const MediaLocation location = MediaLocation::resolve(task.videoUrl);
    return location.kind() == MediaLocation::Kind::Web ? location.url() : QUrl();
}

QUrl posterUrl(const VideoTask& task)
{
    const MediaLocation location = MediaLocation::resolve(task.thumbUrl);
    return location.kind() == MediaLocation::Kind::Web ? location.url() : QUrl();
}

VideoStageState::State stageState(const std::optional<VideoTask>& task)
{
    // The order matters: Failed is what remains, so an unknown status ends up there too. A success
    // without a web address is Developed, not Playable.
    if (!task)
        return VideoStageState::Empty;
    if (isActiveStatus(task->status))
        return VideoStageState::Active;
    if (task->status == QLatin1String("succeeded"))
        return videoUrl(*task).isValid() ? VideoStageState::Playable : VideoStageState::Developed;
    return VideoStageState::Failed;
}

QString failureText(const std::optional<QString>& error)
{
    return error && !error->isEmpty() ? *error : engineBusyText;
}

bool showsStatusHint(const std::optional<QString>& error)
{
    return nrIsLikelyEngineFailure(error);
}

bool canExport(const VideoTask& task)
{
    return task.status == QLatin1String("succeeded") && videoUrl(task).isValid();
}

QString exportFileName(const QString& id)
{
    // The id comes from the service: it names a file in the shared temporary
    // folder, so nothing in it may reach another folder or hide the file.
    QString safe;
    safe.reserve(id.size());
    for (const QChar c : id) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('-') || c == QLatin1Char('_');
        // Replaced one UTF-16 unit at a time, so "a/../b" becomes "tolven-a____b.mp4". Different
        // ids can therefore share a name, which does no harm because a save has a folder of its
        // own.
        safe += plain ? c : QLatin1Char('_');
    }
    return QStringLiteral("tolven-") + safe + QStringLiteral(".mp4");
}

QString engineLabel(const QString& model)
{
    return brandedModelName(model);
}

QList<DetailRow> detailRows(const VideoTask& task)
{
    QList<DetailRow> rows;
    rows << DetailRow { QStringLiteral("引擎"), engineLabel(task.model) };
    rows << DetailRow { QStringLiteral("方式"), modeTitle(task.mode.value_or(QString())) };
    rows << DetailRow { QStringLiteral("参数"), paramsTitle(task.duration, task.ratio, task.resolution) };
    // Tests for presence, not for the amount: a cost of 0 still gets its row.
    if (task.creditsCost)
        rows << DetailRow { QStringLiteral("积分"), QString::number(*task.creditsCost) };
    if (task.demo.value_or(false))
        rows << DetailRow { QStringLiteral("模式"), QStringLiteral("演示（占位成片）") };
    if (task.createdAt)
        rows << DetailRow { QStringLiteral("时间"), NRFormat::formatTime(*task.createdAt) };
    if (task.error && !task.error->isEmpty())
        rows << DetailRow { QStringLiteral("失败原因"), *task.error };
    return rows;
}

QString editToast(bool withFrame)
{
    return withFrame ? QStringLiteral("已载入原提示词与首帧，修改后重新生成")
                     : QStringLiteral("已载入原提示词，修改后重新生成");
}

} // namespace VideoPage

#include "moc_VideoPageRules.cpp"
