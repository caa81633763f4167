#include "Features/Copilot/CopilotStore.h"

#include <QTimer>

CopilotStore::CopilotStore(QObject *parent)
    : QObject(parent)
{
}

void CopilotStore::refreshSessions()
{
    QTimer::singleShot(0, this, [this] { Q_EMIT sessionsRefreshed(true, {}); });
}
