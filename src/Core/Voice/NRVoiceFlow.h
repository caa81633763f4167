#pragma once

#include "Core/Voice/NRVoiceRecorder.h"

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

/// The controller of one hold-to-talk input: turns press, drag and release
/// into calls on its recorder and decides at the release whether the
/// recording is sent, turned into text, offered for confirmation or dropped.
class NRVoiceFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(NRVoiceResult confirmResult READ confirmResult NOTIFY stepChanged)
    Q_PROPERTY(NRVoiceRecorder* recorder READ recorder CONSTANT)
    Q_PROPERTY(bool permissionDenied READ permissionDenied WRITE setPermissionDenied NOTIFY permissionDeniedChanged)
    Q_PROPERTY(bool directFinish READ directFinish WRITE setDirectFinish NOTIFY settingsChanged)
    Q_PROPERTY(bool twoZoneMode READ twoZoneMode WRITE setTwoZoneMode NOTIFY settingsChanged)
    Q_PROPERTY(QRectF cancelZoneFrame READ cancelZoneFrame WRITE setCancelZoneFrame NOTIFY zoneFramesChanged)
    Q_PROPERTY(
        QRectF transcribeZoneFrame READ transcribeZoneFrame WRITE setTranscribeZoneFrame NOTIFY zoneFramesChanged)

public:
    enum class Step { Idle, Starting, Recording, Confirm };
    Q_ENUM(Step)

    explicit NRVoiceFlow(QObject* parent = nullptr);

    [[nodiscard]] Step step() const { return m_step; }
    [[nodiscard]] NRVoiceResult confirmResult() const { return m_confirm; }
    [[nodiscard]] NRVoiceRecorder* recorder() const { return m_recorder; }
    [[nodiscard]] bool permissionDenied() const { return m_permissionDenied; }
    void setPermissionDenied(bool denied);
    [[nodiscard]] bool directFinish() const { return m_directFinish; }
    void setDirectFinish(bool on);
    [[nodiscard]] bool twoZoneMode() const { return m_twoZoneMode; }
    void setTwoZoneMode(bool on);
    [[nodiscard]] QRectF cancelZoneFrame() const { return m_cancelZone; }
    void setCancelZoneFrame(const QRectF& frame);
    [[nodiscard]] QRectF transcribeZoneFrame() const { return m_transcribeZone; }
    void setTranscribeZoneFrame(const QRectF& frame);
    /// A press is starting or recording: the recording overlay shows.
    [[nodiscard]] bool pressActive() const { return m_step == Step::Starting || m_step == Step::Recording; }
    /// A start of an earlier press has not returned yet.
    [[nodiscard]] bool startPending() const { return m_startPending; }

    /// The press began. Refused unless idle with no start pending, so the
    /// microphone never runs while the flow is idle.
    Q_INVOKABLE void beginPress();
    /// The held press moved; scene coordinates, translation from the press point.
    Q_INVOKABLE void updateDrag(QPointF location, QPointF translation);
    /// The press ended, or the recorder reached its limit.
    Q_INVOKABLE void endPress();
    /// The host ends a confirm step; `discardClip` deletes the recording.
    Q_INVOKABLE void endConfirm(bool discardClip);

Q_SIGNALS:
    void stepChanged();
    void permissionDeniedChanged();
    void settingsChanged();
    void zoneFramesChanged();
    /// A finished recording is to be sent as a voice message (its clip is kept).
    void sendVoice(const NRVoiceResult& result);
    /// A finished recording is to be used as text (its clip is already deleted).
    void transcribeToText(const QString& text);

private:
    QCoro::Task<> runStart();
    void setStep(Step step, NRVoiceResult confirm = {});
    void setStartPending(bool pending);

    Step m_step = Step::Idle;
    NRVoiceResult m_confirm;
    NRVoiceRecorder* m_recorder;
    bool m_permissionDenied = false;
    bool m_directFinish = false;
    bool m_twoZoneMode = false;
    QRectF m_cancelZone;
    QRectF m_transcribeZone;
    bool m_releaseBeforeStart = false;
    bool m_startPending = false;
};
