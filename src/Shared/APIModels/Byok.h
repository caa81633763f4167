#pragma once

// The user's own model endpoint for the assistant: the stored configuration,
// a connection test, the endpoint's model list, and the request bodies.

#include "Shared/Json.h"

#include <QList>
#include <QString>

#include <optional>

/// The stored configuration as the service reports it. Read leniently: the
/// payload must be an object, but a key that is missing, null or of another
/// type takes its default, so a status never fails to read.
struct ByokStatus {
    bool configured = false;
    /// The endpoint as the service shows it (already masked by the service).
    std::optional<QString> endpoint;
    std::optional<QString> model;
    bool enabled = false;
    bool hasKey = false;

    static ByokStatus fromJson(const QJsonValue& value);
    bool operator==(const ByokStatus&) const = default;
};

/// The outcome of a connection test. Its `ok` says whether the endpoint
/// worked; the envelope's says whether the call did.
struct ByokTestResult {
    bool ok = false;
    std::optional<qint64> latencyMs;
    std::optional<QString> error;

    static auto jsonFields()
    {
        using R = ByokTestResult;
        return std::tuple { Json::required("ok", &R::ok), Json::optional("latencyMs", &R::latencyMs),
            Json::optional("error", &R::error) };
    }
    bool operator==(const ByokTestResult&) const = default;
};

/// Body of the save: absent texts are left out, `enabled` is always written.
struct ByokPutBody {
    std::optional<QString> endpoint;
    std::optional<QString> apiKey;
    std::optional<QString> model;
    bool enabled = false;

    static auto jsonFields()
    {
        using B = ByokPutBody;
        return std::tuple { Json::optional("endpoint", &B::endpoint), Json::optional("apiKey", &B::apiKey),
            Json::optional("model", &B::model), Json::required("enabled", &B::enabled) };
    }
};

/// Body of the connection test; every key is written.
struct ByokTestBody {
    QString endpoint;
    QString apiKey;
    QString model;

    static auto jsonFields()
    {
        using B = ByokTestBody;
        return std::tuple { Json::required("endpoint", &B::endpoint), Json::required("apiKey", &B::apiKey),
            Json::required("model", &B::model) };
    }
};

/// Body of the model list request; both keys are written.
struct ByokModelsBody {
    QString endpoint;
    QString apiKey;

    static auto jsonFields()
    {
        using B = ByokModelsBody;
        return std::tuple { Json::required("endpoint", &B::endpoint), Json::required("apiKey", &B::apiKey) };
    }
};

struct ByokModelItem {
    QString id;
    static auto jsonFields() { return std::tuple { Json::required("id", &ByokModelItem::id) }; }
};

/// The models an endpoint offers; both keys are required.
struct ByokModelsPayload {
    QList<ByokModelItem> models;
    static auto jsonFields() { return std::tuple { Json::required("models", &ByokModelsPayload::models) }; }
};
