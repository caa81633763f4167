#pragma once

#include "Core/Models/VideoCatalog.h"
#include "Shared/Json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

/// How a video is made: from the prompt alone, or from a first frame.
enum class VideoMode {
    Text2Video, ///< "text2video"; a held first frame still goes out as a reference
    Image2Video, ///< "image2video"; a first frame is required
};

namespace VideoModes {
[[nodiscard]] QString rawValue(VideoMode mode);
/// The mode with exactly this raw value, or none.
[[nodiscard]] std::optional<VideoMode> fromRawValue(const QString& raw);
/// Every mode, in the order the mode picker lists them.
[[nodiscard]] const QList<VideoMode>& allCases();
} // namespace VideoModes

/// The one editable description of the next video request. Pages bind its
/// properties; every setter announces a change only when the value differs.
/// Assigning the engine (`model`) re-checks duration, ratio and resolution
/// against the engine every time, even when the same engine is assigned
/// again; choosing a resolution with `selectResolution` re-checks the
/// duration. Writing the other fields directly checks nothing: what is held
/// is sent.
class VideoDraft : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The video draft is created by the application")
    /// The prompt as typed, untrimmed.
    Q_PROPERTY(QString prompt READ prompt WRITE setPrompt NOTIFY promptChanged)
    /// "text2video" or "image2video"; any other text is ignored.
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    /// Engine id ("seedance-2.5", "seedance-2.0", "minimax-hailuo-2.3"); any
    /// other id is ignored. Every write of a known id runs the engine rule.
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    /// Length in whole seconds.
    Q_PROPERTY(qint64 duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QString ratio READ ratio WRITE setRatio NOTIFY ratioChanged)
    /// A resolution id of the engine ("720p", "1080P", ...).
    Q_PROPERTY(QString resolution READ resolution WRITE setResolution NOTIFY resolutionChanged)
    Q_PROPERTY(bool hasFirstFrame READ hasFirstFrame NOTIFY firstFrameChanged)
    /// The first frame as a data URL (for its thumbnail); empty when none.
    Q_PROPERTY(QString firstFrameDataUrl READ firstFrameDataUrl NOTIFY firstFrameChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting WRITE setIsSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    /// The client's own credit estimate: the engine's rate at the resolution × the duration.
    Q_PROPERTY(qint64 estimatedCredits READ estimatedCredits NOTIFY estimatedCreditsChanged)
    /// The aspect ratios offered with every engine, in order.
    Q_PROPERTY(QStringList ratios READ ratios CONSTANT)

public:
    /// The body of POST /api/video/generate; `firstFrameUrl` is left out when absent.
    struct SubmitBody {
        QString prompt;
        QString model;
        QString mode;
        std::optional<QString> firstFrameUrl;
        qint64 duration = 0;
        QString ratio;
        QString resolution;

        static auto jsonFields()
        {
            using B = SubmitBody;
            return std::tuple { Json::required("prompt", &B::prompt), Json::required("model", &B::model),
                Json::required("mode", &B::mode), Json::optional("firstFrameUrl", &B::firstFrameUrl),
                Json::required("duration", &B::duration), Json::required("ratio", &B::ratio),
                Json::required("resolution", &B::resolution) };
        }

        bool operator==(const SubmitBody&) const = default;
    };

    /// Initial values; a "-demoPrompt <text>" launch argument fills the prompt.
    explicit VideoDraft(QObject* parent = nullptr);

    /// Reads the start-up prompt from these launch arguments (the program
    /// first) instead of the process's: the prompt becomes what they give, or
    /// "" when they give none. For tests.
    void setLaunchArguments(const QStringList& arguments);

    [[nodiscard]] static const QStringList& ratios();

    [[nodiscard]] QString prompt() const { return m_prompt; }
    void setPrompt(const QString& prompt);
    [[nodiscard]] VideoMode videoMode() const { return m_mode; }
    void setVideoMode(VideoMode mode);
    [[nodiscard]] QString mode() const { return VideoModes::rawValue(m_mode); }
    void setMode(const QString& raw);
    /// The engine (the `model` field).
    [[nodiscard]] NRVideoModel engine() const { return m_model; }
    /// Stores the engine, then runs the engine rule, equal engine or not.
    void setEngine(NRVideoModel model);
    [[nodiscard]] QString model() const { return m_model.rawValue(); }
    void setModel(const QString& engineId);
    [[nodiscard]] qint64 duration() const { return m_duration; }
    void setDuration(qint64 seconds);
    [[nodiscard]] QString ratio() const { return m_ratio; }
    void setRatio(const QString& ratio);
    [[nodiscard]] QString resolution() const { return m_resolution; }
    void setResolution(const QString& resolution);
    /// The first frame's encoded bytes (JPEG, or PNG for a picture with transparency).
    [[nodiscard]] const std::optional<QByteArray>& firstFrame() const { return m_firstFrame; }
    void setFirstFrame(const std::optional<QByteArray>& bytes);
    Q_INVOKABLE void clearFirstFrame() { setFirstFrame(std::nullopt); }
    [[nodiscard]] bool hasFirstFrame() const { return m_firstFrame.has_value(); }
    [[nodiscard]] QString firstFrameDataUrl() const;
    [[nodiscard]] bool isSubmitting() const { return m_isSubmitting; }
    void setIsSubmitting(bool on);

    /// Chooses a resolution (unchecked) and, when the engine does not allow
    /// it at the current duration, goes back to the engine's default duration.
    Q_INVOKABLE void selectResolution(const QString& id);
    /// A trimmed prompt, a first frame when the mode needs one, and no submit running.
    [[nodiscard]] bool canSubmit() const;
    [[nodiscard]] qint64 estimatedCredits() const;
    /// The request body of the draft as it is now; changes nothing.
    [[nodiscard]] SubmitBody makeSubmitBody() const;
    /// Loads an earlier job's parameters for editing: the prompt as given, the
    /// engine when `modelRaw` names one, then each value the engine accepts;
    /// the first frame as given (none clears it) and always text-to-video, so
    /// that a given frame goes out as a reference until the user switches mode.
    void prefillEdit(const QString& prompt, const std::optional<QString>& modelRaw, qint64 duration,
        const std::optional<QString>& ratio, const std::optional<QString>& resolution,
        const std::optional<QByteArray>& firstFrame);

Q_SIGNALS:
    void promptChanged();
    void modeChanged();
    void modelChanged();
    void durationChanged();
    void ratioChanged();
    void resolutionChanged();
    void firstFrameChanged();
    void isSubmittingChanged();
    void canSubmitChanged();
    void estimatedCreditsChanged();

private:
    /// Keeps duration, ratio and resolution within what the engine offers.
    void coerceParams();
    /// Announces `canSubmit` and `estimatedCredits` when a write moved them.
    void updateDerived();

    QString m_prompt;
    VideoMode m_mode = VideoMode::Text2Video;
    NRVideoModel m_model = NRVideoModel::seedance25;
    qint64 m_duration = 5;
    QString m_ratio = QStringLiteral("16:9");
    QString m_resolution = QStringLiteral("720p");
    std::optional<QByteArray> m_firstFrame;
    bool m_isSubmitting = false;
    bool m_canSubmit = false;
    qint64 m_estimate = 0;
};
