#pragma once

// The model under the media stage: one job (`Generation`) becomes a row of
// frames, one per picture it makes, and each frame is drawn by its stage state.

#include "Shared/APIModels/Jobs.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// The four things a stage can show, in this order.
namespace StageState {
Q_NAMESPACE
QML_ELEMENT
enum State { Active, Failed, Developed, Empty };
Q_ENUM_NS(State)
} // namespace StageState

/// One frame of a job: the job as it was when the frames were derived and
/// which of its pictures this frame stands for. A default-constructed frame
/// (empty id) stands for "no frame" in QML, where optionals do not exist.
struct StageFrame {
    Q_GADGET
    QML_VALUE_TYPE(stageFrame)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(Generation gen MEMBER gen)
    Q_PROPERTY(int imageIndex MEMBER imageIndex)
    Q_PROPERTY(bool isNull READ isNull)
    // As an int: QML compares it with the StageState enumerators.
    Q_PROPERTY(int state READ stateValue)
    Q_PROPERTY(QVariant imagePath READ imagePathValue)
    Q_PROPERTY(QUrl pictureUrl READ pictureUrl)
    Q_PROPERTY(bool isDemoPlaceholder READ isDemoPlaceholder)
    Q_PROPERTY(QString placeholderPrompt READ placeholderPrompt)
    Q_PROPERTY(QString statusCaption READ statusCaption)
    Q_PROPERTY(QString failureText READ failureText)
    Q_PROPERTY(bool showsEngineStatusHint READ showsEngineStatusHint)
public:
    QString id;
    Generation gen;
    int imageIndex = 0;
    /// The job is one of our own fixtures, whose pictures are local files.
    /// Jobs from the service never are: their "file:" locations load nothing.
    bool localFixture = false;

    [[nodiscard]] bool isNull() const { return id.isEmpty(); }
    /// The stage state of this frame; `Empty` for the null frame.
    [[nodiscard]] StageState::State state() const;
    [[nodiscard]] int stateValue() const { return int(state()); }
    /// The path or URL of this frame's own picture: only a succeeded job's
    /// picture at `imageIndex`.
    [[nodiscard]] std::optional<QString> imagePath() const;
    [[nodiscard]] QVariant imagePathValue() const;
    /// Where the stage and the strip load this frame's picture from: its own
    /// picture, else the job's thumbnail, resolved against the service.
    /// Invalid when there is nothing to load (the views show a placeholder).
    [[nodiscard]] QUrl pictureUrl() const;
    /// A demonstration job that carries no pictures: each frame draws a
    /// placeholder of its own.
    [[nodiscard]] bool isDemoPlaceholder() const;
    /// The prompt the placeholder art is coloured from: for a demonstration
    /// frame the prompt, "·" and the index, so sibling frames differ.
    [[nodiscard]] QString placeholderPrompt() const;
    [[nodiscard]] QString statusCaption() const;
    /// The failed job's error, or the engine-busy text when it has none
    /// (an empty error counts as none).
    [[nodiscard]] QString failureText() const;
    /// Whether the failed stage points at the service status page.
    [[nodiscard]] bool showsEngineStatusHint() const;

    bool operator==(const StageFrame&) const = default;
};

/// The frames of one job, in picture order.
[[nodiscard]] QList<StageFrame> stageFrames(const Generation& job);
/// The frames of every job, concatenated in list order.
[[nodiscard]] QList<StageFrame> stageFrames(const QList<Generation>& jobs);

/// The stage state of an optional frame.
[[nodiscard]] StageState::State stageState(const std::optional<StageFrame>& frame);

/// The monospaced caption for a job status ("succeeded" reads "DEVELOPED").
[[nodiscard]] QString stageMonoStatus(const QString& status);

/// Demo jobs that never got pictures are drawn as one placeholder per
/// requested picture; a count from the service is not trusted beyond this.
inline constexpr int maxDemoFrames = 16;

/// Built-in sample prompts offered by empty stages.
namespace NRInspireSpells {
[[nodiscard]] const QStringList& all();
[[nodiscard]] const QStringList& videoAll();
/// A prompt of `all`, chosen uniformly, never equal to `excluding`.
[[nodiscard]] QString random(const std::optional<QString>& excluding = std::nullopt);
[[nodiscard]] QString randomVideo(const std::optional<QString>& excluding = std::nullopt);
} // namespace NRInspireSpells
