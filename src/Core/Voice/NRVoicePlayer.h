#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QAudioOutput;
class QJSEngine;
class QMediaPlayer;
class QQmlEngine;

/// Plays one voice clip at a time for the chat's voice bubbles.
class NRVoicePlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString playingFile READ playingFile NOTIFY playingFileChanged)

public:
    // No default argument: QML must take the shared instance through create().
    explicit NRVoicePlayer(QObject* parent);
    ~NRVoicePlayer() override;

    static NRVoicePlayer& shared();
    static NRVoicePlayer* create(QQmlEngine*, QJSEngine*);

    /// The clip playing, or empty when nothing plays.
    [[nodiscard]] QString playingFile() const { return m_playingFile; }

    /// Stops what plays and plays the named clip; a missing clip is reported
    /// with a toast, a clip that cannot be played returns to idle.
    Q_INVOKABLE void play(const QString& fileName);
    Q_INVOKABLE void stop();
    /// What a bubble's tap does: stop its own clip, else play it.
    Q_INVOKABLE void toggle(const QString& fileName);

Q_SIGNALS:
    void playingFileChanged();

private:
    void setPlayingFile(const QString& name);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QString m_playingFile;
};
