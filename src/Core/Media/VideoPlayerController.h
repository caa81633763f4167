#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

/// What the stage asks of a media player: load one address, play, pause, and
/// report when the media is ready, failed or played to its end. The real one
/// wraps QMediaPlayer; tests script one.
class VideoPlayerBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void load(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    /// Where the picture goes (a QML VideoOutput); null detaches it.
    virtual void setVideoOutput(QObject* output) = 0;
    /// Plays the sound track too (players are silent unless told). Where the
    /// machine has no sound device the player stays silent.
    virtual void setAudible(bool audible) { Q_UNUSED(audible); }
    /// The sound device the player plays into, if it has one.
    [[nodiscard]] virtual QObject* audioOutput() const { return nullptr; }

Q_SIGNALS:
    void ready();
    void failed();
    void ended();
};

/// The player of one video stage: which address is installed, whether it
/// loads, is ready or failed, and whether the stage told it to play. No media
/// player exists before the first address is installed, so a stage that never
/// shows a playable video costs nothing; the same address is not installed
/// twice unless forced (the retry). Playback starts only by `togglePlay` or `play`.
/// A player opens the sound device on its first play, not while it is only
/// shown, so a page full of stills keeps the device closed; where the machine
/// has no sound device it plays silently. Every video of the program plays
/// through here (QML makes no player or sound output of its own; the voice
/// clips' player asks the same `hasSoundOutput`): the media backend of this
/// Qt crashes when it plays sound into a device that does not exist.
class VideoPlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PlayerState playerState READ playerState NOTIFY playerStateChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY hasPlayerChanged)
    Q_PROPERTY(QUrl playerURL READ playerURL NOTIFY hasPlayerChanged)
    /// The address to play, for QML: setting it installs a player unless
    /// that address is installed already.
    Q_PROPERTY(QUrl source READ playerURL WRITE setSource NOTIFY hasPlayerChanged)
    /// The play glyph over the picture: a ready player that is not playing.
    Q_PROPERTY(bool showPlayGlyph READ showPlayGlyph NOTIFY playerStateChanged)
    /// The installed player was told to play its sound track.
    Q_PROPERTY(bool audible READ audible NOTIFY audibleChanged)
    /// The QML VideoOutput the picture is drawn into.
    Q_PROPERTY(QObject* videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    enum class PlayerState { Loading, Ready, Failed };
    Q_ENUM(PlayerState)

    using BackendFactory = std::function<std::unique_ptr<VideoPlayerBackend>()>;

    explicit VideoPlayerController(QObject* parent = nullptr);
    ~VideoPlayerController() override;

    /// Every controller made after this call gets its players from `factory`
    /// (tests); an empty factory restores the media player.
    static void setBackendFactory(BackendFactory factory);
    /// How many players the controllers have made (tests).
    [[nodiscard]] static int playersMade();
    /// Loads the libraries of the media backend that QT_MEDIA_BACKEND names
    /// on a thread of their own: the first media object of a run (a player,
    /// a video output) loads them on the main thread otherwise, a hold of a
    /// few tenths of a second as the first video is shown. Once per run.
    static void loadBackendAhead();

    [[nodiscard]] PlayerState playerState() const { return m_state; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool hasPlayer() const { return m_backend != nullptr; }
    [[nodiscard]] QUrl playerURL() const { return m_url; }
    [[nodiscard]] bool showPlayGlyph() const { return m_state == PlayerState::Ready && !m_playing; }
    [[nodiscard]] bool audible() const { return m_soundOpened; }
    [[nodiscard]] VideoPlayerBackend* backend() const { return m_backend.get(); }
    [[nodiscard]] QObject* videoOutput() const { return m_output; }
    void setVideoOutput(QObject* output);

    /// Installs a player for `url` unless that address is installed already
    /// (`force` installs anew). Only http and https addresses are played:
    /// anything else fails at once and leaves the installed player alone.
    Q_INVOKABLE void installPlayer(const QUrl& url, bool force = false);
    /// An empty address (a binding not yet set) installs nothing.
    void setSource(const QUrl& url)
    {
        if (!url.isEmpty())
            installPlayer(url, false);
    }
    /// Players installed from now on open their sound at once, not on their first play.
    void setAudible(bool audible) { m_audible = audible; }
    /// Pauses a playing player, plays a paused one; nothing while it is not ready.
    Q_INVOKABLE void togglePlay();
    /// Plays now when ready, else as soon as the installed player is; a new
    /// address, a failure or `stageHidden` drops the wish.
    Q_INVOKABLE void play();
    /// The stage left the screen: pause, the player stays installed.
    Q_INVOKABLE void stageHidden();

Q_SIGNALS:
    void playerStateChanged();
    void playingChanged();
    void hasPlayerChanged();
    void videoOutputChanged();
    void audibleChanged();

private:
    void setState(PlayerState state);
    void setPlaying(bool playing);
    void openSound();

    std::unique_ptr<VideoPlayerBackend> m_backend;
    QUrl m_url;
    PlayerState m_state = PlayerState::Loading;
    bool m_playing = false;
    QPointer<QObject> m_output;
    bool m_audible = false;
    bool m_soundOpened = false;
    bool m_playWhenReady = false;
};
