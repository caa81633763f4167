/*
 * Sends the requests about the user's own model endpoint through the shared client, all on one
 * base path or a subpath of it. Arguments are taken by value, so they live in the coroutine frame
 * and stay valid while a request is awaited, even if the caller's strings are gone.
 */
#include "Core/Network/CopilotService.h"

#include "Shared/APIClient.h"

const QString CopilotService::byokPath = QStringLiteral("/api/copilot/byok");

QCoro::Task<ByokStatus> CopilotService::fetchByok()
{
    co_return co_await APIClient::shared().get<ByokStatus>(byokPath);
}

QCoro::Task<QStringList> CopilotService::fetchByokModels(QString endpoint, QString apiKey)
{
    const ByokModelsBody body { std::move(endpoint), std::move(apiKey) };
    const ByokModelsPayload payload
        = co_await APIClient::shared().post<ByokModelsPayload>(byokPath + QStringLiteral("/models"), body);
    // Flattens the reply to bare ids; an empty list of models gives an empty list, and duplicates
    // are kept.
    QStringList ids;
    ids.reserve(payload.models.size());
    for (const ByokModelItem& item : payload.models)
        ids.append(item.id);
    co_return ids;
}

QCoro::Task<ByokTestResult> CopilotService::testByok(QString endpoint, QString apiKey, QString model)
{
    const ByokTestBody body { std::move(endpoint), std::move(apiKey), std::move(model) };
    co_return co_await APIClient::shared().post<ByokTestResult>(byokPath + QStringLiteral("/test"), body);
}

QCoro::Task<> CopilotService::putByok(ByokPutBody body)
{
    co_await APIClient::shared().put<EmptyOK>(byokPath, std::move(body));
}

QCoro::Task<> CopilotService::deleteByok()
{
    co_await APIClient::shared().deleteRequest(byokPath);
}
