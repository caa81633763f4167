#include "Core/State/GenerationStore.h"

#include <QTimer>

GenerationStore::GenerationStore(AppState *appState, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{
}

int GenerationStore::activeCount() const
{
    return 0;
}

void GenerationStore::cancelAllPolling()
{
}

void GenerationStore::resetForSessionEnd()
{
    cancelAllPolling();
}

void GenerationStore::refresh()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT refreshFinished(true, {}); });
}
