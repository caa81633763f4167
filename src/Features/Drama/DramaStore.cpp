#include "Features/Drama/DramaStore.h"

DramaStore::DramaStore(QObject* parent)
    : QObject(parent)
{
}

void DramaStore::stopAll()
{
    Q_EMIT stopped();
}
