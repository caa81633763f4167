#include "Core/State/GalleryStore.h"

#include <QTimer>

GalleryStore::GalleryStore(AppState *appState, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{
}

void GalleryStore::reload()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT reloadFinished(true, {}); });
}
