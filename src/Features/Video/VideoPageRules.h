#pragma once

#include "Shared/APIModels/Jobs.h"

#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The five things the video stage can show: no job, a running one, a
/// finished one with its video (or without any), a failed one.
namespace VideoStageState {
Q_NAMESPACE
QML_ELEMENT
enum State { Empty, Active, Playable, Developed, Failed };
Q_ENUM_NS(State)
} // namespace VideoStageState

/// The rules of the video page that need no pixels: layout sizes, which job
/// is on the stage, the texts of the console, the panels, the stage, the
/// action bar and the detail sheet. Pure functions, so that every case is a
/// row of a table.
namespace VideoPage {

/// The page puts the console beside the stage from this width on.
inline constexpr double wideMinWidth = 640;
inline constexpr double filmStripHeight = 76;
inline constexpr int promptLimit = 2000;

extern const QString promptTooLongText;
extern const QString submitFailedText;
extern const QString polishSignInText;
extern const QString polishFailedText;
extern const QString frameFailedText;
extern const QString frameReadFailedText;
extern const QString frameAddedText;
extern const QString frameReferenceAddedText;
extern const QString engineBusyText;
extern const QString refundText;
extern const QString statusHintText;
extern const QString loadFailedText;
extern const QString saveFailedText;
extern const QString savedText;
extern const QString deleteFailedText;
extern const QString publishFailedText;

[[nodiscard]] bool isWide(double width);
/// 0.3 × the page width, at least 360 and at most 400.
[[nodiscard]] double consoleColumnWidth(double width);
/// The player stage in a stage area of `width` × `height` for a job of
/// aspect `ratio` (width over height).
[[nodiscard]] QSizeF stageSize(double width, double height, double ratio);

[[nodiscard]] bool isActiveStatus(const QString& status);

/// One row of the film strip as the selection rule sees it.
struct Row {
    QString id;
    QString status;
    bool operator==(const Row&) const = default;
};

/// The selection after the list went from `previous` to `current`: a job that
/// has just turned "succeeded" (it was listed before, neither "succeeded" nor
/// "failed") takes it, the one nearest the front first; a selection whose job
/// left the list moves to the first job (none for an empty list); otherwise
/// the selection stays. A repeated id counts with its first entry.
[[nodiscard]] std::optional<QString> nextSelection(
    const QList<Row>& previous, const QList<Row>& current, const std::optional<QString>& selected);

// Console ----------------------------------------------------------------------

/// Trimmed of whitespace and line breaks, counted in user-perceived characters.
[[nodiscard]] bool promptTooLong(const QString& prompt);
[[nodiscard]] QString paramsTitle(qint64 duration, const QString& ratio, const QString& resolution);
[[nodiscard]] QString modeTitle(const QString& mode);
[[nodiscard]] QString generateTitle(qint64 estimate);
/// The charge notice's subline parts (before a demo suffix): the engine, the
/// parameters and, for image-to-video, "图生视频".
[[nodiscard]] QStringList chargeNotes(
    const QString& engineLabel, qint64 duration, const QString& ratio, const QString& resolution, const QString& mode);
/// "polish" append: the trimmed prompt, a line break and the text; the text
/// alone when the prompt is blank.
[[nodiscard]] QString appendPolished(const QString& prompt, const QString& text);
/// A data URL of encoded picture bytes: PNG when they carry the PNG signature, else JPEG.
[[nodiscard]] QString imageDataUrl(const QByteArray& bytes);

// Panels -----------------------------------------------------------------------

[[nodiscard]] QString panelTitle(const QString& panel);
[[nodiscard]] QString ratioLabel(const QString& mode);

// Stage -----------------------------------------------------------------------

[[nodiscard]] VideoStageState::State stageState(const std::optional<VideoTask>& task);
/// The failure card's line: the job's error text, or the busy engine text
/// when it has none (an empty text counts as none).
[[nodiscard]] QString failureText(const std::optional<QString>& error);
/// Whether the failure card shows where to look up the engines' state.
[[nodiscard]] bool showsStatusHint(const std::optional<QString>& error);
/// The job's video address by the media rule; invalid when it has none.
[[nodiscard]] QUrl videoUrl(const VideoTask& task);
[[nodiscard]] QUrl posterUrl(const VideoTask& task);

// Action bar and detail sheet ---------------------------------------------------

/// The bar's save button and share link are shown for a succeeded job with a video address.
[[nodiscard]] bool canExport(const VideoTask& task);
/// "tolven-<id>.mp4"; characters that could leave the folder are replaced.
[[nodiscard]] QString exportFileName(const QString& id);

struct DetailRow {
    QString label;
    QString value;
    bool operator==(const DetailRow&) const = default;
};
[[nodiscard]] QList<DetailRow> detailRows(const VideoTask& task);
[[nodiscard]] QString engineLabel(const QString& model);
[[nodiscard]] QString editToast(bool withFrame);

} // namespace VideoPage
