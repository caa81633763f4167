#include "Core/State/VideoStore.h"

#include "Core/State/AppState.h"

VideoStore::VideoStore(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
}

int VideoStore::activeCount() const
{
    return 0;
}

void VideoStore::cancelAllPolling() { }

void VideoStore::resetForSessionEnd()
{
    cancelAllPolling();
}

QCoro::Task<> VideoStore::refresh(bool)
{
    Q_EMIT refreshFinished(true, {});
    co_return;
}

void VideoStore::refresh()
{
    refresh(m_appState && m_appState->demoMode());
}
