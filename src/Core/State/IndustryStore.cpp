#include "Core/State/IndustryStore.h"

#include <QTimer>

IndustryStore::IndustryStore(AppState *appState, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{
}

void IndustryStore::refresh()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT refreshFinished(true, {}); });
}
