/*
 * Plays one video through a replaceable backend and turns the backend's reports into a state and a
 * playing flag. `installPlayer()` comes first: it makes a new backend, connects it and then loads.
 * A play asked for during loading waits in `m_playWhenReady` until the ready report. Sound is
 * opened separately, at installation if `m_audible` is set, otherwise at the first play. The
 * factory and the player count are shared by all controllers.
 */
#include "Core/Media/VideoPlayerController.h"

#include "Core/Voice/AudioCapture.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QPluginLoader>
#include <QThread>

#include <utility>

namespace {

// An empty factory means the real player. Being local to the function, it is constructed at first
// use, whatever the order of static initialisation.
VideoPlayerController::BackendFactory& factoryOverride()
{
    static VideoPlayerController::BackendFactory factory;
    return factory;
}

int g_playersMade = 0;

/// The real player. It is made without an audio output, which is added when
/// it is told to play its sound track; a machine without a sound device (CI)
/// gets none: this Qt's media backend crashes writing to a missing sink.
class MediaPlayerBackend final : public VideoPlayerBackend
{
public:
    MediaPlayerBackend()
    {
        // A child, so that tests can reach the position of the real player.
        m_player.setParent(this);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            switch (status) {
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferedMedia:
                // Both statuses can come for one source, and buffered again after a stall; only
                // the first since `load()` is reported.
                if (!m_reportedReady) {
                    m_reportedReady = true;
                    Q_EMIT ready();
                }
                break;
            case QMediaPlayer::InvalidMedia:
                Q_EMIT failed();
                break;
            case QMediaPlayer::EndOfMedia:
                Q_EMIT ended();
                break;
            default:
                break;
            }
        });
        // A bad source can be reported here and as InvalidMedia. A second `failed` does no harm:
        // the controller ignores a state it already has.
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
            if (error != QMediaPlayer::NoError)
                Q_EMIT failed();
        });
    }

    void load(const QUrl& url) override
    {
        // Cleared before the source is set, since `setSource()` can itself emit status changes.
        m_reportedReady = false;
        m_player.setSource(url);
    }
    void play() override
    {
        // Played to its end, the video starts again from the beginning.
        if (m_player.mediaStatus() == QMediaPlayer::EndOfMedia)
            m_player.setPosition(0);
        m_player.play();
    }
    void pause() override { m_player.pause(); }
    void setVideoOutput(QObject* output) override { m_player.setVideoOutput(output); }
    void setAudible(bool audible) override
    {
        if (audible && !m_audio && hasSoundOutput()) {
            m_audio = new QAudioOutput(this);
            m_player.setAudioOutput(m_audio);
        }
    }
    [[nodiscard]] QObject* audioOutput() const override { return m_audio; }

private:
    // Member and child at once: members are destroyed before the QObject base deletes its
    // children, so the player has left the child list by then and is not deleted twice.
    QMediaPlayer m_player;
    QAudioOutput* m_audio = nullptr;
    bool m_reportedReady = false;
};

std::unique_ptr<VideoPlayerBackend> makeBackend()
{
    // Counts players from an override factory too.
    ++g_playersMade;
    if (factoryOverride())
        return factoryOverride()();
    // The backend was chosen at start (main.cpp): FFmpeg unless the user chose.
    return std::make_unique<MediaPlayerBackend>();
}

} // namespace

VideoPlayerController::VideoPlayerController(QObject* parent)
    : QObject(parent)
{
}

VideoPlayerController::~VideoPlayerController() = default;

void VideoPlayerController::setBackendFactory(BackendFactory factory)
{
    factoryOverride() = std::move(factory);
}

