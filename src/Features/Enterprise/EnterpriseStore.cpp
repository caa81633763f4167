#include "Features/Enterprise/EnterpriseStore.h"

EnterpriseStore::EnterpriseStore(QObject* parent)
    : QObject(parent)
{
}

void EnterpriseStore::stopAll()
{
    Q_EMIT stopped();
}
