/*
 * Plays one clip at a time through a media player made afresh for each playback. `m_player` is the
 * current player, and callbacks of an earlier one are recognised by comparing with it and ignored.
 * `m_playingFile` is what the views follow: play() sets it, and stop(), which play() also calls
 * first, clears it. The end of a clip and a playback error both lead to stop() by way of the event
 * loop.
 */
#include "Core/Voice/NRVoicePlayer.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Voice/AudioCapture.h"
#include "Core/Voice/NRVoiceStore.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QUrl>

NRVoicePlayer::NRVoicePlayer(QObject* parent)
    : QObject(parent)
{
}

NRVoicePlayer::~NRVoicePlayer()
{
    stop();
}

NRVoicePlayer& NRVoicePlayer::shared()
{
    // Owned by the application object, so the first call must come after that object exists.
    static NRVoicePlayer* instance = new NRVoicePlayer(qApp);
    return *instance;
}

NRVoicePlayer* NRVoicePlayer::create(QQmlEngine*, QJSEngine*)
{
    NRVoicePlayer* p = &shared();
    // Without this the QML engine could delete the instance that C++ callers share.
    QQmlEngine::setObjectOwnership(p, QQmlEngine::CppOwnership);
    return p;
}

void NRVoicePlayer::play(const QString& fileName)
{
    stop();
    // The name must be a bare file name; one with a slash is answered like a missing clip.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/'))
        || !QFileInfo(NRVoiceStore::path(fileName)).isFile()) {
        ToastCenter::shared().show(QStringLiteral("语音已过期（仅保留在本机）"), true);
        return;
    }
    // Without a sound device the media backend of this Qt crashes writing to
    // the missing sink: nothing can be heard, so the playback ends at once.
    if (!hasSoundOutput()) {
        setPlayingFile(fileName);
        QMetaObject::invokeMethod(
            this,
            [this, fileName] {
                // By the time this runs another clip may have been started; its state is left
                // alone.
                if (!m_player && m_playingFile == fileName)
                    setPlayingFile(QString());
            },
            Qt::QueuedConnection);
        return;
    }
    auto* player = new QMediaPlayer(this);
    // A child of the player, so it is deleted along with it.
    auto* output = new QAudioOutput(player);
    player->setAudioOutput(output);
    m_player = player;
    m_output = output;
    // Only the current player may end the playback it started, and it ends it
    // from the event loop, never inside the player's own signal.
    const auto endLater = [this, player] {
        QMetaObject::invokeMethod(
            this,
            [this, player] {
                // An error and a status change may both queue a stop; the second finds another
                // player or none and does nothing.
                if (player == m_player)
                    stop();
            },
            Qt::QueuedConnection);
    };
    connect(
        player, &QMediaPlayer::mediaStatusChanged, this, [this, player, endLater](QMediaPlayer::MediaStatus status) {
            if (player == m_player && (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia))
                endLater();
        });
    connect(player, &QMediaPlayer::errorOccurred, this,
        [this, player, endLater](QMediaPlayer::Error error, const QString&) {
            if (player == m_player && error != QMediaPlayer::NoError)
                endLater();
        });
    // Signals are connected by now, so an error raised while the source loads is not missed.
    setPlayingFile(fileName);
    player->setSource(QUrl::fromLocalFile(NRVoiceStore::path(fileName)));
    player->play();
}

void NRVoicePlayer::stop()
{
    if (m_player) {
        QMediaPlayer* player = m_player;
        // Cleared before the player is stopped: signals it sends while stopping then no longer
        // match the current player.
        m_player = nullptr;
        m_output = nullptr;
        player->stop();
        player->deleteLater();
    }
    setPlayingFile(QString());
}

void NRVoicePlayer::toggle(const QString& fileName)
{
    // An empty name is not taken for the idle state's empty one; it goes to play() and gets the
    // toast.
    if (!m_playingFile.isEmpty() && m_playingFile == fileName)
        stop();
    else
        play(fileName);
}

void NRVoicePlayer::setPlayingFile(const QString& name)
{
    if (m_playingFile == name)
        return;
    m_playingFile = name;
    Q_EMIT playingFileChanged();
}

#include "moc_NRVoicePlayer.cpp"
