#pragma once

#include "Shared/APIModels/Byok.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

/// The assistant's calls to the service. Each goes through the shared
/// `APIClient` and fails with its `APIError`s.
class CopilotService
{
public:
    // The user's own model endpoint. Endpoints and models are passed as the
    // caller wants them sent (the settings card trims them; keys never).

    /// GET "/api/copilot/byok".
    static QCoro::Task<ByokStatus> fetchByok();
    /// POST "/api/copilot/byok/models": the model ids in the service's order.
    static QCoro::Task<QStringList> fetchByokModels(QString endpoint, QString apiKey);
    /// POST "/api/copilot/byok/test".
    static QCoro::Task<ByokTestResult> testByok(QString endpoint, QString apiKey, QString model);
    /// PUT "/api/copilot/byok" with the given keys and always `enabled`.
    static QCoro::Task<> putByok(ByokPutBody body);
    /// DELETE "/api/copilot/byok".
    static QCoro::Task<> deleteByok();

    static const QString byokPath;
};
