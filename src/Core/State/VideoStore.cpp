#include "Core/State/VideoStore.h"

#include <QTimer>

VideoStore::VideoStore(AppState *appState, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{
}

int VideoStore::activeCount() const
{
    return 0;
}

void VideoStore::cancelAllPolling()
{
}

void VideoStore::resetForSessionEnd()
{
    cancelAllPolling();
}

void VideoStore::refresh()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT refreshFinished(true, {}); });
}
