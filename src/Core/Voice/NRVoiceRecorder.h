#pragma once

#include "Core/Voice/NRVoiceStore.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class ClipWriter;
class LiveRecognition;
struct AudioBuffer;

/// Captures one hold-to-talk utterance at a time: the clip file, live text,
/// a 28-bar level meter, the elapsed clock with its 60 s cap and the drop
/// zone the pointer is over. State lives on the main thread; the capture
/// thread only reaches the open route under the sink's lock.
class NRVoiceRecorder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its NRVoiceFlow")

    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QList<qreal> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(bool willCancel READ willCancel NOTIFY gestureChanged)
    Q_PROPERTY(bool willTranscribe READ willTranscribe NOTIFY gestureChanged)
    Q_PROPERTY(ArmedAction armedAction READ armedAction NOTIFY gestureChanged)
    Q_PROPERTY(bool zoneEngaged READ zoneEngaged NOTIFY gestureChanged)

public:
    enum class Phase { Idle, Recording };
    Q_ENUM(Phase)
    enum class ArmedAction { Send, Transcribe, Cancel };
    Q_ENUM(ArmedAction)

    struct FinishOutcome {
        enum Kind { Recorded, TooShort, NotRecording };
        Kind kind = NotRecording;
        NRVoiceResult result;
    };

    static constexpr int kLevelCount = 28;
    static constexpr qreal kFloorLevel = 0.07;
    static constexpr double kLimitSeconds = 60.0;
    static constexpr double kMinimumSeconds = 0.6;
    static constexpr int kTickMs = 90;

    explicit NRVoiceRecorder(QObject* parent = nullptr);
    ~NRVoiceRecorder() override;

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] const QList<qreal>& levels() const { return m_levels; }
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    [[nodiscard]] QString transcript() const { return m_transcript; }
    [[nodiscard]] bool willCancel() const { return m_armed == ArmedAction::Cancel; }
    [[nodiscard]] bool willTranscribe() const { return m_armed == ArmedAction::Transcribe; }
    [[nodiscard]] ArmedAction armedAction() const { return m_armed; }
    [[nodiscard]] bool zoneEngaged() const { return m_zoneEngaged; }
    [[nodiscard]] QString fileName() const { return m_fileName; }
    [[nodiscard]] bool pressMarked() const { return m_startedAtMs.has_value(); }
    [[nodiscard]] bool startPending() const { return m_startPending; }

    /// Called by the clock once when `elapsed` reaches 60 s.
    std::function<void()> onAutoFinish;

    /// Marks a press and starts the clock.
    Q_INVOKABLE void beginPressMark();
    /// Prepares the capture ahead of a press. Asks nothing here (no prompts exist).
    Q_INVOKABLE void prewarm(bool requestPermission);
    /// Starts recording; true when recording. A start while recording or while
    /// another start is pending is refused; a failed start removes its clip,
    /// stops the clock and clears the press mark.
    QCoro::Task<bool> start();
    /// Single-zone gesture: the vertical drag in points, upward negative.
    Q_INVOKABLE void setCancelCandidate(qreal translation);
    /// Two-zone gesture; all geometry in one (scene) coordinate space.
    Q_INVOKABLE void setTwoZoneCandidate(
        QPointF location, QPointF translation, QRectF cancelFrame, QRectF transcribeFrame);
    FinishOutcome finish();
    /// Ends a recording and deletes its clip; nothing when idle.
    void discard();
    /// Lets the input go when nothing is pending.
    Q_INVOKABLE void releaseWarmSession();

    static qreal rmsLevel(const AudioBuffer& buffer);
    static bool circleHit(const QRectF& rect, const QPointF& point, qreal tolerance);

Q_SIGNALS:
    void phaseChanged();
    void levelsChanged();
    void elapsedChanged();
    void transcriptChanged();
    void gestureChanged();

private:
    struct RequestBox;
    struct Route;
    struct TapSink;

    void startTicker();
    QCoro::Task<> runTicker(CancelToken token);
    bool warmCapture();
    std::shared_ptr<ClipWriter> teardown();
    void failStart(const std::shared_ptr<ClipWriter>& writer, const QString& fileName);
    void appendLevel(qreal level);
    void setStartPending(bool pending);
    void setPhase(Phase phase);
    void setElapsed(double seconds);
    void setTranscript(const QString& text);
    void setGesture(ArmedAction armed, bool engaged);
    [[nodiscard]] double secondsSinceMark() const;

    Phase m_phase = Phase::Idle;
    QList<qreal> m_levels;
    double m_elapsed = 0;
    QString m_transcript;
    ArmedAction m_armed = ArmedAction::Send;
    bool m_zoneEngaged = false;

    QString m_fileName;
    std::optional<qint64> m_startedAtMs;
    CancelSource m_ticker;
    bool m_startPending = false;
    // Taken by each start; ended by the recording's end and by a failed start.
    LatestReply m_recordings;
    std::unique_ptr<AudioCapture> m_capture;
    bool m_captureRunning = false;
    std::shared_ptr<ClipWriter> m_writer;
    std::shared_ptr<RequestBox> m_requestBox;
    std::shared_ptr<TapSink> m_tapSink;
};
