/*
 * Plays one video item and reports a placeholder, loading, ready or failed state. Setting an item
 * only adjusts the state or closes the player; show builds a fresh player for the current address,
 * and its state reports come back through onPlayerState. Closing drops the player but leaves the
 * state as it was.
 */
#include "Features/Drama/DramaPlayerController.h"

#include "Core/Media/VideoPlayerController.h"

DramaPlayerController::DramaPlayerController(QObject* parent)
    : QObject(parent)
{
}

DramaPlayerController::~DramaPlayerController() = default;

void DramaPlayerController::setItem(const QVariant& item)
{
    m_item = item;
    Q_EMIT itemChanged();
    if (playableUrl().isEmpty()) {
        close();
        setState(State::Placeholder);
    } else if (m_state == State::Placeholder) {
        setState(State::Loading);
    }
}

QUrl DramaPlayerController::playableUrl() const
{
    const QVariantMap map = m_item.toMap();
    // The demo marker wins over an address in the same map, so such an item shows the placeholder.
    if (map.value(QStringLiteral("demoMarker")).toBool())
        return {};
    return map.value(QStringLiteral("url")).toUrl();
}

void DramaPlayerController::setVideoOutput(QObject* output)
{
    if (m_output == output)
        return;
    m_output = output;
    if (m_player)
        m_player->setVideoOutput(output);
    Q_EMIT videoOutputChanged();
}

void DramaPlayerController::show()
{
    const QUrl url = playableUrl();
    if (url.isEmpty()) {
        setState(State::Placeholder);
        return;
    }
    // The previous player goes with its reports.
    close();
    m_started = false;
    m_player = std::make_unique<VideoPlayerController>();
    m_player->setAudible(true);
    if (m_output)
        m_player->setVideoOutput(m_output);
    // Connected before installPlayer, so that a state change during the install is not missed.
    connect(m_player.get(), &VideoPlayerController::playerStateChanged, this, &DramaPlayerController::onPlayerState);
    setState(State::Loading);
    m_player->installPlayer(url, true);
    // Picks up the state the player already has, in case no change signal follows.
    onPlayerState();
    // Sent even if the state was Loading before, because the player itself is a new one.
    Q_EMIT stateChanged();
}

void DramaPlayerController::close()
{
    if (!m_player)
        return;
    m_player->stageHidden();
    // Cut off before the reset, so the player's teardown cannot report back here.
    m_player->disconnect(this);
    m_player.reset();
    Q_EMIT stateChanged();
}

void DramaPlayerController::onPlayerState()
{
    if (!m_player)
        return;
    switch (m_player->playerState()) {
    case VideoPlayerController::PlayerState::Loading:
        break;
    case VideoPlayerController::PlayerState::Ready:
        setState(State::Ready);
        // Ready may be reported more than once, and a second toggle would undo the first; the flag
        // limits the automatic start to one per show.
        if (!m_started) {
            m_started = true;
            m_player->togglePlay();
        }
        break;
    case VideoPlayerController::PlayerState::Failed:
        setState(State::Failed);
        break;
    }
}

void DramaPlayerController::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

#include "moc_DramaPlayerController.cpp"
