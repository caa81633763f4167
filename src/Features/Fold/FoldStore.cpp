#include "Features/Fold/FoldStore.h"

FoldStore::FoldStore(QObject* parent)
    : QObject(parent)
{
}

void FoldStore::stopAll()
{
    Q_EMIT stopped();
}
