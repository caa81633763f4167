#pragma once

#include "Core/Voice/NRVoiceFlow.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class CopilotPageController;

/// The assistant page's voice input: owns the page's hold-to-talk flow (one
/// per visit), the composer's voice mode, and what a finished recording does
/// (sent as a voice message, or put into the composer as text).
class CopilotVoiceHost : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(CopilotPageController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(NRVoiceFlow* flow READ flow CONSTANT)
    Q_PROPERTY(bool voiceInputMode READ voiceInputMode NOTIFY voiceInputModeChanged)
    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY overlayVisibleChanged)

public:
    explicit CopilotVoiceHost(QObject* parent = nullptr);

    [[nodiscard]] CopilotPageController* controller() const { return m_controller; }
    void setController(CopilotPageController* controller);
    [[nodiscard]] NRVoiceFlow* flow() const { return m_flow; }
    [[nodiscard]] bool voiceInputMode() const { return m_voiceInputMode; }
    /// The recording overlay shows while a press starts or records.
    [[nodiscard]] bool overlayVisible() const;

    /// The page came on screen: finish at release, the two-zone overlay, a warm recorder.
    Q_INVOKABLE void appear();
    /// The page left the screen.
    Q_INVOKABLE void disappear();
    /// The composer's voice toggle.
    Q_INVOKABLE void toggleVoiceMode();
    /// A finished recording goes out as a voice message.
    void sendVoiceResult(const NRVoiceResult& result);
    /// The recognised text of a recording replaces the composer's text.
    void useTranscribedText(const QString& text);

Q_SIGNALS:
    void controllerChanged();
    void voiceInputModeChanged();
    void overlayVisibleChanged();

private:
    void setVoiceInputMode(bool on);

    QPointer<CopilotPageController> m_controller;
    NRVoiceFlow* m_flow;
    bool m_voiceInputMode = false;
};

/// What a voice message's row shows under its bubble.
class CopilotVoiceRows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    /// The stored transcription; else nothing for the placeholder of a voice
    /// message sent without words; else the message's text.
    Q_INVOKABLE static QString transcriptOf(const QString& content, const QVariant& storedTranscript);
};
