#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class VideoPlayerController;

/// The drama player sheet's playback without its pixels. A demo item, or one
/// without an address, shows the placeholder and makes no player. Otherwise
/// every `show` and every "重试" makes a fresh player; once it reports ready,
/// it plays. Reports of a player that was replaced, or that came after
/// `close`, change nothing and start nothing: the old player is gone with
/// them. A player exists only while the sheet shows a playable video.
class DramaPlayerController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    /// {url, demoMarker, …} as the board gives it.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY stateChanged)
    /// The QML VideoOutput the picture is drawn into.
    Q_PROPERTY(QObject* videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)

public:
    enum class State { Placeholder, Loading, Ready, Failed };
    Q_ENUM(State)

    explicit DramaPlayerController(QObject* parent = nullptr);
    ~DramaPlayerController() override;

    [[nodiscard]] QVariant item() const { return m_item; }
    void setItem(const QVariant& item);
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool hasPlayer() const { return m_player != nullptr; }
    [[nodiscard]] QObject* videoOutput() const { return m_output; }
    void setVideoOutput(QObject* output);
    /// The address to play; empty for the placeholder.
    [[nodiscard]] QUrl playableUrl() const;
    [[nodiscard]] VideoPlayerController* player() const { return m_player.get(); }

    /// The player area came on screen: a fresh player for the item.
    Q_INVOKABLE void show();
    /// "重试": a fresh player for the same address.
    Q_INVOKABLE void retry() { show(); }
    /// The sheet closed: the player is paused and goes.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void itemChanged();
    void stateChanged();
    void videoOutputChanged();

private:
    void setState(State state);
    void onPlayerState();

    QVariant m_item;
    State m_state = State::Placeholder;
    std::unique_ptr<VideoPlayerController> m_player;
    bool m_started = false;
    QPointer<QObject> m_output;
};
