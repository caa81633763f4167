#include "Features/Copilot/CopilotStore.h"

CopilotStore::CopilotStore(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<> CopilotStore::refreshSessions()
{
    Q_EMIT sessionsRefreshed(true, {});
    co_return;
}
