#include "Core/State/GalleryStore.h"

GalleryStore::GalleryStore(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
}

QCoro::Task<> GalleryStore::reload(bool)
{
    Q_EMIT reloadFinished(true, {});
    co_return;
}