void VideoPlayerController::loadBackendAhead()
{
    static bool started = false;
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    // `started` is set before the variable is judged, so a call without a backend name also uses
    // up the one attempt.
    if (std::exchange(started, true) || backend.isEmpty())
        return;
    const QStringList paths = QCoreApplication::libraryPaths();
    QThread* thread = QThread::create([paths, backend] {
        // Where Qt looks for it: the "multimedia" folder of a library path.
        for (const QString& path : paths) {
            const QDir folder(path + QStringLiteral("/multimedia"));
            for (const QString& file : folder.entryList(QDir::Files)) {
                // `metaData()` reads the keys without loading the library, so plugins of other
                // backends are only looked at. The destructor of the loader does not unload what
                // was loaded.
                QPluginLoader plugin(folder.filePath(file));
                const QJsonArray keys = plugin.metaData()
                                            .value(QLatin1String("MetaData"))
                                            .toObject()
                                            .value(QLatin1String("Keys"))
                                            .toArray();
                // Loaded for good: Qt's own loader takes the same library.
                if (keys.contains(backend)) {
                    plugin.load();
                    return;
                }
            }
        }
    });
    // Nothing else holds the thread object; it deletes itself once the search is over.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}

int VideoPlayerController::playersMade()
{
    return g_playersMade;
}

void VideoPlayerController::setVideoOutput(QObject* output)
{
    if (m_output == output)
        return;
    // Kept even without a backend, for `installPlayer()` to hand to the next one.
    m_output = output;
    if (m_backend)
        m_backend->setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

void VideoPlayerController::installPlayer(const QUrl& url, bool force)
{
    // The same address keeps its player, even one whose loading failed: another try needs `force`.
    if (!force && m_backend && m_url == url)
        return;
    // A waiting play is dropped here, so `play()` has to follow this call, not precede it.
    m_playWhenReady = false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        setState(PlayerState::Failed);
        return;
    }
    if (m_backend)
        m_backend->pause();
    setPlaying(false);
    setState(PlayerState::Loading);
    // Reset first, so the old player is gone before the new one is made; assignment alone would
    // have both alive for a moment.
    m_backend.reset();
    m_backend = makeBackend();
    // `m_soundOpened` belongs to one backend, so it starts anew. If an earlier play had opened the
    // sound and `m_audible` is false, it goes from true to false and the signal is sent; with
    // `m_audible` true it ends as it was and none is.
    const bool wasAudible = m_soundOpened;
    m_soundOpened = false;
    VideoPlayerBackend* backend = m_backend.get();
    // Reports of a replaced player are dropped with it (the connections go with the object).
    connect(backend, &VideoPlayerBackend::ready, this, [this] {
        setState(PlayerState::Ready);
        // Ready must be set by now, or `togglePlay()` would return at once. A listener to that
        // change may already have started playing, and a second toggle would pause it.
        if (std::exchange(m_playWhenReady, false) && !m_playing)
            togglePlay();
    });
    connect(backend, &VideoPlayerBackend::failed, this, [this] {
        m_playWhenReady = false;
        setState(PlayerState::Failed);
    });
    // The state stays Ready, so the video can be played again.
    connect(backend, &VideoPlayerBackend::ended, this, [this] { setPlaying(false); });
    m_url = url;
    if (m_output)
        backend->setVideoOutput(m_output);
    if (m_audible)
        openSound();
    if (wasAudible != m_soundOpened)
        Q_EMIT audibleChanged();
    Q_EMIT hasPlayerChanged();
    // Loading comes last, so a backend that reports from within `load()` is already heard.
    backend->load(url);
}

void VideoPlayerController::togglePlay()
{
    if (!m_backend || m_state != PlayerState::Ready)
        return;
    if (m_playing) {
        m_backend->pause();
    } else {
        if (!m_soundOpened) {
            openSound();
            Q_EMIT audibleChanged();
        }
        m_backend->play();
    }
    setPlaying(!m_playing);
}

// Unlike `togglePlay()`, this never pauses. Before an installation or after a failure it does
// nothing.
void VideoPlayerController::play()
{
    if (!m_backend || m_playing)
        return;
    if (m_state == PlayerState::Ready)
        togglePlay();
    else if (m_state == PlayerState::Loading)
        m_playWhenReady = true;
}

// Needs a backend. The flag records that sound was asked for, not that it exists: without a sound
// device it is true while the real player's `audioOutput()` stays null.
void VideoPlayerController::openSound()
{
    m_backend->setAudible(true);
    m_soundOpened = true;
}

void VideoPlayerController::stageHidden()
{
    // Otherwise a video still loading would start once ready, though its stage is hidden.
    m_playWhenReady = false;
    if (m_backend)
        m_backend->pause();
    setPlaying(false);
}

void VideoPlayerController::setState(PlayerState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT playerStateChanged();
}

// `playerStateChanged` goes out here too, so its listeners must expect it with `m_state`
// unchanged.
void VideoPlayerController::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged();
    Q_EMIT playerStateChanged();
}

#include "moc_VideoPlayerController.cpp"
